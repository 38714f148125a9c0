#pragma once

#include "AnalogHiHatVoice.h"
#include "voices/common/BaseVoice.h"
#include "voices/common/TailOff.h"
#include "voices/grain/GranularBuffer.h"

#include <memory>

/**
    The hi-hat: a grain layer, read from the slot's grain texture at a random place in its first
    half and shaped by a decay envelope, plus the analog layer (the slot's oscillator bank through
    the contained AnalogHiHatVoice). The slot tells a started voice whether it is the open or the
    closed hat (setOpen); an open hat decays slowly for a while before its own rate applies.
    Stop requests with tail-off release at 30 Hz, then at 100 Hz; a third stops the voice. The
    note ends when the grain layer has faded (or the texture ran out) and the analog layer has
    ended.

    Threads: constructed, given defaults and released on the message thread; started, opened,
    stopped and rendered on the audio thread; sampleRateChanged on the message thread under the
    engine lock. The texture is read without a lock.
*/
class HiHatVoice : public BaseVoice
{
public:
    /** Message thread; the analog layer's warm-up advances the bank. */
    HiHatVoice (InstrumentModel& model,
                int slotIndex,
                const juce::String& name,
                std::shared_ptr<GranularBuffer> grain,
                std::shared_ptr<AnalogHihatBuffer> bank);

    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;

    /** The grain layer, then the analog layer; both add into channels 0 and 1. */
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int count) override;

    /** Writes the hi-hat's defaults. Message thread. */
    void initDefaultParameters() override;

    /** Unlinks the grain texture from the textures it passes its source on to. Message thread. */
    void releaseSharedResources() override;

    /** Resets the slot's bank and recomputes both layers' envelope factors. Message thread,
        under the engine lock. */
    void sampleRateChanged() override;

    /** Open or closed hat: hold and decay rate of both layers from the decay parameters and a
        random draw each. Audio thread, right after the start. */
    virtual void setOpen (bool open);

    /** The slot's grain texture and analog bank. */
    const std::shared_ptr<GranularBuffer>& grainBuffer() const noexcept { return grain; }
    const std::shared_ptr<AnalogHihatBuffer>& analogBank() const noexcept { return bank; }

    /** Where the grain layer reads the texture next, per channel; for displays and tests. */
    int getGrainPosition (int channel) const noexcept { return position[channel & 1]; }

    const juce::String& getName() const noexcept { return name; }
    const AnalogHiHatVoice& getAnalogVoice() const noexcept { return analog; }
    AnalogHiHatVoice& getAnalogVoice() noexcept { return analog; }
    bool isOpen() const noexcept { return open; }

    /** The first texture sample a note may start at. */
    static constexpr int kFirstGrainPosition = 256;

    /** The smoothed grain envelope level at which the grain layer is done. */
    static constexpr float kGrainEndLevel = 0.0005f;

protected:
    static constexpr int kNumChannels = 2;

    /** Adds the grain layer; ends the note when it is done and the analog layer has ended. */
    void renderGrain (juce::AudioBuffer<float>& buffer, int start, int count) noexcept;

    /** Envelopes to 1, flags cleared, the velocity gain; both layers' start. */
    void startLayers (float velocity);

    /** The per-sample decay factor of a rate in Hz at the current sample rate. */
    float decayFactorOf (double rateHz) const noexcept;

    const juce::String name;
    const std::shared_ptr<GranularBuffer> grain;
    const std::shared_ptr<AnalogHihatBuffer> bank;
    AnalogHiHatVoice analog;

    TailOff tailOff;
    bool smoothedOutput = false;
    bool open = true;
    float env[kNumChannels] = { 1.0f, 1.0f };
    float smooth[kNumChannels] = { 1.0f, 1.0f };
    int position[kNumChannels] = {};
    float velGain = 1.0f;
    int hold = 0;

    HatEnvelopeFactors factors;
};
