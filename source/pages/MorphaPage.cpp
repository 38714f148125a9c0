/*
 * Builds the Morpha page, whose two spline editors edit the slot's amplitude and pitch shapes
 * through SplineShapeAccess values made by shapeAccess. Each value holds a getter, a setter and
 * the edit history. Both functions look the slot up on every call, so a retired page or a slot of
 * another type reads an empty shape and drops its edits. The amplitude editor's label shows the
 * note length read from the length parameter, and the pitch editor's value text converts a level
 * using top pitch. onEvent repaints both editors when either of those parameters changes.
 */
#include "MorphaPage.h"

#include "core/DrumType.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/ParameterReadout.h"
#include "voices/morpha/MorphaSlot.h"

namespace
{
const juce::Rectangle<int> kAmpEditorBounds (20, 40, 420, 120);
const juce::Rectangle<int> kPitchEditorBounds (20, 200, 420, 225);
constexpr int kLengthX = 10;
constexpr int kTopPitchX = 70;
// The equaliser starts 13 px below the knob row, at y 473.
const juce::Point<int> kEqTopLeft (180, MorphaPage::kKnobRowY + 13);
// The distortion knob sits 5 px above the row, at y 455.
const juce::Point<int> kDistortionKnob (330, MorphaPage::kKnobRowY - 5);
constexpr int kChoiceWidth = 50;
constexpr int kChoiceBelowKnob = 50;
const juce::Rectangle<int> kLogoBounds (120, 520, 220, 80);
const juce::Rectangle<int> kHeaderRowBounds (190, 10, 250, 20);

const juce::Rectangle<float> kKnobRowBox (5.0f, 440.0f, 450.0f, 80.0f);
constexpr float kPanelMargin = 5.0f;
constexpr float kBoxCorner = 5.0f;
} // namespace

MorphaPage::MorphaPage (VorlaPulsorAudioProcessorEditor& e, int slotIndex)
    : DrumPage (e, "MorphaPage", slotIndex, DrumType::kMorpha),
      ampEditor ("ampSplineEditor", getAggregator(), shapeAccess (true), getFonts().small),
      pitchEditor ("pitchSplineEditor", getAggregator(), shapeAccess (false), getFonts().small)
{
    const auto offset = parameterOffset();
    addKnob (kLengthX, kKnobRowY, kLength, "length", kKnobSize, 0, offset);
    addKnob (kTopPitchX, kKnobRowY, kTopPitch, "top pitch", kKnobSize, 0, offset);
    addEqSliders (kEqTopLeft.x, kEqTopLeft.y, MorphaParameters::kLowEq);
    // The type choice is centred under the 40 px knob: x = 330 + (40 - 50) / 2 = 325, and y = 455
    // + 50 = 505.
    addDistortion (kDistortionKnob.x, kDistortionKnob.y, MorphaParameters::kDist, kDistortionKnob.x + (kKnobSize - kChoiceWidth) / 2,
                   kDistortionKnob.y + kChoiceBelowKnob, MorphaParameters::kDistType, kKnobSize);
    addStereoChoice (offset);

    ampEditor.setBounds (kAmpEditorBounds);
    // The label is computed on each paint from the live parameter, so it needs no stored copy.
    ampEditor.setLabelFunction ([this] { return ParameterReadout::noteLength (parameter (kLength)); });
    addAndMakeVisible (ampEditor);

    pitchEditor.setBounds (kPitchEditorBounds);
    pitchEditor.setValueLabels (true);
    pitchEditor.setValueTextFunction ([this] (double level) { return ParameterReadout::shapePitch (level, parameter (kTopPitch)); });
    addAndMakeVisible (pitchEditor);

    finishPage ("morpha", kLogoBounds, kHeaderRowBounds);
}

MorphaPage::~MorphaPage()
{
    stopListening();
}

MorphaSlot* MorphaPage::slot() const
{
    // Looked up at each use: after a type change the slot holds other contents.
    auto& drumSlot = getProcessor().getEngine().getSlot (getSlotIndex());
    // A retired page gets null even though the slot itself is still looked up.
    return isRetired() ? nullptr : drumSlot.getContentsAs<MorphaSlot>();
}

double MorphaPage::parameter (int index) const
{
    // Reads the model's value at the slot's offset plus the index, so host moves show without any
    // caching on the page.
    return getProcessor().getModel().params.value (parameterOffset() + index);
}

SplineShapeAccess MorphaPage::shapeAccess (bool amplitude)
{
    // The lambdas capture this. The editors are members of the page, so they are destroyed with
    // it.
    return { [this, amplitude]
             {
                 if (auto* s = slot())
                     return amplitude ? s->getAmpShape() : s->getPitchShape();

                 // Without a Morpha slot, the editor is given an empty shape.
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

                 // When the slot has a last voice, that voice is asked to re-render. Without one,
                 // only the stored shape changes.
                 if (auto* voice = s->getLastVoice())
                 {
                     if (amplitude)
                         voice->scheduleAmplitudeUpdate();
                     else
                         voice->schedulePitchUpdate();
                 }
             },
             &getProcessor().getEditHistory() };
}

//==============================================================================
void MorphaPage::prepareForTypeChange()
{
    // Before the slot changes type, both editors stop taking edits. Their accessors already return
    // empty shapes once the page is retired.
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

    DrumPage::onEvent (id, value);
}

//==============================================================================
void MorphaPage::paintBackground (juce::Graphics& g)
{
    SectionPage::paintBackground (g);

    for (auto bounds : { kAmpEditorBounds, kPitchEditorBounds })
        drawSectionBox (g, bounds.toFloat().expanded (kPanelMargin), kBoxCorner, {}, true);

    drawSectionBox (g, kKnobRowBox, kBoxCorner, "amplitude", true);
    drawEqBox (g, MorphaParameters::kLowEq);

    const auto& font = getFonts().small;
    // The band is the font height rounded up plus 2. With a 14 px font it is 16 high and is drawn
    // at y 200 - 16 - 5 = 179, just above the pitch frame.
    const auto line = (float) std::ceil (font.getHeight()) + 2.0f;
    g.setColour (colours().textColour);
    g.setFont (font);
    g.drawText ("pitch", kPitchEditorBounds.toFloat().withHeight (line).translated (0.0f, -line - kPanelMargin),
                juce::Justification::centred, false);
}
