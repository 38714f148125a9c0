#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

/**
    A timer that also runs one-shot delayed calls on the message thread. A call queued with a
    non-zero key replaces the earlier queued call of this timer with the same key, so bursts of
    requests collapse into one.
*/
class ExtendedTimer : public juce::Timer
{
public:
    ExtendedTimer() = default;

    /** Stops the timer, drops queued calls and waits for a call that is running. */
    ~ExtendedTimer() override;

    /** Runs the calls that are due. Message thread. */
    void timerCallback() override;

    /** Queues f to run once at least delayMs from now. Message thread; allocates. */
    virtual void callAfterDelay (std::function<void()> f, int delayMs, int key);

    /** Runs and removes every call whose due time has passed, the one found last first. */
    virtual void processDueCalls();

    /** Drops every queued call. */
    virtual void cancelAll();

    int getNumQueuedCalls() const;

    /** The clock of the due times, milliseconds. */
    static juce::int64 nowMs() noexcept;

private:
    struct DelayedCall
    {
        std::function<void()> function;
        juce::int64 dueMs = 0;
        int key = 0;
    };

    juce::CriticalSection mainLock;
    juce::CriticalSection queueLock;
    std::atomic<int> runningCalls { 0 };
    std::vector<DelayedCall> queue;

    JUCE_DECLARE_NON_COPYABLE (ExtendedTimer)
};

/**
    An ExtendedTimer that ticks fast (every 100 ms) after activity and slows down toward every
    10 s by a quarter of the remaining distance per tick.
*/
class SlowDownExtendedTimer : public ExtendedTimer
{
public:
    static constexpr int kFastPeriodMs = 100;
    static constexpr int kSlowPeriodMs = 10000;

    /** Restarts at the fast period and queues the call. Message thread. */
    virtual void callAfterDelayFast (std::function<void()> f, int delayMs, int key);

    void timerCallback() override;

    /** The period after a tick at currentPeriodMs. */
    static int nextPeriod (int currentPeriodMs) noexcept
    {
        return currentPeriodMs + (kSlowPeriodMs - currentPeriodMs) / 4;
    }
};
