// Undo and redo in the editor: the keys and the settings menu's items, on a knob the user drags.

#include "EditorFixture.h"

#include "editor/SettingsMenu.h"

namespace
{
using GuiHarness::Mouse;

class Undo : public EditorFixture
{
protected:
    // The processor is prepared as a host would, at 48 kHz with 256-sample blocks. The test then
    // waits for its texture builds before any editor opens.
    void prepare()
    {
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
        processor.waitForTextureBuilds();
    }

    /** The volume knob of the mixer's first row, and its parameter's index. */
    juce::Slider& volumeKnob() { return *mixer().getRow (0).getKnob (MixerSection::kVolume); }
    static constexpr int kVolumeIndex = MixerSection::kVolume;

    /** A key as the window system delivers it: to the component with the keyboard focus. */
    void press (const juce::KeyPress& key) { editor->getPeer()->handleKeyPress (key); }

    /** The enabled state of the settings menu's undo and redo, as the menu is built now. */
    std::pair<bool, bool> menuItems()
    {
        // The menu is built anew from the settings, the note map and the edit history. Its items
        // therefore show the history's state at this moment.
        auto menu = SettingsMenu::create (editor->getSettings(), editor->getCalder(), processor.getModel().noteMap.load(), processor.getEditHistory());
        std::pair<bool, bool> enabled{false, false};

        // Only top-level items are checked. An undo or redo item that is missing or nested leaves
        // its flag false.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            if (it.getItem().itemID == SettingsMenu::kUndo)
                enabled.first = it.getItem().isEnabled;
            else if (it.getItem().itemID == SettingsMenu::kRedo)
                enabled.second = it.getItem().isEnabled;
        }

        return enabled;
    }

    // commandModifier is Ctrl on Linux and Windows and Cmd on macOS, so the same key presses work
    // on each platform.
    static constexpr auto ctrl = juce::ModifierKeys::commandModifier;
    static constexpr auto shift = juce::ModifierKeys::shiftModifier;
};

TEST_F (Undo, CtrlZUndoesAKnobDragAndTheMenuItemsFollowTheHistory)
{
    prepare();
    open().tick();
    auto& knob = volumeKnob();
    const auto before = processor.getParameterValue (kVolumeIndex);
    // Nothing has been edited yet, so both undo and redo are disabled.
    EXPECT_EQ (menuItems(), std::make_pair (false, false));

    HostLog host;
    parameter (kVolumeIndex).addListener (&host);

    // The knob is dragged 40 pixels up from its centre, which must change the parameter and record
    // a single step.
    mouse->drag (knob, Mouse::centreOf (knob), Mouse::centreOf (knob).translated (0.0f, -40.0f));
    const auto dragged = processor.getParameterValue (kVolumeIndex);
    ASSERT_NE (dragged, before);
    EXPECT_TRUE (editor->hasKeyboardFocus (true)) << "a click in the window gives it the keys";
    EXPECT_EQ (processor.getEditHistory().getNumUndoSteps(), 1) << "a drag is one step";
    EXPECT_EQ (menuItems(), std::make_pair (true, false));

    // The drag's own entries are cleared, so only what the undo sends is counted below.
    host.entries.clear();
    press (juce::KeyPress ('z', ctrl, 0));
    EXPECT_FLOAT_EQ (processor.getParameterValue (kVolumeIndex), before);
    // The knob follows the parameter only after messages are pumped. The processor, in contrast,
    // already holds the undone value.
    GuiHarness::pump (30);
    EXPECT_FLOAT_EQ ((float) knob.getValue(), before) << "the knob shows the value undone";
    EXPECT_EQ (menuItems(), std::make_pair (false, true));

    // The host hears the undo as a gesture of its own.
    ASSERT_EQ (host.entries.size(), 3u);
    EXPECT_EQ (host.entries[0].what, "begin");
    EXPECT_EQ (host.entries[1].what, "value");
    EXPECT_FLOAT_EQ (host.entries[1].value, before);
    EXPECT_EQ (host.entries[2].what, "end");

    // Ctrl+Shift+Z redoes the drag, and the menu again offers only undo.
    press (juce::KeyPress ('z', ctrl | shift, 0));
    EXPECT_FLOAT_EQ (processor.getParameterValue (kVolumeIndex), dragged);
    EXPECT_EQ (menuItems(), std::make_pair (true, false));

    // Undoing and then redoing with Ctrl+Y returns the dragged value, so both redo keys are
    // checked.
    press (juce::KeyPress ('z', ctrl, 0));
    press (juce::KeyPress ('y', ctrl, 0));
    EXPECT_FLOAT_EQ (processor.getParameterValue (kVolumeIndex), dragged);

    // A plain z is not ours.
    press (juce::KeyPress ('z', 0, 0));
    EXPECT_FLOAT_EQ (processor.getParameterValue (kVolumeIndex), dragged);

    // The listener is removed before `host` goes out of scope.
    parameter (kVolumeIndex).removeListener (&host);
}

