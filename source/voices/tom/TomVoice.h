#pragma once

#include "TomParameters.h"
#include "core/BlockLimits.h"
#include "core/PopulatedArray.h"
#include "dsp/DistortionUnit.h"
#include "dsp/FastMath.h"
#include "dsp/Limiters.h"
#include "dsp/OnePoleTpt.h"
#include "voices/common/BaseVoice.h"
#include "voices/common/TailOff.h"

#include <array>
#include <cmath>
#include <memory>

/**
    The tom: three sine oscillators that glide down from above the drum's pitch (oscillator 2
    frequency-modulated by the phase ramps of the other two) plus band-limited noise, under an
    exponential decay, rendered in stereo. With "stereo" on, each channel draws its own tuning
    and modulation depth. Each stop request with tail-off shortens the tail further; the third
    cuts the voice.

    Threads: constructed and given defaults on the message thread; started, stopped and
    rendered on the audio thread.
*/
class TomVoice : public BaseVoice
{
public:
    /** The work buffers (output and noise) the voices of one slot share: the slot renders its
        voices one after another, and each render writes what it reads. The pages are mapped
        when they are made, so that no first hit faults them in on the audio thread. */
    using WorkMemory = PopulatedArray<float>;
    static std::shared_ptr<WorkMemory> makeWorkMemory();

    /** Message thread. */
    TomVoice (InstrumentModel& model, int slotIndex, const juce::String& name,
              std::shared_ptr<WorkMemory> work = makeWorkMemory());

    /** Draws the note's pitch, modulation and decay; the note number is ignored. Audio thread. */
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;

    /** With tail-off: 30 Hz release, then 100 Hz, then a cut. Without: a cut. Audio thread. */
    void stopNote (float velocity, bool allowTailOff) override;

    /** Adds count samples of the note into the buffer at start. Audio thread. */
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int count) override;

    /** Message thread. */
    void initDefaultParameters() override;
    void sampleRateChanged() override;

    const juce::String& getName() const noexcept { return name; }

    /** Samples the body's recurrences run ahead of the sines that read them. */
    static constexpr int kTraceLength = 64;

    /** The phases and envelopes of one channel's body over a run of samples: the recurrences
        run sample by sample, the sines over the run afterwards, vectorised. */
    struct BodyTrace
    {
        float phase1[kTraceLength], phase2[kTraceLength], phase3[kTraceLength];
        float env[kTraceLength], envSmooth[kTraceLength];
    };

    /** The body's three oscillators at one traced sample, each at its level: the saturated
        third, the first, and the frequency-modulated second. The tom and the snare sum them
        in their own ways. */
    struct Partials
    {
        float third, first, second;
    };

    static Partials partialsAt (const BodyTrace& t, int j) noexcept
    {
        return { FastMath::softSaturate (0.7f * FastMath::sinOfTurns (t.phase3[j])) * 0.8f,
                 0.3f * FastMath::sinOfTurns (t.phase1[j]),
                 FastMath::sinOfTurns (t.phase2[j]) };
    }

protected:
    static constexpr int kNumChannels = 2;
    static constexpr float kFinishedLevel = 0.001f;

    /** Sets decayFactor for the note. Audio thread, at note start. */
    virtual void computeDecay();

    /** Clears the filters and sets their coefficients for the note's mean pitch. Audio thread. */
    virtual void setupFilters (float frequency);

    /** The body's envelopes, glides and phases of one output channel. */
    struct Body
    {
        float env = 1.0f, envSmooth = 1.0f, modEnv = 0.0f;
        float baseInc = 0.0f, inc1 = 0.0f, inc2 = 0.0f, inc3 = 0.0f;
        float phase1 = 0.0f, phase2 = 0.0f, phase3 = 0.0f;
    };

    /** Everything of one output channel. */
    struct Channel : Body
    {
        OnePoleTpt outFilter, noiseFilter;
        DistortionUnit dist;
        PeakGuard guard { LimiterHolds::kTomSnareGuard };
    };

    /** The note start the snare shares: pitch, modulation, decay, filters, drive. */
    void startBody (float velocity);

    /** The envelope factor of this block: the note's decay or the release a stop asked for. */
    float envelopeFactor() const noexcept
    {
        return tailOff.pick (decayFactor, releaseFactor1, releaseFactor2);
    }

    /** One sample of a channel's envelopes, modulation, glides and phases. */
    void advanceBody (Body& c, float k) const noexcept
    {
        c.env *= k;
        c.envSmooth = (1.0f - k) * c.env + k * c.envSmooth;
        c.modEnv *= modDecay;

        c.inc1 += (c.baseInc * 0.5f - c.inc1) * glideCoef;
        c.phase1 = wrap (c.phase1 + c.inc1);
        c.inc3 += (c.baseInc - c.inc3) * glideCoef;
        c.phase3 = wrap (c.phase3 + c.inc3);
        c.inc2 += (c.baseInc - c.inc2) * glideCoef;
        c.phase2 = wrap (c.phase2 + (1.0f + c.modEnv * c.phase1 + 0.5f * c.modEnv * c.phase3) * c.inc2);
    }

    static float wrap (float phase) noexcept
    {
        if (phase > 1.0f)
            return phase - 1.0f;

        return phase < 0.0f ? phase + 1.0f : phase;
    }

    /** advanceBody over n ≤ kTraceLength samples of the first numChannels channels, side by
        side, recording every step. */
    void traceBodies (float k, int numChannels, int n, BodyTrace* traces) noexcept;

    /** Fills the noise buffer: count samples of uniform noise a · (2·rand()/kMax − 1) per
        channel, channel 0 first, as one stream of draws; the draws of the two channels are
        made side by side from where each channel's first draw lies in the stream. */
    void drawNoise (int count, float scale, float offset) noexcept;

    /** The noise filters (low-pass pass, then high-pass pass) of both channels, side by side. */
    void filterNoise (int count) noexcept;

    /** The output filters of both channels, side by side, then the distortion and guard of
        one channel, in place. */
    void runOutputFilters (int count) noexcept;
    void runDistortionAndGuard (int ch, int count) noexcept;

    /** Adds the output channels into the buffer. */
    void addOutputTo (juce::AudioBuffer<float>& buffer, int start, int count) const noexcept;

    const juce::String name;
    std::array<Channel, kNumChannels> channels;

    const std::shared_ptr<WorkMemory> workMemory;
    juce::AudioBuffer<float> output, noise;

    TailOff tailOff;
    float glideCoef = 0.0f, decayFactor = 0.0f, modDecay = 0.0f, velGain = 1.0f;
    const float releaseFactor1, releaseFactor2; // fixed at the rate of construction

private:
    std::array<float*, kNumChannels> workChannels (int buffer) noexcept;
    void fillNoise (int count) noexcept;
};
