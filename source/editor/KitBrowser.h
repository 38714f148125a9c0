#pragma once

#include "Colorable.h"
#include "VorlaTextButton.h"
#include "kits/KitLibrary.h"

#include <functional>
#include <memory>

/**
    The kit's name with arrows to the previous and next kit and, on a click on the name, the list
    of every kit (factory kits, then the user's) with "save kit" and "load kit". A kit that cannot
    be loaded or saved changes nothing; the reason is shown in a message box (and kept, for the
    tests). Message thread.
*/
class KitBrowser : public Colorable,
                   private VorlaTextButtonListener
{
public:
    /** The name is drawn in nameFont, the arrows and the list mark in font. */
    KitBrowser (VorlaPulsorAudioProcessor& processor, std::shared_ptr<EventAggregator> aggregator, const juce::Font& font,
                const juce::Font& nameFont);
    ~KitBrowser() override;

    /** The kit before or after the current one in the list (wrapping round), loaded. */
    void step (int delta);

    /** Loads a kit of the list or a kit file; false, with the reason kept and shown, when it is
        refused. */
    bool load (const KitLibrary::Kit& kit);
    bool loadFile (const juce::File& file);

    /** Saves the instrument as a user kit of that name. */
    bool saveAs (const juce::String& name);

    /** Asks for a name, then saves; opens a chooser in the kit folder, then loads. */
    void promptSave();
    void promptLoad();

    /** The list as a menu, at the name. */
    void showList();

    /** The name shown: the kit's, or "default kit" before any was loaded. */
    juce::String shownName() const;

    const juce::String& getLastProblem() const noexcept { return lastProblem; }

    /** Shows a kit's name after a load from elsewhere (a host's state, a program change). */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

    /** Where the name is drawn. */
    juce::Rectangle<int> nameArea() const noexcept;

private:
    void textButtonClicked (VorlaTextButton&) override;
    /** True when problem is empty; else reports it under title. */
    bool settle (const juce::String& title, const juce::String& problem);
    void report (const juce::String& title, const juce::String& problem);

    VorlaPulsorAudioProcessor& processor;
    juce::Font font, nameFont;
    VorlaTextButton previousButton, nextButton;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> namePrompt;
    juce::String lastProblem;
};
