#pragma once

#include "dsp/DistortionUnit.h"
#include "dsp/Limiters.h"
#include "dsp/WarmEq.h"
#include "voices/common/BaseVoice.h"
#include "voices/thump/ThumpPlayer.h"

#include <memory>

/**
    The synthesised kick: a sine body gliding from the start pitch to the end pitch, an optional
    second oscillator below it (phase modulation or a mixed-in sub tone), a filtered noise burst
    and the thump, through the warm eq, a soft limiter, the distortion and a peak guard, scaled
    by velocity. Mono, written to both channels.

    The kick works in place on the slot's buffer: its thump replaces the samples it plays, the
    body and noise are added to what the buffer holds, and the chain's result is written back.

    Threads: started, stopped and rendered on the audio thread; the slot's buffer maker is
    started on the audio thread and rendered on the kick-buffer thread. The voice's own lock
    serialises rendering against note start, sample-rate changes and release.
*/
class ThudraVoice : public BaseVoice
{
public:
    /** Blocks are rendered in pieces of at most this many samples. */
    static constexpr int kMaxChunk = 4096;

    /** Message thread. player may be empty (the voice then renders nothing). */
    ThudraVoice (InstrumentModel& model, int slotIndex, std::shared_ptr<ThumpPlayer> player, const juce::String& name);

    /** Writes the kick's defaults, which vary a little from slot to slot, and selects the stored
        thump "kick_16". Message thread. */
    void initDefaultParameters() override;

    /** Drops the thump player. Message thread. */
    void releaseSharedResources() override;

    /** Re-derives the distortion's rate-dependent coefficients. Message thread. */
    void sampleRateChanged() override;

    /** Reads the slot's parameters into per-note coefficients. Ignores the note number. */
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;

    /** Fades the note out within a few milliseconds (at once without tail-off); the voice ends
        itself once the envelope and the thump have died away. */
    void stopNote (float velocity, bool allowTailOff) override;

    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    std::shared_ptr<ThumpPlayer> getThumpPlayer() const;
    const juce::String& getName() const noexcept { return name; }

    /** Held around every render, note start and release; the kick-buffer thread also holds it
        while it copies what the buffer maker rendered. */
    juce::CriticalSection& getLock() noexcept { return lock; }

private:
    void renderChunk (float* out, int numSamples) noexcept;

    mutable juce::CriticalSection lock;
    const juce::String name;
    std::shared_ptr<ThumpPlayer> thumpPlayer;

    float rate = 44100.0f;
    WarmEq eq;
    DistortionUnit dist;
    SoftLimiter limiter;
    PeakGuard guard { LimiterHolds::kKickGuard };

    // Smoothing coefficients of the note, derived from the rate at note start.
    float cSlow = 0.0f, cGlide = 0.0f, cNoiseFast = 0.0f, cNoiseSlow = 0.0f;

    float phase = 0.0f, phase2 = 0.0f, increment = 0.0f;
    float glide1 = 0.0f, glide2 = 0.0f, glide3 = 0.0f, glide4 = 0.0f, target = 0.0f;
    float glideCoef = 0.0f, glideCoef3 = 0.0f;
    float ampEnv = 0.0f, ampTarget = 0.0f, decayStep = 0.0f, envCoef = 0.01f;
    int hold = 0;
    float modEnv = 1.0f, modStep = 0.0f, modFloor = 0.0f;
    bool modOn = false;
    float noiseEnv = 0.0f, noiseEnvSmooth = 0.0f, noiseCoef = 0.0f, noiseLp1 = 0.0f, noiseLp2 = 0.0f, noiseDecay = 0.0f;
    float thumpPhase = 0.0f;
    float eqComp = 1.0f;
    float velGain = 1.0f;
};
