// Cost of the hi-hat and cymbal layers, per output sample (stereo). Each benchmark renders one
// 512-sample block per iteration; "ns/sample" is the time per sample frame.

#include "engine/InstrumentModel.h"
#include "voices/hihat/AnalogHiHatVoice.h"
#include "voices/hihat/HiHatParameters.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
constexpr int kBlock = 512;
constexpr int kSlot = 3;

struct Rig
{
    explicit Rig (double rate)
    {
        using namespace HiHatParameters;
        model.rates.setSampleRate (rate);
        set (kAnalogMix, 0.75);
        set (kNoiseMix, 0.5);
        set (kAnalogComplexity, 1.0); // eight pairs
        set (kNoise, 0.2);
        set (kNoiseColor, 0.65);
        set (kOpenDecay, 1.0);
        set (ParamLayout::kSlotStereo, 0.01);
    }

    void set (int p, double v) { model.params.store (ParamLayout::index (kSlot, p), v); }

    std::shared_ptr<EventAggregator> aggregator = std::make_shared<EventAggregator> ("bench");
    InstrumentModel model { aggregator };
};

void perSample (benchmark::State& state)
{
    const auto samples = (double) state.iterations() * kBlock;
    state.SetItemsProcessed (state.iterations() * kBlock);
    state.counters["ns/sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void AnalogBankEightPairsStereo (benchmark::State& state)
{
    Rig rig ((double) state.range (0));
    AnalogHihatBuffer bank (rig.model.params, rig.model.rates, kSlot);

    for (auto _ : state)
    {
        bank.renderBank (kBlock, 2);
        benchmark::DoNotOptimize (bank.getOutput (1));
    }

    perSample (state);
}
BENCHMARK (AnalogBankEightPairsStereo)->Arg (44100)->Arg (48000)->Arg (96000);

static void AnalogVoiceEightPairsStereo (benchmark::State& state)
{
    Rig rig (48000.0);
    auto bank = std::make_shared<AnalogHihatBuffer> (rig.model.params, rig.model.rates, kSlot);
    AnalogHiHatVoice voice (rig.model, kSlot, "bench", bank);
    juce::AudioBuffer<float> buffer (2, kBlock);

    for (auto _ : state)
    {
        if (! voice.isVoiceActive())
        {
            voice.startNote (0, 1.0f, nullptr, 0);
            voice.setOpen (true);
        }

        voice.renderNextBlock (buffer, 0, kBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (1));
    }

    perSample (state);
}
BENCHMARK (AnalogVoiceEightPairsStereo);
