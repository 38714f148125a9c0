#pragma once

#include "core/InstrumentModel.h"
#include "engine/DefaultParameters.h"
#include "engine/ThudraSynthesizer.h"

#include <gtest/gtest.h>

#include <memory>

/**
    One instance's engine without the processor, driven block by block as the processor drives
    it: the model with the defaults a new instance starts from, the thread that builds grain
    textures, and the engine with its slots built for the rate. Blocks render into all 32
    output channels, bus k on channels 2k and 2k + 1, with denormals flushed; the main pair is
    the engine's, before the processor's output guard.
*/
class EngineRig
{
public:
    static constexpr double kDefaultRate = 48000.0;

    explicit EngineRig (double sampleRate = kDefaultRate)
        : model (std::make_shared<EventAggregator> ("eventAggregator"))
    {
        model.worker = std::make_shared<BackgroundWorker> ("textureBuilder");
        writeDefaultParameters (model.params);
        engine = std::make_unique<ThudraSynthesizer> (model);
        prepare (sampleRate);
    }

    ~EngineRig()
    {
        engine.reset();
        model.aggregator->switchOff();
        model.worker.reset();
    }

    /** As a host's prepareToPlay: a new rate is announced, then the slots are built for it. */
    void prepare (double sampleRate)
    {
        hostRate = sampleRate;

        if (model.rates.getSampleRateF() != static_cast<float> (sampleRate))
        {
            model.rates.setSampleRate (sampleRate);
            model.aggregator->publish (EventIds::kSampleRateChanged, 0, 1);
        }

        engine->rebuildSlotsIfNeeded();
    }

    /** Renders n ≤ kMaxBlockSamples samples with the given MIDI. */
    juce::AudioBuffer<float>& render (int n, const juce::MidiBuffer& midi = {}, bool hostIsPlaying = false)
    {
        const juce::ScopedNoDenormals noDenormals;
        buffer.setSize (ThudraSynthesizer::kNumOutputChannels, n, false, false, true);
        buffer.clear();

        ThudraSynthesizer::OutputChannels outputs;

        for (int ch = 0; ch < ThudraSynthesizer::kNumOutputChannels; ++ch)
            outputs.channels[(size_t) ch] = buffer.getWritePointer (ch);

        engine->renderBlock (outputs, midi, n, { hostRate, hostIsPlaying });
        return buffer;
    }

    /** As the host or the editor sets a parameter, without the notice to the pages. */
    void setParameterValue (int index, double value) { engine->setParameter (index, value); }

    /** Waits for the grain textures asked for so far (the instance builds them in the
        background). */
    bool waitForTextureBuilds (int timeoutMs = -1) { return model.worker->waitUntilIdle (timeoutMs); }

    /** Note number that plays a user slot (its first note position, two octaves up). */
    int noteForSlot (int slot, bool secondPosition = false) const
    {
        return 48 + model.slotTable.firstNote (slot) + (secondPosition ? 1 : 0);
    }

    /** The left channel of a slot's raw bus. */
    static int slotBusLeft (int slot) noexcept { return 2 * (ThudraSynthesizer::kFirstSlotBus + slot); }

    InstrumentModel& getModel() noexcept { return model; }
    ThudraSynthesizer& getEngine() noexcept { return *engine; }

private:
    InstrumentModel model;
    std::unique_ptr<ThudraSynthesizer> engine;
    juce::AudioBuffer<float> buffer;
    double hostRate = 0.0; // as the last prepare gave it
};

/** A test with an engine at 48 kHz whose textures are built before it starts. */
class EngineFixture : public ::testing::Test
{
protected:
    static constexpr double kSampleRate = EngineRig::kDefaultRate;
    static constexpr int kBlock = 512;

    void SetUp() override
    {
        rig = std::make_unique<EngineRig> (kSampleRate);

        // Tests start from the kit as it sounds settled.
        rig->waitForTextureBuilds();
    }

    /** A new host rate, as a prepareToPlay gives it. */
    void prepare (double rate)
    {
        rig->prepare (rate);
        rig->waitForTextureBuilds();
    }

    juce::AudioBuffer<float>& render (int n, const juce::MidiBuffer& midi = {}) { return rig->render (n, midi); }
    int noteForSlot (int slot, bool secondPosition = false) const { return rig->noteForSlot (slot, secondPosition); }

    std::unique_ptr<EngineRig> rig;
};
