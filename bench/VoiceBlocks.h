#pragma once

#include "engine/ThudraSynthesizer.h"

#include <benchmark/benchmark.h>

/** Renders one voice block after block, starting a new note whenever the last has ended, and
    reports the time per sample and the real-time factor at sampleRate. */
inline void renderVoiceBlocks (benchmark::State& state, ThudraSynthesizer& engine, juce::SynthesiserVoice& voice,
                               int blockSize, double sampleRate)
{
    juce::AudioBuffer<float> out (2, blockSize);

    for (auto _ : state)
    {
        if (! voice.isVoiceActive())
            engine.startVoice (voice, 1.0f);

        out.clear();
        voice.renderNextBlock (out, 0, blockSize);
        benchmark::DoNotOptimize (out.getReadPointer (0));
    }

    const auto samples = (double) state.iterations() * blockSize;
    state.counters["time_per_sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["time_per_audio_second"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}
