#pragma once

#include "Colorable.h"
#include "VorlaTextButton.h"
#include "kits/DrumPresetLibrary.h"

#include <memory>

/**
    The header of a drum page: arrows to the previous and next preset of the slot's drum type and
    the name of the slot's sound; a click on the name lists the factory presets, the user's own
    ("yours"), "save preset..." and "load preset...". Loading replaces the slot's sound only
    (VorlaPulsorAudioProcessor::replaceSlotSound), after which the editor builds the page anew.
    A preset that cannot be loaded or saved changes nothing; the reason is shown in a message box
    (and kept, for the tests). Message thread.
*/
class DrumPresetBrowser : public Colorable,
                          private VorlaTextButtonListener
{
public:
    DrumPresetBrowser (VorlaPulsorAudioProcessor& processor, std::shared_ptr<EventAggregator> aggregator, int slot, int drumType,
                       const juce::Font& font);
    ~DrumPresetBrowser() override;

    /** The preset before or after the slot's sound in the list of its type (wrapping round),
        loaded. */
    void step (int delta);

    /** Loads a preset of the list or a preset file onto the slot; false, with the reason kept
        and shown, when it is refused. */
    bool load (const DrumPresetLibrary::Preset& preset);
    bool loadFile (const juce::File& file);

    /** Saves the slot's sound as a user preset of that name. */
    bool saveAs (const juce::String& name);

    /** Asks for a name, then saves; opens a chooser in the type's preset folder, then loads. */
    void promptSave();
    void promptLoad();

    /** The list as a menu, at the name. */
    void showList();

    /** The name shown: the slot's sound's, or "no preset" for a sound without one. */
    juce::String shownName() const;

    const juce::String& getLastProblem() const noexcept { return lastProblem; }

    /** Where the name is drawn. */
    juce::Rectangle<int> nameArea() const noexcept;

    VorlaTextButton& getPreviousButton() noexcept { return previousButton; }
    VorlaTextButton& getNextButton() noexcept { return nextButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void textButtonClicked (VorlaTextButton&) override;

    /** True when problem is empty; else reports it under title. */
    bool settle (const juce::String& title, const juce::String& problem);

    VorlaPulsorAudioProcessor& processor;
    const int slot, drumType;
    juce::Font font;
    VorlaTextButton previousButton, nextButton;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> namePrompt;
    juce::String lastProblem;
};
