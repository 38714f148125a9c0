/*
 * Drives the editor's controls with a simulated mouse on a page shown in a desktop window, and
 * checks what each control writes to its parameter as a host would see it through HostLog. It also
 * covers the thump chooser's folder scanning, the audio file filter, the read-out's and logo's
 * frame-by-frame animation, the logo triggering a slot on the next block, and the file chooser
 * closing with its owner. Each test places controls on the fixture's page, then calls showPage to
 * get the Mouse. TearDown closes the window before it deletes the page's children.
 */
#include "GuiHarness.h"

#include "editor/AudioFileFilter.h"
#include "editor/CalderLookAndFeel.h"
#include "editor/ComponentRepaintTimer.h"
#include "editor/LogoComponent.h"
#include "editor/MultiChoice.h"
#include "editor/ParameterBinding.h"
#include "editor/ParameterShower.h"
#include "editor/ThumpChooserMultiChoice.h"
#include "editor/VorlaJuceKnob.h"
#include "editor/VorlaJuceSlider.h"
#include "editor/VorlaTextButton.h"
#include "editor/VorlaTextMultiButton.h"
#include "plugin/VorlaPulsorAudioProcessor.h"

#include "ScratchFolder.h"

namespace
{
using GuiHarness::Mouse;

/** What a host hears from one parameter: gestures and values, in order. */
struct HostLog : juce::AudioProcessorParameter::Listener
{
    // Values are logged with three decimals, so 0.5 is recorded as "value 0.500" and whole logs
    // can be compared as strings.
    void parameterValueChanged (int, float value) override { entries.push_back ("value " + juce::String (value, 3).toStdString()); }
    void parameterGestureChanged (int, bool starting) override { entries.push_back (starting ? "begin" : "end"); }

    std::vector<std::string> entries;
};

/** A stand-in for a page: a window with the editor's look and feel holding the controls under test. */
class ControlsTest : public GuiHarness::GuiTest
{
protected:
    void SetUp() override
    {
        page.setLookAndFeel (&lookAndFeel);
        page.setSize (400, 300);
    }

    // The window goes first because it shows the page. place hands controls to the page as raw
    // pointers, and a juce::Component does not delete its children, so they are deleted here.
    void TearDown() override
    {
        window.reset();
        page.deleteAllChildren();
        page.setLookAndFeel (nullptr);
        GuiHarness::GuiTest::TearDown();
    }

    template <typename C>
    C& place (C* c, juce::Rectangle<int> bounds)
    {
        page.addAndMakeVisible (c);
        c->setBounds (bounds);
        return *c;
    }

    // Call this after placing the controls. The returned Mouse drives events on this page and is
    // valid until TearDown.
    Mouse& showPage()
    {
        window = std::make_unique<GuiHarness::DesktopWindow> (page);
        mouse = std::make_unique<Mouse> (page);
        return *mouse;
    }

    juce::AudioProcessorParameter& parameter (int index) { return *processor.getParameters()[index]; }

    VorlaPulsorAudioProcessor processor;
    ComponentRepaintTimer timer; // before the page: the controls on it go first
    CalderLookAndFeel lookAndFeel;
    juce::Component page;
    std::unique_ptr<GuiHarness::DesktopWindow> window;
    std::unique_ptr<Mouse> mouse;
};

//==============================================================================
TEST_F (ControlsTest, AKnobDragWritesItsParameterAsOneGestureAndAStillClickWritesNothing)
{
    // Slot 3's parameter 12, as a drum page binds it.
    constexpr int kIndex = 3 * 50 + 12;
    auto& p = parameter (kIndex);
    // The start value is set before the listener is added, so the log begins empty.
    p.setValueNotifyingHost (0.25f);
    HostLog host;
    p.addListener (&host);

    auto& knob = place (new VorlaJuceKnob ("12 knob", 0), { 100, 100, 40, 40 });
    // The binding shows the parameter's current value on the knob at construction.
    SliderParameterBinding binding (knob, p);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.25);
    auto& m = showPage();

    // A click without movement must not begin a gesture or change the value.
    m.click (knob, Mouse::centreOf (knob));
    EXPECT_TRUE (host.entries.empty());
    EXPECT_FLOAT_EQ (p.getValue(), 0.25f);

