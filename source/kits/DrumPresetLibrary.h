#pragma once

#include "KitLibrary.h"

/**
    One drum's sound on its own: the factory drum presets compiled into the program, then the
    user's own in the folder "Drums/<type>" of the user data folder ("Drums/kick", "Drums/hihat"
    ...). A preset file is the slot document of PluginState::writeSlot, a sample slot's audio
    embedded. A preset carries its drum type: loaded onto a slot of another type, it makes the
    slot that type.

    Loading goes through the slot reader and refuses what it refuses: a bad file changes nothing
    and the caller gets the reason. Message thread (file I/O, the instrument).
*/
namespace DrumPresetLibrary
{
inline constexpr const char* kFileSuffix = ".pulsordrum";

struct Preset
{
    juce::String name;
    int type = DrumType::kEmpty;
    int factoryIndex = -1; // a factory preset's place among all factory presets, −1 for a user's
    juce::File file;       // a user preset's file

    bool isFactory() const noexcept { return factoryIndex >= 0; }
};

/** The folder of the user's presets of a drum type (not created here). */
juce::File userFolder (int type);

/** The file a user preset of that type and name is kept in. */
juce::File userPresetFile (int type, const juce::String& name);

/** The factory presets of a type in their order, then the user's of that type by name. */
std::vector<Preset> listPresets (int type);

int numFactoryPresets (int type);

/** Gives user slot the preset's sound, named after the preset
    (VorlaPulsorAudioProcessor::replaceSlotSound). Returns the reason it was refused, or an
    empty string. */
juce::String loadPreset (VorlaPulsorAudioProcessor& processor, int slot, const Preset& preset);

/** The same for any preset file, named after the file. */
juce::String loadPresetFile (VorlaPulsorAudioProcessor& processor, int slot, const juce::File& file);

/** Writes the sound of user slot under name into the user's folder of the slot's type, replacing
    a preset of that name; the slot's sound then carries that name. Returns the reason it failed,
    or an empty string. */
juce::String saveUserPreset (VorlaPulsorAudioProcessor& processor, int slot, const juce::String& name);
} // namespace DrumPresetLibrary
