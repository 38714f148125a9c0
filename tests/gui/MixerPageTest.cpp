// The mixer page: rows, routing, note names, meters, the settings menu and how it all looks.

#include "EditorFixture.h"

#include "editor/PropertyProxy.h"
#include "editor/SettingsMenu.h"

namespace
{
using GuiHarness::Mouse;

// Fixture for the mixer tests; its two helpers drive the processor directly, and tests that read
// meters call prepare before open so the engine is ready before blocks are rendered.
class Mixer : public EditorFixture
{
protected:
    void prepare()
    {
        // 48 kHz with 256-sample blocks, the same block size renderBlocks uses; the wait returns
        // only after the texture builds, so a test does not start while they run.
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
        processor.waitForTextureBuilds();
    }

    // Renders the given number of 256-sample blocks through processBlock; with noteNumber -1
    // nothing is triggered. For example renderBlocks (8, n) runs 2048 samples, about 43 ms at 48
    // kHz.
    void renderBlocks (int blocks, int noteNumber = -1)
    {
        juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, 256);

        for (int b = 0; b < blocks; ++b)
        {
            // A fresh MidiBuffer for each block, so the note-on is sent once and not again in
            // every block.
            juce::MidiBuffer midi;

            // Note-on on MIDI channel 1 at full velocity, placed at sample 0 of the first block
            // only.
            if (b == 0 && noteNumber >= 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, noteNumber, 1.0f), 0);

            processor.processBlock (buffer, midi);
        }
    }
};

TEST_F (Mixer, RowsShowTheirTypesAndNoteNames)
{
    open().tick();

    // Row i shows slot i, so this list is the default kit from slot 0 to slot 9.
    const char* types[] = { "kick", "kick", "kick", "hihat", "hihat", "tom", "tom", "tom", "snare", "cymbal" };
    for (int i = 0; i < mixer().rowCount(); ++i)
    {
        EXPECT_EQ (mixer().getRow (i).getSelectButton().getName(), types[i]) << i;
        EXPECT_EQ (mixer().getRow (i).getTypeChooser().getSelectedText(), types[i]) << i;
        // Rows stack 42 pixels apart from y 10, so row 3, for example, sits at y 136.
        EXPECT_EQ (mixer().getRow (i).getBounds(), juce::Rectangle<int> (75, 10 + 42 * i, 390, 42));
    }

    // Positions 12 to 23 carry a "2" (13 reads "C#2", 23 reads "B2"); with the flag set, the label
    // joins a position with the next one, and 23 wraps to "C".
    EXPECT_EQ (MixerPage::noteLabel (5, true), "F, F#");
    EXPECT_EQ (MixerPage::noteLabel (23, true), "B2, C");
    EXPECT_EQ (MixerPage::noteLabel (13, false), "C#2");
    EXPECT_EQ (MixerPage::notePositionNames().size(), 24);

    // The second hi-hat of the default kit starts at position 5.
    EXPECT_EQ (processor.getModel().slotTable.firstNote (4), 5);

    // Under the General MIDI map each row shows the MIDI notes that play its slot.
    const auto labels = [&]
    {
        // Joins the label of every row with " | ", so one comparison covers all ten rows.
        juce::StringArray all;
        for (int i = 0; i < mixer().rowCount(); ++i)
            all.add (MixerPage::noteLabelOf (processor.getModel(), i));
        return all.joinIntoString (" | ");
    };

    // Under the default map each row names its note positions; row 4 shows "F, F#" because it
    // starts at position 5, as checked just above.
    EXPECT_EQ (labels(), "C | C# | D | D#, E | F, F# | G | G# | A | A# | B");
    // After the switch the same rows list MIDI note numbers, and "-" marks a row that no note
    // plays.
    processor.setNoteMap (NoteMap::Kind::generalMidi);
    EXPECT_EQ (labels(), "36 | 35 | - | 42 44 46 | - | 41 43 | 45 47 | 48 50 | 38 40 | 49 57 51 59");
    GuiHarness::pump (100);
    // The picture is written for looking at and is not compared.
    GuiHarness::writePng (GuiHarness::snapshot (*editor), "mixer-general-midi");
    // Seven types are offered, though the default kit uses only five of them.
    EXPECT_EQ (MixerSection::typeNames().joinIntoString (" "), "kick hihat tom snare cymbal sample morpha");
}

