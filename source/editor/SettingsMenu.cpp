/*
 * Builds the settings popup and carries out its answer. create reads the stored settings, the
 * look-and-feel switches, the note map and the edit history to tick and enable entries.
 * handleResult maps the returned id back through the id ranges of ItemIds. Display settings are
 * written to the settings file, saved and announced as a refresh. A size is only announced. Undo,
 * redo and the note map go to the processor, and the web entry opens the browser or the about
 * panel.
 */
#include "SettingsMenu.h"

#include "ColourTable.h"
#include "PropertyProxy.h"
#include "VorlaPulsorAudioProcessorEditor.h"

namespace SettingsMenu
{
namespace
{
// Styles 4 to 7 give four entries, so menu ids run from kCircularDragging to kCircularDragging +
// 3.
constexpr int kNumKnobStyles = PropertyProxy::kLastKnobStyle - PropertyProxy::kFirstKnobStyle + 1;

void announce (VorlaPulsorAudioProcessorEditor& editor, int id, int value)
{
    // Nothing is announced when the processor has no aggregator.
    if (auto& aggregator = editor.getProcessor().getAggregator())
        aggregator->publish (id, value);
}
} // namespace

juce::String webAddress()
{
    // Set by the build for a release that has a web page; never read from a state or a file.
    return PULSOR_WEB_ADDRESS;
}

juce::PopupMenu create (const PropertyProxy& settings, const CalderLookAndFeel& lookAndFeel, NoteMap::Kind noteMap,
                        const EditHistory& history)
{
    juce::PopupMenu menu;

    juce::PopupMenu::Item undo ("undo");
    undo.itemID = kUndo;
    undo.isEnabled = history.canUndo();
    undo.shortcutKeyDescription = "Ctrl+Z";
    menu.addItem (undo);

    juce::PopupMenu::Item redo ("redo");
    redo.itemID = kRedo;
    redo.isEnabled = history.canRedo();
    redo.shortcutKeyDescription = "Ctrl+Shift+Z";
    menu.addItem (redo);
    menu.addSeparator();

    menu.addItem (kVelocitySensitive, "Velocity-sensitive mode", true, settings.isVelocitySensitive());

    juce::PopupMenu knobMode;
    const char* modes[kNumKnobStyles] = { "Use circular dragging", "Use left-right dragging", "Use up-down dragging",
                                          "Use left-right/up-down dragging" };

    // Entry k is ticked when the stored style is 4 + k; getKnobStyle clamps to 4..7, so exactly
    // one entry is ticked.
    for (int k = 0; k < kNumKnobStyles; ++k)
        knobMode.addItem (kCircularDragging + k, modes[k], true, settings.getKnobStyle() == PropertyProxy::kFirstKnobStyle + k);

    menu.addSubMenu ("knob mode", knobMode);
    menu.addItem (kDrawShadows, "3d look", true, lookAndFeel.drawsShadows());
    menu.addItem (kThinLineKnobs, "thin knob line", true, lookAndFeel.drawsThinLineKnobs());

    juce::PopupMenu schemes;
    const auto& names = ColourTable::schemeNames();

    // Ids follow the order of the scheme names, starting at 100; handleResult acts only on ids 100
    // to 100 + kNumColourSchemes − 1.
    for (int n = 0; n < names.size(); ++n)
        schemes.addItem (kFirstColourScheme + n, names[n], true, settings.getColourScheme() == n);

    menu.addSubMenu ("color schema", schemes);

    juce::PopupMenu noteMaps;
    noteMaps.addItem (kClassicNoteMap, "classic", true, noteMap == NoteMap::Kind::classic);
    noteMaps.addItem (kGeneralMidiNoteMap, "General MIDI", true, noteMap == NoteMap::Kind::generalMidi);
    menu.addSubMenu ("note map", noteMaps);
    menu.addSeparator();
    menu.addItem (kWebPage, webAddress().isNotEmpty() ? webAddress() : juce::String ("about VorlaPulsor2"));
    menu.addSeparator();

    juce::PopupMenu sizes;
    const auto current = settings.getGuiSize();

    // Each id is 300 plus the percent, so 75% is id 375. A size set by dragging the window corner,
    // such as 90, equals no offered size and ticks no entry.
    for (auto percent : PropertyProxy::kGuiSizes)
        sizes.addItem (kGuiSizeBase + percent, juce::String (percent) + "%", true, current == percent);

    menu.addSubMenu ("gui size", sizes);
    return menu;
}

void handleResult (int id, VorlaPulsorAudioProcessorEditor& editor)
{
    auto& settings = editor.getSettings();
    auto& lookAndFeel = editor.getCalder();

    // The colour scheme is applied to the look-and-feel before it is stored; for example, id 103
    // selects scheme 3.
    if (id >= kFirstColourScheme && id < kFirstColourScheme + PropertyProxy::kNumColourSchemes)
    {
        lookAndFeel.setColourScheme (id - kFirstColourScheme);
        settings.setValue (PropertyProxy::kColourScheme, id - kFirstColourScheme);
        settings.save();
        announce (editor, EventIds::kRefreshDisplay, 1);
        return;
    }

    // Any id from 301 to 500 counts as a size. Only the percent is announced here (375 announces
    // 75); nothing is written to the settings.
    if (id > kGuiSizeBase && id <= kGuiSizeBase + 200)
    {
        announce (editor, EventIds::kGuiSizeChanged, id - kGuiSizeBase);
        return;
    }

    switch (id)
    {
        case kVelocitySensitive:
            // Toggles against the stored value; a missing key reads as off, so the first choice
            // turns it on.
            settings.setValue (PropertyProxy::kVelocitySensitive, settings.isVelocitySensitive() ? 0 : 1);
            break;

        case kDrawShadows:
            // Toggles against what the look-and-feel draws now, because an absent key leaves the
            // switch as it is. Reading the stored value back then applies what was just written.
            settings.setValue (PropertyProxy::kDrawShadows, lookAndFeel.drawsShadows() ? 0 : 1);
            lookAndFeel.setDrawShadows (settings.getDrawShadows().value_or (true));
            break;

        case kThinLineKnobs:
            settings.setValue (PropertyProxy::kThinLineKnobs, lookAndFeel.drawsThinLineKnobs() ? 0 : 1);
            lookAndFeel.setThinLineKnobs (settings.getThinLineKnobs().value_or (true));
            break;

        case kUndo:
            editor.getProcessor().getEditHistory().undo();
            return;

        case kRedo:
            editor.getProcessor().getEditHistory().redo();
            return;

        case kClassicNoteMap:
        case kGeneralMidiNoteMap:
            // Not a display setting: the instance keeps it in its state.
            editor.getProcessor().setNoteMap (id == kGeneralMidiNoteMap ? NoteMap::Kind::generalMidi : NoteMap::Kind::classic);
            return;

        case kWebPage:
            if (webAddress().isNotEmpty())
                juce::URL (webAddress()).launchInDefaultBrowser();
            else
                editor.showAboutPanel();

            return;

        default:
            // Ids 2 to 5 store styles 4 to 7; for example, id 4 stores style 6.
            if (id >= kCircularDragging && id < kCircularDragging + kNumKnobStyles)
            {
                settings.setValue (PropertyProxy::kKnobStyle, PropertyProxy::kFirstKnobStyle + id - kCircularDragging);
                break;
            }

            return; // dismissed, or nothing of ours
    }

    // Only the three toggles and the knob styles reach this point; they share the save and the
    // refresh announcement.
    settings.save();
    announce (editor, EventIds::kRefreshDisplay, 1);
}
} // namespace SettingsMenu
