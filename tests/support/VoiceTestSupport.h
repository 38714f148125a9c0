#pragma once

#include "core/InstrumentModel.h"
#include "engine/SlotRenderEntry.h"
#include "platform/ClassicRand.h"
#include "voices/common/BaseVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

/** Helpers for tests that drive voices directly, as the engine does. */
namespace VoiceTestSupport
{
/** One instance's shared model at a given rate. */
struct TestModel
{
    explicit TestModel (double sampleRate = 44100.0)
    {
        model.rates.setSampleRate (sampleRate);
    }

    /** Sets parameter p of the slot. */
    void set (int slot, int p, double value) { model.params.store (ParamLayout::index (slot, p), value); }

    std::shared_ptr<EventAggregator> aggregator = std::make_shared<EventAggregator> ("test");
    InstrumentModel model { aggregator };
};

/** Starts voices the way the engine does (a shared sound, channel 1, note 0). */
class VoiceStarter : public juce::Synthesiser
{
public:
    VoiceStarter() : sound (new AnySound()) {}

    void start (juce::SynthesiserVoice& voice, float velocity = 1.0f) { startVoice (&voice, sound.get(), 1, 0, velocity); }

private:
    struct AnySound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    juce::SynthesiserSound::Ptr sound;
};

/** What a voice rendered, and when it ended (−1: still active). */
struct Render
{
    juce::AudioBuffer<float> audio;
    int endedAt = -1;

    const float* left() const { return audio.getReadPointer (0); }
    const float* right() const { return audio.getReadPointer (1); }
    int length() const { return audio.getNumSamples(); }
};

/** Renders up to numSamples of an active voice in blocks, into a cleared buffer as the slot
    does; stops when the voice ends. */
inline Render renderVoice (juce::SynthesiserVoice& voice, int numSamples, int blockSize = 256)
{
    Render result;
    result.audio.setSize (2, numSamples);
    result.audio.clear();
    juce::AudioBuffer<float> block (2, kMaxBlockSamples);

    for (int pos = 0; pos < numSamples; pos += blockSize)
    {
        if (! voice.isVoiceActive())
        {
            result.endedAt = pos;
            break;
        }

        const auto n = std::min (blockSize, numSamples - pos);
        block.clear();
        voice.renderNextBlock (block, 0, n);

        for (int ch = 0; ch < 2; ++ch)
            result.audio.copyFrom (ch, pos, block, ch, 0, n);
    }

    if (result.endedAt < 0 && ! voice.isVoiceActive())
        result.endedAt = numSamples;

    return result;
}

inline float peakOf (const float* x, int from, int to)
{
    float peak = 0.0f;

    for (int i = from; i < to; ++i)
        peak = std::max (peak, std::abs (x[i]));

    return peak;
}

inline bool allFinite (const juce::AudioBuffer<float>& audio)
{
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        for (int i = 0; i < audio.getNumSamples(); ++i)
            if (! std::isfinite (audio.getSample (ch, i)))
                return false;

    return true;
}

/** A mono 24-bit WAV file of the samples, in memory. */
inline juce::MemoryBlock makeWav (const std::vector<float>& samples, double sampleRate = 44100.0)
{
    juce::MemoryBlock block;

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate, 1, 24, {}, 0));
        const float* channels[] = { samples.data() };
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    }

    return block;
}

/** A decaying noise hit of the given length, peak about amplitude. */
inline std::vector<float> noiseHit (int numSamples, float amplitude = 0.9f, uint32_t seed = 7)
{
    ClassicRand::Stream rng;
    rng.seed (seed);
    std::vector<float> x ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto envelope = std::exp (-4.0f * (float) i / (float) numSamples);
        x[(size_t) i] = amplitude * envelope * ((float) rng.next() / 16383.5f - 1.0f);
    }

    return x;
}

/** A sine of the given frequency and amplitude. */
inline std::vector<float> tone (int numSamples, double frequency, float amplitude, double sampleRate = 44100.0)
{
    std::vector<float> x ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        x[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);

    return x;
}
} // namespace VoiceTestSupport
