// Grain sources chosen while a dense pattern plays: the render thread neither waits nor
// allocates, and each voice plays the new texture from the first block it sounds in after the
// texture is ready.

#include "AllocationCounter.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/hihat/HiHatSlot.h"
#include "voices/hihat/HiHatVoice.h"
#include "voices/snare/SnareSlot.h"
#include "voices/snare/SnareVoice.h"
#include "voices/thump/ThumpCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** One texture of a slot whose source is changed, and the voices that read it. */
struct Watched
{
    GranularBuffer* buffer = nullptr;
    std::vector<BaseVoice*> voices;
    int readyAt = -1, heardAt = -1; // block numbers
    int soundedWithOldTexture = 0;  // blocks after readyAt in which a voice sounded the old one
    int soundedAfterReady = 0;
};

const GranularBuffer* grainOf (BaseVoice* voice)
{
    if (auto* hat = dynamic_cast<HiHatVoice*> (voice))
        return hat->grainBuffer().get();

    if (auto* snare = dynamic_cast<SnareVoice*> (voice))
        return snare->grainBuffer().get();

    return nullptr;
}

int firstSlotOfType (ThudraSynthesizer& engine, int type)
{
    for (int i = 0; i < kNumUserSlots; ++i)
        if (engine.getSlot (i).getType() == type)
            return i;

    return -1;
}
} // namespace

TEST (GrainSourceChange, WhileADensePatternPlaysNoBlockWaitsOrAllocatesAndTheNewSourceIsHeardAtOnce)
{
    VorlaPulsorAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (kRate, kBlock);
    processor.prepareToPlay (kRate, kBlock);
    ASSERT_TRUE (processor.waitForTextureBuilds (120000));

    auto& engine = processor.getEngine();
    auto& sequencer = processor.getModel().sequencer;
    for (int step = 0; step < SequencerSettings::kStepsPerPattern; ++step)
        for (int slot = 0; slot < kNumUserSlots; ++slot)
            sequencer.setTrig (SequencerSettings::stepIndex (0, step, slot), true);

    sequencer.sequencerType = 1;
    sequencer.sequencerMode = true;

    // One change per grain drum; the snare's three textures follow its first.
    struct Change
    {
        int type;
        GranularBuffer* chosenOn = nullptr;
        std::vector<Watched> watched;
    };

    std::vector<Change> changes { { DrumType::kHiHat }, { DrumType::kCymbal }, { DrumType::kSnare } };

    for (auto& change : changes)
    {
        const auto slotIndex = firstSlotOfType (engine, change.type);
        ASSERT_GE (slotIndex, 0) << DrumType::name (change.type);
        auto& slot = engine.getSlot (slotIndex);
        std::vector<GranularBuffer*> buffers;

        if (auto* hat = slot.getContentsAs<HiHatSlotContents>())
            buffers.push_back (hat->getGrainBuffer());
        else if (auto* snare = slot.getContentsAs<SnareSlotContents>())
            for (auto& b : snare->getGrainBuffers())
                buffers.push_back (b.get());

        ASSERT_FALSE (buffers.empty());
        change.chosenOn = buffers.front();

        for (auto* buffer : buffers)
        {
            Watched w;
            w.buffer = buffer;

            for (auto& voice : slot.getContentsAs<SlotContents>()->voices)
                if (grainOf (voice.get()) == buffer)
                    w.voices.push_back (voice.get());

            ASSERT_FALSE (w.voices.empty());
            change.watched.push_back (std::move (w));
        }

        ASSERT_LE (change.watched.size(), 8u);
    }

    std::atomic<int> requested { -1 }, blocks { 0 }, heard { 0 };
    std::atomic<bool> stop { false };
    const auto droppedBefore = engine.getDroppedBlocks();
    AllocationCounter::reset();

    // Paced as a host's audio thread is. Before each block it notes which new textures are
    // ready, after it which the voices took up.
    std::thread render ([&]
    {
        juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, kBlock);
        juce::MidiBuffer start, none;
        start.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0); // pattern 0
        const auto period = std::chrono::microseconds (kBlock * 1000000 / (int) kRate);
        auto next = std::chrono::steady_clock::now();
        std::array<bool, 8> sounding {};

        const AllocationCounter::Scope counted;

        for (int n = 0; ! stop; ++n)
        {
            const auto k = requested.load();
            auto* watched = k >= 0 ? &changes[(size_t) k].watched : nullptr;

            if (watched != nullptr)
            {
                for (size_t i = 0; i < watched->size(); ++i)
                {
                    auto& w = (*watched)[i];

                    if (w.readyAt < 0 && w.buffer->isReady())
                        w.readyAt = n;

                    sounding[i] = std::any_of (w.voices.begin(), w.voices.end(), [] (auto* v) { return v->isVoiceActive(); });
                }
            }

            processor.processBlock (buffer, n == 0 ? start : none);

            if (watched != nullptr)
            {
                for (size_t i = 0; i < watched->size(); ++i)
                {
                    auto& w = (*watched)[i];

                    if (w.readyAt >= 0 && sounding[i])
                        ++w.soundedAfterReady;

                    if (w.readyAt < 0 || w.heardAt >= 0)
                        continue;

                    if (w.buffer->isTakenUp())
                    {
                        w.heardAt = n;
                        ++heard;
                    }
                    else if (sounding[i])
                        ++w.soundedWithOldTexture;
                }
            }

            ++blocks;
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    const auto& sources = ThumpCatalogue::all();

    for (size_t k = 0; k < changes.size(); ++k)
    {
        auto& change = changes[k];
        const auto current = change.chosenOn->getCurrentSourceName();
        const auto other = std::find_if (sources.begin(), sources.end(), [&] (auto& r) { return r.getName() != current; });
        ASSERT_NE (other, sources.end());

        // What the page does: returns at once, the worker builds.
        heard = 0;
        change.chosenOn->loadSource (*other);
        requested = (int) k;

        // A texture whose voices stay silent (the dense pattern may need only some of the
        // snare's three) is never taken up; two seconds of pattern tell the rest.
        const auto firstBlock = blocks.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

        while (heard < (int) change.watched.size() && blocks.load() < firstBlock + 400
               && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (5));

        // A block may still be looking at this change; the next request waits for it to end.
        requested = -1;
        const auto seen = blocks.load();
        while (blocks.load() < seen + 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        EXPECT_EQ (change.chosenOn->getCurrentSourceName(), other->getName());
    }

    stop = true;
    render.join();

    for (auto& change : changes)
    {
        SCOPED_TRACE (DrumType::name (change.type));

        EXPECT_GE (change.watched.front().heardAt, 0) << "the chosen texture was never played";

        for (auto& w : change.watched)
        {
            SCOPED_TRACE (testing::Message() << "texture " << (&w - change.watched.data()));
            EXPECT_GE (w.readyAt, 0);
            EXPECT_LE (w.soundedWithOldTexture, 1);

            if (w.soundedAfterReady > 0)
                EXPECT_GE (w.heardAt, w.readyAt) << "its voices sounded the old texture to the end";
        }
    }

    EXPECT_GT (blocks.load(), 100);
    EXPECT_EQ (AllocationCounter::allocations(), 0u) << AllocationCounter::firstAllocationStack();
    EXPECT_EQ (engine.getDroppedBlocks() - droppedBefore, 0u);
}
