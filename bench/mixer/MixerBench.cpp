/*
 * Google Benchmark measurements of the mixer's group strip, master strip, reverb send and echo
 * send at 44.1 kHz in 512-sample stereo blocks. Each benchmark builds a MixerSetup holding default
 * mixer parameters and a fixed stereo test signal. runBlocks copies that signal into the work
 * buffer before every processing call, so each iteration sees the same input rather than the
 * previous output. reportPerSample turns the iteration count into nanoseconds per sample and a
 * real-time factor.
 */
#include "engine/SlotRenderEntry.h"
#include "mixer/GroupStrip.h"
#include "mixer/MixerParameters.h"
#include "mixer/SendEcho.h"
#include "mixer/SendReverb.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
constexpr int kBlock = 512;
constexpr double kRate = 44100.0;

struct MixerSetup
{
    MixerSetup()
    {
        writeMixerDefaults (params);
        rates.setSampleRate (kRate);
        signal.setSize (2, kBlock);

        // Channel 1 advances at twice channel 0's phase step, so the channels differ, and the 0.9
        // gain keeps peaks below full scale.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kBlock; ++i)
                signal.setSample (ch, i, 0.9f * std::sin (0.013f * (float) i * (float) (ch + 1)));

        buffer.makeCopyOf (signal);
    }

    ParameterArray params;
    EngineRates rates;
    juce::AudioBuffer<float> signal, buffer;
};

/** ns per stereo sample and the real-time factor at 44.1 kHz. */
void reportPerSample (benchmark::State& state)
{
    // One stereo sample per frame. For example, 1000 iterations are 512000 samples, about 11.6 s
    // of audio at 44.1 kHz.
    const auto samples = (double) state.iterations() * kBlock;
    // kIsRate divides by the elapsed time and kInvert flips the result, giving time per sample.
    state.counters["ns/sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of audio per second of run time, so a value above 1 is faster than real time.
    state.counters["x realtime"] = benchmark::Counter (samples / kRate, benchmark::Counter::kIsRate);
}

template <typename Process>
void runBlocks (benchmark::State& state, MixerSetup& setup, Process process)
{
    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::copy (setup.buffer.getWritePointer (ch), setup.signal.getReadPointer (ch), kBlock);

        process (setup.buffer);
        // Reading the last output sample keeps the processing from being optimised away.
        benchmark::DoNotOptimize (setup.buffer.getReadPointer (0)[kBlock - 1]);
    }

    reportPerSample (state);
}

/** Group strip at the group 1 defaults with the distortion type of the argument. */
void GroupStripDefaults (benchmark::State& state)
{
    MixerSetup setup;
    // The argument is stored divided by 100, so argument 3 stores 0.03; DenseRange(0, 4) runs
    // arguments 0 to 4.
    setup.params.store (ParamLayout::index (ParamLayout::kGroup1Block, StripParameters::kDistortionType), state.range (0) / 100.0);
    GroupStrip strip (setup.params, setup.rates, GroupStrip::kGroup1);
    state.SetLabel (DistortionType::name ((int) state.range (0)));
    runBlocks (state, setup, [&] (auto& b) { strip.processGroup (b, 0, kBlock); });
}

/** Master strip at its defaults, and with the eq away from flat. */
void MasterStrip (benchmark::State& state)
{
    MixerSetup setup;

    // Argument 1 sets the master eq low parameter to 0.7; argument 0 leaves the defaults.
    if (state.range (0) != 0)
        setup.params.store (ParamLayout::index (ParamLayout::kMasterBlock, StripParameters::kEqLow), 0.7);

    GroupStrip strip (setup.params, setup.rates, GroupStrip::kMaster);
    state.SetLabel (state.range (0) != 0 ? "eq on" : "defaults");
    runBlocks (state, setup, [&] (auto& b) { strip.processMaster (b, 0, kBlock); });
}

void Reverb (benchmark::State& state)
{
    MixerSetup setup;
    SendReverb reverb (setup.params, setup.rates);
    runBlocks (state, setup, [&] (auto& b)
               {
                   // Reading the parameters happens inside the timed loop, so its cost is part of
                   // the figure.
                   reverb.updateFromParameters();
                   reverb.process (b, 0, kBlock);
               });
}

void Echo (benchmark::State& state)
{
    MixerSetup setup;
    SendEcho echo (setup.params, setup.rates);
    runBlocks (state, setup, [&] (auto& b)
               {
                   echo.updateFromParameters();
                   echo.process (b, 0, kBlock);
               });
}
} // namespace

BENCHMARK (GroupStripDefaults)->DenseRange (0, 4);
BENCHMARK (MasterStrip)->Arg (0)->Arg (1);
BENCHMARK (Reverb);
BENCHMARK (Echo);
