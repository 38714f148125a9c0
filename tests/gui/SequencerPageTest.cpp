// The sequencer page: the grid and its hi-hat rows, clicks stored at once, copy and paste, the
// chance knobs, autoplay and the clock, state loads while it is open, and how it looks playing.

#include "EditorFixture.h"

#include "pages/PageSet.h"
#include "pages/SequencerPage.h"

#include <thread>

namespace
{
using GuiHarness::Mouse;

/** An editor with the real pages, the sequencer page open. */
class Sequencer : public EditorFixture
{
protected:
    // Sample rate and block size that prepare() hands to the processor and render() uses for every
    // block; step lengths in samples are derived from kRate.
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 256;

    // Builds a fresh editor from the real page set, puts it in a desktop window and attaches a
    // mouse to it. The single tick lets the editor run once on its main page before showPage()
    // asks for the sequencer.
    SequencerPage& openPage()
    {
        editor = std::make_unique<VorlaPulsorAudioProcessorEditor> (processor, PageSet::factory());
        window = std::make_unique<GuiHarness::DesktopWindow> (*editor);
        mouse = std::make_unique<Mouse> (*editor);
        editor->tick();
        return showPage();
    }

    // The tests publish kShowPage with 1 to bring up the sequencer page and with 0 to return to
    // the main page.
    SequencerPage& showPage()
    {
        processor.getAggregator()->publish (EventIds::kShowPage, 1);

        // A pending repaint takes the editor's tick before the page switch does.
        for (int tick = 0; tick < 3 && editor->getSequencerPage() == nullptr; ++tick)
            editor->tick();

        EXPECT_NE (editor->getSequencerPage(), nullptr);
        return page();
    }

    // Assumes the page is open; every helper below that touches the page or the grid goes through
    // here.
    SequencerPage& page() { return *dynamic_cast<SequencerPage*> (editor->getSequencerPage()); }
    SequencerComponet& grid() { return page().getSequencerComponent(); }
    SequencerSettings& settings() { return processor.getModel().sequencer; }
    const SequencerClock& clock() { return processor.getEngine().getSequencerClock(); }

    // Rate and block size are set before prepareToPlay, and texture builds are awaited, so that
    // later renders and snapshots start from a prepared processor.
    void prepare()
    {
        processor.setRateAndBufferSizeDetails (kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);
        processor.waitForTextureBuilds();
    }

    // The button area is given in the line's own coordinates, so the click lands at the centre of
    // that row and step inside the slot's line component.
    void clickStep (int slot, int row, int step)
    {
        mouse->click (grid().getLine (slot), SequencerButtonLine::buttonArea (row, step).toFloat().getCentre());
    }

    void click (juce::Component& c) { mouse->click (c, Mouse::centreOf (c)); }

    // The selector is split into kNumPatterns equal segments and the click goes to the middle of
    // one; pattern 2, for example, is hit at 2.5 segment widths from the left edge.
    void selectPattern (int pattern)
    {
        auto& selector = page().getPatternSelector();
        const auto segment = (float) selector.getWidth() / SequencerSettings::kNumPatterns;
        mouse->click (selector, { segment * ((float) pattern + 0.5f), selector.getHeight() / 2.0f });
    }

    /** The stored step as the grid calls it: trig byte low, open byte high. */
    int stored (int pattern, int step, int slot)
    {
        // A closed hit reads 0x001, an open hi-hat hit 0x101 and an empty step 0, which are the
        // same values the grid's getLine() reports.
        const auto k = SequencerSettings::stepIndex (pattern, step, slot);
        return (settings().trig (k) ? 1 : 0) | (settings().open (k) ? 0x100 : 0);
    }

