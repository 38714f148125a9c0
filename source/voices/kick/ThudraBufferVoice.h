#pragma once

#include "KickBuffer.h"
#include "core/InstrumentModel.h"
#include "voices/common/TailOff.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

/**
    Replays a kick slot's pre-rendered kick buffer: the kick at a fraction of the cost of
    synthesising it. Plays to the end of the valid samples, or fades out with a 15 Hz envelope
    after a stop request with tail-off.

    Threads: started, stopped and rendered on the audio thread. isPlaying() may be read anywhere.
*/
class ThudraBufferVoice : public juce::SynthesiserVoice
{
public:
    /** Release envelope frequency: a time constant of about 10.6 ms. */
    static constexpr double kReleaseHz = 15.0;

    /** The fade ends once the smoothed envelope has fallen to this level. */
    static constexpr float kReleaseEndLevel = 0.01f;

    /** Message thread. */
    ThudraBufferVoice (InstrumentModel& model, std::shared_ptr<const KickBuffer> kickBuffer, int slotIndex);

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;

    /** With tail-off: the first and second requests (re)start the fade, a third stops at once. */
    void stopNote (float velocity, bool allowTailOff) override;

    /** Adds the buffer, times the velocity gain, into the slot's buffer. */
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

    /** A note is sounding. Any thread. */
    bool isPlaying() const noexcept { return playing.load (std::memory_order_acquire); }

private:
    void endNote();

    InstrumentModel& model;
    std::shared_ptr<const KickBuffer> kickBuffer;
    const int slotIndex;

    int position = 0;
    float velGain = 1.0f;
    TailOff tailOff;
    float env[2] { 1.0f, 1.0f }, smooth[2] { 1.0f, 1.0f };
    float releaseFactor = 0.0f;
    std::atomic<bool> playing { false };
};
