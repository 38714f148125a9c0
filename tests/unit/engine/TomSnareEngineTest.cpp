#include "EngineRig.h"
#include "VoiceTestSupport.h"
#include "voices/snare/SnareSlot.h"
#include "voices/snare/SnareVoice.h"
#include "voices/tom/TomVoice.h"

#include <gtest/gtest.h>

using namespace VoiceTestSupport;

namespace
{
struct TomSnareSlots : EngineFixture
{
    /** Plays one note on the slot and renders a second; returns the main pair and the slot's
        own pair. */
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> playSlot (int slot)
    {
        const auto length = (int) kSampleRate;
        juce::AudioBuffer<float> main (2, length), own (2, length);
        main.clear();
        own.clear();

        for (int pos = 0; pos + kBlock <= length; pos += kBlock)
        {
            juce::MidiBuffer midi;
            if (pos == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (slot), (juce::uint8) 100), 10);

            const auto& block = render (kBlock, midi);

            for (int ch = 0; ch < 2; ++ch)
            {
                main.copyFrom (ch, pos, block, ch, 0, kBlock);
                own.copyFrom (ch, pos, block, 2 * (ThudraSynthesizer::kFirstSlotBus + slot) + ch, 0, kBlock);
            }
        }

        return { std::move (main), std::move (own) };
    }
};

float rms (const juce::AudioBuffer<float>& audio, int from, int to)
{
    double sum = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            sum += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
    return (float) std::sqrt (sum / (2.0 * (to - from)));
}
} // namespace

TEST_F (TomSnareSlots, DefaultTomAndSnareSlotsPlayNotes)
{
    auto& engine = rig->getEngine();

    for (const auto slot : { 5, 6, 7, 8 })
    {
        ASSERT_TRUE (engine.getSlot (slot).isReady()) << "slot " << slot;
        const auto [main, own] = playSlot (slot);

        EXPECT_TRUE (allFinite (main)) << "slot " << slot;
        EXPECT_GT (rms (own, 0, 4800), 0.01f) << "slot " << slot << " sounds on its own bus";
        EXPECT_GT (rms (main, 0, 4800), 0.001f) << "slot " << slot << " reaches the main mix";
        EXPECT_LT (rms (own, main.getNumSamples() - 4800, main.getNumSamples()), 1e-4f) << "slot " << slot << " ends";

        for (auto& voice : engine.getSlot (slot).getContents()->voices)
            EXPECT_FALSE (voice->isVoiceActive()) << "slot " << slot;
    }
}

TEST_F (TomSnareSlots, SlotsHoldTheirVoicesAndLinkedTextures)
{
    auto& engine = rig->getEngine();

    for (const auto slot : { 5, 6, 7 })
    {
        auto& voices = engine.getSlot (slot).getContents()->voices;
        ASSERT_EQ (voices.size(), 3u);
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
    snare->getFirstGrainBuffer()->loadSource (source);
    rig->waitForTextureBuilds(); // the instance builds textures in the background

    for (auto& buffer : snare->getGrainBuffers())
    {
        EXPECT_EQ (buffer->getCurrentSourceName(), "test hit");
        EXPECT_TRUE (buffer->isReady());
        EXPECT_EQ (buffer->getLength(), GranularBuffer::kSlotLength);
    }
}

TEST_F (TomSnareSlots, FourthQuickNoteReusesTheVoiceItsStopsCut)
{
    // Each note asks the ringing voices to stop: the first voice gets its third request with
    // the fourth note, is cut, and plays that note.
    constexpr int slot = 5;
    juce::MidiBuffer midi;

    for (int n = 0; n < 4; ++n)
        midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (slot), (juce::uint8) 100), 10 + 100 * n);

    render (kBlock, midi);

    // 80 ms on, the voices that were asked to stop once and twice have faded; the first voice
    // plays its new note.
    for (int i = 0; i < (int) (0.08 * kSampleRate) / kBlock; ++i)
        render (kBlock);

    auto& voices = rig->getEngine().getSlot (slot).getContents()->voices;
    EXPECT_TRUE (voices[0]->isVoiceActive());
    EXPECT_FALSE (voices[1]->isVoiceActive());
    EXPECT_FALSE (voices[2]->isVoiceActive());
}
