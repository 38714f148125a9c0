// Saving and restoring the plug-in state: the default kit, and a kit of ten sample slots each
// holding a 2-second stereo sample (embedded in the state). Milliseconds per save or restore, and
// the state's size in bytes. Then the undo history on the same kits: milliseconds per recorded
// step and per undo, and the bytes a step adds to the history.

#include "plugin/PluginState.h"
#include "plugin/StateXml.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/sample/SampleSlot.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kFileRate = 44100.0;
constexpr int kTwoSeconds = 2 * 44100;
constexpr int kIdleTimeoutMs = 60000;

/** A stereo 16-bit WAV file of a decaying two-tone hit; each slot gets its own pitch. */
juce::MemoryBlock stereoWav (int frames, double pitch)
{
    juce::AudioBuffer<float> buffer (2, frames);

    for (int i = 0; i < frames; ++i)
    {
        const auto t = i / kFileRate;
        const auto level = (float) std::exp (-3.0 * t);
        buffer.setSample (0, i, level * 0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * pitch * t));
        buffer.setSample (1, i, level * 0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1.5 * pitch * t));
    }

    juce::MemoryBlock bytes;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), kFileRate, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, frames);
    writer.reset();
    return bytes;
}

std::unique_ptr<VorlaPulsorAudioProcessor> preparedProcessor()
{
    auto p = std::make_unique<VorlaPulsorAudioProcessor>();
    p->setRateAndBufferSizeDetails (kRate, kBlock);
    p->prepareToPlay (kRate, kBlock);
    return p;
}

/** Every user slot a sample slot with its own 2-second stereo sample. */
std::unique_ptr<VorlaPulsorAudioProcessor> tenSampleKit()
{
    auto p = preparedProcessor();
    auto& model = p->getModel();

    for (int k = 0; k < kNumUserSlots; ++k)
    {
        model.slotTable.setType (k, DrumType::kSample);
        model.aggregator->publish (EventIds::kSlotTypesChanged, k);

        auto* slot = p->getEngine().getSlot (k).getContentsAs<SampleSlot>();
        slot->loadFromState (stereoWav (kTwoSeconds, 110.0 * (k + 1)), "/samples/hit" + juce::String (k) + ".wav");
        slot->waitUntilIdle (kIdleTimeoutMs);
    }

    return p;
}

void waitForSampleSlots (VorlaPulsorAudioProcessor& p)
{
    for (int k = 0; k < kNumUserSlots; ++k)
        if (auto* slot = p.getEngine().getSlot (k).getContentsAs<SampleSlot>())
            slot->waitUntilIdle (kIdleTimeoutMs);
}

void save (benchmark::State& state, VorlaPulsorAudioProcessor& p)
{
    juce::MemoryBlock bytes;

    for (auto _ : state)
    {
        p.getStateInformation (bytes);
        benchmark::DoNotOptimize (bytes.getData());
    }

    state.counters["stateBytes"] = (double) bytes.getSize();
}

/** A restore returns once every slot is built and every sample loaded; the background
    processing of the samples after it is waited for outside the timing. */
void restore (benchmark::State& state, VorlaPulsorAudioProcessor& p)
{
    juce::MemoryBlock bytes;
    p.getStateInformation (bytes);

    for (auto _ : state)
    {
        p.setStateInformation (bytes.getData(), (int) bytes.getSize());

        state.PauseTiming();
        waitForSampleSlots (p);
        state.ResumeTiming();
    }

    state.counters["stateBytes"] = (double) bytes.getSize();
}

//==============================================================================
void BM_StateSaveDefaultKit (benchmark::State& state)
{
    auto p = preparedProcessor();
    save (state, *p);
}
BENCHMARK (BM_StateSaveDefaultKit)->Unit (benchmark::kMillisecond);

void BM_StateRestoreDefaultKit (benchmark::State& state)
{
    auto p = preparedProcessor();
    restore (state, *p);
}
BENCHMARK (BM_StateRestoreDefaultKit)->Unit (benchmark::kMillisecond);

void BM_StateSaveTenSamples (benchmark::State& state)
{
    auto p = tenSampleKit();
    save (state, *p);
}
BENCHMARK (BM_StateSaveTenSamples)->Unit (benchmark::kMillisecond);

void BM_StateRestoreTenSamples (benchmark::State& state)
{
    auto p = tenSampleKit();
    restore (state, *p);
}
BENCHMARK (BM_StateRestoreTenSamples)->Unit (benchmark::kMillisecond);

/** The document alone: checking and indexing the text of the ten-sample state. */
void BM_StateParseTenSamples (benchmark::State& state)
{
    auto p = tenSampleKit();
    juce::MemoryBlock bytes;
    p->getStateInformation (bytes);

    for (auto _ : state)
    {
        StateXmlDocument document;
        benchmark::DoNotOptimize (document.parse (static_cast<const char*> (bytes.getData()), bytes.getSize()));
    }

    state.counters["stateBytes"] = (double) bytes.getSize();
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) bytes.getSize());
}
BENCHMARK (BM_StateParseTenSamples)->Unit (benchmark::kMillisecond);

//==============================================================================
/** Steps of one pattern click each, the history's usual edit: the document before and after
    it are written and kept. bytesPerStep is what each step adds to the history. */
void recordSteps (benchmark::State& state, VorlaPulsorAudioProcessor& p)
{
    auto& history = p.getEditHistory();
    auto& sequencer = p.getModel().sequencer;
    int k = 0;

    for (auto _ : state)
    {
        const EditHistory::ScopedEdit edit (history);
        sequencer.setTrig (k, ! sequencer.trig (k));
        k = (k + 1) % SequencerSettings::kNumSteps;
    }

    state.counters["steps"] = history.getNumUndoSteps();
    state.counters["bytesPerStep"] = history.getNumUndoSteps() > 0 ? (double) history.getBytesHeld() / history.getNumUndoSteps() : 0.0;
}

/** An undo of such a step: the document before it is loaded through the kit gate. */
void undoSteps (benchmark::State& state, VorlaPulsorAudioProcessor& p)
{
    auto& history = p.getEditHistory();

    for (auto _ : state)
    {
        state.PauseTiming();
        {
            const EditHistory::ScopedEdit edit (history);
            p.getModel().sequencer.setTrig (5, ! p.getModel().sequencer.trig (5));
        }
        state.ResumeTiming();

        history.undo();

        state.PauseTiming();
        waitForSampleSlots (p);
        state.ResumeTiming();
    }
}

void BM_EditStepDefaultKit (benchmark::State& state)
{
    auto p = preparedProcessor();
    recordSteps (state, *p);
}
BENCHMARK (BM_EditStepDefaultKit)->Unit (benchmark::kMillisecond);

void BM_EditStepTenSamples (benchmark::State& state)
{
    auto p = tenSampleKit();
    recordSteps (state, *p);
}
BENCHMARK (BM_EditStepTenSamples)->Unit (benchmark::kMillisecond);

void BM_UndoStepDefaultKit (benchmark::State& state)
{
    auto p = preparedProcessor();
    undoSteps (state, *p);
}
BENCHMARK (BM_UndoStepDefaultKit)->Unit (benchmark::kMillisecond);

void BM_UndoStepTenSamples (benchmark::State& state)
{
    auto p = tenSampleKit();
    undoSteps (state, *p);
}
BENCHMARK (BM_UndoStepTenSamples)->Unit (benchmark::kMillisecond);
} // namespace