TEST_F (Mixer, TheGroupChooserRoutesTheSlotAndWritesNoParameter)
{
    open().tick();
    // All parameter values are captured, so the test can show that the click writes none.
    const auto before = parameterValues();
    int announced = 0;

    // Counts kChoiceChanged events. A drum page that received one would take the group choice for
    // its own parameter, so the count must stay at zero.
    struct ChoiceWatcher : EventListener
    {
        ChoiceWatcher (std::shared_ptr<EventAggregator> a, int& n) : EventListener (std::move (a), "watcher"), count (n)
        {
            subscribeTo (EventIds::kChoiceChanged);
        }
        // stopListening runs in the destructor, before the watcher and the counter it refers to go
        // out of scope.
        ~ChoiceWatcher() override { stopListening(); }
        void onEvent (int, int) override { ++count; }
        int& count;
    } watcher (processor.getAggregator(), announced);

    auto& chooser = mixer().getRow (1).getGroupChooser();
    // Row 1 starts on group 1, with toGroup2 at 0 in its render entry.
    ASSERT_EQ (chooser.getSelectedText(), "grp 1");
    ASSERT_EQ (processor.getEngine().getRenderEntry (1).toGroup2.load(), 0);

    // A click at (40, 5) inside the chooser is expected to select "grp 2" and set toGroup2 to 1.
    mouse->click (chooser, { 40.0f, 5.0f });
    EXPECT_EQ (chooser.getSelectedText(), "grp 2");
    EXPECT_EQ (processor.getEngine().getRenderEntry (1).toGroup2.load(), 1);
    EXPECT_EQ (announced, 0) << "no drum page may take it for its own parameter";
    EXPECT_EQ (parameterValues(), before);

    // From the model back into the row: a state's routing.
    processor.getEngine().getRenderEntry (1).toGroup2 = 0;
    // kRefreshDisplay makes the page read the engine again, so the chooser returns to "grp 1" with
    // no click.
    processor.getAggregator()->publish (EventIds::kRefreshDisplay, 1);
    EXPECT_EQ (chooser.getSelectedText(), "grp 1");
}

TEST_F (Mixer, MetersFollowARenderedKickAndFallBack)
{
    // prepare comes before open, so the engine renders at 48 kHz when the blocks run.
    prepare();
    open().tick();

    // Eight blocks with a note-on in the first. The note number is slot 0's first note position
    // plus 48, and slot 0 is the first kick.
    renderBlocks (8, 48 + processor.getModel().slotTable.firstNote (0));
    // A single meter frame reads the peak of what was rendered.
    mixer().advanceMeters();
    const auto hit = mixer().getMeterLevel (0);
    // The kick's level must lie between 0.2 and 1.0, while row 5, a tom that was never played,
    // stays at 0.
    EXPECT_GT (hit, 0.2f);
    EXPECT_LE (hit, 1.0f);
    EXPECT_EQ (mixer().getMeterLevel (5), 0.0f);

    // The trigger reached the row's note name.
    processor.getAggregator()->deliverQueued();
    // The triggered row flashes at 1.0, and the untouched row 1 shows 0.55.
    EXPECT_FLOAT_EQ (mixer().getNoteFlash (0), 1.0f);
    EXPECT_FLOAT_EQ (mixer().getNoteFlash (1), 0.55f);

    // A short hit between two frames still shows: the engine holds the peak until it is read.
    renderBlocks (400);
    for (int frame = 0; frame < 60; ++frame)
        mixer().advanceMeters();

    // The level falls below 0.01 and the flash returns to 0.55, the value of an untouched row.
    EXPECT_LT (mixer().getMeterLevel (0), 0.01f);
    EXPECT_FLOAT_EQ (mixer().getNoteFlash (0), 0.55f);
}