    // Pattern-major, then step, then slot. The tests index this vector with stepIndex(), so they
    // rely on this nesting matching that index.
    std::vector<int> allSteps()
    {
        std::vector<int> steps;

        for (int p = 0; p < SequencerSettings::kNumPatterns; ++p)
            for (int step = 0; step < SequencerSettings::kStepsPerPattern; ++step)
                for (int slot = 0; slot < kNumUserSlots; ++slot)
                    steps.push_back (stored (p, step, slot));

        return steps;
    }

    /** Renders blocks as a host does, with optional MIDI in the first; returns the slots' raw
        buses (left channels) for the whole run. */
    std::array<std::vector<float>, kNumUserSlots> render (int blocks, juce::MidiBuffer first = {})
    {
        std::array<std::vector<float>, kNumUserSlots> buses;
        // One buffer is reused for every block, so each block overwrites the previous one's output
        // before the buses are copied out.
        juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, kBlock);

        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer none;
            // MIDI is delivered only with the first block; every later block gets an empty buffer.
            processor.processBlock (buffer, b == 0 ? first : none);

            for (int slot = 0; slot < kNumUserSlots; ++slot)
            {
                // Every slot bus takes two channels, and only the left one (the even channel) is
                // recorded; slot 0, for example, reads channel 2 * kFirstSlotBus.
                const auto* bus = buffer.getReadPointer (2 * (ThudraSynthesizer::kFirstSlotBus + slot));
                buses[(size_t) slot].insert (buses[(size_t) slot].end(), bus, bus + kBlock);
            }
        }

        return buses;
    }

    /** A state of another instance with these slot types (10 user slots) and, in pattern 0,
        slot 0 on steps 0 and 8 and the last slot's first step open. */
    juce::MemoryBlock stateWithTypes (const std::array<int, kNumUserSlots>& types)
    {
        // A separate processor, so building the state never touches the one the editor is showing.
        VorlaPulsorAudioProcessor other;

        for (int i = 0; i < kNumUserSlots; ++i)
        {
            // Only slots whose type differs are changed, and each change is announced just as a
            // type change made in the editor would be, before the state is saved.
            if (other.getModel().slotTable.type (i) != types[(size_t) i])
            {
                other.getModel().slotTable.setType (i, types[(size_t) i]);
                other.getAggregator()->publish (EventIds::kSlotTypesChanged, i);
            }
        }

        // Fixed steps in pattern 0: slot 0 is hit on steps 0 and 8, and slot 9 on step 0 with both
        // the trig and open bytes set.
        auto& s = other.getModel().sequencer;
        s.setTrig (SequencerSettings::stepIndex (0, 0, 0), true);
        s.setTrig (SequencerSettings::stepIndex (0, 8, 0), true);
        s.setTrig (SequencerSettings::stepIndex (0, 0, 9), true);
        s.setOpen (SequencerSettings::stepIndex (0, 0, 9), true);

        juce::MemoryBlock state;
        other.getStateInformation (state);
        return state;
    }
};

// Single-letter aliases so the kit tables below fit on one line each.
constexpr auto K = DrumType::kKick, H = DrumType::kHiHat, T = DrumType::kTom, S = DrumType::kSnare, C = DrumType::kCymbal;

/** First sample above the threshold in [from, to), or −1. */
int onsetIn (const std::vector<float>& s, int from, int to)
{
    // The range is clamped to the vector, so a negative start or an end past the last sample is
    // accepted. Any sample with an absolute value above 1e-4 counts as sound.
    for (int i = std::max (0, from); i < std::min (to, (int) s.size()); ++i)
        if (std::abs (s[(size_t) i]) > 1.0e-4f)
            return i;

    return -1;
}

