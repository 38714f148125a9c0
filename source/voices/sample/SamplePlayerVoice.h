#pragma once

#include "SampleHandoff.h"
#include "dsp/DistortionUnit.h"
#include "dsp/WarmEq.h"
#include "voices/common/BaseVoice.h"
#include "voices/thump/ThumpData.h"

#include <atomic>

class SampleSlot;

/**
    The sample-player drum: plays the slot's processed sample from its start, with velocity
    gain and the release fade, through the slot's equaliser and distortion per channel. A mono
    sample feeds both outputs; a stereo one keeps its channels. A new note on the slot makes a
    playing one fade (30 Hz, then 100 Hz, then at once).

    The three voices of a slot are linked through their slot: they share its raw and processed
    sample, its amplitude shape and its settings, so a load or a setting changed through any of
    them reaches all. The sample a note plays is taken at note start and held while the note
    lasts, so a note never hears a half-prepared sample: until the slot's first sample is ready
    notes are silent.

    Threads: note start, stop and render on the audio thread, which never waits and never
    allocates here; the settings on the message thread.
*/
class SamplePlayerVoice : public BaseVoice
{
public:
    /** Message thread. */
    SamplePlayerVoice (InstrumentModel& model, int slotIndex, SampleSlot& slot);

    //==============================================================================
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;

    void initDefaultParameters() override;
    void sampleRateChanged() override;

    //==============================================================================
    /** The slot-wide operations, for the slot's page. Message thread. */
    bool load (const ThumpData& reference, bool force = false);
    void setUseEnvelope (bool on);
    bool getUseEnvelope() const;
    void setTuneLockNote (bool on);
    void markForProcessing();
    ThumpData getCurrentReference() const;

    /** Played samples / length of the sample while a note plays, else −1. Any thread. */
    float playPosition() const noexcept;

private:
    enum ReleaseStage
    {
        kHolding = 0,
        kReleasing = 1,
        kFastReleasing = 2
    };

    void resetReleaseStates() noexcept;
    void endNote() noexcept;

    template <bool releasing>
    bool renderChannel (int channel, const float* source, int numSamples, float releaseFactor) noexcept;

    SampleSlot& slot;

    // Audio thread.
    SampleHandoff::Ptr playing;
    int position = 0;
    float velocityGainOfNote = 1.0f;
    float releaseLevel[2] { 1.0f, 1.0f };
    float releaseSmoother[2] { 1.0f, 1.0f };
    float releaseFactors[3] { 1.0f, 1.0f, 1.0f };
    int releaseStage = kHolding;
    WarmEq eq[2];
    DistortionUnit distortion[2];
    juce::AudioBuffer<float> work;

    std::atomic<int> publishedPosition { -1 };
    std::atomic<int> publishedLength { 0 };

    JUCE_DECLARE_NON_COPYABLE (SamplePlayerVoice)
};