TEST_F (Mixer, TriggersFlashTheNoteNameOfTheirSlot)
{
    open().tick();
    auto* aggregator = processor.getAggregator().get();

    // Note positions while the sequencer is off: position 4 is the first hi-hat's open note.
    aggregator->publish (EventIds::kSlotTriggered, processor.getModel().slotTable.firstNote (2));
    EXPECT_FLOAT_EQ (mixer().getNoteFlash (2), 1.0f);
    // Position 4 belongs to row 3, the first hi-hat, because row 4 starts at 5.
    aggregator->publish (EventIds::kSlotTriggered, 4);
    EXPECT_FLOAT_EQ (mixer().getNoteFlash (3), 1.0f);

    // Slots while it plays, and auditions name their slot.
    processor.getModel().sequencer.sequencerMode = true;
    // While sequencerMode is true the value is read as a slot index, so 9 lights row 9, the
    // cymbal.
    aggregator->publish (EventIds::kSlotTriggered, 9);
    EXPECT_FLOAT_EQ (mixer().getNoteFlash (9), 1.0f);
    // An audition lights only its own row: row 6 flashes, and row 7 stays at the resting 0.55.
    aggregator->publish (EventIds::kAuditionSlot, 6);
    EXPECT_FLOAT_EQ (mixer().getNoteFlash (6), 1.0f);
    EXPECT_FLOAT_EQ (mixer().getNoteFlash (7), 0.55f);
}

TEST_F (Mixer, TheSequencerModeButtonSwitchesTheModeAndFollowsIt)
{
    open().tick();
    auto& button = mixer().getSequencerModeButton();
    EXPECT_FALSE (button.getToggleState());

    // A click on the button sets the model's sequencer flag.
    mouse->click (button, Mouse::centreOf (button));
    EXPECT_TRUE (processor.getModel().sequencer.sequencerMode.load());

    processor.getModel().sequencer.sequencerMode = false; // the engine stopped it
    // The published refresh turns the button off to match the model, so the button follows the
    // model in both directions.
    processor.getAggregator()->publish (EventIds::kRefreshDisplay, 1);
    EXPECT_FALSE (button.getToggleState());
}

//==============================================================================
TEST_F (Mixer, TheMenuOpensFromTheCornerAndOnAModifierClick)
{
    open().tick();
    auto& page = mixer();

    // x is counted back from 540. A click 40 pixels in opens nothing, even after 50 ms of
    // message-loop time.
    mouse->click (page, { 540.0f - 40.0f, 10.0f });
    GuiHarness::pump (50);
    EXPECT_FALSE (GuiHarness::isMenuOpen());

    mouse->click (page, { 540.0f - 10.0f, 10.0f });
    // The menu appears only once the message loop runs, so the test pumps until it shows.
    EXPECT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    // The menu is dismissed and the test waits for it to close, so the right-click check below
    // cannot pass on this menu.
    juce::PopupMenu::dismissAllActiveMenus();
    GuiHarness::pumpUntil ([] { return ! GuiHarness::isMenuOpen(); });

    // Anywhere on a row with the right button.
    mouse->rightClick (page.getRow (2), { 80.0f, 36.0f });
    EXPECT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
}