//==============================================================================
TEST_F (Sequencer, OpensOverBothColumnsAndMainPageClosesIt)
{
    auto& p = openPage();
    // The page covers the whole 1000 by 600 editor, and the mixer page is taken out of the
    // component tree while it is shown.
    EXPECT_EQ (p.getBounds(), juce::Rectangle<int> (0, 0, 1000, 600));
    EXPECT_EQ (editor->getMixerPage()->getParentComponent(), nullptr);
    EXPECT_EQ (grid().getName(), "sequencerComponent");
    EXPECT_EQ (p.getPatternSelector().getName(), "activePatternButton");
    EXPECT_EQ (p.getPatternSelector().getCount(), 12);
    EXPECT_EQ (p.getPlayModeChoice().getItems(), (juce::StringArray { "one shot", "loop" }));
    // Paste starts disabled, since nothing has been copied yet.
    EXPECT_FALSE (p.getPasteButton().isEnabled());

    // The settings menu: from the corner, and on a right click over the grid.
    mouse->click (p, { 985.0f, 10.0f });
    EXPECT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    juce::PopupMenu::dismissAllActiveMenus();
    GuiHarness::pumpUntil ([] { return ! GuiHarness::isMenuOpen(); });
    // Snapshot taken before the right click, to prove the click only opened the menu and toggled
    // no step.
    const auto before = allSteps();
    mouse->rightClick (grid().getLine (0), { 12.0f, 12.0f });
    EXPECT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    juce::PopupMenu::dismissAllActiveMenus();
    GuiHarness::pumpUntil ([] { return ! GuiHarness::isMenuOpen(); });
    EXPECT_EQ (allSteps(), before);

    click (p.getMainPageButton());
    // The return to the main page takes effect only after an editor tick.
    editor->tick();
    EXPECT_EQ (editor->getSequencerPage(), nullptr);
    EXPECT_NE (editor->getMixerPage()->getParentComponent(), nullptr);
}

TEST_F (Sequencer, TheGridGrowsWithEveryHiHatLine)
{
    struct Kit
    {
        const char* name;
        std::array<int, kNumUserSlots> types;
        // height is the expected grid height; line5Top is the y of slot 5's line inside the grid.
        int height, line5Top;
    };

    // Each hi-hat line is 50 high instead of 25, so two hi-hats give 350 and three give 375
    // against 300 with none. line5Top is 51 + 25 × (5 + hi-hats above slot 5). In the default kit,
    // slots 3 and 4 give 51 + 25 × 7 = 226.
    const Kit kits[] = {
        { "hi-hats on slots 3 and 4 (the default kit)", { K, K, K, H, H, T, T, T, S, C }, 350, 51 + 25 * 7 },
        { "no hi-hat", { K, K, K, S, S, T, T, T, S, C }, 300, 51 + 25 * 5 },
        { "hi-hats first and last", { H, K, K, S, S, T, T, T, S, H }, 350, 51 + 25 * 6 },
        { "three hi-hats", { H, H, K, S, S, T, T, T, H, C }, 375, 51 + 25 * 7 },
    };

    auto& p = openPage();

    for (const auto& kit : kits)
    {
        SCOPED_TRACE (kit.name);
        const auto state = stateWithTypes (kit.types);
        processor.setStateInformation (state.getData(), (int) state.getSize());

        // The grid is centred in a 500-pixel band and drawn 40 below its top; h = 350 gives top =
        // 75 and a grid y of 115.
        const auto h = kit.height, top = (500 - h) / 2;
        EXPECT_EQ (grid().getBounds(), juce::Rectangle<int> (165, top + 40, 540, h));
        EXPECT_EQ (grid().getLine (5).getBounds(), juce::Rectangle<int> (80, kit.line5Top, 400, 25));
        EXPECT_EQ (p.getPatternSelector().getBounds(), juce::Rectangle<int> (245, top + 40, 400, 40));
        EXPECT_EQ (p.getAutoplayButton().getBounds(), juce::Rectangle<int> (715, top + 40, 100, 40));
        EXPECT_EQ (p.getCopyButton().getBounds(), juce::Rectangle<int> (715, top + 90, 100, 40));
        EXPECT_EQ (p.getPasteButton().getBounds(), juce::Rectangle<int> (715, top + 140, 100, 40));
        EXPECT_EQ (p.getPlayModeChoice().getBounds(), juce::Rectangle<int> (725, top + 190, 80, 15));
        EXPECT_EQ (p.getShuffleKnob().getPosition(), juce::Point<int> (185, top + 40));
        // These two side buttons keep fixed bounds whatever the kit, unlike the controls above
        // that follow the grid's top.
        EXPECT_EQ (p.getSequencerModeButton().getBounds(), juce::Rectangle<int> (970, 40, 25, 150));
        EXPECT_EQ (p.getMainPageButton().getBounds(), juce::Rectangle<int> (970, 200, 25, 120));

        for (int i = 0; i < kNumUserSlots; ++i)
        {
            const auto hiHat = kit.types[(size_t) i] == H;
            const auto line = grid().getLine (i).getBounds();
            EXPECT_EQ (line.getHeight(), hiHat ? 50 : 25) << i;
            // On a 50-high hi-hat line the knobs move down 12 pixels to sit in the middle; on a
            // 25-high line they sit at the line's top.
            EXPECT_EQ (grid().getExtraKnob (i).getBounds(), juce::Rectangle<int> (486, line.getY() + (hiHat ? 12 : 0), 23, 23)) << i;
            EXPECT_EQ (grid().getSkipKnob (i).getPosition(), juce::Point<int> (511, line.getY() + (hiHat ? 12 : 0))) << i;
        }

        // The loaded pattern is what the grid shows, the open byte only on a hi-hat line.
        EXPECT_EQ (grid().getGrid().getLine (0)[0], 1);
        EXPECT_EQ (grid().getGrid().getLine (0)[8], 1);
        // In the "hi-hats first and last" kit slot 9 is a hi-hat and shows 0x101; in every other
        // kit the same stored step shows as a plain 1.
        EXPECT_EQ (grid().getGrid().getLine (9)[0], kit.types[9] == H ? 0x101 : 1);
    }
}

