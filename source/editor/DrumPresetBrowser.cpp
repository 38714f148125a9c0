/*
 * Connects one drum slot to LibraryBrowser. It supplies the presets of the drum type, the slot's
 * sound name, and load, save and folder actions that call DrumPresetLibrary with this processor
 * and slot. Each entry carries a function that loads its preset onto the slot. The component puts
 * two arrow buttons at the left and paints the name and a list mark in the rest.
 */
#include "DrumPresetBrowser.h"

namespace
{
constexpr int kArrowWidth = 16, kGap = 3;
constexpr int kMarkWidth = 10; // the list mark at the right end of the name
} // namespace

DrumPresetBrowser::DrumPresetBrowser (VorlaPulsorAudioProcessor& p, std::shared_ptr<EventAggregator> aggregator, int slotIndex, int type,
                                      const juce::Font& f)
    : LibraryBrowser ("DrumPresetBrowser", aggregator, f, { "preset", "factory", "yours", "no preset", DrumPresetLibrary::kFileSuffix }),
      processor (p),
      slot (slotIndex),
      drumType (type)
{
}

juce::Rectangle<int> DrumPresetBrowser::nameArea() const noexcept
{
    // Leaves 2 × (16 + 3) = 38 pixels at the left for the two arrows and their gaps.
    return getLocalBounds().withTrimmedLeft (2 * (kArrowWidth + kGap));
}

void DrumPresetBrowser::resized()
{
    previousButton.setBounds (0, 0, kArrowWidth, getHeight());
    // The previous button spans x 0 to 16 and the next button 19 to 35, which leaves a 3-pixel gap
    // before the name at 38.
    nextButton.setBounds (kArrowWidth + kGap, 0, kArrowWidth, getHeight());
}

void DrumPresetBrowser::paint (juce::Graphics& g)
{
    paintName (g, nameArea(), font, nameArea().withTrimmedRight (kMarkWidth).reduced (3, 0), 0.7f);

    // The list opens from here: a small mark at the name's end says so.
    const auto box = nameArea().toFloat();
    // The 6 × 4 mark starts 9 pixels in from the name's right edge and is centred vertically on
    // it.
    paintListMark (g, { box.getRight() - (float) kMarkWidth + 1.0f, box.getCentreY() - 2.0f, 6.0f, 4.0f });
}

//==============================================================================
bool DrumPresetBrowser::load (const DrumPresetLibrary::Preset& preset)
{
    return LibraryBrowser::load (entryOf (preset));
}

LibraryBrowser::Entry DrumPresetBrowser::entryOf (const DrumPresetLibrary::Preset& preset) const
{
    auto* owner = &processor;
    const auto target = slot;
    // The lambda copies the preset along with the processor pointer and slot, so the entry does
    // not depend on the vector listPresets returned.
    return { preset.name, preset.isFactory(), [owner, target, preset] { return DrumPresetLibrary::loadPreset (*owner, target, preset); } };
}

std::vector<LibraryBrowser::Entry> DrumPresetBrowser::listEntries() const
{
    std::vector<Entry> entries;

    for (const auto& preset : DrumPresetLibrary::listPresets (drumType))
        entries.push_back (entryOf (preset));

    return entries;
}

juce::String DrumPresetBrowser::currentName() const
{
    return processor.getSlotSoundName (slot);
}

juce::String DrumPresetBrowser::loadFrom (const juce::File& file)
{
    return DrumPresetLibrary::loadPresetFile (processor, slot, file);
}

juce::String DrumPresetBrowser::saveUnder (const juce::String& name)
{
    return DrumPresetLibrary::saveUserPreset (processor, slot, name);
}

juce::File DrumPresetBrowser::userFolder() const
{
    return DrumPresetLibrary::userFolder (drumType);
}
