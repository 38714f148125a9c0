#pragma once

#include "core/ExtendedTimer.h"
#include "dsp/DistortionUnit.h"
#include "dsp/WarmEq.h"
#include "voices/common/BaseVoice.h"
#include "voices/spline/SharedSplineShape.h"

#include <atomic>
#include <memory>
#include <vector>

/**
    The free-form drum: a sine whose frequency follows the drawn pitch shape times the top pitch
    and whose level follows the drawn amplitude shape, over a fixed note length, then the slot's
    equaliser and distortion per channel. A note plays its whole length unless a new note on the
    slot makes it fade (30 Hz, then 100 Hz, then at once).

    The shapes belong to the slot and are shared by its three voices; each voice renders them
    into its own two curves of its length. The voices of a slot are linked: a length, top pitch
    or shape update on one reaches the others.

    Length and top pitch follow the slot's "length" and "pitch" parameters: at every note start,
    and on the message thread through the voice's timer, so host automation works without the
    slot's page. The page may also set them directly (setLength, setTopPitch).

    Threads: note start, stop and render on the audio thread, which takes no lock here: it reads
    only curves no other thread writes. Everything else on the message thread.
*/
class MorphaVoice : public BaseVoice,
                   public ExtendedTimer
{
public:
    static constexpr int kTimerPeriodMs = 200;
    static constexpr float kDefaultLengthSeconds = 0.1f;
    static constexpr float kDefaultTopPitchHz = 1000.0f;

    /** Message thread. */
    MorphaVoice (InstrumentModel& model, int slotIndex, std::shared_ptr<SharedSplineShape> ampShape,
                 std::shared_ptr<SharedSplineShape> pitchShape);
    ~MorphaVoice() override;

    /** The slot's other voices. Message thread, before the voice plays. */
    void setLinkedVoices (std::vector<std::weak_ptr<MorphaVoice>> others);

    //==============================================================================
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;

    void initDefaultParameters() override;
    void releaseSharedResources() override;
    void sampleRateChanged() override;
    void parametersReloaded() override;

    //==============================================================================
    /** Sets the note length; renders the curves for it and tells the linked voices. Message
        thread. */
    void setLength (float seconds);

    /** Sets the top pitch from a "pitch" value and tells the linked voices. Message thread. */
    void setTopPitch (double p);

    /** Renders the curve again if its shape, the length or the rate changed; a started render
        is passed on to the linked voices 1 ms later. Message thread. */
    void updateAmplitudeEnvelope();
    void updatePitchEnvelope();

    /** The same 1 ms later; a later request replaces a pending one. Message thread. */
    void scheduleAmplitudeUpdate();
    void schedulePitchUpdate();

    float getLengthSeconds() const;
    int getLengthSamples() const noexcept { return lengthSamples.load (std::memory_order_relaxed); }
    float getTopPitchHz() const noexcept { return topPitchHz.load (std::memory_order_relaxed); }

    /** Played samples / note length while a note plays, else −1. Any thread. */
    float playPosition() const noexcept;

    /** No curve of this voice is rendering in the background. Any thread. */
    bool curvesSettled() const;

    /** Bytes held by the voice's curves. Any thread. */
    size_t curveBytes() const noexcept;

    void timerCallback() override;

private:
    enum TimerKey
    {
        kPitchUpdateKey = 1,
        kAmplitudeUpdateKey = 2,
        kPitchPropagationKey = 3,
        kAmplitudePropagationKey = 4
    };

    enum ReleaseStage
    {
        kHolding = 0,
        kReleasing = 1,
        kFastReleasing = 2
    };

    void updateEnvelope (SplineEnvelope& envelope, SharedSplineShape& shape, int propagationKey, bool amplitude);
    void propagateUpdate (bool amplitude);
    void adoptLength (float seconds, int samples);
    void followParameters();
    void resetReleaseStates() noexcept;
    std::vector<std::shared_ptr<MorphaVoice>> lockedLinkedVoices() const;

    template <bool releasing>
    void renderChannel (int channel, int numSamples, float releaseFactor, float increment) noexcept;

    const std::shared_ptr<SharedSplineShape> ampShape, pitchShape;
    SplineEnvelope ampEnvelope, pitchEnvelope;

    // Message thread, under voiceLock.
    juce::CriticalSection voiceLock;
    float lengthSeconds = kDefaultLengthSeconds;
    int curveSamples = 0;
    std::vector<std::weak_ptr<MorphaVoice>> linkedVoices;

    // Written by the message thread and at note start, read per block.
    std::atomic<int> lengthSamples { 0 };
    std::atomic<float> topPitchHz { kDefaultTopPitchHz };
    std::atomic<int> publishedPosition { -1 };

    // Audio thread.
    int position = 0;
    float phase[2] {};
    float velocityGainOfNote = 1.0f;
    float releaseLevel[2] { 1.0f, 1.0f };
    float releaseSmoother[2] { 1.0f, 1.0f };
    float releaseFactors[3] { 1.0f, 1.0f, 1.0f };
    int releaseStage = kHolding;
    WarmEq eq[2];
    DistortionUnit distortion[2];
    juce::AudioBuffer<float> work;

    JUCE_DECLARE_NON_COPYABLE (MorphaVoice)
};