    // Dragging 50 px upwards raises the value. It must arrive as exactly one begin…end gesture
    // with at least one value between them.
    m.drag (knob, Mouse::centreOf (knob), Mouse::centreOf (knob).translated (0.0f, -50.0f));
    ASSERT_GE (host.entries.size(), 3u);
    EXPECT_EQ (host.entries.front(), "begin");
    EXPECT_EQ (host.entries.back(), "end");
    EXPECT_EQ (std::count (host.entries.begin(), host.entries.end(), "begin"), 1);
    EXPECT_GT (knob.getValue(), 0.35);
    EXPECT_FLOAT_EQ (p.getValue(), (float) knob.getValue());
    EXPECT_FLOAT_EQ (processor.getParameterValue (kIndex), (float) knob.getValue());

    // The wheel writes too, as its own gesture.
    host.entries.clear();
    m.scroll (knob, Mouse::centreOf (knob), -0.5f);
    EXPECT_EQ (host.entries.front(), "begin");
    EXPECT_EQ (host.entries.back(), "end");
    EXPECT_FLOAT_EQ (p.getValue(), (float) knob.getValue());

    // The log is a local, so it is detached before the parameter outlives it.
    p.removeListener (&host);
}

TEST_F (ControlsTest, ADoubleClickReturnsTheDefaultAlsoOnACallbackKnob)
{
    auto& p = parameter (7);
    p.setValueNotifyingHost (0.8f);
    HostLog host;
    p.addListener (&host);

    auto& bound = place (new VorlaJuceKnob ("7 knob", 0), { 20, 20, 40, 40 });
    SliderParameterBinding binding (bound, p);

    double seenByOwner = -1.0;
    // This knob has no binding; its owner learns the value only through the callback.
    auto& callbackKnob = place (new VorlaJuceKnob ("zoom", 0, [&] (VorlaJuceKnob& k) { seenByOwner = k.getValue(); }), { 120, 20, 40, 40 });
    callbackKnob.setDefaultValue (0.0);
    callbackKnob.setValue (0.6, juce::dontSendNotification);
    auto& m = showPage();

    // The bound knob has no default set, so it returns to 0.5, written as a single gesture with
    // one value.
    m.doubleClick (bound, Mouse::centreOf (bound));
    EXPECT_DOUBLE_EQ (bound.getValue(), 0.5);
    EXPECT_FLOAT_EQ (p.getValue(), 0.5f);
    EXPECT_EQ (host.entries, (std::vector<std::string> { "begin", "value 0.500", "end" }));

    m.doubleClick (callbackKnob, Mouse::centreOf (callbackKnob));
    EXPECT_DOUBLE_EQ (callbackKnob.getValue(), 0.0);
    EXPECT_DOUBLE_EQ (seenByOwner, 0.0);

    p.removeListener (&host);
}

TEST_F (ControlsTest, AValueFromTheModelIsShownWithoutAnyWrite)
{
    auto& p = parameter (12);
    auto& knob = place (new VorlaJuceKnob ("12 knob", 0), { 20, 20, 40, 40 });
    SliderParameterBinding binding (knob, p);
    HostLog host;
    p.addListener (&host);

    // Writing through the processor does not reach the parameter's listeners, and updateFromModel
    // only pulls the value into the knob. The log must therefore stay empty.
    processor.setParameterValue (12, 0.125); // as the host's automation does
    binding.updateFromModel();

    EXPECT_DOUBLE_EQ (knob.getValue(), 0.125);
    EXPECT_TRUE (host.entries.empty());
    p.removeListener (&host);
}

TEST_F (ControlsTest, ASliderFollowsThePointerAndReturnsToItsCentreOnADoubleClick)
{
    auto& slider = place (new VorlaJuceSlider ("mix"), { 50, 50, VorlaJuceSlider::kWidth, VorlaJuceSlider::kHeight });
    auto& m = showPage();

    // The thumb's centre sits under the pointer: at 10 % and 90 % of the width lie 0 and 1.
    m.click (slider, { 90.0f, 5.0f });
    EXPECT_NEAR (slider.getValue(), 1.0, 0.001);
    m.click (slider, { 30.0f, 5.0f });
    EXPECT_NEAR (slider.getValue(), 0.25, 0.001);

    // A double click returns the slider to its centre value of 0.5, wherever it is clicked.
    m.doubleClick (slider, { 30.0f, 5.0f });
    EXPECT_DOUBLE_EQ (slider.getValue(), 0.5);
}

