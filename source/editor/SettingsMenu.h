#pragma once

#include "core/NoteMap.h"
#include "plugin/EditHistory.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CalderLookAndFeel;
class PropertyProxy;
class VorlaPulsorAudioProcessorEditor;

/**
    The menu of the per-user display settings that every page opens on a right click or a
    modifier click: velocity-sensitive dragging, the knob drag mode, the 3d look, the thin knob
    line, the colour scheme, the product's web page (or, in builds without an address, the about
    panel) and the window size. Each choice is stored in the settings file at once and
    announced with event 1010, on which every page and the editor take it up; a size goes to the
    editor as event 1022. Beside them, the instance's note map (classic or General MIDI), which
    the instance's state keeps; and above them undo and redo of the instance's edits. Message
    thread.
*/
namespace SettingsMenu
{
enum ItemIds
{
    kVelocitySensitive = 1,
    kCircularDragging = 2, // to 5: knob styles 4 to 7
    kDrawShadows = 10,
    kThinLineKnobs = 11,
    kWebPage = 20,
    kClassicNoteMap = 30,
    kGeneralMidiNoteMap = 31,
    kUndo = 40,
    kRedo = 41,
    kFirstColourScheme = 100, // to 108
    kGuiSizeBase = 300        // + percent
};

/** The product's web page, or empty when the build names none. */
juce::String webAddress();

/** The menu as the settings are now, the current entries ticked; undo and redo greyed when
    the history has nothing to offer. */
juce::PopupMenu create (const PropertyProxy& settings, const CalderLookAndFeel& lookAndFeel, NoteMap::Kind noteMap,
                        const EditHistory& history);

/** Carries out the item chosen (0: dismissed, nothing happens). */
void handleResult (int id, VorlaPulsorAudioProcessorEditor& editor);
} // namespace SettingsMenu
