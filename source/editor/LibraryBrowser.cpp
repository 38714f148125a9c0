/*
 * Supplies the browsing, list menu, prompts and error reporting that derived browsers share
 * through five virtual hooks: listEntries, currentName, loadFrom, saveUnder and userFolder. Arrow
 * clicks go to step and clicks elsewhere go to showList; both end in load, which runs an entry's
 * load function. Every load or save hands its returned reason to settle, which keeps it, repaints,
 * and shows a warning box when the reason is not empty. The name prompt and the file chooser are
 * owned members, and their callbacks check a safe pointer to the browser before doing anything.
 */
#include "LibraryBrowser.h"

namespace
{
// Fixed ids for the two actions; list items use itemIdOf, index + 1, so id 0 stays free for a
// dismissed menu.
constexpr int kSaveItem = 100000, kLoadItem = 100001;

/** Menu item ids are 1-based and never 0. */
int itemIdOf (int listIndex) noexcept { return listIndex + 1; }

/** "Kit not loaded": the title of a message box. */
juce::String titleOf (const juce::String& thing, const char* whatFailed)
{
    // Only the first letter is capitalised: "kit" with " not loaded" gives "Kit not loaded".
    return thing.substring (0, 1).toUpperCase() + thing.substring (1) + whatFailed;
}
} // namespace

LibraryBrowser::LibraryBrowser (const juce::String& componentName, std::shared_ptr<EventAggregator> aggregator, const juce::Font& f, Words w)
    : Colorable (componentName, aggregator),
      font (f),
      previousButton ("<", f, aggregator, this, false),
      nextButton (">", f, aggregator, this, false),
      words (std::move (w))
{
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
}

LibraryBrowser::~LibraryBrowser()
{
    // A prompt that is still open is closed with result 0 before the browser goes.
    if (namePrompt != nullptr)
        namePrompt->exitModalState (0);
}

juce::String LibraryBrowser::shownName() const
{
    const auto name = currentName();
    return name.isNotEmpty() ? name : words.unnamed;
}

void LibraryBrowser::mouseDown (const juce::MouseEvent&)
{
    // Everywhere but the arrows (which take their own clicks): the name and the list mark.
    showList();
}

void LibraryBrowser::textButtonClicked (VorlaTextButton& button)
{
    step (&button == &previousButton ? -1 : 1);
}

//==============================================================================
void LibraryBrowser::step (int delta)
{
    const auto entries = listEntries();

    if (entries.empty())
        return;

    const auto count = (int) entries.size();
    const auto name = currentName();
    // When names repeat, the last matching entry wins; current stays −1 when none matches.
    auto current = -1;

    for (int i = 0; i < count; ++i)
        if (entries[(size_t) i].name == name)
            current = i;

    // From no entry, forward starts at the first and back at the last.
    const auto next = current < 0 ? (delta > 0 ? 0 : count - 1) : ((current + delta) % count + count) % count;
    load (entries[(size_t) next]);
}

void LibraryBrowser::paintName (juce::Graphics& g, juce::Rectangle<int> box, const juce::Font& nameFont, juce::Rectangle<int> textArea,
                                float minimumHorizontalScale) const
{
    const auto& c = colours();
    const auto area = box.toFloat();

    g.setColour (c.buttonColour);
    g.fillRoundedRectangle (area, 2.0f);

    if (drawsShadows())
    {
        g.setColour (juce::Colour (0x30FFFFFF));
        g.drawLine (area.getX(), area.getBottom() - 0.5f, area.getRight(), area.getBottom() - 0.5f);
    }

    g.setColour (c.textColour);
    g.setFont (nameFont);
    g.drawFittedText (shownName(), textArea, juce::Justification::centred, 1, minimumHorizontalScale);
}

void LibraryBrowser::paintListMark (juce::Graphics& g, juce::Rectangle<float> area) const
{
    juce::Path mark;
    mark.addTriangle (area.getX(), area.getY(), area.getRight(), area.getY(), area.getCentreX(), area.getBottom());
    g.setColour (colours().textColour.withMultipliedAlpha (0.7f));
    g.fillPath (mark);
}