TEST_F (Undo, TheMenuItemsUndoAndRedoATypeChangeAndTheHistoryOutlivesTheWindow)
{
    prepare();
    open().tick();

    auto& chooser = mixer().getRow (4).getTypeChooser();
    mouse->rightClick (chooser, Mouse::centreOf (chooser));
    ASSERT_TRUE (GuiHarness::pumpUntil ([]
                                        { return GuiHarness::isMenuOpen(); }));
    ASSERT_TRUE (GuiHarness::chooseOpenMenuItem ("morpha"));
    // The type change lands in the model asynchronously, so the test waits up to two seconds for
    // row 4 to read morpha.
    GuiHarness::pumpUntil ([this]
                           { return processor.getModel().slotTable.type (4) == DrumType::kMorpha; },
                           2000);
    ASSERT_EQ (processor.getModel().slotTable.type (4), DrumType::kMorpha);
    EXPECT_EQ (processor.getEditHistory().getNumUndoSteps(), 1);

    // Closing the window and opening another keeps what can be undone.
    window.reset();
    editor.reset();
    open().tick();
    GuiHarness::pump (30);

    // This click on the mixer opens the settings menu, which holds the undo and redo items chosen
    // below.
    mouse->click (mixer(), {530.0f, 10.0f});
    ASSERT_TRUE (GuiHarness::pumpUntil ([]
                                        { return GuiHarness::isMenuOpen(); }));
    GuiHarness::pump (100);
    // The newest desktop component is the open menu. Its snapshot is saved as a PNG.
    GuiHarness::writePng (GuiHarness::snapshot (*juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1)),
                          "settings-menu-undo");

    ASSERT_TRUE (GuiHarness::chooseOpenMenuItem ("undo"));
    GuiHarness::pumpUntil ([this]
                           { return processor.getModel().slotTable.type (4) != DrumType::kMorpha; });
    EXPECT_EQ (processor.getModel().slotTable.type (4), DrumType::kHiHat);
    // The editor is ticked so that row 4 reads the undone type from the model before its name is
    // checked.
    editor->tick();
    GuiHarness::pump (30);
    EXPECT_EQ (mixer().getRow (4).getName(), DrumType::name (DrumType::kHiHat)) << "the row shows the type undone";

    mouse->click (mixer(), {530.0f, 10.0f});
    ASSERT_TRUE (GuiHarness::pumpUntil ([]
                                        { return GuiHarness::isMenuOpen(); }));
    ASSERT_TRUE (GuiHarness::chooseOpenMenuItem ("redo"));
    GuiHarness::pumpUntil ([this]
                           { return processor.getModel().slotTable.type (4) == DrumType::kMorpha; });
    EXPECT_EQ (processor.getModel().slotTable.type (4), DrumType::kMorpha);
}
} // namespace
