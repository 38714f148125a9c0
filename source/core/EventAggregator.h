#pragma once

#include "AtomicBitSet.h"
#include "EventIds.h"
#include "ParameterArray.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

class EventListener;

/**
    The numbered-event hub of one plug-in instance.

    Events published on the message thread are delivered at once, under this instance's publish
    lock; an event raised while deliveries are in progress is dropped once the nesting depth has
    reached the event's limit. Events published on any other thread (audio, host, background)
    wait for the message thread without locks or allocation, so a real-time thread never waits
    for a listener: parameter changes (1000) and slot triggers (1014) raise a flag per value,
    so that an automation storm over every parameter loses none of them; other events go into a
    bounded queue and are delivered in order.
*/
class EventAggregator : private juce::Timer
{
public:
    /** Message thread. Registers the aggregator so that broadcasts reach it. */
    explicit EventAggregator (const juce::String& debugName);

    /** Message thread. */
    ~EventAggregator() override;

    /** Adds (id, listener) unless the pair is present. Any thread; may allocate. */
    void subscribe (int id, EventListener* listener);

    /** Removes every pair of the listener; waits for a delivery in progress. Any thread. */
    void unsubscribe (EventListener* listener);

    /** Delivers or queues the event. Any thread; never allocates. */
    void publish (int id, int value, int nestingLimit = EventIds::kDefaultNestingLimit);

    /** Leaves the event for the message thread even when called there: the engine's render
        path uses it, so a render never delivers while it holds the engine lock. Any thread;
        never allocates or locks. */
    void post (int id, int value) noexcept;

    /** Publishes the event with limit 1 on every live aggregator of the process. Message
        thread (it takes the process-wide registry lock). */
    static void broadcast (int id, int value);

    /** After this nothing is delivered any more. Any thread. */
    void switchOff();

    bool isActive() const noexcept { return active.load (std::memory_order_relaxed); }

    /** Delivers what other threads left: the queue in order, then each changed parameter once
        (in index order) and each triggered value once. The editor calls it at every tick; the
        aggregator's own timer runs it too. Message thread. */
    void deliverQueued();

    const juce::String& getDebugName() const noexcept { return debugName; }

    /** Deliveries in progress on this instance. */
    int getNestingDepth() const noexcept { return nestingDepth; }

private:
    struct QueuedEvent
    {
        std::atomic<size_t> sequence { 0 };
        int id = 0;
        int value = 0;
    };

    static constexpr size_t kQueueCapacity = 1024; // a power of two

    void timerCallback() override;
    void deliver (int id, int value);
    bool enqueue (int id, int value) noexcept;
    bool dequeue (int& id, int& value) noexcept;

    const juce::String debugName;
    std::atomic<bool> active { true };

    juce::CriticalSection publishLock;
    int nestingDepth = 0;
    std::vector<std::pair<EventListener*, int>> subscriptions;

    std::array<QueuedEvent, kQueueCapacity> queue;
    AtomicBitSet<ParamLayout::kNumParameters> changedParameters;
    AtomicBitSet<32> triggeredValues; // note positions 0..23, or slots while the sequencer plays
    std::atomic<size_t> enqueuePosition { 0 };
    std::atomic<size_t> dequeuePosition { 0 };

    JUCE_DECLARE_NON_COPYABLE (EventAggregator)
};

/**
    Base of every class that receives events. Derived classes call stopListening() first thing
    in their destructor, so that no event reaches a half-destroyed object.
*/
class EventListener
{
public:
    EventListener (std::shared_ptr<EventAggregator> aggregatorToUse, const juce::String& debugName);
    virtual ~EventListener();

    /** Called on the message thread (or the publishing thread when no message thread exists). */
    virtual void onEvent (int id, int value) = 0;

    void subscribeTo (int id);
    void stopListening();

    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled); }
    bool isEnabled() const noexcept { return enabled.load(); }

    const std::shared_ptr<EventAggregator>& getAggregator() const noexcept { return aggregator; }
    const juce::String& getListenerName() const noexcept { return listenerName; }

private:
    std::shared_ptr<EventAggregator> aggregator;
    juce::String listenerName;
    std::atomic<bool> enabled { true };

    JUCE_DECLARE_NON_COPYABLE (EventListener)
};
