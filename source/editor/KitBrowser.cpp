#include "KitBrowser.h"

namespace
{
constexpr int kArrowWidth = 18, kArrowHeight = 16, kGap = 3;
constexpr int kListSaveItem = 100000, kListLoadItem = 100001;

/** Menu item ids are 1-based and never 0. */
int itemIdOf (int listIndex) noexcept { return listIndex + 1; }
} // namespace

KitBrowser::KitBrowser (VorlaPulsorAudioProcessor& p, std::shared_ptr<EventAggregator> aggregator, const juce::Font& f,
                        const juce::Font& nf)
    : Colorable ("KitBrowser", aggregator),
      processor (p),
      font (f),
      nameFont (nf),
      previousButton ("<", f, aggregator, this, false),
      nextButton (">", f, aggregator, this, false)
{
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
}

KitBrowser::~KitBrowser()
{
    if (namePrompt != nullptr)
        namePrompt->exitModalState (0);
}

juce::String KitBrowser::shownName() const
{
    const auto& name = processor.getKitName();
    return name.isNotEmpty() ? name : juce::String ("default kit");
}

void KitBrowser::refresh()
{
    repaint();
}

juce::Rectangle<int> KitBrowser::nameArea() const noexcept
{
    return getLocalBounds().withTrimmedBottom (kArrowHeight + kGap);
}

void KitBrowser::resized()
{
    const auto bottom = getHeight() - kArrowHeight;
    previousButton.setBounds (0, bottom, kArrowWidth, kArrowHeight);
    nextButton.setBounds (kArrowWidth + kGap, bottom, kArrowWidth, kArrowHeight);
}

void KitBrowser::paint (juce::Graphics& g)
{
    const auto& c = colours();
    const auto box = nameArea().toFloat();

    g.setColour (c.buttonColour);
    g.fillRoundedRectangle (box, 2.0f);

    if (drawsShadows())
    {
        g.setColour (juce::Colour (0x30FFFFFF));
        g.drawLine (box.getX(), box.getBottom() - 0.5f, box.getRight(), box.getBottom() - 0.5f);
    }

    g.setColour (c.textColour);
    g.setFont (nameFont);
    g.drawFittedText (shownName(), nameArea().reduced (3, 1), juce::Justification::centred, 1, 0.6f);

    // The list opens from here: a small mark beside the arrows says so.
    const auto markX = (float) (2 * (kArrowWidth + kGap)) + 4.0f;
    const auto markY = (float) (getHeight() - kArrowHeight / 2);
    juce::Path mark;
    mark.addTriangle (markX, markY - 2.5f, markX + 7.0f, markY - 2.5f, markX + 3.5f, markY + 2.5f);
    g.setColour (c.textColour.withMultipliedAlpha (0.7f));
    g.fillPath (mark);
    g.setFont (font);
    g.drawText ("list", (int) markX + 9, getHeight() - kArrowHeight, getWidth() - (int) markX - 9, kArrowHeight, juce::Justification::centredLeft);
}

void KitBrowser::mouseDown (const juce::MouseEvent& e)
{
    // Everywhere but the arrows (which take their own clicks): the name and the list mark.
    showList();
}

void KitBrowser::textButtonClicked (VorlaTextButton& button)
{
    step (&button == &previousButton ? -1 : 1);
}

//==============================================================================
void KitBrowser::step (int delta)
{
    const auto kits = KitLibrary::listKits();

    if (kits.empty())
        return;

    const auto count = (int) kits.size();
    auto current = -1;

    for (int i = 0; i < count; ++i)
        if (kits[(size_t) i].name == processor.getKitName())
            current = i;

    // From the default kit, forward starts at the first kit and back at the last.
    const auto next = current < 0 ? (delta > 0 ? 0 : count - 1) : ((current + delta) % count + count) % count;
    load (kits[(size_t) next]);
}

bool KitBrowser::load (const KitLibrary::Kit& kit)
{
    const EditHistory::ScopedEdit edit (processor.getEditHistory());
    return settle ("Kit not loaded", KitLibrary::loadKit (processor, kit));
}

bool KitBrowser::loadFile (const juce::File& file)
{
    KitLibrary::Kit kit;
    kit.name = file.getFileNameWithoutExtension();
    kit.file = file;
    return load (kit);
}

bool KitBrowser::saveAs (const juce::String& name)
{
    return settle ("Kit not saved", KitLibrary::saveUserKit (processor, name));
}

bool KitBrowser::settle (const juce::String& title, const juce::String& problem)
{
    if (problem.isNotEmpty())
    {
        report (title, problem);
        return false;
    }

    lastProblem.clear();
    repaint();
    return true;
}

void KitBrowser::report (const juce::String& title, const juce::String& problem)
{
    lastProblem = problem;

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, problem, {}, this);
}

void KitBrowser::promptSave()
{
    namePrompt = std::make_unique<juce::AlertWindow> ("Save kit", "The kit is kept in " + KitLibrary::userKitFolder().getFullPathName(),
                                                      juce::MessageBoxIconType::NoIcon, this);
    namePrompt->addTextEditor ("name", processor.getKitName().isNotEmpty() ? processor.getKitName() : juce::String ("my kit"), "name");
    namePrompt->addButton ("save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    namePrompt->addButton ("cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<KitBrowser> self (this);
    namePrompt->enterModalState (true, juce::ModalCallbackFunction::create ([self] (int result)
    {
        if (self == nullptr || self->namePrompt == nullptr)
            return;

        const auto name = self->namePrompt->getTextEditorContents ("name");
        self->namePrompt.reset();

        if (result == 1)
            self->saveAs (name);
    }));
}

void KitBrowser::promptLoad()
{
    const auto folder = KitLibrary::userKitFolder();
    chooser = std::make_unique<juce::FileChooser> ("Load kit", folder.isDirectory() ? folder : juce::File(), juce::String ("*") + KitLibrary::kFileSuffix, false);

    juce::Component::SafePointer<KitBrowser> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, [self] (const juce::FileChooser& fc)
    {
        if (self != nullptr && fc.getResult() != juce::File())
            self->loadFile (fc.getResult());
    });
}

void KitBrowser::showList()
{
    const auto kits = KitLibrary::listKits();
    juce::PopupMenu menu;
    menu.addSectionHeader ("factory kits");

    for (size_t i = 0; i < kits.size(); ++i)
    {
        if (i == (size_t) KitLibrary::numFactoryKits())
            menu.addSectionHeader ("your kits");

        menu.addItem (itemIdOf ((int) i), kits[i].name, true, kits[i].name == processor.getKitName());
    }

    menu.addSeparator();
    menu.addItem (kListSaveItem, "save kit...");
    menu.addItem (kListLoadItem, "load kit...");

    juce::Component::SafePointer<KitBrowser> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                        [self, kits] (int result)
                        {
                            if (self == nullptr || result == 0)
                                return;

                            if (result == kListSaveItem)
                                self->promptSave();
                            else if (result == kListLoadItem)
                                self->promptLoad();
                            else if (result - 1 < (int) kits.size())
                                self->load (kits[(size_t) result - 1]);
                        });
}
