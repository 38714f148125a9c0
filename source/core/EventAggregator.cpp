/*
 * Keeps a process-wide list of live aggregators and, for each instance, (listener, id) pairs
 * guarded by a reentrant publish lock. On the message thread publish() calls matching listeners at
 * once and counts the nesting depth. Elsewhere post() stores the event as a per-parameter flag, a
 * per-trigger flag or an entry in a lock-free ring. deliverQueued(), run by a 10 ms timer or by
 * the editor, empties the ring first, then the flags.
 */
#include "EventAggregator.h"

#include <algorithm>

namespace
{
constexpr int kQueueDrainIntervalMs = 10;

struct Registry
{
    juce::CriticalSection lock;
    std::vector<EventAggregator*> aggregators;
};

// The function-local static is built on first use, so an aggregator made during static
// initialisation still finds the registry.
Registry& registry()
{
    static Registry instance;
    return instance;
}

/** True where events are delivered synchronously: the message thread, or anywhere when the
    process has no message thread at all. */
bool isDeliveryThread()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->isThisTheMessageThread();
}
} // namespace

EventAggregator::EventAggregator (const juce::String& name)
    : debugName (name.isEmpty() ? juce::String ("no debug name") : name)
{
    // Cell i starts with sequence i, which marks it free for the producer that claims position i.
    for (size_t i = 0; i < kQueueCapacity; ++i)
        queue[i].sequence.store (i, std::memory_order_relaxed);

    {
        const juce::ScopedLock sl (registry().lock);
        registry().aggregators.push_back (this);
    }

    // With no message manager there is no timer to start. In that case every thread counts as a
    // delivery thread.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer (kQueueDrainIntervalMs);
}

EventAggregator::~EventAggregator()
{
    stopTimer();

    // The registry lock is always taken before the publish lock, as broadcast() does, so the two
    // paths cannot deadlock. Waiting for publishLock also waits out a delivery on another thread.
    const juce::ScopedLock sl (registry().lock);
    const juce::ScopedLock pl (publishLock);
    auto& list = registry().aggregators;
    list.erase (std::remove (list.begin(), list.end(), this), list.end());
}

void EventAggregator::subscribe (int id, EventListener* listener)
{
    const juce::ScopedLock sl (publishLock);

    // Repeating a pair changes nothing. One listener may hold several ids.
    for (auto& s : subscriptions)
        if (s.first == listener && s.second == id)
            return;

    subscriptions.emplace_back (listener, id);
}

void EventAggregator::unsubscribe (EventListener* listener)
{
    const juce::ScopedLock sl (publishLock);
    // The lock is reentrant, so a listener may unsubscribe from inside its own onEvent().
    subscriptions.erase (std::remove_if (subscriptions.begin(),
                                         subscriptions.end(),
                                         [listener] (auto& s) { return s.first == listener; }),
                         subscriptions.end());
}

void EventAggregator::publish (int id, int value, int nestingLimit)
{
    if (! isActive())
        return;

    if (! isDeliveryThread())
    {
        post (id, value);
        return;
    }

    const juce::ScopedLock sl (publishLock);

    // Example: with limit 1, an event published at depth 0 is delivered. One published by a
    // listener at depth 1 is dropped. With limit 4, three levels of nesting still get through.
    if (nestingDepth < nestingLimit)
        deliver (id, value);
}

void EventAggregator::post (int id, int value) noexcept
{
    if (! isActive())
        return;

    // A value that already has its flag raised is merged with the earlier one, so it is delivered
    // once per drain.
    if (id == EventIds::kParamChanged && ParamLayout::isValidIndex (value))
        changedParameters.set (value);
    else if (id == EventIds::kSlotTriggered && value >= 0 && value < decltype (triggeredValues)::kNumBits)
        triggeredValues.set (value);
    else
        enqueue (id, value); // a full queue drops the event, like any undeliverable one
}

void EventAggregator::broadcast (int id, int value)
{
    const juce::ScopedLock sl (registry().lock);

    // Each call runs under the registry lock, so no aggregator can be destroyed mid-broadcast.
    for (auto* aggregator : registry().aggregators)
        aggregator->publish (id, value, EventIds::kDefaultNestingLimit);
}

void EventAggregator::switchOff()
{
    const juce::ScopedLock sl (publishLock);
    // Taking the lock makes this wait for a delivery running on another thread to finish.
    active = false;
}

