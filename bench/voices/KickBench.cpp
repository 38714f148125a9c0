// Cost of the kick: one synthesised voice, one buffer voice replaying the pre-rendered kick, and
// one render of the kick buffer as the background thread makes it.

#include "voices/kick/KickBuffer.h"
#include "voices/kick/ThudraBufferVoice.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/kick/ThudraVoice.h"
#include "voices/kick/UpdateKickBufferThread.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int kBlock = 512;
// Rate of the generated thump WAV, and the reference that turns rendered samples into seconds of
// audio for the realtime counter.
constexpr double kRate = 44100.0;

// Matches every note and channel, so startVoice accepts any voice with it.
struct BenchSound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

struct VoiceStarter : juce::Synthesiser
{
    // Uses the synthesiser's startVoice with MIDI channel 1, note 0 and the given velocity.
    void start (juce::SynthesiserVoice& voice, float velocity) { startVoice (&voice, sound.get(), 1, 0, velocity); }
    juce::SynthesiserSound::Ptr sound { new BenchSound() };
};

/** A 150 ms decaying noise burst as a WAV record, standing in for a stored thump. */
ThumpData benchThump()
{
    juce::MemoryBlock bytes;
    // Fixed seed, so each run gets the same burst.
    juce::Random random (1);

    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), kRate, 1, 16, {}, 0));
        // 6615 samples at 44100 Hz is 150 ms; exp(-i/1000) falls to about 0.0014 by the last
        // sample.
        juce::AudioBuffer<float> buffer (1, 6615);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * std::exp (-i / 1000.0f));

        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }

    return ThumpData::fromBytes ("bench", std::move (bytes), {});
}

/** A kick voice on slot 0 with the slot's defaults, long notes, and either the plain chain or
    every optional stage switched on (second oscillator, boosting eq, quad tube distortion). */
struct KickRig
{
    explicit KickRig (bool fullChain)
    {
        using namespace ThudraParameters;

        // Defaults are written first, so the overrides below are the last values stored.
        voice.initDefaultParameters();
        player->loadThump (benchThump());
        set (kTime, 1.0);

        if (fullChain)
        {
            for (auto [p, v] : { std::pair { kSubMix, 0.5 }, { kPm, 0.3 }, { kBodyType, 1.0 }, { kEnv, 0.7 },
                                 { kLowEq, 0.8 }, { kDist, 0.5 }, { kDistType, 0.04 }, { kPitchShape, 0.5 } })
                set (p, v);
        }
    }

    // Stores p as the flat index itself, without ParamLayout::index.
    void set (int p, double v) { model.params.store (p, v); }

    // Declaration order matters: the player takes the model and the voice takes the player, so
    // each is built after what it uses.
    InstrumentModel model { std::make_shared<EventAggregator> ("kick bench") };
    std::shared_ptr<ThumpPlayer> player = std::make_shared<ThumpPlayer> (model, "bench", 0);
    ThudraVoice voice { model, 0, player, "bench voice" };
};

// time/sample is seconds per sample, as in the hi-hat benchmarks; x realtime is seconds of audio
// per second of run time. For example 512000 samples are about 11.6 s of audio, and rendered in
// 0.1 s that gives about 116× realtime.
void reportPerSample (benchmark::State& state, int samplesPerIteration)
{
    const auto samples = (double) state.iterations() * samplesPerIteration;
    state.SetItemsProcessed ((int64_t) samples);
    state.counters["time/sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x realtime"] = benchmark::Counter (samples / kRate, benchmark::Counter::kIsRate);
}
} // namespace

static void ThudraVoiceBlock (benchmark::State& state)
{
    // Denormals are flushed in this scope so decaying tails do not fall into slow arithmetic.
    const juce::ScopedNoDenormals noDenormals;
    // Argument 0 is the plain chain, 1 the full chain.
    KickRig rig (state.range (0) != 0);
    VoiceStarter starter;
    juce::AudioBuffer<float> buffer (2, kBlock);

    for (auto _ : state)
    {
        if (! rig.voice.isVoiceActive())
            starter.start (rig.voice, 1.0f);

        buffer.clear();
        rig.voice.renderNextBlock (buffer, 0, kBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerSample (state, kBlock);
}
BENCHMARK (ThudraVoiceBlock)->ArgName ("fullChain")->Arg (0)->Arg (1);

static void ThudraBufferVoiceBlock (benchmark::State& state)
{
    InstrumentModel model (std::make_shared<EventAggregator> ("buffer bench"));
    auto kickBuffer = std::make_shared<KickBuffer> (model.aggregator);
    // A synthetic kick of 62000 samples: sin(i·0.01) repeats about every 628 samples, near 70 Hz
    // at 44100 Hz, and exp(-i/20000) falls to about 0.045 by the end.
    juce::AudioBuffer<float> kick (1, 62000);

    for (int i = 0; i < kick.getNumSamples(); ++i)
        kick.setSample (0, i, std::sin (i * 0.01f) * std::exp (-i / 20000.0f));

    kickBuffer->store (kick, kick.getNumSamples(), (float) kRate);

    ThudraBufferVoice voice (model, kickBuffer, 0);
    VoiceStarter starter;
    juce::AudioBuffer<float> buffer (2, kBlock);

    for (auto _ : state)
    {
        if (! voice.isVoiceActive())
            starter.start (voice, 1.0f);

        buffer.clear();
        voice.renderNextBlock (buffer, 0, kBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    reportPerSample (state, kBlock);
}
BENCHMARK (ThudraBufferVoiceBlock);

/** What one pass of the kick-buffer thread does: the maker in 128-sample blocks until it ends,
    then the copy into the buffer. */
static void KickBufferRender (benchmark::State& state)
{
    const juce::ScopedNoDenormals noDenormals;
    KickRig rig (false);
    // Argument 50 or 100 sets a time of 0.5 or 1.0.
    rig.set (ThudraParameters::kTime, state.range (0) / 100.0);
    VoiceStarter starter;
    auto kickBuffer = std::make_shared<KickBuffer> (rig.model.aggregator);
    // Scratch holds a whole kick buffer, so no rendered block can run past it.
    juce::AudioBuffer<float> scratch (1, kickBuffer->getLength());
    int length = 0;

    for (auto _ : state)
    {
        starter.start (rig.voice, 1.0f);
        int offset = 0;

        // Stops when the voice ends or when fewer than kRenderBlock samples are left past the next
        // block. With a length of 1000 and a block of 128, blocks start at 0 … 768 and the loop
        // ends with offset 896, the number of samples rendered.
        for (; offset < kickBuffer->getLength() - UpdateKickBufferThread::kRenderBlock && rig.voice.isVoiceActive();
             offset += UpdateKickBufferThread::kRenderBlock)
        {
            scratch.clear (0, offset, UpdateKickBufferThread::kRenderBlock);
            rig.voice.renderNextBlock (scratch, offset, UpdateKickBufferThread::kRenderBlock);
        }

        // Stores only the rendered samples, offset of them, and not the whole scratch buffer.
        kickBuffer->store (scratch, offset, (float) kRate);
        length = offset;
    }

    // Length of the last kick in milliseconds; for example 44100 samples reads as 1000 ms.
    state.counters["kick ms"] = 1000.0 * length / kRate;
    state.SetItemsProcessed (state.iterations() * (int64_t) length);
}
BENCHMARK (KickBufferRender)->ArgName ("time%")->Arg (50)->Arg (100)->Unit (benchmark::kMillisecond);
