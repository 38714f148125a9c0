/*
 * Measures a sample voice holding a note, loading a WAV into a sample slot, and processing a
 * loaded sample on its own. stereoWav synthesises the test WAV in memory. SampleInstance builds a
 * processor with slot 0 set to a sample slot, prepares it and waits until the slot is idle. The
 * benchmarks store slot-0 parameters, load the WAV, then render or time loading and processing.
 */
#include "VoiceBlocks.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/sample/SampleLoader.h"
#include "voices/sample/SamplePlayerParameters.h"
#include "voices/sample/SampleProcessing.h"
#include "voices/sample/SampleSlot.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
// 88200 frames: two seconds at 44100 Hz.
constexpr int kTwoSeconds = 2 * 44100;

/** A stereo 16-bit WAV file of a decaying two-tone hit. */
juce::MemoryBlock stereoWav (int frames)
{
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        const auto t = i / kRate;
        // exp(-3t) decays to about 0.0025 at 2 s, before the 0.6 gain.
        const auto level = (float) std::exp (-3.0 * t);
        // Left channel at 180 Hz, right channel at 271 Hz.
        buffer.setSample (0, i, level * 0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 180.0 * t));
        buffer.setSample (1, i, level * 0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 271.0 * t));
    }

    juce::MemoryBlock bytes;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), kRate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    // Destroys the writer, which finishes the WAV data, before bytes is returned.
    writer.reset();
    return bytes;
}

/** A processor whose slot 0 is a sample slot. */
struct SampleInstance
{
    SampleInstance()
    {
        auto& model = processor.getModel();
        model.slotTable.setType (0, DrumType::kSample);
        model.aggregator->publish (EventIds::kSlotTypesChanged, 0, 1);
        processor.setRateAndBufferSizeDetails (kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);
        // Blocks until the new slot reports idle, called with 60000.
        slot().waitUntilIdle (60000);
    }

    SampleSlot& slot() { return *processor.getEngine().getSlot (0).getContentsAs<SampleSlot>(); }
    // Stores a slot-0 parameter through ParamLayout::index.
    void setParameter (int p, double v) { processor.getModel().params.store (ParamLayout::index (0, p), v); }

    VorlaPulsorAudioProcessor processor;
};

//==============================================================================
/** One sample voice holding its note: 0 plain, 1 with the equaliser and tube distortion. */
void BM_SampleVoice (benchmark::State& state)
{
    using namespace SamplePlayerParameters;
    SampleInstance instance;
    // 20 s of audio (882000 frames), so the note does not end during the benchmark.
    instance.slot().load (ThumpData::fromBytes ({}, stereoWav (20 * 44100), {}));

    if (state.range (0) == 1)
    {
        instance.setParameter (kLowEq, 0.7);
        instance.setParameter (kHighEq, 0.3);
        instance.setParameter (kDist, 0.5);
        instance.setParameter (kDistType, 0.02);
    }

    renderVoiceBlocks (state, instance.processor.getEngine(), *instance.slot().getVoice (0), kBlock, kRate);
}
BENCHMARK (BM_SampleVoice)->Arg (0)->Arg (1);

/** Loading a 2-second stereo WAV into a slot: decoding, the shape's curve and processing, for
    the tunes 0.5 (no speed change), 0.3, 0 (an octave down, the longest) and 1. */
void BM_SampleLoadAndProcess (benchmark::State& state)
{
    SampleInstance instance;
    // Arguments 50, 30, 0 and 100 become tunes 0.5, 0.3, 0 and 1.
    const auto tune = (double) state.range (0) / 100.0;
    instance.setParameter (SamplePlayerParameters::kTune, tune);
    const auto reference = ThumpData::fromBytes ({}, stereoWav (kTwoSeconds), {});

    for (auto _ : state)
    {
        instance.slot().load (reference, true);
        benchmark::DoNotOptimize (instance.slot().getProcessedSample().get());
    }

    state.counters["time_per_load"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Bytes held by the slot after the last load.
    state.counters["slot_bytes"] = (double) instance.slot().sampleBytes();
}
BENCHMARK (BM_SampleLoadAndProcess)->Arg (50)->Arg (30)->Arg (0)->Arg (100)->Unit (benchmark::kMillisecond);

/** Processing alone (shape and tune) for the same sample, as after a tune change. */
void BM_SampleProcessing (benchmark::State& state)
{
    const auto tune = (double) state.range (0) / 100.0;
    // Decoded once outside the loop; the shape curve is a constant 0.8 over the raw sample's
    // length.
    const auto raw = SampleLoader::load (ThumpData::fromBytes ({}, stereoWav (kTwoSeconds), {}), kRate);
    std::vector<float> curve ((size_t) raw->length, 0.8f);

    for (auto _ : state)
    {
        // Processes the same raw sample each pass, so only the shape and tune work is timed.
        auto processed = SampleProcessing::process (*raw, curve.data(), tune, kRate);
        benchmark::DoNotOptimize (processed.get());
    }

    state.counters["time_per_processing"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_SampleProcessing)->Arg (30)->Arg (0)->Arg (100)->Unit (benchmark::kMillisecond);
} // namespace
