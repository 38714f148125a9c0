/*
 * Builds the parts that every drum page shares and routes parameter events into the page's
 * read-out and switches. A page's constructor places its controls with the helpers here and then
 * calls finishPage. finishPage adds the logo, the header row with the preset browser and the
 * read-out, and starts the quiet period; showParameterValue shows nothing before finishPage or
 * within kQuietMs after it. Switches mirror their parameters on events and write back through the
 * host-facing parameter when clicked. GrainDrumPage adds a source chooser and a texture view, and
 * looks up the slot's grain buffer again on each use.
 */
#include "DrumPage.h"

#include "WaveShowers.h"
#include "editor/ParameterBinding.h"
#include "editor/VorlaPulsorAudioProcessorEditor.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/ParameterReadout.h"
#include "voices/grain/GranularBuffer.h"

namespace
{
constexpr int kChoiceWidth = 50;
constexpr int kEqSpacing = 10;
constexpr float kEqBoxMargin = 6.0f;
constexpr float kEqCaptionRoom = 16.0f; // left of the sliders, for "l", "m", "h"
constexpr float kEqBoxCorner = 5.0f;
} // namespace

// Subscribes to parameter, choice and refresh events; the read-out, logo and browser are added to
// the page only by finishPage.
DrumPage::DrumPage (VorlaPulsorAudioProcessorEditor& e, const juce::String& name, int slot, int type)
    : SectionPage (e, name, slot),
      drumType (type),
      shower ("parameterShower" + name, getFonts().medium),
      logo ("logo", getFonts().large, getFonts().small, getAggregator(), repaintTimer, slot,
            LogoComponent::slotsOf (e.getProcessor())),
      presetBrowser (e.getProcessor(), getAggregator(), slot, type, getFonts().small)
{
    setComponentID (name);
    setSize (kWidth, kHeight);
    // The header row lets clicks through where it has no child, while its children still receive
    // them.
    headerRow.setInterceptsMouseClicks (false, true);

    for (auto id : { EventIds::kParamChanged, EventIds::kChoiceChanged, EventIds::kRefreshDisplay })
        subscribeTo (id);
}

DrumPage::~DrumPage()
{
    // Ends the event subscriptions while the members still exist.
    stopListening();
}

void DrumPage::finishPage (const juce::String& startText, juce::Rectangle<int> logoBounds, juce::Rectangle<int> headerRowBounds)
{
    logo.setBounds (logoBounds);
    addAndMakeVisible (logo);

    headerRow.setBounds (headerRowBounds);
    addAndMakeVisible (headerRow);
    presetBrowser.setBounds (headerRow.getLocalBounds());
    headerRow.addAndMakeVisible (presetBrowser);

    // Over every control, letting the mouse through to them.
    shower.setBounds (kShowerX, kShowerY, kShowerWidth, kShowerHeight);
    addAndMakeVisible (shower);
    // say shows the start text directly, so it bypasses the quiet period stamped on the next line.
    say (startText);

    createdAt = juce::Time::getMillisecondCounter();
    // Set last: until here showParameterValue ignores every value.
    ready = true;
}

void DrumPage::say (const juce::String& text)
{
    shower.show (text);
    repaintTimer.add (&shower);
}

VorlaTextButton& DrumPage::addToggle (const juce::String& name, juce::Rectangle<int> bounds, int index)
{
    auto button = std::make_unique<VorlaTextButton> (name, getFonts().small, getAggregator(), this, true);
    button->setBounds (bounds);
    addAndMakeVisible (*button);
    // The button sits behind a unique_ptr, so the reference returned below stays valid when the
    // vector grows; the refresh gives the button its parameter's current state.
    toggles.push_back ({ std::move (button), index });
    refreshToggles();
    return *toggles.back().button;
}

VorlaTextButton* DrumPage::getToggle (const juce::String& name) const noexcept
{
    // The first switch with that caption is returned; null when no switch has it.
    for (auto& t : toggles)
        if (t.button->getName() == name)
            return t.button.get();

    return nullptr;
}

