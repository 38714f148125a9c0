// libFuzzer target: bytes as a state a host hands back, through the reader into a live
// instance. Anything may be refused; nothing may crash, hang or read out of bounds, and what an
// accepted state leaves behind saves and restores to the same bytes. The document reader alone
// has a target of its own (StateReaderFuzzer.cpp), many times faster.
//
// Grain textures are not built here: the instance's builder is held, so a restore costs what
// the reader and the slots' rebuilds cost, not seconds of texture work. Every kBuildsEvery
// inputs the queued builds run (those of slots rebuilt since find nothing to do).

#include "plugin/PluginState.h"
#include "plugin/StateXml.h"
#include "plugin/VorlaPulsorAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <cstdlib>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kBuildsEvery = 1000;

void require (bool condition)
{
    if (! condition)
        std::abort();
}

juce::ScopedJuceInitialiser_GUI* juceInitialiser = nullptr;
VorlaPulsorAudioProcessor* processor = nullptr;
juce::AudioBuffer<float>* block = nullptr;

/** What the instance saves now: nothing but an input changes it, so the save after the last
    input is the one before the next. */
juce::MemoryBlock* saved = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Kept for the whole run: building an instance per input would drown the reader's cost.
    juceInitialiser = new juce::ScopedJuceInitialiser_GUI();
    processor = new VorlaPulsorAudioProcessor();
    processor->setRateAndBufferSizeDetails (kRate, kBlock);
    processor->prepareToPlay (kRate, kBlock);
    block = new juce::AudioBuffer<float> (ThudraSynthesizer::kNumOutputChannels, kBlock);
    processor->getModel().worker->hold();
    saved = new juce::MemoryBlock();
    processor->getStateInformation (*saved);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The queue of held builds stays short.
    static int inputs = 0;

    if (++inputs % kBuildsEvery == 0)
    {
        auto& worker = *processor->getModel().worker;
        worker.release();
        worker.waitUntilIdle();
        worker.hold();
    }

    // The parser alone first: cheap, and what most mutations reach.
    StateXmlDocument document;
    const auto parses = document.parse (reinterpret_cast<const char*> (data), size);

    const auto accepted = PluginState::read (*processor, data, (int) size);
    require (accepted == parses);

    juce::MemoryBlock after;
    processor->getStateInformation (after);

    if (! accepted)
    {
        require (after == *saved);
        return 0;
    }

    // Whatever was accepted plays, and what it left behind is a fixed point of save and restore.
    juce::MidiBuffer midi;

    for (int note = 48; note < 48 + 24; note += 5)
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), note - 48);

    processor->processBlock (*block, midi);

    require (PluginState::read (*processor, after.getData(), (int) after.getSize()));
    juce::MemoryBlock again;
    processor->getStateInformation (again);
    require (again == after);
    *saved = std::move (again);
    return 0;
}
