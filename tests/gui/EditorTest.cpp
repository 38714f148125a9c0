// The editor window: first paint, page switching, scaling and the page base.

#include "EditorFixture.h"

#include "editor/PropertyProxy.h"

#include <thread>

namespace
{
using GuiHarness::Mouse;

// Every test here opens the editor with the fixture's probe pages, so each drum page is a
// ProbePage and drumPage() can cast to it.
class Editor : public EditorFixture
{
};

TEST_F (Editor, PaintsLoadingOnGreyFirstAndShowsSlotZerosPageAfterOneTick)
{
    // Painted before the window shows it, as its first paint.
    editor = std::make_unique<VorlaPulsorAudioProcessorEditor> (processor, probePages());
    auto& e = *editor;
    // Before its first tick the editor has built no drum page; only a tick builds one.
    EXPECT_EQ (e.getDrumPage(), nullptr);

    // The image starts cleared and the editor paints into it without any window, so the pixels
    // read are its very first frame.
    juce::Image first (juce::Image::RGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (first);
        e.paintEntireComponent (g, true);
    }

    // Grey around the word; the word itself is black, in the empty left column.
    EXPECT_EQ (first.getPixelAt (10, 10), juce::Colour (VorlaPulsorAudioProcessorEditor::kLoadingColour));
    int black = 0;

    // The word is looked for in a box 160 by 40 pixels, x 150 to 309 and y 280 to 319; more than
    // 50 black pixels there count as its text.
    for (int y = 280; y < 320; ++y)
        for (int x = 150; x < 310; ++x)
            black += first.getPixelAt (x, y) == juce::Colours::black ? 1 : 0;

    EXPECT_GT (black, 50);

    // One tick builds slot 0's page: a kick in the 460-pixel left column beside the 540-pixel
    // mixer, the two filling the 1000 by 600 editor.
    e.tick();
    ASSERT_NE (drumPage(), nullptr);
    EXPECT_EQ (drumPage()->getSlotIndex(), 0);
    EXPECT_EQ (drumPage()->type, DrumType::kKick);
    EXPECT_EQ (drumPage()->getBounds(), juce::Rectangle<int> (0, 0, 460, 600));
    EXPECT_EQ (mixer().getBounds(), juce::Rectangle<int> (460, 0, 540, 600));
    EXPECT_EQ (mixer().getSelectedRow(), 0);
}

TEST_F (Editor, GuiSizeScalesTheContainerWithOneTransform)
{
    // open() starts at 100 %, the 1000 by 600 base size.
    auto& e = open();
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_EQ (e.getHeight(), 600);
    EXPECT_TRUE (e.getPageContainer().getTransform().isIdentity());

    struct Case
    {
        int percent, width, height;
    };

    // Each check follows its publish directly, so a size event takes effect before publish
    // returns.
    auto* aggregator = processor.getAggregator().get();

    // Each case is a percent with 1000 by 600 scaled by it, e.g. 125 % gives 1250 by 750; the last
    // case returns to 100 % so the identity check after the loop is meaningful.
    for (auto c : { Case { 25, 250, 150 }, Case { 75, 750, 450 }, Case { 125, 1250, 750 }, Case { 200, 2000, 1200 }, Case { 100, 1000, 600 } })
    {
        aggregator->publish (EventIds::kGuiSizeChanged, c.percent);
        EXPECT_EQ (e.getWidth(), c.width) << c.percent << " %";
        EXPECT_EQ (e.getHeight(), c.height) << c.percent << " %";
        EXPECT_FLOAT_EQ (e.getScale(), (float) c.percent / 100.0f);
        EXPECT_EQ (e.getSettings().getIntValue (PropertyProxy::kGuiSize, 0), c.percent);

        // Pages keep their own coordinates.
        EXPECT_EQ (mixer().getBounds(), juce::Rectangle<int> (460, 0, 540, 600));
    }

    // Back at 100 % the container carries no transform at all, so scaling leaves nothing behind.
    EXPECT_TRUE (e.getPageContainer().getTransform().isIdentity());

    // Sizes outside 1..200 are not the menu's: nothing changes and nothing is written.
    aggregator->publish (EventIds::kGuiSizeChanged, 75);
    // From 75 %, each out-of-range size is ignored: the width stays 750 and the stored setting
    // stays 75.
    for (auto ignored : { 0, 201, 300, -5 })
    {
        aggregator->publish (EventIds::kGuiSizeChanged, ignored);
        EXPECT_EQ (e.getWidth(), 750) << ignored;
        EXPECT_EQ (e.getSettings().getIntValue (PropertyProxy::kGuiSize, 0), 75) << ignored;
    }
}

TEST_F (Editor, OpensAtTheStoredSizeAndADraggedCornerIsTheSameSetting)
{
    {
        // This PropertyProxy stores 150 and ends with its block, before the editor exists; the
        // editor then opens at that stored size.
        PropertyProxy settings;
        settings.setValueAndSaveIfNeeded (PropertyProxy::kGuiSize, 150);
    }

    auto& e = open();
    // 150 % of 1000 by 600 is 1500 by 900.
    EXPECT_EQ (e.getWidth(), 1500);
    EXPECT_EQ (e.getHeight(), 900);

    // The user drags the window's corner (the host resizes the editor within its constrainer).
    ASSERT_TRUE (e.isResizable());
    EXPECT_DOUBLE_EQ (e.getConstrainer()->getFixedAspectRatio(), 1000.0 / 600.0);
    // 830 by 498 is the base size at 0.83, so the scale becomes 0.83 and the stored size 83, the
    // same setting the size events write.
    e.setSize (830, 498);
    EXPECT_EQ (e.getWidth(), 830);
    EXPECT_EQ (e.getHeight(), 498);
    EXPECT_NEAR (e.getScale(), 0.83f, 1.0e-6f);
    EXPECT_EQ (e.getSettings().getIntValue (PropertyProxy::kGuiSize, 0), 83);
}

TEST_F (Editor, ChoosingATypeRetiresThePageAtOnceAndReplacesItAtTheNextTickWritingNoParameter)
{
    auto& e = open();
    e.tick();
    // Every raw value is kept and every parameter is listened to, to show later that the type
    // change writes nothing a host hears and alters nothing outside slot 4's block.
    const auto before = parameterValues();
    HostLog host;
    for (auto* p : processor.getParameters())
        p->addListener (&host);

    // The event list is static and shared across pages and tests, so it is cleared to hold only
    // what the type change causes.
    ProbePage::events().clear();
    auto& row = mixer().getRow (4);
    auto& chooser = row.getTypeChooser();
    // In the default kit slot 4 is a hi-hat.
    ASSERT_EQ (chooser.getSelectedText(), "hihat");

    // The list under the chooser, as a musician picks from it.
    mouse->rightClick (chooser, Mouse::centreOf (chooser));
    // The menu opens through the message loop, so the test pumps until it shows before choosing.
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    ASSERT_TRUE (GuiHarness::chooseOpenMenuItem ("snare"));
    // The type change also completes through the message loop; the wait is bounded at 2000 ms and
    // the checks below tell whether it arrived.
    GuiHarness::pumpUntil ([&] { return processor.getModel().slotTable.type (4) == DrumType::kSnare; }, 2000);

    EXPECT_EQ (processor.getModel().slotTable.type (4), DrumType::kSnare);
    EXPECT_EQ (processor.getEngine().getSlot (4).getType(), DrumType::kSnare) << "rebuilt through the engine's type change";
    EXPECT_EQ (row.getSelectButton().getName(), "snare");
    // The row whose type changed becomes the selected row, and row 0 loses its selection.
    EXPECT_TRUE (row.isSelected());
    EXPECT_FALSE (mixer().getRow (0).isSelected());

    // The old page was switched off at once, before anything else; the new one came with a tick.
    e.tick();
    // The old page, slot 0's, was retired while already disabled and hidden, then destroyed, and
    // only then was slot 4's snare page made by the tick.
    EXPECT_EQ (ProbePage::events().joinIntoString (", "), "retired and off, gone 0, made 4 snare");
    ASSERT_NE (drumPage(), nullptr);
    EXPECT_EQ (drumPage()->getSlotIndex(), 4);
    EXPECT_EQ (drumPage()->type, DrumType::kSnare);

    // The slot's note positions followed: the hi-hat's two became one.
    EXPECT_EQ (processor.getModel().slotTable.firstNote (5), 6);

    for (auto* p : processor.getParameters())
        p->removeListener (&host);

    // The chooser wrote nothing; the new drum set its own defaults in its block, nowhere else.
    EXPECT_TRUE (host.entries.empty());
    // Parameter i lies in block i / kParamsPerBlock; only block 4 may differ.
    const auto after = parameterValues();
    int changedOutside = 0;

    for (int i = 0; i < ParamLayout::kNumParameters; ++i)
        if (i / ParamLayout::kParamsPerBlock != 4)
            changedOutside += after[(size_t) i] != before[(size_t) i] ? 1 : 0;

    EXPECT_EQ (changedOutside, 0);
}

TEST_F (Editor, AnEmptySlotLeavesTheLeftColumnEmptyAndAStateLoadRebuildsThePage)
{
    auto& e = open();
    e.tick();

    // The slot table is set directly, past the chooser, so kRefreshDisplay makes the mixer re-read
    // the types; for an empty slot the factory returns no page, leaving the left column empty.
    processor.getModel().slotTable.setType (2, DrumType::kEmpty);
    processor.getAggregator()->publish (EventIds::kRefreshDisplay, 1);
    processor.getAggregator()->publish (EventIds::kSlotSelected, 2);
    e.tick();
    EXPECT_EQ (e.getDrumPage(), nullptr);
    EXPECT_NE (e.getMixerPage(), nullptr);
    EXPECT_EQ (mixer().getRow (2).getTypeChooser().getSelectedText(), "empty");

    processor.getAggregator()->publish (EventIds::kSlotSelected, 1);
    e.tick();
    // A SafePointer turns null when its component is deleted, which tells whether the state load
    // destroyed this page.
    const juce::Component::SafePointer<ProbePage> before (drumPage());
    ASSERT_NE (before, nullptr);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    // Loading a state retires the shown page at once, before any tick; the next tick deletes it
    // and builds a new page for the still-selected slot 1.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (before->isRetired());
    e.tick();
    EXPECT_EQ (before, nullptr);
    ASSERT_NE (drumPage(), nullptr);
    EXPECT_EQ (drumPage()->getSlotIndex(), 1);
}

TEST_F (Editor, TheSequencerPageCoversBothColumnsAndClosingItBringsBackTheSelectedSlot)
{
    auto& e = open();
    e.tick();
    mouse->click (mixer().getRow (6).getSelectButton(), { 10, 10 });
    e.tick();
    ASSERT_EQ (drumPage()->getSlotIndex(), 6);

    // The sequencer page takes the whole 1000 by 600 editor, replacing both the drum page and the
    // mixer.
    mouse->click (mixer().getSequencerPageButton(), { 10, 10 });
    e.tick();
    ASSERT_NE (e.getSequencerPage(), nullptr);
    EXPECT_EQ (e.getSequencerPage()->getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (e.getDrumPage(), nullptr);
    EXPECT_FALSE (mixer().isShowing());

    // Closing it takes two ticks: the first brings back the mixer, the second rebuilds the drum
    // page for slot 6, the slot selected before.
    processor.getAggregator()->publish (EventIds::kShowPage, 0);
    e.tick();
    EXPECT_EQ (e.getSequencerPage(), nullptr);
    EXPECT_TRUE (mixer().isShowing());
    e.tick();
    ASSERT_NE (drumPage(), nullptr);
    EXPECT_EQ (drumPage()->getSlotIndex(), 6);
}

TEST_F (Editor, SelectButtonsKeepOneRowSelected)
{
    auto& e = open();
    e.tick();
    auto& row = mixer().getRow (3);

    mouse->click (row.getSelectButton(), { 10, 10 });
    EXPECT_TRUE (row.isSelected());
    e.tick();
    EXPECT_EQ (drumPage()->getSlotIndex(), 3);

    // Its own button cannot switch the selected row off.
    mouse->click (row.getSelectButton(), { 10, 10 });
    EXPECT_TRUE (row.isSelected());
    EXPECT_TRUE (row.getSelectButton().getToggleState());
    EXPECT_EQ (mixer().getSelectedRow(), 3);

    // Counting over every row proves exactly one is selected.
    int selected = 0;
    for (int i = 0; i < mixer().rowCount(); ++i)
        selected += mixer().getRow (i).isSelected() ? 1 : 0;

    EXPECT_EQ (selected, 1);
}

//==============================================================================
TEST_F (Editor, AKnobOfSlotThreeWritesItsParameterAsOneGestureAndShowsItsValue)
{
    auto& e = open();
    // Selecting through the aggregator instead of the mouse leads to the same page at the next
    // tick.
    processor.getAggregator()->publish (EventIds::kSlotSelected, 3);
    e.tick();
    auto* page = drumPage();
    ASSERT_NE (page, nullptr);

    // At 50 %: the mouse acts through the scale transform as a user's would.
    processor.getAggregator()->publish (EventIds::kGuiSizeChanged, 50);

    // The test's indexing gives each slot 50 parameters, so slot 3's knob 12 is 3 * 50 + 12 = 162.
    constexpr int kIndex = 3 * 50 + ProbePage::kKnob; // 162
    HostLog host;
    parameter (kIndex).addListener (&host);
    auto& knob = *page->getKnob (ProbePage::kKnob);
    const auto before = knob.getValue();

    // A 40-pixel upward drag raises the knob, with the mouse working in the 50 % scaled window.
    mouse->drag (knob, Mouse::centreOf (knob), Mouse::centreOf (knob).translated (0.0f, -40.0f));

    parameter (kIndex).removeListener (&host);
    // At least a begin, a value and an end: the whole drag reaches the host as one gesture.
    ASSERT_GE (host.entries.size(), 3u);
    EXPECT_EQ (host.entries.front().what, "begin");
    EXPECT_EQ (host.entries.back().what, "end");
    EXPECT_GT (knob.getValue(), before);
    EXPECT_FLOAT_EQ (processor.getParameterValue (kIndex), (float) knob.getValue());
    // The page's showParameterValue received the knob's own index and its new value.
    ASSERT_FALSE (page->shown.empty());
    EXPECT_EQ (page->shown.back().first, ProbePage::kKnob);
    EXPECT_DOUBLE_EQ (page->shown.back().second, knob.getValue());

    // The mixer row's volume is the slot's parameter 47, written the same way.
    constexpr int kVolume = 3 * 50 + MixerSection::kVolume;
    // The same log is reused: the listener goes on first, then the old entries are cleared, and a
    // downward drag moves the volume.
    parameter (kVolume).addListener (&host);
    host.entries.clear();
    auto& volume = *mixer().getRow (3).getKnob (MixerSection::kVolume);
    mouse->drag (volume, Mouse::centreOf (volume), Mouse::centreOf (volume).translated (0.0f, 30.0f));
    parameter (kVolume).removeListener (&host);
    ASSERT_GE (host.entries.size(), 3u);
    EXPECT_EQ (host.entries.front().what, "begin");
    EXPECT_EQ (host.entries.back().what, "end");
    EXPECT_FLOAT_EQ (processor.getParameterValue (kVolume), (float) volume.getValue());
}

TEST_F (Editor, ControlsFollowAutomationFromAnyThreadWithoutWritingBack)
{
    auto& e = open();
    e.tick();
    auto* page = drumPage();
    HostLog host;
    for (auto* p : processor.getParameters())
        p->addListener (&host);

    // The last round, round 2, leaves each parameter i at 0.2 + 0.001 * (i % 100); the thread is
    // joined before the editor ticks.
    std::thread automation ([&]
    {
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < ParamLayout::kNumParameters; ++i)
                processor.setParameterValue (i, 0.1 * round + 0.001 * (i % 100));
    });
    automation.join();
    // The writes' own notifications are cleared, so only what the editor does afterwards is
    // counted.
    host.entries.clear();

    // One tick carries the automated values into the controls.
    e.tick();

    const auto expected = [] (int i) { return 0.2 + 0.001 * (i % 100); };
    EXPECT_NEAR (page->getKnob (ProbePage::kKnob)->getValue(), expected (ProbePage::kKnob), 1.0e-6);
    EXPECT_NEAR (page->getSlider (ProbePage::kSlider)->getValue(), expected (ProbePage::kSlider), 1.0e-6);
    // Row 7's pan is 7 * 50 + 46 = 396, expecting 0.296; panel 4's choice 3 is 22 * 50 + 3 = 1103,
    // expecting 0.203.
    EXPECT_NEAR (mixer().getRow (7).getKnob (MixerSection::kPan)->getValue(), expected (7 * 50 + 46), 1.0e-6);
    EXPECT_NEAR (mixer().getPanel (4).getChoice (3)->getValue(), expected (22 * 50 + 3), 1.0e-6);
    // Values from automation reach the controls without calling showParameterValue.
    EXPECT_TRUE (page->shown.empty());

    for (auto* p : processor.getParameters())
        p->removeListener (&host);

    EXPECT_TRUE (host.entries.empty()) << "showing a value never writes it back";
}

TEST_F (Editor, PlacingAControlMovesItAndAddingOneReplacesIt)
{
    auto& e = open();
    e.tick();
    auto& page = *drumPage();

    auto* knob = page.getKnob (ProbePage::kKnob);
    auto* label = page.getKnobLabel (ProbePage::kKnob);
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->getText(), "decay");

