#include "DrumPresetBrowser.h"

namespace
{
constexpr int kArrowWidth = 16, kGap = 3;
constexpr int kMarkWidth = 10; // the list mark at the right end of the name
constexpr int kSaveItem = 100000, kLoadItem = 100001;

/** Menu item ids are 1-based and never 0. */
int itemIdOf (int listIndex) noexcept { return listIndex + 1; }
} // namespace

DrumPresetBrowser::DrumPresetBrowser (VorlaPulsorAudioProcessor& p, std::shared_ptr<EventAggregator> aggregator, int slotIndex, int type,
                                      const juce::Font& f)
    : Colorable ("DrumPresetBrowser", aggregator),
      processor (p),
      slot (slotIndex),
      drumType (type),
      font (f),
      previousButton ("<", f, aggregator, this, false),
      nextButton (">", f, aggregator, this, false)
{
    addAndMakeVisible (previousButton);
    addAndMakeVisible (nextButton);
}

DrumPresetBrowser::~DrumPresetBrowser()
{
    if (namePrompt != nullptr)
        namePrompt->exitModalState (0);
}

juce::String DrumPresetBrowser::shownName() const
{
    const auto name = processor.getSlotSoundName (slot);
    return name.isNotEmpty() ? name : juce::String ("no preset");
}

juce::Rectangle<int> DrumPresetBrowser::nameArea() const noexcept
{
    return getLocalBounds().withTrimmedLeft (2 * (kArrowWidth + kGap));
}

void DrumPresetBrowser::resized()
{
    previousButton.setBounds (0, 0, kArrowWidth, getHeight());
    nextButton.setBounds (kArrowWidth + kGap, 0, kArrowWidth, getHeight());
}

void DrumPresetBrowser::paint (juce::Graphics& g)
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
    g.setFont (font);
    g.drawFittedText (shownName(), nameArea().withTrimmedRight (kMarkWidth).reduced (3, 0), juce::Justification::centred, 1, 0.7f);

    // The list opens from here: a small mark at the name's end says so.
    const auto markX = box.getRight() - (float) kMarkWidth + 1.0f;
    const auto markY = box.getCentreY();
    juce::Path mark;
    mark.addTriangle (markX, markY - 2.0f, markX + 6.0f, markY - 2.0f, markX + 3.0f, markY + 2.0f);
    g.setColour (c.textColour.withMultipliedAlpha (0.7f));
    g.fillPath (mark);
}

void DrumPresetBrowser::mouseDown (const juce::MouseEvent&)
{
    // Everywhere but the arrows (which take their own clicks): the name and the list mark.
    showList();
}

void DrumPresetBrowser::textButtonClicked (VorlaTextButton& button)
{
    step (&button == &previousButton ? -1 : 1);
}

//==============================================================================
void DrumPresetBrowser::step (int delta)
{
    const auto presets = DrumPresetLibrary::listPresets (drumType);

    if (presets.empty())
        return;

    const auto count = (int) presets.size();
    const auto name = processor.getSlotSoundName (slot);
    auto current = -1;

    for (int i = 0; i < count; ++i)
        if (presets[(size_t) i].name == name)
            current = i;

    // From a sound without a preset, forward starts at the first preset and back at the last.
    const auto next = current < 0 ? (delta > 0 ? 0 : count - 1) : ((current + delta) % count + count) % count;
    load (presets[(size_t) next]);
}

bool DrumPresetBrowser::load (const DrumPresetLibrary::Preset& preset)
{
    return settle ("Preset not loaded", DrumPresetLibrary::loadPreset (processor, slot, preset));
}

bool DrumPresetBrowser::loadFile (const juce::File& file)
{
    return settle ("Preset not loaded", DrumPresetLibrary::loadPresetFile (processor, slot, file));
}

bool DrumPresetBrowser::saveAs (const juce::String& name)
{
    return settle ("Preset not saved", DrumPresetLibrary::saveUserPreset (processor, slot, name));
}

bool DrumPresetBrowser::settle (const juce::String& title, const juce::String& problem)
{
    lastProblem = problem;
    repaint();

    if (problem.isEmpty())
        return true;

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, problem, {}, this);

    return false;
}

void DrumPresetBrowser::promptSave()
{
    const auto current = processor.getSlotSoundName (slot);
    namePrompt = std::make_unique<juce::AlertWindow> ("Save preset", "The preset is kept in " + DrumPresetLibrary::userFolder (drumType).getFullPathName(),
                                                      juce::MessageBoxIconType::NoIcon, this);
    namePrompt->addTextEditor ("name", current.isNotEmpty() ? current : "my " + juce::String (DrumType::name (drumType)), "name");
    namePrompt->addButton ("save", 1, juce::KeyPress (juce::KeyPress::returnKey));
    namePrompt->addButton ("cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<DrumPresetBrowser> self (this);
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

void DrumPresetBrowser::promptLoad()
{
    const auto folder = DrumPresetLibrary::userFolder (drumType);
    chooser = std::make_unique<juce::FileChooser> ("Load preset", folder.isDirectory() ? folder : juce::File(),
                                                   juce::String ("*") + DrumPresetLibrary::kFileSuffix, false);

    juce::Component::SafePointer<DrumPresetBrowser> self (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles, [self] (const juce::FileChooser& fc)
    {
        if (self != nullptr && fc.getResult() != juce::File())
            self->loadFile (fc.getResult());
    });
}

void DrumPresetBrowser::showList()
{
    const auto presets = DrumPresetLibrary::listPresets (drumType);
    const auto factory = DrumPresetLibrary::numFactoryPresets (drumType);
    const auto current = processor.getSlotSoundName (slot);

    juce::PopupMenu menu;

    if (factory > 0)
        menu.addSectionHeader ("factory");

    for (size_t i = 0; i < presets.size(); ++i)
    {
        if (i == (size_t) factory)
            menu.addSectionHeader ("yours");

        menu.addItem (itemIdOf ((int) i), presets[i].name, true, presets[i].name == current);
    }

    menu.addSeparator();
    menu.addItem (kSaveItem, "save preset...");
    menu.addItem (kLoadItem, "load preset...");

    juce::Component::SafePointer<DrumPresetBrowser> self (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMinimumWidth (getWidth()),
                        [self, presets] (int result)
                        {
                            if (self == nullptr || result == 0)
                                return;

                            if (result == kSaveItem)
                                self->promptSave();
                            else if (result == kLoadItem)
                                self->promptLoad();
                            else if (result - 1 < (int) presets.size())
                                self->load (presets[(size_t) result - 1]);
                        });
}
