// Cost of the hi-hat and cymbal layers, per output sample (stereo). Each benchmark renders one
// 512-sample block per iteration; "ns/sample" is the time per sample frame.

#include "core/DrumType.h"
#include "core/InstrumentModel.h"
#include "engine/VoiceFactory.h"
#include "voices/hihat/AnalogHiHatVoice.h"
#include "voices/hihat/CymbalVoice.h"
#include "voices/hihat/HiHatParameters.h"
#include "voices/hihat/HiHatVoice.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
// Samples rendered per benchmark iteration; perSample multiplies the iteration count by this same
// value, so every render call must use kBlock for ns/sample to be right.
constexpr int kBlock = 512;
// Every parameter below is stored for this slot, and each bank and voice is built on it, so they
// all read the values Rig writes.
constexpr int kSlot = 3;

// A model at one sample rate whose hi-hat parameters for kSlot are written before any bank or
// voice is built from it.
struct Rig
{
    explicit Rig (double rate)
    {
        using namespace HiHatParameters;
        // The rate goes into model.rates, which each bank and granular buffer below receives.
        model.rates.setSampleRate (rate);
        set (kAnalogMix, 0.75);
        set (kNoiseMix, 0.5);
        set (kAnalogComplexity, 1.0); // eight pairs
        set (kNoise, 0.2);
        set (kNoiseColor, 0.65);
        set (kOpenDecay, 1.0);
        // A small nonzero stereo amount; the benchmarks that use this rig are the stereo cases.
        set (ParamLayout::kSlotStereo, 0.01);
    }

    // Maps a slot-relative parameter number to its flat index for kSlot before storing it.
    void set (int p, double v) { model.params.store (ParamLayout::index (kSlot, p), v); }

    // Declared before model, so it is constructed first and is ready when model takes it;
    // runHatVoice also hands it to the granular buffer.
    std::shared_ptr<EventAggregator> aggregator = std::make_shared<EventAggregator> ("bench");
    InstrumentModel model { aggregator };
};

/** Starts voices the way the engine does. */
struct Starter : juce::Synthesiser
{
    // Matches every note and channel, so startVoice accepts any voice with it.
    struct AnySound : juce::SynthesiserSound
    {
        bool appliesToNote (int) override { return true; }
        bool appliesToChannel (int) override { return true; }
    };

    // Goes through the synthesiser's own startVoice with MIDI channel 1, note 0 and full velocity.
    void start (juce::SynthesiserVoice& voice) { startVoice (&voice, sound.get(), 1, 0, 1.0f); }

    juce::SynthesiserSound::Ptr sound { new AnySound() };
};

// Items are iterations × kBlock; kIsRate | kInvert turns samples per second into seconds per
// sample. For example 1000 iterations (512000 samples) in 0.01 s is 51.2 million samples/s, shown
// as about 19.5 ns per sample.
void perSample (benchmark::State& state)
{
    const auto samples = (double) state.iterations() * kBlock;
    state.SetItemsProcessed (state.iterations() * kBlock);
    state.counters["ns/sample"] = benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

static void AnalogBankEightPairsStereo (benchmark::State& state)
{
    // The argument is the sample rate: 44100, 48000 or 96000.
    Rig rig ((double) state.range (0));
    AnalogHihatBuffer bank (rig.model.params, rig.model.rates, kSlot);

    for (auto _ : state)
    {
        bank.renderBank (kBlock, 2);
        // Keeps the channel-1 output alive so the render is not optimised away.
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
        // Restarted whenever it ends, so every timed block comes from a sounding voice.
        if (! voice.isVoiceActive())
        {
            voice.startNote (0, 1.0f, nullptr, 0);
            // Open after start, with the rig's open decay at 1.0.
            voice.setOpen (true);
        }

        voice.renderNextBlock (buffer, 0, kBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (1));
    }

    perSample (state);
}
BENCHMARK (AnalogVoiceEightPairsStereo);

namespace
{
/** One hi-hat or cymbal voice on the compiled-in source its slot uses, restarted whenever it
    ends. */
template <typename Voice>
void runHatVoice (benchmark::State& state, const char* source, int textureLength, bool open)
{
    Rig rig (48000.0);
    // Texture length comes from the caller: one slot length for the hi-hat, two for the cymbal.
    auto grain = std::make_shared<GranularBuffer> (rig.aggregator, rig.model.rates, ThumpData(), false, textureLength,
                                                   GranularBuffer::kSlotPositionStep, GranularBuffer::InitialBuild::deferred);
    // Picks the compiled-in source by name before the voice is built on this buffer.
    grain->selectSourceByName (source);
    auto bank = std::make_shared<AnalogHihatBuffer> (rig.model.params, rig.model.rates, kSlot);
    // Voice, grain and bank share the rig's model and slot, so all read the same parameters.
    Voice voice (rig.model, kSlot, "bench", grain, bank);
    Starter starter;
    juce::AudioBuffer<float> buffer (2, kBlock);

    for (auto _ : state)
    {
        if (! voice.isVoiceActive())
        {
            starter.start (voice);
            voice.setOpen (open);
        }

        // Each render starts from a silent buffer, as a synthesiser's output block would.
        buffer.clear();
        voice.renderNextBlock (buffer, 0, kBlock);
        benchmark::DoNotOptimize (buffer.getReadPointer (1));
    }

    perSample (state);
}
} // namespace

static void HiHatVoiceEightPairsStereo (benchmark::State& state)
{
    runHatVoice<HiHatVoice> (state, "hat3", GranularBuffer::kSlotLength, true);
}
BENCHMARK (HiHatVoiceEightPairsStereo);

static void CymbalVoiceDefaults (benchmark::State& state)
{
    runHatVoice<CymbalVoice> (state, "cymbal2", 2 * GranularBuffer::kSlotLength, false);
}
BENCHMARK (CymbalVoiceDefaults);

/** Building a hi-hat or cymbal slot's contents and writing its defaults (the texture from its
    default source, the three voices' bank warm-ups), as a type change does. */
static void HatSlotCreation (benchmark::State& state)
{
    Rig rig (48000.0);
    // The argument is the DrumType to build: hi-hat or cymbal.
    const auto type = (int) state.range (0);

    for (auto _ : state)
    {
        auto contents = buildSlotContents (type, { rig.model, kSlot });
        contents->initDefaultParameters();
        benchmark::DoNotOptimize (contents.get());
        // Released every pass, so each iteration builds fresh contents instead of piling them up.
        contents->release();
    }
}
BENCHMARK (HatSlotCreation)->Arg (DrumType::kHiHat)->Arg (DrumType::kCymbal)->Unit (benchmark::kMillisecond);
