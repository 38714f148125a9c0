// Events from the audio and host threads reach the editor on the message thread, at its tick.

#include "GuiHarness.h"

#include "plugin/VorlaPulsorAudioProcessor.h"

#include <thread>

namespace
{
/** A page's view of the parameters: on every 1000 it reads the value, as a control would. */
class ParameterMirror : public EventListener
{
public:
    // The mirror registers with the processor's aggregator under "mirror". Every slot starts at
    // -1, which finalValue never returns because its range is 0 to 0.999, so a parameter that is
    // never delivered always counts as wrong.
    explicit ParameterMirror (VorlaPulsorAudioProcessor& p)
        : EventListener (p.getAggregator(), "mirror"), processor (p)
    {
        shown.fill (-1.0f);
        subscribeTo (EventIds::kParamChanged);
    }

    // The listener stops in the destructor while processor and shown are still alive, so no event
    // is delivered into an object that is being destroyed.
    ~ParameterMirror() override { stopListening(); }

    // The handler reads the value from the processor, not from the event, so however many changes
    // were merged into one delivery, the mirror holds the value stored last.
    void onEvent (int, int index) override
    {
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
        shown[(size_t) index] = processor.getParameterValue (index);
    }

    VorlaPulsorAudioProcessor& processor;
    std::array<float, ParamLayout::kNumParameters> shown;
};

class EventBridge : public GuiHarness::GuiTest
{
protected:
    VorlaPulsorAudioProcessor processor;
};

TEST_F (EventBridge, AnAutomationStormOverEveryParameterShowsTheLastValueOfEach)
{
    ParameterMirror mirror (processor);
    // For example, i = 3 gives 111 % 1000 / 1000 = 0.111, and i = 30 gives 1110 % 1000 = 110,
    // which is 0.11.
    const auto finalValue = [] (int i) { return (float) ((i * 37) % 1000) / 1000.0f; };

    std::thread host ([&]
    {
        // Rounds 0 and 1 set every parameter to 0.5 and then 0.6, and round 2 sets each parameter
        // to its own final value, so a stale value from an earlier round shows up as wrong.
        for (int round = 0; round < 3; ++round)
            for (int i = 0; i < ParamLayout::kNumParameters; ++i)
                processor.setParameterValue (i, round < 2 ? 0.5 + 0.1 * round : finalValue (i));
    });
    // The join comes before delivery, so every set has already happened and the mirror only sees
    // values from the queue.
    host.join();

    // Nothing was delivered on the host's thread; the editor's tick delivers it all.
    processor.getAggregator()->deliverQueued();

    // Exact equality is intended here: the value read back is compared with the same float
    // expression that was set.
    int wrong = 0;
    for (int i = 0; i < ParamLayout::kNumParameters; ++i)
        wrong += mirror.shown[(size_t) i] == finalValue (i) ? 0 : 1;

    EXPECT_EQ (wrong, 0);
}

TEST_F (EventBridge, TheRenderThreadKeepsGoingWhileTheMessageThreadSitsInASlowHandler)
{
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    processor.waitForTextureBuilds();

    // blocks counts the blocks the audio thread has rendered, and stop ends its loop.
    std::atomic<int> blocks { 0 };
    std::atomic<bool> stop { false };

    // A page that takes its time over every trigger.
    struct SlowPage : EventListener
    {
        using EventListener::EventListener;

        // The handler waits until 20 more blocks have been rendered, with a 10 s deadline. If
        // rendering were held up by the message thread, progressWhileInside would stay below 20,
        // and the deadline keeps the test from hanging in that case.
        void onEvent (int, int) override
        {
            ++calls;
            const auto before = blocks->load();
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;

            while (blocks->load() < before + 20 && juce::Time::getMillisecondCounter() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));

            progressWhileInside = blocks->load() - before;
        }

        // The local struct cannot capture the counter, so the pointer is assigned after
        // construction and before subscribing.
        std::atomic<int>* blocks = nullptr;
        int calls = 0, progressWhileInside = 0;
    } page (processor.getAggregator(), "slow page");
    page.blocks = &blocks;
    page.subscribeTo (EventIds::kSlotTriggered);

    // Every block carries a note-on on channel 1, note 36, velocity 1 at sample 0, plus a change
    // to parameter 47, so triggers and parameter changes both keep arriving while the handler
    // waits.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, 256);

        while (! stop)
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
            processor.processBlock (buffer, midi);
            processor.setParameterValue (47, 0.5); // the host automates while it plays
            ++blocks;
        }
    });

    // The test waits for a few blocks so that triggers are queued, then delivers them on this
    // thread, where the slow handler runs.
    GuiHarness::pumpUntil ([&] { return blocks.load() > 2; });
    processor.getAggregator()->deliverQueued();
    // The stop flag is set only after delivery returns, so the audio thread keeps running through
    // the whole slow handler.
    stop = true;
    audio.join();

    EXPECT_GE (page.calls, 1);
    EXPECT_GE (page.progressWhileInside, 20);
}
} // namespace