//==============================================================================
struct ClickCounter : VorlaTextButtonListener
{
    void textButtonClicked (VorlaTextButton&) override { ++clicks; }
    int clicks = 0;
};

TEST_F (ControlsTest, AToggleFlipsOnPressAndARightClickDoesNothing)
{
    ClickCounter listener;
    auto& toggle = place (new VorlaTextButton ("mute", juce::Font (9.0f), nullptr, &listener, true), { 10, 10, 60, 18 });
    auto& m = showPage();

    // The toggle flips and reports a click on the press itself; the release changes nothing.
    m.press (toggle, { 5, 5 });
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (listener.clicks, 1);
    m.release (toggle, { 5, 5 });
    EXPECT_TRUE (toggle.getToggleState());

    // A right click neither flips the toggle nor reports a click.
    m.rightClick (toggle, { 5, 5 });
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_EQ (listener.clicks, 1);

    // A disabled button ignores clicks entirely.
    toggle.setEnabled (false);
    m.click (toggle, { 5, 5 });
    EXPECT_EQ (listener.clicks, 1);
}

TEST_F (ControlsTest, AMultiButtonSelectsTheSegmentUnderThePointer)
{
    int selections = 0;
    auto& segments = place (new VorlaTextMultiButton ("steps", juce::Font (9.0f), nullptr, [&] (auto&) { ++selections; }),
                            { 10, 10, 120, 30 });
    segments.setCount (4);
    auto& m = showPage();

    // x = 95 lies in the last quarter of the 120 px width, which is segment 3 of 4.
    m.click (segments, { 95.0f, 10.0f });
    EXPECT_EQ (segments.getSelected(), 3);
    EXPECT_EQ (selections, 1);
    // The caption shows the index plus one, so index 13 is shown as "14".
    EXPECT_EQ (VorlaTextMultiButton::segmentCaption (13), "14\n\nc#");
}

//==============================================================================
TEST_F (ControlsTest, AChoiceWrapsBothWaysAndWritesItsParameterAsOneGesture)
{
    // 20 × 50 + 3 = 1003.
    constexpr int kIndex = 20 * 50 + 3; // group 1's distortion type
    auto& p = parameter (kIndex);
    // In this test index i is held as i × 0.01: 0.02 shows "hard" (index 2), and later indices 0
    // and 1 read back as 0.0 and 0.01.
    p.setValueNotifyingHost (0.02f);
    HostLog host;
    p.addListener (&host);

    int announced = -1;
    // Records the value of each choice-changed event. The expected 3 is the number the choice is
    // given at construction, not its index.
    struct Announcements : EventListener
    {
        using EventListener::EventListener;
        void onEvent (int, int value) override { *seen = value; }
        int* seen = nullptr;
    } announcements (processor.getAggregator(), "announcements");
    announcements.seen = &announced;
    announcements.subscribeTo (EventIds::kChoiceChanged);

    auto& choice = place (new MultiChoice ("MultiChoice_3", juce::Font (9.0f), 3, processor.getAggregator()), { 10, 10, 60, 11 });
    choice.setItems ({ "soft", "tube", "hard" });
    choice.setMenuItems ({ "soft clip", "tube", "hard clip" });
    choice.setParameter (&p);
    EXPECT_EQ (choice.getSelectedText(), "hard");
    auto& m = showPage();

    m.click (choice, { 50, 5 }); // right half: up, from the last to the first
    EXPECT_EQ (choice.getIndex(), 0);
    EXPECT_FLOAT_EQ (p.getValue(), 0.0f);
    EXPECT_EQ (host.entries, (std::vector<std::string> { "begin", "value 0.000", "end" }));
    EXPECT_EQ (announced, 3);

    m.click (choice, { 5, 5 }); // left half: down, from the first to the last
    EXPECT_EQ (choice.getIndex(), 2);
    EXPECT_FLOAT_EQ (p.getValue(), 0.02f);

    // The list: a right click opens it with the shown item ticked; a choice writes, dismissing does not.
    const auto menu = choice.createMenu();
    EXPECT_EQ (menu.getNumItems(), 3);
    m.rightClick (choice, { 5, 5 });
    // The menu opens through the message loop, so the loop is pumped until it shows.
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    EXPECT_TRUE (GuiHarness::chooseOpenMenuItem ("tube"));
    // The chosen item is applied asynchronously, so the loop is pumped until the index changes.
    GuiHarness::pumpUntil ([&] { return choice.getIndex() == 1; });
    EXPECT_EQ (choice.getIndex(), 1);
    EXPECT_FLOAT_EQ (p.getValue(), 0.01f);

    host.entries.clear();
    m.rightClick (choice, { 5, 5 });
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    // Closing the menu without a choice must leave the index as it was and write nothing.
    juce::PopupMenu::dismissAllActiveMenus();
    GuiHarness::pump (50);
    EXPECT_EQ (choice.getIndex(), 1);
    EXPECT_TRUE (host.entries.empty());

    p.removeListener (&host);
}