    // placeKnob moves the existing knob: 40 by 40 at (20, 30), with its 60-wide label centred
    // under it at x = 20 + 20 - 30 = 10, y = 30 + 40 = 70.
    EXPECT_EQ (&page.placeKnob (20, 30, ProbePage::kKnob, "decay", 40, 0, page.parameterOffset()), knob);
    EXPECT_EQ (knob->getBounds(), juce::Rectangle<int> (20, 30, 40, 40));
    EXPECT_EQ (label->getBounds(), juce::Rectangle<int> (10, 70, 60, 20));

    // addKnob with an existing id replaces that control; an empty name leaves no label, and 1 in
    // place of 0 makes the knob bipolar.
    auto& replaced = page.addKnob (50, 50, ProbePage::kKnob, {}, 30, 1, page.parameterOffset());
    EXPECT_EQ (page.getKnobLabel (ProbePage::kKnob), nullptr) << "no caption without a name";
    EXPECT_TRUE (replaced.isBipolar());
    EXPECT_EQ (page.findControl (ProbePage::kKnob), &replaced);
    EXPECT_EQ (page.findControl (ProbePage::kSlider), page.getSlider (ProbePage::kSlider));
    // Ids without a control, such as 50 or -1, find nothing.
    EXPECT_EQ (page.findControl (50), nullptr);
    EXPECT_EQ (page.findControl (-1), nullptr);
}

TEST_F (Editor, DelayedCallsOfAPageRunOnceAndGoWithThePage)
{
    auto& e = open();
    e.tick();
    int runs = 0;
    // Both calls end with 1, and the second replaces the first, so runs ends at 10 and not 11; the
    // further pump shows the first never runs late.
    drumPage()->callAfterDelay ([&] { ++runs; }, 20, 1);
    drumPage()->callAfterDelay ([&] { runs += 10; }, 20, 1); // replaces the first
    EXPECT_TRUE (GuiHarness::pumpUntil ([&] { return runs > 0; }, 2000));
    GuiHarness::pump (60);
    EXPECT_EQ (runs, 10);

    // This call is still pending when selecting slot 5 replaces the page; it goes with the page,
    // so runs stays 10.
    drumPage()->callAfterDelay ([&] { runs = -1; }, 30, 0);
    processor.getAggregator()->publish (EventIds::kSlotSelected, 5);
    e.tick();
    GuiHarness::pump (100);
    EXPECT_EQ (runs, 10) << "a page's calls do not outlive it";
}
} // namespace
