// Grain textures built on an instance's worker: the same texture as a build in place, overtaken
// requests, teardown with builds queued or running, an audio thread that keeps rendering,
// without allocating, while a build runs, and offline renders that wait for the builds a loaded
// state asked for.

#include "AllocationCounter.h"
#include "VoiceTestSupport.h"
#include "core/BackgroundWorker.h"
#include "core/DrumType.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/grain/GranularBuffer.h"
#include "voices/hihat/HiHatSlot.h"
#include "voices/snare/SnareSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace VoiceTestSupport;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kTexture = 24000;

struct BackgroundBuild : ::testing::Test
{
    std::shared_ptr<GranularBuffer> makeBuffer (const ThumpData& record, bool onWorker, uint32_t seed = 7)
    {
        auto buffer = std::make_shared<GranularBuffer> (test.aggregator, test.model.rates, record, false, kTexture,
                                                        GranularBuffer::kSlotPositionStep,
                                                        GranularBuffer::InitialBuild::deferred, seed);

        if (onWorker)
            buffer->buildOn (worker);

        return buffer;
    }

    static std::vector<float> textureOf (const GranularBuffer& buffer)
    {
        std::vector<float> x ((size_t) buffer.getLength());
        buffer.copyTexture (x.data(), buffer.getLength());
        return x;
    }

    TestModel test { kRate };
    std::shared_ptr<BackgroundWorker> worker = std::make_shared<BackgroundWorker> ("test builder");
    ThumpData first = ThumpData::fromBytes ("first", makeWav (noiseHit (6615)), {});
    ThumpData second = ThumpData::fromBytes ("second", makeWav (noiseHit (6615, 0.5f, 5)), {});
    ThumpData unrelated = ThumpData::fromBytes ("unrelated", makeWav (noiseHit (6615, 0.3f, 9)), {});
};
} // namespace

TEST_F (BackgroundBuild, GivesTheTextureABuildInPlaceGives)
{
    // With and without the partial textures; the last request wins over queued ones.
    struct Case
    {
        const char* what;
        std::function<void (GranularBuffer&)> request;
        const ThumpData* expected;
        bool withPartials;
    };

    const std::vector<Case> cases {
        { "pending source, full", [] (GranularBuffer& b) { b.buildPendingSource(); }, &first, true },
        { "another source", [&] (GranularBuffer& b) { b.loadSource (second); }, &second, false },
        { "overtaken", [&] (GranularBuffer& b) { b.buildPendingSource(); b.loadSource (second); }, &second, false },
        { "overtaken back", [&] (GranularBuffer& b) { b.loadSource (second); b.loadSource (first); }, &first, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        auto inPlace = makeBuffer (c.withPartials ? *c.expected : unrelated, false);

        if (c.withPartials)
            inPlace->buildPendingSource();
        else
            inPlace->loadSource (*c.expected);

        ASSERT_TRUE (inPlace->isReady());

        auto background = makeBuffer (first, true);
        {
            const BackgroundWorker::ScopedHold hold (worker.get()); // all requests queue first
            c.request (*background);
            EXPECT_FALSE (background->isReady());
        }

        ASSERT_TRUE (worker->waitUntilIdle (60000));
        EXPECT_TRUE (background->isReady());
        EXPECT_EQ (background->view().available, kTexture);
        EXPECT_EQ (textureOf (*background), textureOf (*inPlace));
        EXPECT_EQ (background->getLastBuildStats().grains, inPlace->getLastBuildStats().grains);
    }
}

TEST_F (BackgroundBuild, BuffersAndWorkersMayGoWithBuildsQueuedOrRunning)
{
    // A buffer let go while its build is queued: the job finds nothing to build.
    {
        auto dropped = makeBuffer (first, true);
        const BackgroundWorker::ScopedHold hold (worker.get());
        dropped->buildPendingSource();
        dropped.reset();
    }

    EXPECT_TRUE (worker->waitUntilIdle (60000));

    // A cancelled build leaves the texture as it was (not ready).
    auto cancelled = makeBuffer (first, true);
    {
        const BackgroundWorker::ScopedHold hold (worker.get());
        cancelled->buildPendingSource();
        cancelled->cancelBuilds();
    }

    EXPECT_TRUE (worker->waitUntilIdle (60000));
    EXPECT_FALSE (cancelled->isReady());

    // The worker destroyed with builds running and queued: it joins, and the buffers live on.
    std::vector<std::shared_ptr<GranularBuffer>> buffers;

    for (int i = 0; i < 4; ++i)
    {
        buffers.push_back (makeBuffer (i % 2 == 0 ? first : second, true, (uint32_t) i + 1));
        buffers.back()->buildPendingSource();
    }

    worker.reset();

    for (auto& b : buffers)
        b->loadSource (b->getCurrentSourceName() == "first" ? second : first); // no worker: in place

    for (auto& b : buffers)
        EXPECT_TRUE (b->isReady());
}

TEST (BackgroundBuildInstance, IsDestroyedWithBuildsQueuedOrRunning)
{
    // Before and after the first prepareToPlay, and with a state load that rebuilds the kit.
    for (int round = 0; round < 3; ++round)
    {
        auto processor = std::make_unique<VorlaPulsorAudioProcessor>();
        processor->setRateAndBufferSizeDetails (kRate, 256);

        if (round > 0)
            processor->prepareToPlay (kRate, 256);

        if (round == 2)
        {
            juce::MemoryBlock state;
            processor->getStateInformation (state);
            processor->setStateInformation (state.getData(), (int) state.getSize());
        }

        // Nothing a job holds keeps the worker alive past the instance, and its thread is gone.
        const std::weak_ptr<BackgroundWorker> worker = processor->getModel().worker;
        processor.reset();
        EXPECT_TRUE (worker.expired()) << "round " << round;
    }
}

TEST (BackgroundBuildInstance, AudioThreadRendersWithoutAllocatingWhileTexturesBuild)
{
    VorlaPulsorAudioProcessor processor;
    auto& table = processor.getModel().slotTable;

    for (int slot = 0; slot < kNumUserSlots; ++slot)
        table.setType (slot, slot % 2 == 0 ? DrumType::kHiHat : DrumType::kSnare);

    table.recomputeFirstNotes();
    constexpr int kBlock = 128;
    processor.setRateAndBufferSizeDetails (kRate, kBlock);

    // Held until the audio thread runs, so that the builds overlap its blocks.
    auto& worker = *processor.getModel().worker;
    worker.hold();
    processor.prepareToPlay (kRate, kBlock);

    juce::MidiBuffer notes;

    for (int slot = 0; slot < kNumUserSlots; ++slot)
        notes.addEvent (juce::MidiMessage::noteOn (1, 48 + table.firstNote (slot), (juce::uint8) 127), slot);

    juce::MidiBuffer none;
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), kBlock);
    processor.processBlock (buffer, notes); // warm-up, not counted

    int blocksWhileBuilding = 0;
    size_t allocations = 0;
    std::string firstStack;

    std::thread audioThread ([&]
    {
        AllocationCounter::reset();

        for (int b = 0; b < 100000 && ! processor.waitForTextureBuilds (0); ++b)
        {
            const AllocationCounter::Scope scope;
            processor.processBlock (buffer, b % 64 == 0 ? notes : none);
            ++blocksWhileBuilding;
        }

        allocations = AllocationCounter::allocations();
    });

    worker.release();
    audioThread.join();
    firstStack = AllocationCounter::firstAllocationStack();

    EXPECT_GT (blocksWhileBuilding, 0);
    EXPECT_EQ (allocations, 0u) << "first allocation on the audio thread:\n" << firstStack;
    EXPECT_TRUE (processor.waitForTextureBuilds (60000));
}

