#pragma once

#include "LibraryBrowser.h"
#include "kits/KitLibrary.h"

/**
    The kit's name with arrows to the previous and next kit below it and, on a click on the name,
    the list of every kit (factory kits, then the user's) with "save kit..." and "load kit...".
    A kit that cannot be loaded or saved changes nothing; the reason is shown in a message box
    (and kept, for the tests). Message thread.
*/
class KitBrowser : public LibraryBrowser
{
public:
    /** The name is drawn in nameFont, the arrows and the list mark in font. */
    KitBrowser (VorlaPulsorAudioProcessor& processor, std::shared_ptr<EventAggregator> aggregator, const juce::Font& font,
                const juce::Font& nameFont);

    /** Loads a kit of the list; false, with the reason kept and shown, when it is refused. */
    bool load (const KitLibrary::Kit& kit);

    /** Shows a kit's name after a load from elsewhere (a host's state, a program change). */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Where the name is drawn. */
    juce::Rectangle<int> nameArea() const noexcept;

private:
    std::vector<Entry> listEntries() const override;
    juce::String currentName() const override;
    juce::String loadFrom (const juce::File& file) override;
    juce::String saveUnder (const juce::String& name) override;
    juce::File userFolder() const override;

    Entry entryOf (const KitLibrary::Kit& kit) const;

    VorlaPulsorAudioProcessor& processor;
    juce::Font nameFont;
};
