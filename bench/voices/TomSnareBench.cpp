#include "core/DrumType.h"
#include "core/InstrumentModel.h"
#include "engine/SlotRenderEntry.h"
#include "engine/VoiceFactory.h"
#include "platform/ClassicRand.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/grain/GranularBuffer.h"
#include "voices/snare/SnareVoice.h"
#include "voices/tom/TomVoice.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

// Cost of the tom and snare voices per sample, of one full grain texture build and of creating
// a snare slot. Voices render 256-sample blocks at 48 kHz and are restarted when they end.

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kSlot = 5;

struct BenchModel
{
    BenchModel() { model.rates.setSampleRate (kRate); }

    std::shared_ptr<EventAggregator> aggregator = std::make_shared<EventAggregator> ("bench");
    InstrumentModel model { aggregator };
};

class Starter : public juce::Synthesiser
{
public:
    Starter() : sound (new AnySound()) {}
    void start (juce::SynthesiserVoice& voice) { startVoice (&voice, sound.get(), 1, 0, 1.0f); }

private:
    struct AnySound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    juce::SynthesiserSound::Ptr sound;
};

/** A 150 ms decaying noise hit as a WAV record. */
ThumpData noiseHitRecord()
{
    ClassicRand::Stream rng;
    std::vector<float> x (7200);

    for (size_t i = 0; i < x.size(); ++i)
        x[i] = 0.9f * std::exp (-4.0f * (float) i / (float) x.size()) * ((float) rng.next() / 16383.5f - 1.0f);

    juce::MemoryBlock bytes;
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), kRate, 1, 24, {}, 0));
        const float* channels[] = { x.data() };
        writer->writeFromFloatArrays (channels, 1, (int) x.size());
    }

    return ThumpData::fromBytes ("bench hit", std::move (bytes), {});
}

void renderVoice (benchmark::State& state, juce::SynthesiserVoice& voice)
{
    Starter starter;
    juce::AudioBuffer<float> buffer (2, kMaxBlockSamples);

    for (auto _ : state)
    {
        if (! voice.isVoiceActive())
            starter.start (voice);

        buffer.clear (0, kBlock);
        voice.renderNextBlock (buffer, 0, kBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto samples = (double) state.iterations() * kBlock;
    state.counters["ns_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["x_realtime"] = benchmark::Counter (samples / kRate, benchmark::Counter::kIsRate);
}

void TomVoiceRender (benchmark::State& state)
{
    BenchModel bench;
    TomVoice voice (bench.model, kSlot, "tom");
    voice.initDefaultParameters();
    bench.model.params.store (ParamLayout::index (kSlot, TomParameters::kDecay), 1.0);
    renderVoice (state, voice);
}
BENCHMARK (TomVoiceRender);

void SnareVoiceRender (benchmark::State& state)
{
    BenchModel bench;
    auto grain = std::make_shared<GranularBuffer> (bench.aggregator, bench.model.rates, noiseHitRecord());
    SnareVoice voice (bench.model, kSlot, "snare", grain);
    voice.initDefaultParameters();
    bench.model.params.store (ParamLayout::index (kSlot, TomParameters::kDist), 0.3);
    renderVoice (state, voice);
}
BENCHMARK (SnareVoiceRender);

/** One 192000-sample texture with its four partial textures, as a slot builds it. */
void GrainBufferFullBuild (benchmark::State& state)
{
    BenchModel bench;
    const auto record = noiseHitRecord();

    for (auto _ : state)
    {
        GranularBuffer buffer (bench.aggregator, bench.model.rates, record);
        benchmark::DoNotOptimize (buffer.isReady());
    }
}
BENCHMARK (GrainBufferFullBuild)->Unit (benchmark::kMillisecond);

/** A rebuild after a new source is picked: the texture alone. */
void GrainBufferRebuild (benchmark::State& state)
{
    BenchModel bench;
    const auto first = noiseHitRecord();
    const auto second = first.withName ("bench hit 2");
    GranularBuffer buffer (bench.aggregator, bench.model.rates, first, true);
    bool flip = false;

    for (auto _ : state)
    {
        buffer.loadSource ((flip = ! flip) ? second : first);
        benchmark::DoNotOptimize (buffer.isReady());
    }
}
BENCHMARK (GrainBufferRebuild)->Unit (benchmark::kMillisecond);

/** Building a snare slot's contents and writing its defaults (which pick the default grain
    source), as a type change does. */
void SnareSlotCreation (benchmark::State& state)
{
    BenchModel bench;

    for (auto _ : state)
    {
        auto contents = buildSlotContents (DrumType::kSnare, { bench.model, 8 });
        contents->initDefaultParameters();
        benchmark::DoNotOptimize (contents.get());
        contents->release();
    }
}
BENCHMARK (SnareSlotCreation)->Unit (benchmark::kMillisecond);
} // namespace

namespace
{
/** A new instance up to its first prepareToPlay, which builds the default kit's slots (those
    whose types exist so far). */
void DefaultKitCreation (benchmark::State& state)
{
    for (auto _ : state)
    {
        VorlaPulsorAudioProcessor processor;
        processor.setRateAndBufferSizeDetails (kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (DefaultKitCreation)->Unit (benchmark::kMillisecond);
} // namespace
