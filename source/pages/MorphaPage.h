#pragma once

#include "DrumPage.h"
#include "SplineOscillatorEditor.h"
#include "voices/morpha/MorphaParameters.h"

class MorphaSlot;

/**
    The page of a Morpha slot: the amplitude shape above, the pitch shape below (each point
    labelled with its frequency), the "length" and "top pitch" knobs, the equaliser and the
    distortion.

    The page writes parameters and shapes only: the voices take length and top pitch from the
    parameters themselves, so the drum sounds the same with the page closed. A shape edit is
    stored in the slot and the voices are asked to render it (off the audio thread). The
    labels follow the parameters, so they change as soon as a knob or the host moves them.
    Message thread.
*/
class MorphaPage : public DrumPage
{
public:
    static constexpr int kLength = MorphaParameters::kLength;
    static constexpr int kTopPitch = MorphaParameters::kPitch;

    static constexpr int kKnobRowY = 460;
    static constexpr int kKnobSize = 40;

    MorphaPage (VorlaPulsorAudioProcessorEditor& editor, int slot);
    ~MorphaPage() override;

    SplineOscillatorEditor& getAmpEditor() noexcept { return ampEditor; }
    SplineOscillatorEditor& getPitchEditor() noexcept { return pitchEditor; }

    void prepareForTypeChange() override;
    void onEvent (int id, int value) override;

protected:
    void paintBackground (juce::Graphics&) override;

private:
    MorphaSlot* slot() const;
    double parameter (int index) const;
    SplineShapeAccess shapeAccess (bool amplitude);

    SplineOscillatorEditor ampEditor, pitchEditor;

    JUCE_DECLARE_NON_COPYABLE (MorphaPage)
};