void DrumPage::addDistortion (int knobX, int knobY, int amountIndex, int choiceX, int choiceY, int typeIndex, int knobSize)
{
    placeKnob (knobX, knobY, amountIndex, {}, knobSize, 0, parameterOffset());
    const auto& types = ParameterReadout::choiceItems (drumType, typeIndex);
    // The item list comes from ParameterReadout for this drum type and is passed for both list
    // arguments.
    placeChoice (choiceX, choiceY, kChoiceWidth, typeIndex, types, types, parameterOffset());
}

void DrumPage::addEqSliders (int x, int y, int firstIndex)
{
    const char* names[] = { "kEqLow", "kEqMid", "kEqHigh" };

    // Sliders sit at y, y + 10 and y + 20 for indices first, first + 1 and first + 2.
    for (int band = 0; band < 3; ++band)
        placeSlider (x, y + kEqSpacing * band, firstIndex + band, names[band], parameterOffset());
}

void DrumPage::drawEqCaptions (juce::Graphics& g, int firstIndex) const
{
    drawCaptionAbove (g, firstIndex, "warm eq", false);

    const char* bands[] = { "l", "m", "h" };

    for (int band = 0; band < 3; ++band)
        drawCaptionLeft (g, firstIndex + band, bands[band]);
}

void DrumPage::drawEqBox (juce::Graphics& g, int firstIndex) const
{
    const auto* low = getSlider (firstIndex);
    const auto* high = getSlider (firstIndex + 2);

    // Without the low or the high slider there is no box to draw.
    if (low == nullptr || high == nullptr)
        return;

    // The box spans the low and high sliders, reaches 16 pixels further left for the band letters,
    // then grows 6 pixels on every side.
    const auto sliders = low->getBounds().getUnion (high->getBounds()).toFloat();
    const auto box = sliders.withLeft (sliders.getX() - kEqCaptionRoom).expanded (kEqBoxMargin);
    drawSectionBox (g, box, kEqBoxCorner, {}, true);

    g.setColour (colours().textColour);
    g.setFont (getFonts().small);
    // The caption sits in a strip above the box that is one small-font line plus 2 pixels high.
    g.drawText ("warm eq", box.withBottom (box.getY()).withTop (box.getY() - getFonts().small.getHeight() - 2.0f),
                juce::Justification::centredLeft, false);

    const char* bands[] = { "l", "m", "h" };

    // Each letter is right-aligned in a 12-pixel column left of its slider, on the slider's row; a
    // missing slider leaves its letter out.
    for (int band = 0; band < 3; ++band)
        if (const auto* slider = getSlider (firstIndex + band))
            g.drawText (bands[band], juce::Rectangle<float> (sliders.getX() - kEqCaptionRoom, (float) slider->getY() - 1.0f, kEqCaptionRoom - 4.0f,
                                                             (float) slider->getHeight()),
                        juce::Justification::centredRight, false);
}

juce::String DrumPage::readoutFor (int index, double value) const
{
    // A global parameter index becomes its place within the block, so first + 3 and 3 give the
    // same read-out.
    index %= ParamLayout::kParamsPerBlock;

    if (findControl (index) == nullptr)
        return {};

    // The read-out text is given the slot's parameter block along with the drum type, the index
    // and the value.
    const ParameterBlock block (getProcessor().getModel().params, getSlotIndex());
    return ParameterReadout::text (drumType, index, value, block);
}

void DrumPage::showParameterValue (int index, double value)
{
    // The millisecond counter is unsigned, so the difference stays correct across its wrap; within
    // kQuietMs of finishPage nothing is shown.
    if (! ready || juce::Time::getMillisecondCounter() - createdAt < kQuietMs)
        return;

    const auto text = readoutFor (index, value);

    // An index without a control gives empty text, and the read-out is left as it was.
    if (text.isNotEmpty())
        say (text);
}

void DrumPage::refreshToggles()
{
    for (auto& t : toggles)
        t.button->setToggleState (getProcessor().getModel().params.value (parameterOffset() + t.index) > 0.0);
}