TEST_F (Sequencer, EveryClickIsStoredAtOnceAndAHiHatStepIsOpenOrClosed)
{
    openPage();
    // All clicks below go to pattern 2, so patterns 0 and 1 must stay as they were.
    selectPattern (2);
    EXPECT_EQ (grid().getDisplayedPattern(), 2);

    struct Click
    {
        const char* what;
        int slot, row, step;
        int expected; // stored at (2, step, slot) afterwards
        // openOn and closedOn are checked only on hi-hat lines; for the kick and cymbal rows they
        // are not read.
        bool openOn, closedOn;
    };

    // Slot 3 is a hi-hat: row 0 "open", row 1 "closed".
    const Click clicks[] = {
        { "closed on", 3, 1, 5, 0x001, false, true },
        { "open on switches closed off", 3, 0, 5, 0x101, true, false },
        { "closed on switches open off", 3, 1, 5, 0x001, false, true },
        { "closed off", 3, 1, 5, 0x000, false, false },
        { "open on alone", 3, 0, 15, 0x101, true, false },
        { "open off", 3, 0, 15, 0x000, false, false },
        { "a kick step on", 0, 0, 0, 0x001, true, true },
        { "a kick step off", 0, 0, 0, 0x000, false, false },
        { "a cymbal's last step", 9, 0, 15, 0x001, true, true },
    };

    // The rows run in order and each depends on the previous one; for example, "open on switches
    // closed off" starts from the closed hit the row before left.
    for (const auto& c : clicks)
    {
        SCOPED_TRACE (c.what);
        // The whole store is compared after each click, with only the clicked step changed, which
        // proves no other step in any pattern moved.
        auto expectedSteps = allSteps();
        expectedSteps[(size_t) SequencerSettings::stepIndex (2, c.step, c.slot)] = c.expected;

        clickStep (c.slot, c.row, c.step);
        EXPECT_EQ (allSteps(), expectedSteps);
        EXPECT_EQ (grid().getGrid().getLine (c.slot)[(size_t) c.step], c.expected);

        if (grid().getGrid().isHiHatLine (c.slot))
        {
            EXPECT_EQ (grid().getGrid().isOn (c.slot, SequencerGrid::kOpenRow, c.step), c.openOn);
            EXPECT_EQ (grid().getGrid().isOn (c.slot, SequencerGrid::kClosedRow, c.step), c.closedOn);
        }
    }

}

