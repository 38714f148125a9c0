#pragma once

#include "LibraryBrowser.h"
#include "kits/DrumPresetLibrary.h"

/**
    The header of a drum page: arrows to the previous and next preset of the slot's drum type and
    the name of the slot's sound; a click on the name lists the factory presets, the user's own
    ("yours"), "save preset..." and "load preset...". Loading replaces the slot's sound only
    (VorlaPulsorAudioProcessor::replaceSlotSound), after which the editor builds the page anew.
    A preset that cannot be loaded or saved changes nothing; the reason is shown in a message box
    (and kept, for the tests). Message thread.
*/
class DrumPresetBrowser : public LibraryBrowser
{
public:
    DrumPresetBrowser (VorlaPulsorAudioProcessor& processor, std::shared_ptr<EventAggregator> aggregator, int slot, int drumType,
                       const juce::Font& font);

    /** Loads a preset of the list onto the slot; false, with the reason kept and shown, when it
        is refused. */
    bool load (const DrumPresetLibrary::Preset& preset);

    /** Where the name is drawn. */
    juce::Rectangle<int> nameArea() const noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    std::vector<Entry> listEntries() const override;
    juce::String currentName() const override;
    juce::String loadFrom (const juce::File& file) override;
    juce::String saveUnder (const juce::String& name) override;
    juce::File userFolder() const override;

    Entry entryOf (const DrumPresetLibrary::Preset& preset) const;

    VorlaPulsorAudioProcessor& processor;
    const int slot, drumType;
};