void EventAggregator::deliver (int id, int value)
{
    ++nestingDepth;

    // Listeners may unsubscribe while being called, so the end is read again at every step.
    for (size_t i = 0; i < subscriptions.size() && isActive(); ++i)
    {
        // The pair is copied, so the listener can still be compared after the vector changes.
        auto [listener, listenerId] = subscriptions[i];

        if (listenerId == id && listener != nullptr && listener->isEnabled())
        {
            // Example: with [A, B, C] and i = 0, if A removes itself the list becomes [B, C].
            // Entry 0 is now B, so i wraps below zero and the loop's ++i brings it back to 0, so B
            // is not skipped.
            listener->onEvent (id, value);

            // A listener that removed itself or others shifted the list: find our place again.
            if (i < subscriptions.size() && subscriptions[i].first != listener)
                --i;
        }
    }

    --nestingDepth;
}

void EventAggregator::deliverQueued()
{
    const juce::ScopedLock sl (publishLock);

    // Called from inside a listener, this returns at once. The waiting events are left for the
    // next tick rather than nested.
    if (nestingDepth > 0)
        return;

    int id = 0, value = 0;

    // Events are taken off even when switched off, so the ring still empties.
    while (dequeue (id, value))
        if (isActive())
            deliver (id, value);

    changedParameters.drain ([this] (int index) { if (isActive()) deliver (EventIds::kParamChanged, index); });
    triggeredValues.drain ([this] (int v) { if (isActive()) deliver (EventIds::kSlotTriggered, v); });
}

void EventAggregator::timerCallback()
{
    deliverQueued();
}

// A bounded multi-producer queue (after Dmitry Vyukov): each cell's sequence number says whether
// it is free for the producer of that position or filled for the consumer.
bool EventAggregator::enqueue (int id, int value) noexcept
{
    auto position = enqueuePosition.load (std::memory_order_relaxed);

    for (;;)
    {
        // The mask works only because the capacity is a power of two.
        auto& cell = queue[position & (kQueueCapacity - 1)];
        const auto sequence = cell.sequence.load (std::memory_order_acquire);
        const auto difference = static_cast<intptr_t> (sequence) - static_cast<intptr_t> (position);

        // Example: position 5 finds cell 5 with sequence 5, so it is free and the producer claims
        // it. If the cell still holds an event from one lap earlier, the difference is negative
        // and the queue is full. If it is positive, another producer got there first, so the
        // position is reloaded. A failed compare_exchange also reloads the position.
        if (difference == 0)
        {
            if (enqueuePosition.compare_exchange_weak (position, position + 1, std::memory_order_relaxed))
            {
                cell.id = id;
                cell.value = value;
                cell.sequence.store (position + 1, std::memory_order_release);
                return true;
            }
        }
        else if (difference < 0)
        {
            return false;
        }
        else
        {
            position = enqueuePosition.load (std::memory_order_relaxed);
        }
    }
}

bool EventAggregator::dequeue (int& id, int& value) noexcept
{
    const auto position = dequeuePosition.load (std::memory_order_relaxed);
    auto& cell = queue[position & (kQueueCapacity - 1)];
    const auto sequence = cell.sequence.load (std::memory_order_acquire);

    // A filled cell has sequence position + 1; anything lower means the ring is empty.
    if (static_cast<intptr_t> (sequence) - static_cast<intptr_t> (position + 1) < 0)
        return false;

    id = cell.id;
    value = cell.value;
    dequeuePosition.store (position + 1, std::memory_order_relaxed);
    // position + capacity frees the cell for the producer one lap later.
    cell.sequence.store (position + kQueueCapacity, std::memory_order_release);
    return true;
}

//==============================================================================
EventListener::EventListener (std::shared_ptr<EventAggregator> aggregatorToUse, const juce::String& debugName)
    : aggregator (std::move (aggregatorToUse)), listenerName (debugName)
{
}

EventListener::~EventListener()
{
    stopListening();
}

void EventListener::subscribeTo (int id)
{
    // With no aggregator, subscribing and stopping do nothing.
    if (aggregator != nullptr)
        aggregator->subscribe (id, this);
}

void EventListener::stopListening()
{
    if (aggregator != nullptr)
        aggregator->unsubscribe (this);
}