TEST_F (Sequencer, CopyThenPasteIntoAnotherPatternAlsoAfterThePageWasClosed)
{
    openPage();

    // Pattern 0: kicks, an open and a closed hi-hat, the snare.
    for (auto [slot, row, step] : { std::tuple { 0, 0, 0 }, { 0, 0, 8 }, { 3, 0, 2 }, { 3, 1, 6 }, { 8, 0, 4 }, { 8, 0, 12 } })
        clickStep (slot, row, step);

    // Snapshot of every pattern, taken before any copy or paste.
    const auto pattern0 = allSteps();
    // Steps of one pattern, step-major with slots inside, in the same order allSteps() uses within
    // a pattern.
    auto patternSteps = [this] (int p)
    {
        std::vector<int> steps;

        for (int step = 0; step < SequencerSettings::kStepsPerPattern; ++step)
            for (int slot = 0; slot < kNumUserSlots; ++slot)
                steps.push_back (stored (p, step, slot));

        return steps;
    };

    // Pasting before anything was copied does nothing.
    click (page().getPasteButton());
    EXPECT_EQ (allSteps(), pattern0);

    click (page().getCopyButton());
    EXPECT_TRUE (page().getPasteButton().isEnabled());

    selectPattern (3);
    // Pattern 3 gets its own step first, so the comparison below shows that paste overwrites
    // rather than merges.
    clickStep (5, 0, 1); // pasting replaces what was there
    click (page().getPasteButton());
    EXPECT_EQ (patternSteps (3), patternSteps (0));
    // The open hi-hat hit on slot 3, step 2 arrives with its open byte.
    EXPECT_EQ (stored (3, 2, 3), 0x101);
    EXPECT_TRUE (grid().getGrid().isOn (3, SequencerGrid::kClosedRow, 6));

    selectPattern (0);
    // The first 160 entries of the earlier snapshot are pattern 0's block, 16 steps of 10 slots,
    // and pasting elsewhere must leave them unchanged.
    EXPECT_EQ (patternSteps (0), std::vector<int> (pattern0.begin(), pattern0.begin() + 160));
    EXPECT_TRUE (grid().getGrid().isOn (0, 0, 8));

    // Closed and opened again: the copy is still there.
    processor.getAggregator()->publish (EventIds::kShowPage, 0);
    editor->tick();
    ASSERT_EQ (editor->getSequencerPage(), nullptr);
    showPage();
    // Paste is still enabled after the page was rebuilt, so the copied pattern outlives the page
    // that made it.
    EXPECT_TRUE (page().getPasteButton().isEnabled());
    selectPattern (11);
    click (page().getPasteButton());
    EXPECT_EQ (patternSteps (11), patternSteps (0));
}

