#pragma once

#include "SnareParameters.h"
#include "dsp/WarmEq.h"
#include "voices/grain/GranularBuffer.h"
#include "voices/tom/TomVoice.h"

#include <memory>

/**
    The snare and clap drum: the tom's gliding body with the snare's own decay and filters, a
    rattle layer switched on by the body's peaks, a grain layer from the voice's grain texture,
    plain noise, and a clap generator (a train of filtered noise bursts), then the warm eq, the
    distortion and a guard per channel. The note ends when the body has died away (or the
    texture has no more samples for a block) and the claps are done; stop requests shorten the
    body only.

    Threads: as TomVoice; the grain texture is built on the loading thread and read here without
    a lock.
*/
class SnareVoice : public TomVoice
{
public:
    /** Message thread. */
    SnareVoice (InstrumentModel& model, int slotIndex, const juce::String& name, std::shared_ptr<GranularBuffer> grain,
                std::shared_ptr<WorkMemory> work = makeWorkMemory());

    void startNote (int midiNote, float velocity, juce::SynthesiserSound*, int pitchWheel) override;
    void renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int count) override;

    /** Writes the snare's defaults and selects the default grain source. Message thread. */
    void initDefaultParameters() override;

    /** Unlinks the grain buffer from the buffers it passes its source on to. Message thread. */
    void releaseSharedResources() override;

    /** This voice's grain texture. */
    const std::shared_ptr<GranularBuffer>& grainBuffer() const noexcept { return grain; }

    /** The compiled-in grain source a new snare selects. */
    static constexpr const char* kDefaultGrainSource = "snare1";

protected:
    void computeDecay() override;
    void setupFilters (float frequency) override;

    /** Adds the claps of both (or, without stereo, the first) channels into the output. */
    void renderClaps (int count, bool stereo) noexcept;

private:
    static constexpr float kClapEndLevel = 0.005f;

    struct ClapChannel
    {
        int left = 0;
        float timer = 0.0f;
        float gain = 0.1f;
        float decay = 0.1f;
        double low = 0.0, high = 0.0, band = 0.0, notch = 0.0;
        OnePoleTpt filter;
    };

    void startClap (ClapChannel& clap) noexcept;
    void renderBodies (int numChannels, int count, const GranularBuffer::TextureView& texture) noexcept;
    bool clapsDone (bool stereo) const noexcept;

    std::shared_ptr<GranularBuffer> grain;
    int grainPos[kNumChannels] = {};
    float rattle[kNumChannels] = {};
    float rattleDecay = 0.0f;
    WarmEq eq[kNumChannels];
    ClapChannel claps[kNumChannels];
    int clapBase = 0;
    double clapToneValue = -1.0;
    double clapSvfFrequency = 0.0;
    double clapSvfRate = 0.0;
    bool bodyFinished = false;
    bool textureExhausted = false;
};
