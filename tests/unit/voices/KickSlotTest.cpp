#include "KickTestRig.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace ThudraParameters;

namespace
{
constexpr double kRate = 44100.0;

struct TrivialSound : juce::SynthesiserSound
{
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

/** Starts voices the way the engine does. */
struct DirectStarter : juce::Synthesiser
{
    void start (juce::SynthesiserVoice& voice, float velocity) { startVoice (&voice, sound.get(), 1, 0, velocity); }
    juce::SynthesiserSound::Ptr sound { new TrivialSound() };
};

/** A buffer voice on a kick buffer of `length` samples that all hold 1. */
struct BufferVoiceRig
{
    explicit BufferVoiceRig (int length = 4096)
    {
        juce::AudioBuffer<float> ones (1, length);
        std::fill (ones.getWritePointer (0), ones.getWritePointer (0) + length, 1.0f);
        kickBuffer->store (ones, length, (float) kRate);
        model.params.store (ParamLayout::kVelocityDepth, 0.5);
    }

    std::vector<float> render (int n)
    {
        juce::AudioBuffer<float> out (2, n);
        out.clear();
        voice.renderNextBlock (out, 0, n);
        return { out.getReadPointer (1), out.getReadPointer (1) + n };
    }

    InstrumentModel model { std::make_shared<EventAggregator> ("buffer voice test") };
    std::shared_ptr<KickBuffer> kickBuffer = std::make_shared<KickBuffer> (model.aggregator, 32768);
    ThudraBufferVoice voice { model, kickBuffer, 0 };
    DirectStarter starter;
};

/** Aborts a test that would otherwise hang forever. */
class Watchdog
{
public:
    explicit Watchdog (int seconds)
        : thread ([this, seconds]
                  {
                      for (int i = 0; i < seconds * 100 && ! done; ++i)
                          std::this_thread::sleep_for (std::chrono::milliseconds (10));

                      if (! done)
                      {
                          std::fputs ("watchdog: deadlock\n", stderr);
                          std::abort();
                      }
                  })
    {
    }

