#pragma once

#include "plugin/VorlaPulsorAudioProcessor.h"

#include <gtest/gtest.h>

/** A prepared processor with helpers to render blocks the way a host does. */
class ProcessorFixture : public ::testing::Test
{
protected:
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlock = 512;

    void SetUp() override
    {
        processor = std::make_unique<VorlaPulsorAudioProcessor>();
        prepare (kSampleRate, kBlock);
    }

    void prepare (double rate, int block)
    {
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);

        // Textures are built in the background; tests start from the kit as it sounds settled.
        processor->waitForTextureBuilds();
    }

    /** Renders one block of n samples with the given MIDI into a 32-channel buffer. */
    juce::AudioBuffer<float>& render (int n, juce::MidiBuffer midi = {})
    {
        buffer.setSize (ThudraSynthesizer::kNumOutputChannels, n, false, false, true);
        processor->processBlock (buffer, midi);
        return buffer;
    }

    /** Note number that plays a user slot (its first note position, two octaves up). */
    int noteForSlot (int slot, bool secondPosition = false) const
    {
        return 48 + processor->getModel().slotTable.firstNote (slot) + (secondPosition ? 1 : 0);
    }

    std::unique_ptr<VorlaPulsorAudioProcessor> processor;
    juce::AudioBuffer<float> buffer;
};