bool LibraryBrowser::load (const Entry& entry)
{
    return settle (titleOf (words.thing, " not loaded"), entry.load());
}

bool LibraryBrowser::loadFile (const juce::File& file)
{
    // A file is wrapped as a non-factory entry whose load goes to the derived loadFrom, so its
    // refusal is reported like a list entry's.
    return load ({ file.getFileNameWithoutExtension(), false, [this, file] { return loadFrom (file); } });
}

bool LibraryBrowser::saveAs (const juce::String& name)
{
    return settle (titleOf (words.thing, " not saved"), saveUnder (name));
}

bool LibraryBrowser::settle (const juce::String& title, const juce::String& problem)
{
    // The reason is kept even when it is empty, so a success clears the previous problem.
    lastProblem = problem;
    repaint();

    if (problem.isEmpty())
        return true;

    // The box is shown only when a message manager exists; without one the caller still gets false
    // and the kept reason.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, problem, {}, this);

    return false;
}

void LibraryBrowser::promptSave()
{
    const auto title = "Save " + words.thing;
    namePrompt = std::make_unique<juce::AlertWindow> (title, "The " + words.thing + " is kept in " + userFolder().getFullPathName(),
                                                      juce::MessageBoxIconType::NoIcon, this);
    const auto current = currentName();
    // The field starts with the current name, or "my " plus the library's word when there is none.
    namePrompt->addTextEditor ("name", current.isNotEmpty() ? current : "my " + words.thing, "name");
    namePrompt->addButton ("save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    namePrompt->addButton ("cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<LibraryBrowser> self (this);
    namePrompt->enterModalState (true, juce::ModalCallbackFunction::create ([self] (int result)
    {
        // Nothing happens if the browser or the prompt is already gone; the name is read before
        // the prompt is freed.
        if (self == nullptr || self->namePrompt == nullptr)
            return;

        const auto name = self->namePrompt->getTextEditorContents ("name");
        self->namePrompt.reset();

        // Only the save button, result 1, saves; cancel and escape both give 0.
        if (result == 1)
            self->saveAs (name);
    }));
}

void LibraryBrowser::promptLoad()
{
    const auto folder = userFolder();
    // When the user folder does not exist, an empty File is passed and the chooser picks its own
    // starting place.
    chooser = std::make_unique<juce::FileChooser> ("Load " + words.thing, folder.isDirectory() ? folder : juce::File(), "*" + words.fileSuffix, false);

    juce::Component::SafePointer<LibraryBrowser> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, [self] (const juce::FileChooser& fc)
    {
        // A cancelled chooser gives an empty File, which is ignored.
        if (self != nullptr && fc.getResult() != juce::File())
            self->loadFile (fc.getResult());
    });
}

void LibraryBrowser::showList()
{
    const auto entries = listEntries();
    const auto current = currentName();
    juce::PopupMenu menu;
    auto section = -1; // 0: factory, 1: the user's

    for (size_t i = 0; i < entries.size(); ++i)
    {
        // A section header is added each time an entry's factory flag differs from the previous
        // entry's; listEntries gives the factory entries first.
        if (const auto user = entries[i].factory ? 0 : 1; user != section)
        {
            menu.addSectionHeader (user == 0 ? words.factoryHeader : words.userHeader);
            section = user;
        }

        // The entry whose name equals the current name is shown ticked.
        menu.addItem (itemIdOf ((int) i), entries[i].name, true, entries[i].name == current);
    }

    menu.addSeparator();
    menu.addItem (kSaveItem, "save " + words.thing + "...");
    menu.addItem (kLoadItem, "load " + words.thing + "...");

    juce::Component::SafePointer<LibraryBrowser> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                        [self, entries] (int result)
                        {
                            // Result 0 means the menu was dismissed.
                            if (self == nullptr || result == 0)
                                return;

                            if (result == kSaveItem)
                                self->promptSave();
                            else if (result == kLoadItem)
                                self->promptLoad();
                            else if (result - 1 < (int) entries.size())
                                self->load (entries[(size_t) result - 1]);
                        });
}
