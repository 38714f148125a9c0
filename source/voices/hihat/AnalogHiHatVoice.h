#pragma once

#include "AnalogHihatBuffer.h"
#include "core/InstrumentModel.h"
#include "voices/common/TailOff.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/** The per-sample factors of a hat layer's envelope: the slow fall while the hold lasts, the
    note's decay and the two releases. Both layers of a hi-hat and the cymbal keep one set. */
struct HatEnvelopeFactors
{
    float slow = 0.0f;
    float decay = 0.0f;
    float firstRelease = 0.0f;
    float secondRelease = 0.0f;

    /** The slow fall, the default decay and the releases at sampleRate. */
    void followRate (double sampleRate) noexcept;

    /** The factor once the hold is over: the decay, or the release the tail-off asked for. */
    float afterHold (const TailOff& tailOff) const noexcept { return tailOff.pick (decay, firstRelease, secondRelease); }
};

/**
    The analog layer of a hi-hat or cymbal voice: plays the slot's shared oscillator bank
    through its own decay envelope (a slow stretch, then the note's decay; 30 Hz and 100 Hz
    releases on stop requests) with an 8-sample fade-in. Contained by the hi-hat voice, which
    starts, opens and stops it; it is never a voice of its own, so it keeps its own active flag.

    Threads: constructed on the message thread (its warm-up advances the bank); started,
    stopped and rendered on the audio thread.
*/
class AnalogHiHatVoice : public juce::SynthesiserVoice
{
public:
    /** Message thread. */
    AnalogHiHatVoice (InstrumentModel& model, int slotIndex, const juce::String& name, std::shared_ptr<AnalogHihatBuffer> bank);

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    /** Active from startNote until its envelope has died away or a stop without tail-off. */
    bool isVoiceActive() const override { return active; }

    /** Audio thread. */
    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;

    /** With tail-off: the 30 Hz release, then the 100 Hz one; without: silent at once. Audio thread. */
    void stopNote (float velocity, bool allowTailOff) override;

    /** Adds the layer into channels 0 and 1 of buffer. Audio thread. */
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int count) override;

    /** The open or closed hat's hold and decay, from the decay parameters and a random draw.
        Audio thread, after startNote. */
    void setOpen (bool open);

    /** A cymbal's hold (samples) and per-sample decay factor. Audio thread. */
    void setEnvelope (int holdSamples, float decay) noexcept;

    /** Follow the smoothed envelope (cymbals) instead of the plain one. Audio thread. */
    void setSmoothedOutput (bool shouldSmooth) noexcept { smoothedOutput = shouldSmooth; }

    /** Advances the bank by a random 404 to 809 samples, so that it does not start from its
        initial phases (the constructor does this once). Message thread, while the bank is not
        live. */
    void warmUpBank() noexcept;

    /** The slow, default decay and release factors from the current sample rate. Message
        thread while the voice does not render (construction, or under the engine lock). */
    void updateEnvelopeFactors() noexcept;

    const juce::String& getName() const noexcept { return name; }
    bool isOpen() const noexcept { return open; }
    int getHold() const noexcept { return hold; }
    float getDecayFactor() const noexcept { return factors.decay; }

    static constexpr double kSlowHz = 1.5;
    static constexpr double kDefaultDecayHz = 5.0;
    static constexpr double kReleaseHz = 30.0;
    static constexpr double kSecondReleaseHz = 100.0;

    /** The smoothed envelope level at which a note ends. */
    static constexpr float kEndLevel = 0.001f;

private:
    static constexpr int kNumChannels = 2;

    double param (int p) const noexcept { return slotParams[p]; }

    InstrumentModel& model;
    const ParameterBlock slotParams;
    const juce::String name;
    const std::shared_ptr<AnalogHihatBuffer> bank;

    bool active = false;
    bool smoothedOutput = false;
    TailOff tailOff;
    bool open = true;

    float env[kNumChannels] = { 1.0f, 1.0f };
    float smooth[kNumChannels] = { 1.0f, 1.0f };
    float ramp[kNumChannels] = {};
    float velGain = 1.0f;
    int hold = 0;

    HatEnvelopeFactors factors;

    JUCE_DECLARE_NON_COPYABLE (AnalogHiHatVoice)
};
