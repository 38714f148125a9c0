/*
 * Plays each default tom and snare slot through a full processor at 48 kHz and checks that it
 * sounds, reaches the main mix and dies away within a second, then checks the voices and grain
 * textures each slot holds. playSlot sends one note-on, renders block by block through
 * processBlock and copies out the main pair and the slot's own pair for rms to measure.
 */
#include "VoiceTestSupport.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/snare/SnareSlot.h"
#include "voices/snare/SnareVoice.h"
#include "voices/tom/TomVoice.h"

#include <gtest/gtest.h>

using namespace VoiceTestSupport;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct ProcessorFixture : ::testing::Test
{
    ProcessorFixture()
    {
        processor.setRateAndBufferSizeDetails (kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);
    }

    /** Plays one note on the slot and renders about a second; returns the main pair and the
        slot's own pair. */
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> playSlot (int slot, int octave = 2)
    {
        // 24 per octave step, so the default octave 2 gives firstNote + 48.
        const auto note = processor.getModel().slotTable.firstNote (slot) + 24 * octave;
        juce::AudioBuffer<float> main (2, (int) kRate), own (2, (int) kRate);
        juce::AudioBuffer<float> block (VorlaPulsorAudioProcessor::kNumOutputChannels, kBlock);

        for (int pos = 0; pos + kBlock <= main.getNumSamples(); pos += kBlock)
        {
            juce::MidiBuffer midi;
            // Only the first block carries the note-on, at sample 10 with velocity 100, so the
            // rest of the second shows the hit decaying with no further MIDI.
            if (pos == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 10);

            processor.processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
            {
                main.copyFrom (ch, pos, block, ch, 0, kBlock);
                // The slot's own pair is channel 2·(kFirstSlotPair + slot) and the one after it.
                own.copyFrom (ch, pos, block, 2 * (ThudraSynthesizer::kFirstSlotPair + slot) + ch, 0, kBlock);
            }
        }

        return { std::move (main), std::move (own) };
    }

    VorlaPulsorAudioProcessor processor;
};

float rms (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double sum = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    // The mean is taken over both channels, so the divisor counts 2·(to − from) samples.
    return (float) std::sqrt (sum / (2.0 * (to - from)));
}
} // namespace

TEST_F (ProcessorFixture, DefaultTomAndSnareSlotsPlayNotes)
{
    auto& engine = processor.getEngine();

    for (const auto slot : { 5, 6, 7, 8 })
    {
        ASSERT_TRUE (engine.getSlot (slot).isReady()) << "slot " << slot;
        const auto [main, own] = playSlot (slot);

        EXPECT_TRUE (allFinite (main)) << "slot " << slot;
        // Samples 0 to 4799 are the first tenth of a second, where the hit must show on both
        // buses.
        EXPECT_GT (rms (own, 0, 4800), 0.01f) << "slot " << slot << " sounds on its own bus";
        EXPECT_GT (rms (main, 0, 4800), 0.001f) << "slot " << slot << " reaches the main mix";
        EXPECT_LT (rms (own, main.getNumSamples() - 4800, main.getNumSamples()), 1e-4f) << "slot " << slot << " ends";

        // By the end of the render every voice of the slot must have finished.
        for (auto& voice : engine.getSlot (slot).getContents()->voices)
            EXPECT_FALSE (voice->isVoiceActive()) << "slot " << slot;
    }
}

TEST_F (ProcessorFixture, SlotsHoldTheirVoicesAndLinkedTextures)
{
    auto& engine = processor.getEngine();

    for (const auto slot : { 5, 6, 7 })
    {
        auto& voices = engine.getSlot (slot).getContents()->voices;
        ASSERT_EQ (voices.size(), 3u);
        // The third voice is named after its slot and index: slot 6 gives "tom voice 6_2".
        EXPECT_EQ (dynamic_cast<TomVoice&> (*voices[2]).getName(), "tom voice " + juce::String (slot) + "_2");
    }

    auto* snare = engine.getSlot (8).getContentsAs<SnareSlotContents>();
    ASSERT_NE (snare, nullptr);
    ASSERT_EQ (snare->getGrainBuffers().size(), 3u);
    ASSERT_EQ (snare->voices.size(), 3u);

    for (size_t n = 0; n < 3; ++n)
        EXPECT_EQ (dynamic_cast<SnareVoice&> (*snare->voices[n]).grainBuffer(), snare->getGrainBuffers()[n]);

    // A source loaded into the first texture reaches the other two.
    const auto source = ThumpData::fromBytes ("test hit", makeWav (noiseHit (6615)), {});
    // 6615 samples is 0.15 s at makeWav's default 44100 Hz.
    snare->getFirstGrainBuffer()->loadSource (source);

    for (auto& buffer : snare->getGrainBuffers())
    {
        EXPECT_EQ (buffer->getCurrentSourceName(), "test hit");
        EXPECT_TRUE (buffer->isReady());
        EXPECT_EQ (buffer->getLength(), GranularBuffer::kSlotLength);
    }
}
