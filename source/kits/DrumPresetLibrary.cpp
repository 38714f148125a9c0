/*
 * Lists, loads and saves single-drum presets. Factory presets come from FactoryKitData, filtered
 * by drum type; user presets are the files in that type's folder. Every load ends in the private
 * load helper, which hands the bytes to replaceSlotSound, so factory and file presets are refused
 * the same way. A save writes the slot's sound through KitLibrary::writeUserFile and renames the
 * slot only when the write worked.
 */
#include "DrumPresetLibrary.h"

#include "FactoryKitData.h"
#include "platform/UserDataFolder.h"
#include "plugin/PluginState.h"

namespace DrumPresetLibrary
{
namespace
{
juce::String load (VorlaPulsorAudioProcessor& processor, int slot, const juce::MemoryBlock& bytes, const juce::String& name)
{
    // replaceSlotSound gets a raw pointer and size. A false return becomes a one-line reason
    // naming the preset; an empty string means success.
    if (! processor.replaceSlotSound (slot, bytes.getData(), bytes.getSize(), name))
        return name + " is not a complete drum preset (cut short, malformed or of no drum type)";

    return {};
}
} // namespace

juce::File userFolder (int type)
{
    return UserDataFolder::get().getChildFile ("Drums").getChildFile (DrumType::name (type));
}

juce::File userPresetFile (int type, const juce::String& name)
{
    return userFolder (type).getChildFile (juce::File::createLegalFileName (name.trim()) + kFileSuffix);
}

int numFactoryPresets (int type)
{
    int count = 0;

    for (int i = 0; i < FactoryKitData::numDrumPresets; ++i)
        count += FactoryKitData::drumPresets[i].type == type ? 1 : 0;

    return count;
}

std::vector<Preset> listPresets (int type)
{
    std::vector<Preset> presets;

    for (int i = 0; i < FactoryKitData::numDrumPresets; ++i)
        if (FactoryKitData::drumPresets[i].type == type)
            presets.push_back ({ juce::String::fromUTF8 (FactoryKitData::drumPresets[i].name), type, i, {} });

    for (const auto& file : KitLibrary::userFilesIn (userFolder (type), kFileSuffix))
        presets.push_back ({ file.getFileNameWithoutExtension(), type, -1, file });

    return presets;
}

juce::String loadPreset (VorlaPulsorAudioProcessor& processor, int slot, const Preset& preset)
{
    if (! preset.isFactory())
        return loadPresetFile (processor, slot, preset.file);

    // A negative index never gets here, because isFactory sent it to the file branch. This bound
    // covers an index past the compiled table.
    if (preset.factoryIndex >= FactoryKitData::numDrumPresets)
        return "no factory drum preset " + preset.name;

    const auto& data = FactoryKitData::drumPresets[preset.factoryIndex];
    return load (processor, slot, juce::MemoryBlock (data.data, (size_t) data.size), preset.name);
}

juce::String loadPresetFile (VorlaPulsorAudioProcessor& processor, int slot, const juce::File& file)
{
    const auto document = KitLibrary::readUserFile (file, PluginState::maxSlotDocumentBytes(), "a drum preset");

    if (! document.ok())
        return document.error;

    return load (processor, slot, document.bytes, file.getFileNameWithoutExtension());
}

juce::String saveUserPreset (VorlaPulsorAudioProcessor& processor, int slot, const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return "a drum preset needs a name";

    // The message counts from one: slot index 5 reads "no drum 6".
    if (! juce::isPositiveAndBelow (slot, kNumUserSlots))
        return "no drum " + juce::String (slot + 1);

    const auto type = processor.getModel().slotTable.type (slot);

    if (type == DrumType::kEmpty)
        return "an empty slot has no sound to keep";

    const auto problem = KitLibrary::writeUserFile (userPresetFile (type, trimmed), processor.getSlotSound (slot));

    // The name is attached only after writeUserFile reported no problem, so a failed save leaves
    // the slot's name as it was.
    if (problem.isEmpty())
        processor.setSlotSoundName (slot, trimmed);

    return problem;
}
} // namespace DrumPresetLibrary