TEST (BackgroundBuildInstance, AnOfflineBlockRightAfterAStateLoadPlaysEveryTextureBuilt)
{
    constexpr int kBlock = 512;
    constexpr int kGrainSlots[] = { 3, 4, 8, 9 }; // hi-hats, snare, cymbal

    VorlaPulsorAudioProcessor saved, processor;
    juce::MemoryBlock state;

    for (auto* p : { &saved, &processor })
    {
        p->setRateAndBufferSizeDetails (kRate, kBlock);
        p->prepareToPlay (kRate, kBlock);
        p->waitForTextureBuilds();
    }

    saved.getStateInformation (state);

    auto textures = [&]
    {
        std::vector<const GranularBuffer*> found;

        for (auto slot : kGrainSlots)
        {
            const auto& drumSlot = processor.getEngine().getSlot (slot);

            if (auto* hat = drumSlot.getContentsAs<HiHatSlotContents>())
                found.push_back (hat->getGrainBuffer());
            else if (auto* snare = drumSlot.getContentsAs<SnareSlotContents>())
                for (auto& buffer : snare->getGrainBuffers())
                    found.push_back (buffer.get());
        }

        return found;
    };

    // The state is loaded over a kit of toms, so that the load asks for every texture anew, and
    // with the worker held: only a block that waits for the builds itself finds them done.
    auto builtAfterFirstBlock = [&] (bool offline)
    {
        for (auto slot : kGrainSlots)
        {
            processor.getModel().slotTable.setType (slot, DrumType::kTom);
            processor.getEngine().rebuildSlot (slot);
        }

        processor.waitForTextureBuilds();
        processor.setNonRealtime (offline);

        const BackgroundWorker::ScopedHold hold (processor.getModel().worker.get());
        processor.setStateInformation (state.getData(), (int) state.getSize());
        const auto loaded = textures();
        EXPECT_EQ (loaded.size(), 6u);

        juce::AudioBuffer<float> block (ThudraSynthesizer::kNumOutputChannels, kBlock);
        juce::MidiBuffer midi;
        processor.processBlock (block, midi);

        return std::all_of (loaded.begin(), loaded.end(), [] (const GranularBuffer* t)
        {
            return t->isReady() && t->view().available == t->getLength();
        });
    };

    EXPECT_TRUE (builtAfterFirstBlock (true)) << "a bounce waits for the textures";
    EXPECT_FALSE (builtAfterFirstBlock (false)) << "playback plays on while they build";
    processor.waitForTextureBuilds();
}