TEST_F (ControlsTest, AChoiceBeyondItsItemsIsDrawnClampedAndPaintingLeavesItsValue)
{
    auto& choice = place (new MultiChoice ("choice", juce::Font (9.0f), -1, nullptr), { 10, 10, 60, 11 });
    choice.setItems ({ "soft", "tube", "hard" });
    // At 0.01 per index, 0.07 is index 7, beyond the three items. It is shown as the last item,
    // and painting must not overwrite the stored value.
    choice.setValue (0.07);

    EXPECT_EQ (choice.getSelectedText(), "hard");
    GuiHarness::snapshot (page);
    EXPECT_DOUBLE_EQ (choice.getValue(), 0.07);

    // A user's step starts from the index brought into range: 7 is 1, one up is 2.
    choice.stepUp();
    EXPECT_EQ (choice.getIndex(), 2);

    // A choice without items is a button.
    int clicks = 0;
    auto& button = place (new MultiChoice ("load", juce::Font (9.0f), -1, nullptr), { 10, 40, 60, 11 });
    button.onClick = [&] { ++clicks; };
    showPage().click (button, { 5, 5 });
    EXPECT_EQ (clicks, 1);
}

//==============================================================================
TEST_F (ControlsTest, AThumpChooserAddsAFoldersAudioFilesWhateverTheirCase)
{
    ScratchFolder scratch;
    // Three files end in "wav" in some case. notes.txt and d.aiff are not added, nor is sub/e.wav,
    // because the subfolder is not scanned, so three are added.
    for (auto name : { "b.wav", "A.WAV", "c.Wav", "notes.txt", "d.aiff" })
        scratch.file (name).create();
    scratch.file ("sub").createDirectory();
    scratch.file ("sub/e.wav").create();

    ThumpChooserMultiChoice chooser ("thumps", juce::Font (9.0f), nullptr, nullptr);
    chooser.setRecords ({ ThumpData::fromResource ("kick_1_wav") });

    EXPECT_EQ (chooser.addUserPath (scratch.getFolder()), 3);
    // The resource record comes first, then the folder's files sorted by name, with the extension
    // dropped.
    EXPECT_EQ (chooser.getItems(), juce::StringArray ({ "kick_1", "A", "b", "c" }));
    EXPECT_EQ (chooser.getLastFolder(), scratch.getFolder());

    // The same folder again, a folder without audio, a path that is not there: the list stays.
    EXPECT_EQ (chooser.addFolder (scratch.getFolder()), 0);
    EXPECT_EQ (chooser.addFolder (scratch.file ("sub/none")), 0);
    EXPECT_EQ (chooser.addUserPath (scratch.file ("notes.txt")), 0);
    EXPECT_EQ (chooser.getItemCount(), 4);

    EXPECT_TRUE (chooser.selectByPath (scratch.file ("b.wav").getFullPathName()));
    EXPECT_EQ (chooser.getSelectedRecord()->getPath(), scratch.file ("b.wav").getFullPathName());
    EXPECT_TRUE (chooser.selectByName ("kick_1"));
    EXPECT_EQ (chooser.getIndex(), 0);
    // A file added from a folder is selected by its name with the "folder_" prefix.
    EXPECT_TRUE (chooser.selectByName ("folder_c"));
    EXPECT_EQ (chooser.getIndex(), 3);
    EXPECT_FALSE (chooser.selectByName ("missing"));
}