    ~Watchdog()
    {
        done = true;
        thread.join();
    }

private:
    std::atomic<bool> done { false };
    std::thread thread;
};
} // namespace

//==============================================================================
TEST (ThudraBufferVoice, PlaysAtTheVelocityGainAndFadesAt15HzOnRelease)
{
    // The slot is built before the host's rate is known: the fade must follow the rate of the note.
    for (auto rate : { 44100.0, 96000.0 })
    {
        BufferVoiceRig rig (16384);
        rig.model.rates.setSampleRate (rate);
        rig.starter.start (rig.voice, 0.5f);
        SCOPED_TRACE ("rate " + std::to_string (rate));

        // Velocity 0.5 at depth 0.5: 0.5 · 0.5 + 0.5.
        for (auto x : rig.render (64))
            ASSERT_FLOAT_EQ (x, 0.75f);

        const auto samplesFor = [rate] (double seconds) { return (int) std::lround (seconds * rate); };
        rig.voice.stopNote (0.0f, true);
        const auto fade = rig.render (samplesFor (0.060));

        // A 15 Hz envelope has fallen to 1/e after 1/(2π·15) s = 10.6 ms.
        const auto timeConstant = samplesFor (1.0 / (2.0 * juce::MathConstants<double>::pi * 15.0));
        EXPECT_NEAR (fade[(size_t) timeConstant - 1], 0.75f / std::exp (1.0f), 0.01f);

        // It ends once the smoothed envelope has reached 0.01, 70.4 ms after the request.
        rig.render (samplesFor (0.0695) - samplesFor (0.060));
        EXPECT_TRUE (rig.voice.isVoiceActive());
        rig.render (samplesFor (0.0715) - samplesFor (0.0695));
        EXPECT_FALSE (rig.voice.isVoiceActive());
        EXPECT_FALSE (rig.voice.isPlaying());
    }
}

TEST (ThudraBufferVoice, SecondStopRequestRestartsTheFadeAndTheThirdStopsAtOnce)
{
    BufferVoiceRig rig;
    rig.starter.start (rig.voice, 1.0f);
    const auto factor = (float) std::exp (-2.0 * juce::MathConstants<double>::pi * 15.0 / kRate);

    rig.voice.stopNote (0.0f, true);
    EXPECT_NEAR (rig.render (100)[99], std::pow (factor, 100.0f), 1.0e-4f);

    rig.voice.stopNote (0.0f, true);
    EXPECT_NEAR (rig.render (1)[0], factor, 1.0e-6f);

    rig.voice.stopNote (0.0f, true);
    EXPECT_FALSE (rig.voice.isVoiceActive());
}

TEST (ThudraBufferVoice, EndsAtTheBlockAfterTheLastValidSample)
{
    BufferVoiceRig rig (1024);
    rig.starter.start (rig.voice, 1.0f);

    rig.render (1024);
    EXPECT_TRUE (rig.voice.isVoiceActive());

    const auto after = rig.render (64);
    EXPECT_FALSE (rig.voice.isVoiceActive());
    EXPECT_EQ (Measure::peak (after), 0.0f);
}

//==============================================================================
TEST (KickSlot, OnceFinishedTheSlotReplaysTheBufferInsteadOfSynthesising)
{
    KickTestRig rig;
    rig.makePlainKick();
    rig.setParam (0, kTime, 0.3);
    rig.setParam (0, kThumpVol, 0.4); // the stored thump "kick_16" is part of the kick

    // Right after a change the buffer is stale: the synthesised voices play.
    ASSERT_FALSE (rig.kick().canUseBufferVoices());
    const auto live = rig.play (KickTestRig::kKickNote, 1.0f, (int) kRate);
    EXPECT_GT (Measure::peak (live), 0.5f);

    ASSERT_TRUE (rig.waitUntilBufferVoicesUsable());

    auto& kick = rig.kick();
    const auto validLength = kick.getKickBuffer()->getValidLength();
    const auto liveLength = Measure::lastAbove (live, 0.0f) + 1;

    // The buffer holds the whole kick: the maker ends on a 128-sample block, the live voice on
    // the host's 512-sample block.
    EXPECT_GT (validLength, liveLength - 512);
    EXPECT_LE (validLength, liveLength);

    const auto replayed = rig.play (KickTestRig::kKickNote, 1.0f, liveLength);
    EXPECT_TRUE (kick.getBufferVoices()[0]->isVoiceActive() || validLength < liveLength);

    for (auto& voice : rig.instance.getEngine().getSlot (0).getContents()->voices)
        EXPECT_FALSE (voice->isVoiceActive());

    // The same kick the voices synthesise; only the faded-out end of the live note, past the
    // maker's last block, is missing from the buffer.
    for (size_t i = 0; i < replayed.size(); ++i)
        ASSERT_NEAR (replayed[i], live[i], i < (size_t) validLength ? 1.0e-6f : 1.0e-4f) << "sample " << i;
}

TEST (KickSlot, EveryKickVoiceAndTheMakerPlayTheDefaultThump)
{
    KickTestRig rig;
    auto& kick = rig.kick();
    const auto master = kick.getThumpPlayer();
    ASSERT_NE (master->getSamples(), nullptr);
    EXPECT_EQ (master->currentThump().getName(), "kick_16");
    EXPECT_EQ (kick.getBufferMaker()->getThumpPlayer(), master);

    for (auto& voice : rig.instance.getEngine().getSlot (0).getContents()->voices)
    {
        auto player = dynamic_cast<ThudraVoice&> (*voice).getThumpPlayer();
        ASSERT_NE (player, master);
        EXPECT_EQ (player->currentThump(), master->currentThump());
    }

    // A thump chosen later reaches them all.
    ASSERT_TRUE (master->selectThumpByName ("misc_3"));

    for (auto& voice : rig.instance.getEngine().getSlot (0).getContents()->voices)
        EXPECT_EQ (dynamic_cast<ThudraVoice&> (*voice).getThumpPlayer()->getSamples(), master->getSamples());
}

TEST (KickSlot, TwoQuickChangesGiveOneRenderNowAndOneDeferred)
{
    KickTestRig rig;
    ASSERT_TRUE (rig.waitUntilBufferVoicesUsable());

    auto& thread = rig.kick().getUpdateThread();
    const auto stored = thread.getStoredRenders();
    const auto finished = thread.getFinishedPasses();
    const auto changedAt = juce::Time::getMillisecondCounter();

    rig.setParam (0, kEndPitch, 0.4);
    rig.setParam (0, kEndPitch, 0.45);
    EXPECT_TRUE (thread.isRenderRequested());
    EXPECT_TRUE (thread.isDeferredPending());
    EXPECT_FALSE (rig.kick().canUseBufferVoices());

    // Until the deferred render, no finishing pass: the buffer stays dirty.
    ASSERT_TRUE (rig.waitFor ([&] { return thread.getStoredRenders() == stored + 1; }, 30000));
    EXPECT_EQ (thread.getFinishedPasses(), finished);
    EXPECT_TRUE (rig.kick().getKickBuffer()->isDirty());

    ASSERT_TRUE (rig.waitFor ([&] { return thread.getFinishedPasses() == finished + 1; }, 30000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - changedAt, (juce::uint32) UpdateKickBufferThread::kDeferralMarginMs);
    EXPECT_EQ (thread.getStoredRenders(), stored + 2);
    EXPECT_FALSE (rig.kick().getKickBuffer()->isDirty());
    EXPECT_TRUE (rig.waitUntilBufferVoicesUsable());
}

TEST (KickSlot, AKickLongerThanTheBufferLeavesItDirtyAndTheVoicesPlayLive)
{
    // At 192 kHz the 192000-sample buffer holds one second; "time" 1 lasts about 1.42 s.
    constexpr double rate = 192000.0;
    KickTestRig rig (rate, 2048);
    rig.setParam (0, kTime, 1.0);

    auto& kick = rig.kick();
    auto& thread = kick.getUpdateThread();
    ASSERT_TRUE (rig.waitFor ([&] { return ! thread.isRenderRequested() && ! thread.isDeferredPending() && ! thread.isBusy(); }, 60000));

    EXPECT_EQ (thread.getStoredRenders(), 0);
    EXPECT_EQ (thread.getFinishedPasses(), 0);
    EXPECT_TRUE (kick.getKickBuffer()->isDirty());
    EXPECT_FALSE (kick.canUseBufferVoices());

    const auto x = rig.play (KickTestRig::kKickNote, 1.0f, 4096);
    EXPECT_GT (Measure::peak (x), 0.3f);
    EXPECT_TRUE (rig.instance.getEngine().getSlot (0).getContents()->voices[0]->isVoiceActive());
    EXPECT_FALSE (kick.getBufferVoices()[0]->isVoiceActive());
}

TEST (KickSlot, AudioBlocksWhileThePassFinishesLeaveTheBufferUsable)
{
    KickTestRig rig;
    auto& thread = rig.kick().getUpdateThread();

    // The message loop does not run yet: the finishing pass waits for it while audio goes on.
    const auto end = juce::Time::getMillisecondCounter() + 30000;

    while (! (thread.getFinishedPasses() > 0 && thread.isBusy()) && juce::Time::getMillisecondCounter() < end)
        rig.play (-1, 0.0f, 512);

    ASSERT_TRUE (thread.isBusy());
    rig.play (-1, 0.0f, 4 * 512);

    EXPECT_TRUE (rig.waitUntilBufferVoicesUsable());
    EXPECT_FALSE (rig.kick().getKickBuffer()->isDirty());
}

TEST (KickSlot, TearingDownWhileTheCompletionWaitsForTheMessageThreadDoesNotDeadlock)
{
    auto rig = std::make_unique<KickTestRig>();
    auto& thread = rig->kick().getUpdateThread();

    // Audio runs but the message loop does not: the finishing pass blocks on the message-manager
    // lock, still busy.
    const auto end = juce::Time::getMillisecondCounter() + 30000;

    while (! (thread.getFinishedPasses() > 0 && thread.isBusy()) && juce::Time::getMillisecondCounter() < end)
        rig->play (-1, 0.0f, 512);

    ASSERT_GT (thread.getFinishedPasses(), 0);
    ASSERT_TRUE (thread.isBusy());

    const Watchdog watchdog (10);
    rig.reset(); // joins the kick threads from the message thread
    SUCCEED();
}

TEST (KickSlot, TheDefaultInstanceStaysLight)
{
    const auto inUse = [] { const auto m = mallinfo2(); return m.uordblks + m.hblkhd; };
    const auto before = inUse();
    auto rig = std::make_unique<KickTestRig>();
    const auto used = inUse() - before;

    std::printf ("default instance: %.1f MB\n", (double) used / (1024.0 * 1024.0));
    EXPECT_LT (used, (size_t) 40 * 1024 * 1024);
}
