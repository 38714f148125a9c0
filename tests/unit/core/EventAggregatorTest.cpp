/*
 * Checks the event aggregator's delivery rules: duplicate subscriptions, nesting limits, switching
 * off, disabled and self-removing listeners, queueing from other threads and broadcast across
 * instances. RecordingListener logs each (id, value) in arrival order and can run a hook inside
 * the delivery, which the tests use to publish from within a delivery or to stop listening
 * mid-dispatch. A publish on the test thread delivers before it returns; one from another
 * std::thread waits for deliverQueued on the test thread.
 */
#include "core/EventAggregator.h"
#include "core/SlotCounts.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct RecordingListener : EventListener
{
    using EventListener::EventListener;
    // Unsubscribes in the derived destructor, before received and onReceive are destroyed, so
    // onEvent cannot run on them afterwards.
    ~RecordingListener() override { stopListening(); }

    void onEvent (int id, int value) override
    {
        received.push_back ({ id, value });

        // The hook runs after the record, so an event raised inside it is logged after the one
        // that raised it.
        if (onReceive)
            onReceive (id, value);
    }

    std::vector<std::pair<int, int>> received;
    std::function<void (int, int)> onReceive;
};

std::shared_ptr<EventAggregator> makeAggregator()
{
    return std::make_shared<EventAggregator> ("test");
}
} // namespace

TEST (EventAggregator, SubscribingTwiceDeliversOnce)
{
    auto aggregator = makeAggregator();
    RecordingListener listener (aggregator, "listener");
    listener.subscribeTo (EventIds::kRefreshDisplay);
    listener.subscribeTo (EventIds::kRefreshDisplay);

    aggregator->publish (EventIds::kRefreshDisplay, 1);

    EXPECT_EQ (listener.received.size(), 1u);
}

TEST (EventAggregator, NestedEventsFollowTheirLimits)
{
    auto aggregator = makeAggregator();
    RecordingListener listener (aggregator, "listener");
    listener.subscribeTo (EventIds::kRefreshDisplay);
    listener.subscribeTo (EventIds::kParamChanged);

    // A 1010 raised inside a 1010 delivery is dropped at depth 1.
    listener.onReceive = [&] (int id, int value)
    {
        if (id == EventIds::kRefreshDisplay && value == 1)
            aggregator->publish (EventIds::kRefreshDisplay, 2);

        // Parameter changes nest up to three levels below the first delivery.
        if (id == EventIds::kParamChanged)
            aggregator->publish (EventIds::kParamChanged, value + 1, EventIds::kParamChangedNestingLimit);
    };

    aggregator->publish (EventIds::kRefreshDisplay, 1);
    // Trace: 0 is delivered at the top, its hook publishes 1, whose hook publishes 2, then 3; the
    // publish of 4 from inside the delivery of 3 is past the limit and dropped, so the chain ends
    // at 3.
    aggregator->publish (EventIds::kParamChanged, 0, EventIds::kParamChangedNestingLimit);

    const std::vector<std::pair<int, int>> expected {
        { EventIds::kRefreshDisplay, 1 },
        { EventIds::kParamChanged, 0 },
        { EventIds::kParamChanged, 1 },
        { EventIds::kParamChanged, 2 },
        { EventIds::kParamChanged, 3 },
    };
    EXPECT_EQ (listener.received, expected);
    // Depth is back to zero once the outermost publish returns, dropped events included.
    EXPECT_EQ (aggregator->getNestingDepth(), 0);
}

TEST (EventAggregator, SwitchedOffDeliversNothing)
{
    auto aggregator = makeAggregator();
    RecordingListener listener (aggregator, "listener");
    listener.subscribeTo (EventIds::kRefreshDisplay);

    aggregator->switchOff();
    aggregator->publish (EventIds::kRefreshDisplay, 1);

    EXPECT_TRUE (listener.received.empty());
}

