#include "MorphaPage.h"

#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/morpha/MorphaSlot.h"

namespace
{
const juce::Rectangle<int> kAmpEditorBounds (20, 40, 420, 120);
const juce::Rectangle<int> kPitchEditorBounds (20, 200, 420, 225);
constexpr int kLengthX = 10;
constexpr int kTopPitchX = 70;
const juce::Point<int> kEqTopLeft (180, MorphaPage::kKnobRowY + 13);
const juce::Point<int> kDistortionKnob (330, MorphaPage::kKnobRowY - 5);

const juce::Rectangle<float> kKnobRowBox (5.0f, 440.0f, 450.0f, 80.0f);
constexpr float kPanelMargin = 5.0f;
constexpr float kBoxCorner = 5.0f;
} // namespace

MorphaPage::MorphaPage (VorlaPulsorAudioProcessorEditor& e, int slotIndex)
    : SplineDrumPage (e, "MorphaPage", slotIndex, "morpha"),
      ampEditor ("ampSplineEditor", getAggregator(), shapeAccess (true), getFonts().small),
      pitchEditor ("pitchSplineEditor", getAggregator(), shapeAccess (false), getFonts().small)
{
    const auto offset = parameterOffset();
    addKnob (kLengthX, kKnobRowY, kLength, "length", kKnobSize, 0, offset);
    addKnob (kTopPitchX, kKnobRowY, kTopPitch, "top pitch", kKnobSize, 0, offset);
    addEqAndDistortion (kEqTopLeft, kDistortionKnob, kKnobSize);
    addStereoChoice (offset);

    ampEditor.setBounds (kAmpEditorBounds);
    ampEditor.setLabelFunction ([this] { return lengthText (parameter (kLength)); });
    addAndMakeVisible (ampEditor);

    pitchEditor.setBounds (kPitchEditorBounds);
    pitchEditor.setValueLabels (true);
    pitchEditor.setValueTextFunction ([this] (double level) { return pitchText (level, parameter (kTopPitch)); });
    addAndMakeVisible (pitchEditor);

    getReadout().toFront (false);
}

MorphaPage::~MorphaPage()
{
    stopListening();
}

MorphaSlot* MorphaPage::slot() const
{
    // Looked up at each use: after a type change the slot holds other contents.
    auto& drumSlot = getProcessor().getEngine().getSlot (getSlotIndex());
    return isRetired() ? nullptr : drumSlot.getContentsAs<MorphaSlot>();
}

double MorphaPage::parameter (int index) const
{
    return getProcessor().getModel().params.value (parameterOffset() + index);
}

SplineShapeAccess MorphaPage::shapeAccess (bool amplitude)
{
    return { [this, amplitude]
             {
                 if (auto* s = slot())
                     return amplitude ? s->getAmpShape() : s->getPitchShape();

                 return SplineShape {};
             },
             [this, amplitude] (const SplineShape& shape)
             {
                 auto* s = slot();

                 if (s == nullptr)
                     return;

                 // The voices render the edited shape shortly after, each on its own curves.
                 if (amplitude)
                     s->setAmpShape (shape);
                 else
                     s->setPitchShape (shape);

                 if (auto* voice = s->getLastVoice())
                 {
                     if (amplitude)
                         voice->scheduleAmplitudeUpdate();
                     else
                         voice->schedulePitchUpdate();
                 }
             } };
}

//==============================================================================
juce::String MorphaPage::lengthText (double length)
{
    return juce::String ((int) std::lround (MorphaParameters::lengthInSeconds (length) * 1000.0)) + " ms";
}

juce::String MorphaPage::pitchText (double level, double topPitch)
{
    return juce::String ((int) ((1.0 - level) * MorphaParameters::topPitchInHz (topPitch))) + "Hz";
}

juce::String MorphaPage::ownText (int index, double value) const
{
    if (index == kLength)
        return lengthText (value);

    if (index == kTopPitch)
        return pitchText (0.0, value);

    return {};
}

void MorphaPage::prepareForTypeChange()
{
    ampEditor.setEnabled (false);
    pitchEditor.setEnabled (false);
}

void MorphaPage::onEvent (int id, int value)
{
    // The labels read the parameters: a new length or top pitch shows at once.
    if (id == EventIds::kParamChanged
        && (value == parameterOffset() + kLength || value == parameterOffset() + kTopPitch))
    {
        ampEditor.repaint();
        pitchEditor.repaint();
    }

    SplineDrumPage::onEvent (id, value);
}

//==============================================================================
void MorphaPage::paintBackground (juce::Graphics& g)
{
    SectionPage::paintBackground (g);

    for (auto bounds : { kAmpEditorBounds, kPitchEditorBounds })
        drawSectionBox (g, bounds.toFloat().expanded (kPanelMargin), kBoxCorner, {}, true);

    drawSectionBox (g, kKnobRowBox, kBoxCorner, "amplitude", true);
    drawEqBox (g);

    const auto& font = getFonts().small;
    const auto line = (float) std::ceil (font.getHeight()) + 2.0f;
    g.setColour (colours().textColour);
    g.setFont (font);
    g.drawText ("pitch", kPitchEditorBounds.toFloat().withHeight (line).translated (0.0f, -line - kPanelMargin),
                juce::Justification::centred, false);
}