TEST_F (Sequencer, ChanceKnobsCoverUpToOneHalfAndShowTheModel)
{
    openPage();
    auto& extra = grid().getExtraKnob (2);
    auto& skip = grid().getSkipKnob (4);

    // Turned all the way (a drag's reach depends on its speed: the knob is set as a drag sets it).
    extra.setValue (1.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (extra.getValue(), 1.0);
    EXPECT_FLOAT_EQ (settings().extraChance[2].load(), 0.5f);
    EXPECT_FLOAT_EQ (settings().skipChance[2].load(), 0.0f);

    mouse->drag (skip, Mouse::centreOf (skip), Mouse::centreOf (skip).translated (0.0f, -20.0f));
    EXPECT_GT (skip.getValue(), 0.0);
    // The drag's exact value varies, so the check only ties the stored chance to half of whatever
    // value the knob reached.
    EXPECT_FLOAT_EQ (settings().skipChance[4].load(), (float) (skip.getValue() / 2.0));

    // From the model: shown at twice the chance, written nowhere.
    settings().skipChance[7] = 0.25f;
    processor.getAggregator()->publish (EventIds::kRefreshDisplay, 1);
    EXPECT_DOUBLE_EQ (grid().getSkipKnob (7).getValue(), 0.5);
    EXPECT_FLOAT_EQ (settings().skipChance[7].load(), 0.25f);
}

TEST_F (Sequencer, PlayModeShuffleAndModeWriteTheSettingsAndFollowThem)
{
    auto& p = openPage();

    // After this click the model holds type 1, and the choice reads "loop", its second item.
    mouse->click (p.getPlayModeChoice(), { 5.0f, 5.0f });
    EXPECT_EQ (settings().sequencerType.load(), 1);
    EXPECT_EQ (p.getPlayModeChoice().getSelectedText(), "loop");

    auto& shuffle = p.getShuffleKnob();
    mouse->drag (shuffle, Mouse::centreOf (shuffle), Mouse::centreOf (shuffle).translated (0.0f, -30.0f));
    EXPECT_GT (shuffle.getValue(), 0.0);
    EXPECT_FLOAT_EQ (settings().sequencerShuffle.load(), (float) shuffle.getValue());

    click (p.getSequencerModeButton());
    EXPECT_TRUE (settings().sequencerMode.load());
    click (p.getSequencerModeButton());
    EXPECT_FALSE (settings().sequencerMode.load());

    // The model changed elsewhere: shown at the next refresh.
    settings().sequencerType = 0;
    settings().sequencerShuffle = 0.75f;
    settings().sequencerMode = true;
    processor.getAggregator()->publish (EventIds::kRefreshDisplay, 1);
    EXPECT_EQ (p.getPlayModeChoice().getSelectedText(), "one shot");
    EXPECT_DOUBLE_EQ (shuffle.getValue(), 0.75);
    EXPECT_TRUE (p.getSequencerModeButton().getToggleState());
}

//==============================================================================
TEST_F (Sequencer, AutoplaySwitchesTheModeOnAndStartsTheDisplayedPatternAtTheNextBlock)
{
    // The processor is prepared first, because this test renders audio.
    prepare();
    auto& p = openPage();
    selectPattern (2);
    ASSERT_FALSE (settings().sequencerMode.load());

    // Turning autoplay on also switches sequencer mode on, in both the model and its toggle
    // button.
    click (p.getAutoplayButton());
    EXPECT_TRUE (settings().autoplay.load());
    EXPECT_TRUE (settings().sequencerMode.load());
    EXPECT_TRUE (p.getSequencerModeButton().getToggleState());

    // The clock is the audio thread's: it starts with the next block, at step 0.
    EXPECT_FALSE (clock().isRunning());
    render (1);
    EXPECT_TRUE (clock().isRunning());
    EXPECT_EQ (clock().getCurrentPattern(), 2);
    EXPECT_LT (clock().getPosition(), 1.0);

    // Another pattern while it plays: the same step of the new pattern.
    render (40);
    const auto position = clock().getPosition();
    selectPattern (7);
    EXPECT_EQ (clock().getCurrentPattern(), 2);
    render (1);
    EXPECT_EQ (clock().getCurrentPattern(), 7);
    EXPECT_GT (clock().getPosition(), position);
    EXPECT_LT (clock().getPosition(), position + 0.1);

    // Switched off, the pattern stops; the mode stays.
    click (p.getAutoplayButton());
    EXPECT_FALSE (settings().autoplay.load());
    render (1);
    EXPECT_FALSE (clock().isRunning());
    EXPECT_TRUE (settings().sequencerMode.load());

    // Without autoplay a pattern choice leaves the clock alone.
    juce::MidiBuffer note;
    // The note starts pattern 1 through MIDI, and with autoplay off a later click on the selector
    // must not replace it.
    note.addEvent (juce::MidiMessage::noteOn (1, 61, 1.0f), 0); // pattern 1
    render (1, note);
    selectPattern (4);
    render (1);
    EXPECT_EQ (clock().getCurrentPattern(), 1);
}

TEST_F (Sequencer, AStopControllerShowsAutoplayOffAtTheNextRefresh)
{
    prepare();
    auto& p = openPage();
    click (p.getAutoplayButton());
    render (4);
    ASSERT_TRUE (clock().isRunning());

    juce::MidiBuffer stop;
    // An all-notes-off at sample 10 stops the clock and clears autoplay in the model during the
    // block. The button catches up only when the message loop runs a refresh, hence the pump with
    // a 3000 limit.
    stop.addEvent (juce::MidiMessage::allNotesOff (1), 10);
    render (1, stop);
    EXPECT_FALSE (clock().isRunning());
    EXPECT_FALSE (settings().autoplay.load());
    EXPECT_TRUE (p.getAutoplayButton().getToggleState()); // not yet

    EXPECT_TRUE (GuiHarness::pumpUntil ([&] { return ! p.getAutoplayButton().getToggleState(); }, 3000));
}

TEST_F (Sequencer, AStateLoadedWhileOpenIsShownAndAClickChangesOnlyThatStep)
{
    openPage();
    // Slot 1, step 3 is set here so that the load below can be seen wiping it.
    clickStep (1, 0, 3); // an edit the state replaces

    // The loaded kit has a hi-hat on slot 6 and a snare on slot 3.
    const auto state = stateWithTypes ({ K, K, K, S, H, T, H, T, S, C });
    processor.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_FALSE (grid().getGrid().isOn (1, 0, 3));
    EXPECT_TRUE (grid().getGrid().isOn (0, 0, 8));
    EXPECT_TRUE (grid().getGrid().isHiHatLine (6));
    EXPECT_FALSE (grid().getGrid().isHiHatLine (3));
    EXPECT_EQ (grid().getHeight(), 350);

    const auto loaded = allSteps();
    auto expected = loaded;
    // A click on slot 6's open row at step 11 must change only that one step to 0x101, which shows
    // the grid's lines were rebuilt for the loaded kit.
    expected[(size_t) SequencerSettings::stepIndex (0, 11, 6)] = 0x101;
    clickStep (6, SequencerGrid::kOpenRow, 11);
    EXPECT_EQ (allSteps(), expected);
}

TEST_F (Sequencer, AClickAimedAtLinesAStateJustReplacedIsDropped)
{
    openPage();

    // The state arrives from a host thread: its notice waits for the editor's next tick.
    const auto state = stateWithTypes ({ K, K, K, S, S, T, T, T, S, C });
    // Loaded on another thread, so the grid is not updated at once and still shows slot 3 as a
    // hi-hat line when the click arrives.
    std::thread host ([&] { processor.setStateInformation (state.getData(), (int) state.getSize()); });
    host.join();
    ASSERT_TRUE (grid().getGrid().isHiHatLine (3));

    // The open row of what was slot 3's hi-hat line is now a snare's: no open byte for it.
    const auto before = allSteps();
    // The click targets an open row that no longer exists in the model, so the store must stay as
    // it was; afterwards the grid shows the loaded kit with no hi-hats, 300 high.
    clickStep (3, SequencerGrid::kOpenRow, 4);
    EXPECT_EQ (allSteps(), before);
    EXPECT_FALSE (grid().getGrid().isHiHatLine (3));
    EXPECT_EQ (grid().getHeight(), 300);
}

TEST_F (Sequencer, ARenderOfThePatternEditedOnThePagePlaysTheClickedSteps)
{
    prepare();
    auto& p = openPage();

    // One hit per slot, so that each slot's bus starts sounding at its step.
    struct Hit
    {
        int slot, row, step;
    };

    // Slots 1, 6, 7 and 9 get no hit, so their buses must stay silent for the whole run.
    const Hit hits[] = { { 0, 0, 0 }, { 2, 0, 3 }, { 3, SequencerGrid::kClosedRow, 5 }, { 4, SequencerGrid::kOpenRow, 9 },
                         { 5, 0, 12 }, { 8, 0, 14 } };

    for (const auto& h : hits)
        clickStep (h.slot, h.row, h.step);

    click (p.getAutoplayButton());

    // Length of one step in samples, from the rate and the model's tempo.
    const auto s = SequencerClock::stepLength (kRate, processor.getModel().rates.getTempo());
    // Rounded up to whole blocks so that all 16 steps are rendered.
    const auto buses = render ((int) std::ceil (16 * s / kBlock));

    for (int slot = 0; slot < kNumUserSlots; ++slot)
    {
        SCOPED_TRACE (slot);
        const auto* hit = std::find_if (std::begin (hits), std::end (hits), [slot] (const Hit& h) { return h.slot == slot; });
        const auto& bus = buses[(size_t) slot];

        if (hit == std::end (hits))
        {
            EXPECT_EQ (onsetIn (bus, 0, (int) bus.size()), -1);
            continue;
        }

        // The step's first sample is rounded up. Nothing may sound before it, and the onset must
        // fall within 64 samples after it; with a 6000-sample step, for example, step 3's hit must
        // start between samples 18000 and 18064.
        const auto at = (int) std::ceil (hit->step * s);
        EXPECT_EQ (onsetIn (bus, 0, at), -1);
        const auto onset = onsetIn (bus, at, (int) bus.size());
        EXPECT_GE (onset, at);
        EXPECT_LE (onset, at + 64);
    }
}

//==============================================================================
TEST_F (Sequencer, LooksPlayingWithHiHatRowsAndThePlayColumn)
{
    prepare();
    auto& p = openPage();

    // A groove on pattern 0 of the default kit (hi-hats on slots 3 and 4).
    for (int step = 0; step < 16; ++step)
    {
        if (step % 4 == 0)
            clickStep (0, 0, step);

        clickStep (3, step % 4 == 2 ? SequencerGrid::kOpenRow : SequencerGrid::kClosedRow, step);

        if (step % 8 == 4)
            clickStep (8, 0, step);
    }

    for (auto step : { 3, 11 })
        clickStep (4, SequencerGrid::kClosedRow, step);

    clickStep (5, 0, 14);
    clickStep (6, 0, 15);
    mouse->move (p, { 5.0f, 595.0f }); // no step under the mouse

    click (p.getAutoplayButton());
    const auto s = SequencerClock::stepLength (kRate, processor.getModel().rates.getTempo());
    // 5.5 steps, truncated to whole blocks, so the clock should sit inside step 5 when the picture
    // is taken.
    render ((int) (5.5 * s / kBlock));
    ASSERT_EQ ((int) clock().getPosition(), 5);

    auto& column = grid().getPlayColumn();
    ASSERT_TRUE (GuiHarness::pumpUntil ([&] { return column.isVisible(); }, 1000));
    // The column is 25 wide and starts at 80, so step 5 lies at 80 + 5 × 25 = 205.
    EXPECT_EQ (column.getBounds(), juce::Rectangle<int> (80 + 5 * 25, 51, 25, 300));

    // Compared with the stored image at 100% within a tolerance of 8. The 200% image is only
    // written out and checked against nothing.
    EXPECT_TRUE (GuiHarness::matchesGolden (GuiHarness::snapshot (*editor), "sequencer-playing-100", 8));
    GuiHarness::writePng (GuiHarness::snapshot (*editor, 2.0f), "sequencer-playing-200");

    // Another pattern shown: no column.
    selectPattern (1);
    EXPECT_TRUE (GuiHarness::pumpUntil ([&] { return ! column.isVisible(); }, 1000));
}
} // namespace
