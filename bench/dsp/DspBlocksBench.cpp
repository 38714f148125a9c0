// Cost of the shared DSP blocks, per sample. Each benchmark processes one 512-sample block per
// iteration and reports items (samples) per second: ns per sample is its inverse.

#include "dsp/DistortionUnit.h"
#include "dsp/Limiters.h"
#include "dsp/OnePoleTpt.h"
#include "dsp/WarmEq.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kBlock = 512;
constexpr double kRate = 48000.0;

std::vector<float> testSignal()
{
    std::vector<float> s (kBlock);
    for (int i = 0; i < kBlock; ++i)
        s[(size_t) i] = 1.2f * std::sin (0.05f * (float) i);
    return s;
}

template <typename Process>
void runBlock (benchmark::State& state, Process&& process)
{
    const auto input = testSignal();
    auto block = input;

    for (auto _ : state)
    {
        block = input;
        process (block.data(), kBlock);
        benchmark::DoNotOptimize (block.data());
    }

    state.SetItemsProcessed (state.iterations() * kBlock);
}
} // namespace

static void WarmEqActive (benchmark::State& state)
{
    WarmEq eq;
    eq.init (kRate);
    runBlock (state, [&] (float* s, int n) { eq.process (s, n, 0.2f, 0.7f, 0.9f); });
}
BENCHMARK (WarmEqActive);

static void WarmEqFlat (benchmark::State& state)
{
    WarmEq eq;
    eq.init (kRate);
    runBlock (state, [&] (float* s, int n) { eq.process (s, n, 0.5f, 0.5f, 0.5f); });
}
BENCHMARK (WarmEqFlat);

static void Distortion (benchmark::State& state)
{
    DistortionUnit unit;
    unit.setDrive (0.6f, kRate);
    const auto type = (double) state.range (0) / 100.0;
    runBlock (state, [&] (float* s, int n) { unit.process (s, n, type); });
    state.SetLabel (DistortionType::name ((int) state.range (0)));
}
BENCHMARK (Distortion)->DenseRange (0, 4);

static void PeakGuardBlock (benchmark::State& state)
{
    PeakGuard guard;
    runBlock (state, [&] (float* s, int n) { for (int i = 0; i < n; ++i) s[i] = guard.processSample (s[i]); });
}
BENCHMARK (PeakGuardBlock);

static void SoftLimiterBlock (benchmark::State& state)
{
    SoftLimiter limiter;
    runBlock (state, [&] (float* s, int n) { for (int i = 0; i < n; ++i) s[i] = limiter.processSample (s[i]); });
}
BENCHMARK (SoftLimiterBlock);

static void OnePoleLowThenHigh (benchmark::State& state)
{
    OnePoleTpt filter;
    filter.setLowPassHz (2500.0, 44100.0);
    filter.setHighPassHz (360.0, 44100.0);
    runBlock (state, [&] (float* s, int n) { filter.lowPass (s, n); filter.highPass (s, n); });
}
BENCHMARK (OnePoleLowThenHigh);