void DrumPage::textButtonClicked (VorlaTextButton& button)
{
    // Every switch is matched against the clicked button, and the new toggle state is written as 1
    // or 0.
    for (auto& t : toggles)
    {
        // Through the parameter object, so that the host records it and the engine refreshes
        // the slot (a kick renders its buffer again).
        if (t.button.get() == &button)
            if (auto* parameter = getProcessor().getParameters()[parameterOffset() + t.index])
                ParameterGesture::write (*parameter, button.getToggleState() ? 1.0f : 0.0f);
    }
}

void DrumPage::onEvent (int id, int value)
{
    const auto first = parameterOffset();
    // For choice and parameter events the value is a parameter index; inBlock keeps out the
    // indices of other slots.
    const auto inBlock = value >= first && value < first + ParamLayout::kParamsPerBlock;

    // A value of 0 gets no read-out here, even when it lies in the block.
    if (id == EventIds::kChoiceChanged && inBlock && value != 0)
    {
        // The choice wrote its parameter itself; the page only spells out the new item.
        const auto index = value - first;

        if (auto* choice = getChoice (index))
            showParameterValue (index, choice->getValue());
    }
    else if ((id == EventIds::kParamChanged && inBlock) || (id == EventIds::kRefreshDisplay && value > 0))
    {
        // A parameter change in this block, or any refresh with a positive value, resynchronises
        // every switch.
        refreshToggles();
    }

    // Every event still reaches SectionPage after the page's own handling.
    SectionPage::onEvent (id, value);
}

//==============================================================================
GrainDrumPage::GrainDrumPage (VorlaPulsorAudioProcessorEditor& e, const juce::String& name, int slot, int type,
                              const juce::String& chooserName, const juce::String& viewName, const std::vector<ThumpData>& sources)
    : DrumPage (e, name, slot, type),
      chooser (std::make_unique<ThumpChooserMultiChoice> (chooserName, getFonts().small, getAggregator(), this)),
      grainView (std::make_unique<GrainWaveShower> (e.getProcessor(), slot, type, viewName))
{
    // The chooser gets its records before the view is linked to it.
    chooser->setRecords (sources);
    grainView->setChooser (chooser.get());
}

GrainDrumPage::~GrainDrumPage()
{
    stopListening();
}

void GrainDrumPage::placeGrainControls (int x)
{
    // The view covers y 50 to 120, so the chooser at y 130 leaves a 10-pixel gap under it.
    grainView->setBounds (x, 50, 100, 70);
    addAndMakeVisible (*grainView);

    chooser->setBounds (x, 130, 100, 15);

    // The chooser starts on the slot's current source; when the slot has no grain buffer, it is
    // left as setRecords set it.
    if (auto* grain = grainBufferOf (getProcessor().getEngine().getSlot (getSlotIndex()), getDrumType()))
        chooser->selectByName (ThumpChooserMultiChoice::displayNameOf (grain->getCurrentSource()));

    addAndMakeVisible (*chooser);
}

juce::String GrainDrumPage::currentSourceName() const
{
    auto* grain = grainBufferOf (getProcessor().getEngine().getSlot (getSlotIndex()), getDrumType());
    return grain != nullptr ? grain->getCurrentSourceName() : juce::String();
}

void GrainDrumPage::thumpChosen (ThumpChooserMultiChoice& c)
{
    const auto* record = c.getSelectedRecord();
    auto* grain = grainBufferOf (getProcessor().getEngine().getSlot (getSlotIndex()), getDrumType());

    // A slot that has just become another type keeps what it has.
    if (record == nullptr || grain == nullptr)
        return;

    // Returns at once: the worker builds the texture, the other textures of the slot follow.
    const EditHistory::ScopedEdit edit (getProcessor().getEditHistory());
    // The edit scope opened on the line above stays open until the function returns, covering the
    // load and the refresh.
    grain->loadSource (*record);
    grainView->refresh();
}
