/*
 * Shared base for the pages of the drawn drums. It creates the read-out and the logo, adds the eq
 * sliders and the distortion controls at given points, and turns a control's index and value into
 * read-out text. Values reach the read-out through showParameterValue, which stays silent for
 * kQuietMs after construction. Choice changes arrive as kChoiceChanged events that carry a global
 * parameter index, which is split into slot and local index.
 */
#include "SplineDrumPage.h"

#include "dsp/DistortionUnit.h"
#include "editor/VorlaPulsorAudioProcessorEditor.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/ParameterReadout.h"

namespace
{
const juce::Rectangle<int> kReadoutBounds (50, 100, 360, 45);
const juce::Rectangle<int> kLogoBounds (120, 520, 220, 80);
// Vertical distance between the low, mid and high slider rows.
constexpr int kSliderPitch = 10;
constexpr int kChoiceBelowKnob = 50;
constexpr int kChoiceWidth = 50;
constexpr float kEqBoxMargin = 6.0f;
constexpr float kEqCaptionRoom = 16.0f; // left of the sliders, for "l", "m", "h"
constexpr float kBoxCorner = 5.0f;

// Item i names the type kDist1 + i, walking the distortion types in order up to kQuadTube.
juce::StringArray distortionNames()
{
    juce::StringArray names;

    for (int type = DistortionType::kDist1; type <= DistortionType::kQuadTube; ++type)
        names.add (DistortionType::name (type));

    return names;
}
} // namespace

// createdAt marks when the page opened; showParameterValue measures the quiet period from it.
SplineDrumPage::SplineDrumPage (VorlaPulsorAudioProcessorEditor& e, const juce::String& name, int slot, const juce::String& greeting)
    : SectionPage (e, name, slot),
      readout ("parameterShower" + name, getFonts().medium),
      createdAt (juce::Time::getMillisecondCounter())
{
    subscribeTo (EventIds::kChoiceChanged);

    logo = std::make_unique<LogoComponent> ("Vorla Audio\nPulsor", getFonts().large, getFonts().small, getAggregator(), repaintTimer,
                                            slot, LogoComponent::slotsOf (getProcessor()));
    logo->setBounds (kLogoBounds);
    addAndMakeVisible (*logo);

    readout.setBounds (kReadoutBounds);
    addAndMakeVisible (readout);
    // showText bypasses the quiet period, so the greeting appears at once.
    showText (greeting);
}

SplineDrumPage::~SplineDrumPage()
{
    stopListening();
    // readout is destroyed before repaintTimer, which is declared first. Removing it here keeps
    // the timer from touching the read-out after it is gone.
    repaintTimer.remove (&readout);
}

void SplineDrumPage::addEqAndDistortion (juce::Point<int> eq, juce::Point<int> knob, int knobSize)
{
    const auto offset = parameterOffset();
    // The three sliders sit 10 px apart, and each address is offset into this slot's parameters.
    addSlider (eq.x, eq.y, kEqLow, "kEqLow", offset);
    addSlider (eq.x, eq.y + kSliderPitch, kEqMid, "kEqMid", offset);
    addSlider (eq.x, eq.y + 2 * kSliderPitch, kEqHigh, "kEqHigh", offset);

    addKnob (knob.x, knob.y, kDistortion, {}, knobSize, 0, offset);
    const auto names = distortionNames();
    // The choice is centred under the knob: x = knob.x + (knobSize − 50) / 2, so a 70 px knob
    // gives knob.x + 10. It sits 50 px below the knob's top.
    addChoice (knob.x + (knobSize - kChoiceWidth) / 2, knob.y + kChoiceBelowKnob, kChoiceWidth, kDistortionType, names, names, offset);

    // Over everything else: it passes the mouse on to what lies beneath.
    readout.toFront (false);
}

//==============================================================================
juce::String SplineDrumPage::ownText (int, double) const
{
    // Empty by default, so readoutText falls through to the standard text.
    return {};
}

juce::String SplineDrumPage::readoutText (int index, double value) const
{
    // Precedence runs: the page's own text, then a choice's selected item, then the eq format,
    // then the plain value.
    if (findControl (index) == nullptr)
        return {};

    if (auto text = ownText (index, value); text.isNotEmpty())
        return text;

    if (auto* choice = getChoice (index))
        return choice->getSelectedText();

    if (index == kEqLow || index == kEqMid || index == kEqHigh)
        return ParameterReadout::eqAmount (value);

    return ParameterReadout::plain (value);
}

void SplineDrumPage::showText (const juce::String& text)
{
    readout.show (text);
    repaintTimer.add (&readout);
}

void SplineDrumPage::showParameterValue (int index, double value)
{
    // The counter is unsigned, so the subtraction stays correct across wraparound. Opened at 5000
    // ms with an event at 5600 ms gives 600 < 1000, and the event is dropped.
    if (juce::Time::getMillisecondCounter() - createdAt < (juce::uint32) kQuietMs)
        return;

    // Empty text leaves whatever the read-out already shows.
    if (auto text = readoutText (index, value); text.isNotEmpty())
        showText (text);
}

void SplineDrumPage::onEvent (int id, int value)
{
    // A choice of this page wrote its parameter itself: show what it now says.
    if (id == EventIds::kChoiceChanged && value != 0 && value / ParamLayout::kParamsPerBlock == getSlotIndex())
    {
        // value is a global parameter index. Slot 2's local index 4 arrives as 2 · kParamsPerBlock
        // + 4, so the division gives the slot and the remainder gives the index. A value of 0 is
        // ignored.
        const auto index = value % ParamLayout::kParamsPerBlock;

        // Only choices are handled here. The value is read from the model at the global index the
        // event carried.
        if (getChoice (index) != nullptr)
            showParameterValue (index, getProcessor().getModel().params.value (value));
    }

    // The base class still sees every event.
    SectionPage::onEvent (id, value);
}

//==============================================================================
void SplineDrumPage::drawEqBox (juce::Graphics& g) const
{
    const auto* low = getSlider (kEqLow);
    const auto* high = getSlider (kEqHigh);

    // No box is drawn unless both the low and the high slider exist.
    if (low == nullptr || high == nullptr)
        return;

    // The box spans the union of the low and high sliders. It is widened 16 px to the left for the
    // letters, then grown 6 px on every side.
    const auto sliders = low->getBounds().getUnion (high->getBounds()).toFloat();
    const auto box = sliders.withLeft (sliders.getX() - kEqCaptionRoom).expanded (kEqBoxMargin);
    drawSectionBox (g, box, kBoxCorner, {}, true);

    g.setColour (colours().textColour);
    g.setFont (getFonts().small);
    // The caption goes in a strip just above the box, as tall as the small font plus 2 px.
    g.drawText ("warm eq", box.withBottom (box.getY()).withTop (box.getY() - getFonts().small.getHeight() - 2.0f),
                juce::Justification::centredLeft, false);

    const char* letters[] = { "l", "m", "h" };

    // Each letter is right-aligned in a 12 px column (16 − 4) to the left of its slider's row. A
    // missing slider is skipped.
    for (int i = 0; i < 3; ++i)
        if (const auto* slider = getSlider (kEqLow + i))
            g.drawText (letters[i], juce::Rectangle<float> (sliders.getX() - kEqCaptionRoom, (float) slider->getY() - 1.0f, kEqCaptionRoom - 4.0f,
                                                            (float) slider->getHeight()),
                        juce::Justification::centredRight, false);
}