TEST (EventAggregator, DisabledAndUnsubscribedListenersAreSkipped)
{
    auto aggregator = makeAggregator();
    RecordingListener a (aggregator, "a"), b (aggregator, "b");
    a.subscribeTo (EventIds::kStateLoaded);
    b.subscribeTo (EventIds::kStateLoaded);

    // A disabled listener stays subscribed but is passed over while b still gets the event.
    a.setEnabled (false);
    aggregator->publish (EventIds::kStateLoaded, 0);
    EXPECT_TRUE (a.received.empty());
    EXPECT_EQ (b.received.size(), 1u);

    // A listener that unsubscribes during delivery does not hide the next one.
    a.setEnabled (true);
    RecordingListener c (aggregator, "c");
    c.subscribeTo (EventIds::kStateLoaded);
    // a removes itself during its own delivery yet records that event; b and c each getting it
    // once shows the removal neither skipped nor repeated another listener.
    a.onReceive = [&] (int, int) { a.stopListening(); };
    aggregator->publish (EventIds::kStateLoaded, 0);
    EXPECT_EQ (a.received.size(), 1u);
    EXPECT_EQ (b.received.size(), 2u);
    EXPECT_EQ (c.received.size(), 1u);
}

TEST (EventAggregator, OtherThreadsQueueAndTheMessageThreadDeliversInOrder)
{
    auto aggregator = makeAggregator();
    RecordingListener listener (aggregator, "listener");
    listener.subscribeTo (EventIds::kKickWaveChanged);

    std::thread audio ([&]
                       {
                           for (int i = 0; i < 100; ++i)
                               aggregator->publish (EventIds::kKickWaveChanged, i);
                       });
    // Joining first means all 100 publishes have returned, so an empty log shows none was
    // delivered on that thread.
    audio.join();

    EXPECT_TRUE (listener.received.empty()) << "nothing runs on the publishing thread";

    // Delivery happens here, on the test thread, in the order 0 to 99 in which they were
    // published.
    aggregator->deliverQueued();

    ASSERT_EQ (listener.received.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ (listener.received[(size_t) i].second, i);
}

TEST (EventAggregator, ParameterChangesAndTriggersFromOtherThreadsArriveOnceEachWhateverTheirNumber)
{
    auto aggregator = makeAggregator();
    RecordingListener listener (aggregator, "listener");
    listener.subscribeTo (EventIds::kParamChanged);
    listener.subscribeTo (EventIds::kSlotTriggered);

    // Far more than any queue holds: every parameter four times, every note position twice.
    std::thread host ([&]
                      {
                          // Parameters go out in descending index order, four rounds, then each
                          // note position is posted twice.
                          for (int round = 0; round < 4; ++round)
                              for (int i = ParamLayout::kNumParameters; --i >= 0;)
                                  aggregator->publish (EventIds::kParamChanged, i, EventIds::kParamChangedNestingLimit);

                          for (int round = 0; round < 2; ++round)
                              for (int position = 0; position < kNotePositions; ++position)
                                  aggregator->post (EventIds::kSlotTriggered, position);
                      });
    host.join();

    EXPECT_TRUE (listener.received.empty());
    aggregator->deliverQueued();

    // One record per parameter and per position: kNumParameters + kNotePositions, not
    // 4·kNumParameters + 2·kNotePositions.
    ASSERT_EQ (listener.received.size(), (size_t) (ParamLayout::kNumParameters + kNotePositions));

    // Parameters arrive in ascending index order though published descending, and all before any
    // trigger.
    for (int i = 0; i < ParamLayout::kNumParameters; ++i)
        EXPECT_EQ (listener.received[(size_t) i], std::make_pair (EventIds::kParamChanged, i));

    for (int position = 0; position < kNotePositions; ++position)
        EXPECT_EQ (listener.received[(size_t) (ParamLayout::kNumParameters + position)], std::make_pair (EventIds::kSlotTriggered, position));

    // A second drain adds nothing, so the repeats were dropped rather than held back.
    aggregator->deliverQueued();
    EXPECT_EQ (listener.received.size(), (size_t) (ParamLayout::kNumParameters + kNotePositions));
}

TEST (EventAggregator, BroadcastReachesEveryInstance)
{
    auto first = makeAggregator();
    auto second = makeAggregator();
    RecordingListener a (first, "a"), b (second, "b");
    a.subscribeTo (EventIds::kSampleRateChanged);
    b.subscribeTo (EventIds::kSampleRateChanged);

    // broadcast is called on the class and reaches a listener on each aggregator once.
    EventAggregator::broadcast (EventIds::kSampleRateChanged, 0);

    EXPECT_EQ (a.received.size(), 1u);
    EXPECT_EQ (b.received.size(), 1u);
}