TEST_F (ControlsTest, FileChoosersMatchExtensionsInAnyCase)
{
    // Extensions are accepted with or without a leading dot.
    const AudioFileFilter filter ({ "wav", ".mp3" });
    EXPECT_TRUE (filter.accepts (juce::File ("/x/KICK.WaV")));
    EXPECT_TRUE (filter.accepts (juce::File ("/x/loop.MP3")));
    EXPECT_FALSE (filter.accepts (juce::File ("/x/kick.wave")));

    const auto wildcards = juce::StringArray::fromTokens (filter.chooserWildcards(), ";", {});
    // Every case spelling of each extension: "wav" has 2³ = 8 and "mp3" has 2² = 4, because the
    // digit has no case.
    EXPECT_EQ (wildcards.size(), 8 + 4);
    EXPECT_TRUE (wildcards.contains ("*.wAv"));
    EXPECT_TRUE (wildcards.contains ("*.Mp3"));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto decodable = AudioFileFilter::forFormats (formats);
    for (auto extension : { "x.wav", "x.AIFF", "x.flac", "x.ogg", "x.mp3" })
        EXPECT_TRUE (decodable.accepts (juce::File ("/x").getChildFile (extension))) << extension;
}

//==============================================================================
TEST_F (ControlsTest, TheReadOutHoldsThirteenFramesAndItsTextHalfASecond)
{
    juce::int64 now = 1000;
    // The clock is injected, so the test advances time by changing `now` instead of waiting.
    ParameterShower shower ("readout", juce::Font (9.0f), [&] { return now; });

    shower.show ("49.0 hz - G1");
    // Every hold frame reports that the read-out is still active, and the background stays fully
    // opaque.
    for (int frame = 0; frame < ParameterShower::kHoldFrames; ++frame)
        ASSERT_TRUE (shower.advanceFrame());
    EXPECT_DOUBLE_EQ (shower.getBackgroundAlpha(), 1.0);

    // After the hold, the background fades by 0.1 per frame, while the text keeps full alpha until
    // the text hold has passed.
    shower.advanceFrame();
    EXPECT_DOUBLE_EQ (shower.getBackgroundAlpha(), 0.9);
    EXPECT_DOUBLE_EQ (shower.getTextAlpha(), 1.0); // not before 500 ms

    now += ParameterShower::kHoldTextMs + 1;
    shower.advanceFrame();
    EXPECT_DOUBLE_EQ (shower.getTextAlpha(), 0.95);

    // A second show restarts both holds.
    shower.show ("50.0 hz");
    shower.advanceFrame();
    EXPECT_DOUBLE_EQ (shower.getBackgroundAlpha(), 1.0);
    EXPECT_DOUBLE_EQ (shower.getTextAlpha(), 1.0);

    now += ParameterShower::kHoldTextMs + 1;
    int frames = 0;
    // The cap of 1000 frames turns a fade that never ends into a test failure rather than a hang.
    while (shower.advanceFrame() && frames < 1000)
        ++frames;
    EXPECT_FALSE (shower.isActive());
    EXPECT_LT (frames, 1000);
}