TEST_F (Mixer, EveryMenuItemStoresItsSettingAndDismissingChangesNothing)
{
    auto& e = open();
    e.tick();
    auto& settings = e.getSettings();
    // Reads the settings file anew on each call, so texts taken before and after a change can be
    // compared.
    const auto fileText = [this] { return settingsFile().loadFileAsString(); };

    // Result 0 is what a dismissed menu returns: no setting changes and the file is not even
    // created.
    SettingsMenu::handleResult (0, e);
    EXPECT_FALSE (settingsFile().existsAsFile()) << "dismissed: nothing written";

    // The velocity setting reaches the knobs of the rows; row 0's pan knob is checked.
    SettingsMenu::handleResult (SettingsMenu::kVelocitySensitive, e);
    EXPECT_TRUE (settings.isVelocitySensitive());
    EXPECT_TRUE (mixer().getRow (0).getKnob (MixerSection::kPan)->getVelocityBasedMode());

    // Offset 2 from kCircularDragging stores knob style 6 and switches the knobs to rotary
    // vertical drag.
    SettingsMenu::handleResult (SettingsMenu::kCircularDragging + 2, e);
    EXPECT_EQ (settings.getKnobStyle(), 6);
    EXPECT_EQ (mixer().getRow (0).getKnob (MixerSection::kPan)->getSliderStyle(), juce::Slider::RotaryVerticalDrag);

    // The offset from kFirstColourScheme is the stored scheme index, so +8 gives 8, and the colour
    // table follows it.
    SettingsMenu::handleResult (SettingsMenu::kFirstColourScheme + 8, e);
    EXPECT_EQ (settings.getColourScheme(), 8);
    EXPECT_EQ (e.getCalder().getColourTable().schemeIndex, 8);

    // Thin knob lines are on by default; the item turns them off and stores an explicit false.
    SettingsMenu::handleResult (SettingsMenu::kThinLineKnobs, e);
    EXPECT_FALSE (e.getCalder().drawsThinLineKnobs());
    EXPECT_EQ (settings.getThinLineKnobs(), std::optional<bool> (false));

    // Offset 25 from kGuiSizeBase resizes the editor to 250 by 150.
    SettingsMenu::handleResult (SettingsMenu::kGuiSizeBase + 25, e);
    EXPECT_EQ (e.getWidth(), 250);
    EXPECT_EQ (e.getHeight(), 150);
    // Back to offset 100, so the later click at (500, 300) falls inside the editor; at 250 by 150
    // it would miss.
    SettingsMenu::handleResult (SettingsMenu::kGuiSizeBase + 100, e);

    // Toggling the 3d look twice gives back the file and the switch.
    SettingsMenu::handleResult (SettingsMenu::kDrawShadows, e);
    EXPECT_FALSE (e.getCalder().drawsShadows());
    EXPECT_EQ (settings.getDrawShadows(), std::optional<bool> (false));
    // The file text is taken with shadows off; turning them on changes it, and turning them off
    // again must restore it exactly.
    const auto before = fileText();
    SettingsMenu::handleResult (SettingsMenu::kDrawShadows, e);
    EXPECT_TRUE (e.getCalder().drawsShadows());
    EXPECT_NE (fileText(), before);
    SettingsMenu::handleResult (SettingsMenu::kDrawShadows, e);
    EXPECT_FALSE (e.getCalder().drawsShadows());
    EXPECT_EQ (fileText(), before);

    // Without a web address the item shows the about panel inside the window.
    ASSERT_TRUE (SettingsMenu::webAddress().isEmpty());
    // With no web address the item shows the about panel, and a click inside the editor then
    // closes it.
    SettingsMenu::handleResult (SettingsMenu::kWebPage, e);
    EXPECT_TRUE (e.isAboutPanelShown());
    mouse->click (e, { 500.0f, 300.0f });
    EXPECT_TRUE (GuiHarness::pumpUntil ([&] { return ! e.isAboutPanelShown(); }));

    // The note map belongs to the instance, not to the user's settings file.
    const auto now = fileText();
    // Switching the note map either way changes the model but leaves the settings file text as it
    // was.
    SettingsMenu::handleResult (SettingsMenu::kGeneralMidiNoteMap, e);
    EXPECT_EQ (processor.getModel().noteMap.load(), NoteMap::Kind::generalMidi);
    SettingsMenu::handleResult (SettingsMenu::kClassicNoteMap, e);
    EXPECT_EQ (processor.getModel().noteMap.load(), NoteMap::Kind::classic);
    EXPECT_EQ (fileText(), now);

    // An id that matches no item changes nothing.
    SettingsMenu::handleResult (999, e);
    EXPECT_EQ (fileText(), now);
}

