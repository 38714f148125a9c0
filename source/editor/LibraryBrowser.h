#pragma once

#include "Colorable.h"
#include "VorlaTextButton.h"

#include <functional>
#include <memory>
#include <vector>

/**
    What the kit browser and the drum pages' preset browser share: arrows to the previous and
    next entry of a library (wrapping round), the list of its entries (the factory's, then the
    user's) with "save ..." and "load ...", the prompt for a name, the file chooser, and the
    reason shown when a load or save is refused (and kept, for the tests). The derived browser
    says what the library holds and how it looks. Message thread.
*/
class LibraryBrowser : public Colorable,
                       private VorlaTextButtonListener
{
public:
    /** The words of a library: "kit", "factory kits", "your kits", "default kit". */
    struct Words
    {
        juce::String thing, factoryHeader, userHeader, unnamed, fileSuffix;
    };

    LibraryBrowser (const juce::String& componentName, std::shared_ptr<EventAggregator> aggregator, const juce::Font& font, Words words);
    ~LibraryBrowser() override;

    /** The entry before or after the current one in the list (wrapping round), loaded. */
    void step (int delta);

    /** Loads a file of the library; false, with the reason kept and shown, when it is refused. */
    bool loadFile (const juce::File& file);

    /** Saves under that name; false, with the reason kept and shown, when it fails. */
    bool saveAs (const juce::String& name);

    /** Asks for a name, then saves; opens a chooser in the user's folder, then loads. */
    void promptSave();
    void promptLoad();

    /** The list as a menu, at the browser. */
    void showList();

    /** The name shown: the current entry's, or the library's word for none. */
    juce::String shownName() const;

    const juce::String& getLastProblem() const noexcept { return lastProblem; }

    void mouseDown (const juce::MouseEvent&) override;

    VorlaTextButton& getPreviousButton() noexcept { return previousButton; }
    VorlaTextButton& getNextButton() noexcept { return nextButton; }

protected:
    /** One entry of the list; load gives the reason it was refused, or an empty string. */
    struct Entry
    {
        juce::String name;
        bool factory = false;
        std::function<juce::String()> load;
    };

    virtual std::vector<Entry> listEntries() const = 0;
    virtual juce::String currentName() const = 0;
    virtual juce::String loadFrom (const juce::File& file) = 0;
    virtual juce::String saveUnder (const juce::String& name) = 0;
    virtual juce::File userFolder() const = 0;

    /** Loads an entry of the list, showing the reason when it is refused. */
    bool load (const Entry& entry);

    /** The name's box at box, the shown name fitted into textArea in nameFont. */
    void paintName (juce::Graphics& g, juce::Rectangle<int> box, const juce::Font& nameFont, juce::Rectangle<int> textArea,
                    float minimumHorizontalScale) const;

    /** The small downward triangle, filling area, that says a click opens the list. */
    void paintListMark (juce::Graphics& g, juce::Rectangle<float> area) const;

    /** The font of the arrows. */
    juce::Font font;

    VorlaTextButton previousButton, nextButton;

private:
    void textButtonClicked (VorlaTextButton&) override;

    /** True when problem is empty; else reports it under title. */
    bool settle (const juce::String& title, const juce::String& problem);

    const Words words;
    std::unique_ptr<juce::FileChooser> chooser;
    std::unique_ptr<juce::AlertWindow> namePrompt;
    juce::String lastProblem;
};
