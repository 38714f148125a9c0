/*
 * Measures Morpha voice rendering, spline curve rendering (directly and through the envelope's
 * background thread) and the memory Morpha curves take. MorphaInstance builds a full processor,
 * switches slots to Morpha by setting each type and publishing the change, then prepares it. Its
 * settle waits until each slot's curves are settled before measuring. The benchmarks store
 * parameters into the model and then render voices, curves or whole instances.
 */
#include "ResidentMemory.h"
#include "VoiceBlocks.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/spline/SplineRenderer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace
{
constexpr double kRate = 44100.0;
constexpr int kBlock = 512;
// Curve length used for the spline render benchmarks.
constexpr int kCurveLength = 96000;

/** A processor whose first numSlots slots are Morpha slots, prepared and settled. */
struct MorphaInstance
{
    explicit MorphaInstance (int numSlots)
    {
        auto& model = processor.getModel();

        for (int i = 0; i < numSlots; ++i)
        {
            // Each type change is published as it is made, before the processor is prepared.
            model.slotTable.setType (i, DrumType::kMorpha);
            model.aggregator->publish (EventIds::kSlotTypesChanged, i, 1);
        }

        prepare (kRate);
        this->numSlots = numSlots;
    }

    // Sets rate and block size, prepares the processor and then waits for curves; BM_MorphaMemory
    // calls it again to change the rate.
    void prepare (double rate)
    {
        processor.setRateAndBufferSizeDetails (rate, kBlock);
        processor.prepareToPlay (rate, kBlock);
        settle();
    }

    // Dereferences the contents cast to MorphaSlot, so slot i must hold Morpha contents.
    MorphaSlot& slot (int i) { return *processor.getEngine().getSlot (i).getContentsAs<MorphaSlot>(); }

    // Polls each slot every millisecond with no time limit, blocking until curvesSettled returns
    // true.
    void settle()
    {
        for (int i = 0; i < numSlots; ++i)
            while (! slot (i).curvesSettled())
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    /** Starts and renders a note on every voice, so that each takes its newest curves. */
    void playEveryVoice()
    {
        juce::AudioBuffer<float> out (2, kBlock);

        for (int i = 0; i < numSlots; ++i)
        {
            for (int v = 0; v < MorphaSlot::kNumVoices; ++v)
            {
                auto* voice = slot (i).getVoice (v);
                // Started through the engine, rendered for one block into a discarded buffer, then
                // stopped at once without a tail.
                processor.getEngine().startVoice (*voice, 1.0f);
                voice->renderNextBlock (out, 0, kBlock);
                voice->stopNote (0.0f, false);
            }
        }
    }

    size_t curveBytes()
    {
        size_t total = 0;

        for (int i = 0; i < numSlots; ++i)
            total += slot (i).curveBytes();

        return total;
    }

    VorlaPulsorAudioProcessor processor;
    int numSlots = 0;
};

//==============================================================================
/** One Morpha voice: 0 mono, 1 stereo, 2 stereo with the equaliser and tube distortion. */
void BM_MorphaVoice (benchmark::State& state)
{
    using namespace MorphaParameters;
    MorphaInstance instance (1);
    auto& params = instance.processor.getModel().params;
    const auto variant = state.range (0);

    // Variant 0 stores a stereo amount of 0.0 (mono); the others store 0.01.
    params.store (ParamLayout::index (0, ParamLayout::kSlotStereo), variant == 0 ? 0.0 : 0.01);
    params.store (ParamLayout::index (0, kLength), 1.0);

    if (variant == 2)
    {
        params.store (ParamLayout::index (0, kLowEq), 0.7);
        params.store (ParamLayout::index (0, kHighEq), 0.3);
        params.store (ParamLayout::index (0, kDist), 0.5);
        params.store (ParamLayout::index (0, kDistType), 0.02);
    }

    instance.slot (0).getVoice (0)->timerCallback(); // follows the new length
    // Waits for the curves after the length change before timing starts.
    instance.settle();

    renderVoiceBlocks (state, instance.processor.getEngine(), *instance.slot (0).getVoice (0), kBlock, kRate);
}
BENCHMARK (BM_MorphaVoice)->Arg (0)->Arg (1)->Arg (2);

//==============================================================================
SplineShape benchShape (int variant)
{
    SplineShape shape {};
    // The default shape; variant 0 returns it unchanged.
    SplineFormat::writeDefault (shape);

    if (variant == 1)
    {
        // Fifteen cubic segments: the most a shape holds.
        using namespace SplineFormat;

        // Record 0 keeps its default. For k = 1 the segment spans 0 to 0.0667 with control x at
        // 0.02 and 0.0467; y cycles through 1/3, 2/3, 0.
        for (int k = 1; k < kNumRecords; ++k)
        {
            const auto x0 = (k - 1) / 15.0, x1 = k / 15.0, w = x1 - x0;
            shape[(size_t) index (k, kPresent)] = 1.0;
            shape[(size_t) index (k, kX)] = x1;
            shape[(size_t) index (k, kY)] = (k % 3) / 3.0;
            shape[(size_t) index (k, kCp1X)] = x0 + 0.3 * w;
            shape[(size_t) index (k, kCp1Y)] = 0.9;
            shape[(size_t) index (k, kCp2X)] = x0 + 0.7 * w;
            shape[(size_t) index (k, kCp2Y)] = 0.1;
            shape[(size_t) index (k, kType)] = encodeInt (PointType::kCubic);
        }
    }

    return shape;
}

/** The render a background thread does for a 96000-sample curve: 0 default shape, 1 fifteen
    cubic segments. */
void BM_SplineCurveRender (benchmark::State& state)
{
    // Records are made once, so only the render is timed.
    const auto records = SplineFormat::toRecords (benchShape ((int) state.range (0)));
    std::vector<float> curve ((size_t) kCurveLength);

    for (auto _ : state)
    {
        // Each pass starts from a zeroed curve.
        std::fill (curve.begin(), curve.end(), 0.0f);
        SplineRenderer::render (records, kCurveLength, curve.data());
        benchmark::DoNotOptimize (curve.data());
    }

    // Inverted rate of iterations: time per render.
    state.counters["time_per_render"] = benchmark::Counter ((double) state.iterations(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_SplineCurveRender)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

/** From an edit to a curve the reader can take, through the envelope's background thread. */
void BM_SplineEnvelopeBackgroundRender (benchmark::State& state)
{
    EngineRates rates;
    SplineEnvelope envelope (rates);
    auto shape = benchShape (0);
    envelope.update (shape, kCurveLength);
    // One update before the timing loop, so the loop does not measure the first render.
    envelope.takeResult();
    int n = kCurveLength;

    for (auto _ : state)
    {
        // Alternates 96000 and 95999, so consecutive updates never ask for the same length.
        n = n == kCurveLength ? kCurveLength - 1 : kCurveLength;
        envelope.update (shape, n);

        // Yields until the background thread's result is taken; UseRealTime counts wall time,
        // since the work runs on another thread.
        while (! envelope.takeResult())
            std::this_thread::yield();
    }
}
BENCHMARK (BM_SplineEnvelopeBackgroundRender)->Unit (benchmark::kMillisecond)->UseRealTime();

//==============================================================================
/** Memory of the curves of one Morpha slot and of an instance with ten, at the default length,
    once every voice holds two curves (after a rate change and a note). */
void BM_MorphaMemory (benchmark::State& state)
{
    // Argument 0 gives a processor with no Morpha slots; 1 and 10 add slots.
    const auto numSlots = (int) state.range (0);
    size_t rssDelta = 0, curveBytes = 0;

    for (auto _ : state)
    {
        // Resident memory is sampled around building and exercising the instance; residentBytes
        // comes from ResidentMemory.h.
        const auto before = residentBytes();
        MorphaInstance instance (numSlots);
        instance.playEveryVoice();
        instance.prepare (48000.0);
        instance.playEveryVoice();
        rssDelta = residentBytes() - before;
        curveBytes = instance.curveBytes();
    }

    state.counters["curve_MB"] = (double) curveBytes / 1e6;
    // Guarded for the 0-slot case, which would divide by zero.
    state.counters["curve_MB_per_slot"] = numSlots > 0 ? (double) curveBytes / 1e6 / numSlots : 0.0;
    state.counters["rss_delta_MB"] = (double) rssDelta / 1e6;
}
// One iteration, since each builds a whole processor and measures memory.
BENCHMARK (BM_MorphaMemory)->Arg (0)->Arg (1)->Arg (10)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