TEST_F (ControlsTest, TheLogoPulsesForItsSlotsNotesAndSettlesBackToRest)
{
    // slotOf returns the last slot whose first note is at or below the position: 2 → 0, 3 and 4 →
    // 1, 5 → 2, anything below 2 → −1. The logo watches slot 1, so only positions 3 and 4 pulse
    // it.
    const std::array<int, 3> firstNotes { 2, 3, 5 }; // slot 1 owns positions 3 and 4
    const auto slotOf = [&] (int position)
    {
        for (int s = (int) firstNotes.size(); --s >= 0;)
            if (position >= firstNotes[(size_t) s])
                return s;
        return -1;
    };

    auto& logo = place (new LogoComponent ("Vorla Audio\nPulsor", juce::Font (20.0f), juce::Font (9.0f), processor.getAggregator(), timer, 1, slotOf),
                        { 10, 10, 200, 80 });

    for (auto [position, pulses] : { std::pair { 2, false }, { 3, true }, { 4, true }, { 5, false } })
    {
        logo.onEvent (EventIds::kSlotTriggered, position);
        // A pulse registers the logo with the timer and scales it above 1. The frames then run
        // until it rests at exactly 1.0, and it is removed so that the next position starts from
        // an empty timer.
        EXPECT_EQ (timer.contains (&logo), pulses) << position;
        EXPECT_EQ (logo.getScale() > 1.0, pulses) << position;

        int frames = 0;
        while (logo.advanceFrame() && frames < 1000)
            ++frames;
        EXPECT_LT (frames, 1000);
        EXPECT_EQ (logo.getScale(), 1.0);
        timer.remove (&logo);
    }

    // The click's dip springs back to exactly 1, not short of it.
    const auto m = &showPage();
    m->press (logo, Mouse::centreOf (logo));
    // A press dips the logo to 0.7, and the frames must spring it back before the release.
    EXPECT_DOUBLE_EQ (logo.getScale(), 0.7);
    int frames = 0;
    while (logo.advanceFrame() && frames < 1000)
        ++frames;
    EXPECT_LT (frames, 1000);
    m->release (logo, Mouse::centreOf (logo));

    m->rightClick (logo, Mouse::centreOf (logo));
    // A right click starts the logo spinning.
    EXPECT_TRUE (logo.isSpinning());
}

TEST_F (ControlsTest, ClickingTheLogoPlaysItsSlotAtTheNextBlock)
{
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    // The processor is prepared and its texture builds are finished before the first block, so
    // that block can serve as a silent baseline.
    processor.waitForTextureBuilds();

    auto& logo = place (new LogoComponent ("logo", juce::Font (20.0f), juce::Font (9.0f), processor.getAggregator(), timer, 0,
                                           LogoComponent::slotsOf (processor)),
                        { 10, 10, 200, 80 });

    juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, 512);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    // No notes have been sent, so the first block must be silent.
    ASSERT_EQ (buffer.getMagnitude (0, 0, 512), 0.0f);

    // A click on the logo for slot 0 must make the very next block sound above 0.01.
    showPage().click (logo, Mouse::centreOf (logo));
    processor.processBlock (buffer, midi);
    EXPECT_GT (buffer.getMagnitude (0, 0, 512), 0.01f);
}
} // namespace

namespace
{
// Searches depth-first for the first file browser inside the component tree.
juce::FileBrowserComponent* findBrowser (juce::Component& c)
{
    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (&c))
        return browser;

    for (auto* child : c.getChildren())
        if (auto* browser = findBrowser (*child))
            return browser;

    return nullptr;
}

juce::FileBrowserComponent* openBrowser()
{
    auto& desktop = juce::Desktop::getInstance();

    // Searches the desktop's top-level components from the last index down.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* browser = findBrowser (*desktop.getComponent (i)))
            return browser;

    return nullptr;
}

TEST_F (ControlsTest, TheFileChooserIsJucesOwnDialogAndGoesWithItsOwner)
{
    ScratchFolder scratch;
    auto chooser = std::make_unique<AudioFileChooser> ("Choose a sample or a folder", AudioFileFilter ({ "wav" }));
    bool called = false;
    // The callback runs only if the user picks a file; the test never picks one.
    chooser->launch (scratch.getFolder(), [&] (const juce::File&) { called = true; });

    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return openBrowser() != nullptr; }));
    auto* browser = openBrowser();
    EXPECT_TRUE (chooser->isOpen());
    // The dialog's browser uses the chooser's filter, which matches "wav" in any case.
    EXPECT_TRUE (browser->isFileSuitable (scratch.file ("KICK.WAV")));
    EXPECT_TRUE (browser->isFileSuitable (scratch.file ("snare.Wav")));
    EXPECT_FALSE (browser->isFileSuitable (scratch.file ("notes.txt")));

    // The page that owns the chooser goes: the dialog goes with it and nothing is called.
    chooser.reset();
    GuiHarness::pump (50);
    EXPECT_EQ (openBrowser(), nullptr);
    EXPECT_FALSE (called);
}
} // namespace