TEST_F (Mixer, TheMenuTicksTheCurrentSettings)
{
    auto& e = open();
    // Scheme 3 and size 150 are set before the menu is built, so their entries carry the ticks.
    e.getSettings().setValue (PropertyProxy::kColourScheme, 3);
    e.getSettings().setValue (PropertyProxy::kGuiSize, 150);
    // The menu is built with the General MIDI map, so that entry should be ticked.
    const auto menu = SettingsMenu::create (e.getSettings(), e.getCalder(), NoteMap::Kind::generalMidi, processor.getEditHistory());

    juce::StringArray ticked, top;
    // With true the iterator also walks submenus, so ticks inside them are found.
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        auto& item = it.getItem();

        if (item.isTicked)
            ticked.add (item.text);
    }

    // With false only the top level is walked, and separators are skipped.
    for (juce::PopupMenu::MenuItemIterator it (menu, false); it.next();)
        if (! it.getItem().isSeparator)
            top.add (it.getItem().text);

    EXPECT_EQ (top.joinIntoString ("|"), "undo|redo|Velocity-sensitive mode|knob mode|3d look|thin knob line|color schema|note map|about VorlaPulsor2|gui size");
    // The defaults tick the dragging mode, 3d look and thin knob line; scheme 3 shows as "night
    // jade" and size 150 as "150%".
    EXPECT_EQ (ticked.joinIntoString ("|"), "Use left-right/up-down dragging|3d look|thin knob line|night jade|General MIDI|150%");
}

//==============================================================================
/** The editor as a musician sees it: the default kit in the default scheme. */
class MixerLook : public Mixer
{
protected:
    // Resizes through the kGuiSizeChanged event, then ticks the editor and gives the message loop
    // 30 ms before the snapshot is taken.
    juce::Image showAt (int percent)
    {
        processor.getAggregator()->publish (EventIds::kGuiSizeChanged, percent);
        editor->tick();
        GuiHarness::pump (30);
        return GuiHarness::snapshot (*editor);
    }

    /** A frozen moment of play: meters and note names as they stand mid-groove. */
    void freezeMeters()
    {
        // Three separate calls, each with a note-on in its first block: kick for 4 blocks, then
        // snare for 2, then the first hi-hat for 2. The queued triggers are delivered and one
        // meter frame is read, so the last hits still show.
        renderBlocks (4, 48 + processor.getModel().slotTable.firstNote (0));
        renderBlocks (2, 48 + processor.getModel().slotTable.firstNote (8));
        renderBlocks (2, 48 + processor.getModel().slotTable.firstNote (3));
        processor.getAggregator()->deliverQueued();
        mixer().advanceMeters();
    }
};

TEST_F (MixerLook, AtEverySizeAndInTwoSchemes)
{
    // At rest: the meters move with time, the goldens must not.
    open().tick();

    // No prepare here, so no audio runs and the meters stay at rest. The last argument is halved
    // at 50% and doubled at 200%, in step with the picture size.
    EXPECT_TRUE (GuiHarness::matchesGolden (showAt (100), "editor-100", 8));
    EXPECT_TRUE (GuiHarness::matchesGolden (showAt (50), "editor-50", 4));
    EXPECT_TRUE (GuiHarness::matchesGolden (showAt (200), "editor-200", 16));

    // Scheme 8 is chosen through the same handler the menu uses.
    SettingsMenu::handleResult (SettingsMenu::kFirstColourScheme + 8, *editor);
    EXPECT_TRUE (GuiHarness::matchesGolden (showAt (100), "editor-teal-brick-100", 8));
}

TEST_F (MixerLook, WhilePlaying)
{
    prepare();
    open().tick();
    freezeMeters();

    // For looking at, not compared: the meters and note names move from frame to frame.
    editor->repaint();
    GuiHarness::writePng (GuiHarness::snapshot (*editor), "editor-playing");
    EXPECT_GT (mixer().getMeterLevel (0), 0.0f);
}

TEST_F (MixerLook, WithTheMenuOpen)
{
    open().tick();
    GuiHarness::pump (30);
    // The point (530, 10) is 10 pixels in from 540, the corner spot that opened the menu in the
    // earlier test.
    mouse->click (mixer(), { 530.0f, 10.0f });
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    // Another 100 ms, so the menu window is drawn before the capture.
    GuiHarness::pump (100);

    // The menu is a window of its own: the picture shows the screen around both windows.
    const auto picture = GuiHarness::snapshotWithWindows (*editor);

    // The capture is wider than the editor because the menu window extends past its corner.
    EXPECT_GT (picture.getWidth(), editor->getWidth()) << "the menu opens at the corner it was asked from";
    GuiHarness::writePng (picture, "editor-menu-open");
}
} // namespace
