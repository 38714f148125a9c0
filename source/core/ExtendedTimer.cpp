/*
 * Keeps a queue of one-shot delayed calls on top of a juce::Timer. callAfterDelay stamps each call
 * with a due time from nowMs; each tick takes the past-due calls out under both locks and runs
 * them after the locks are released. runningCalls counts calls taken out but not yet finished,
 * which the destructor waits on. The slow-down variant restarts at the fast period on each fast
 * request and lengthens its period after every tick.
 */
#include "ExtendedTimer.h"

#include <algorithm>
#include <thread>

ExtendedTimer::~ExtendedTimer()
{
    {
        const juce::ScopedLock ml (mainLock);
        stopTimer();
        const juce::ScopedLock ql (queueLock);
        queue.clear();
    }

    // With the queue emptied and the timer stopped, only calls already taken out can still be
    // running; this spin keeps the members alive until they return.
    while (runningCalls.load() > 0)
        std::this_thread::yield();
}

juce::int64 ExtendedTimer::nowMs() noexcept
{
    return static_cast<juce::int64> (juce::Time::getMillisecondCounterHiRes());
}

void ExtendedTimer::timerCallback()
{
    processDueCalls();
}

void ExtendedTimer::callAfterDelay (std::function<void()> f, int delayMs, int key)
{
    const juce::ScopedLock ml (mainLock);
    const juce::ScopedLock ql (queueLock);

    // Key 0 never replaces anything. Every keyed insert removes its match first, so at most one
    // queued call holds a given non-zero key.
    if (key != 0)
    {
        auto sameKey = std::find_if (queue.begin(), queue.end(), [key] (auto& c) { return c.key == key; });

        if (sameKey != queue.end())
            queue.erase (sameKey);
    }

    queue.push_back ({ std::move (f), nowMs() + delayMs, key });
}

void ExtendedTimer::processDueCalls()
{
    std::vector<std::function<void()>> due;

    {
        const juce::ScopedLock ml (mainLock);
        const juce::ScopedLock ql (queueLock);
        const auto now = nowMs();

        for (auto it = queue.begin(); it != queue.end();)
        {
            // The comparison is strict, so a call queued with delay 0 waits until the clock has
            // moved past its stamp.
            if (it->dueMs < now)
            {
                due.push_back (std::move (it->function));
                it = queue.erase (it);
            }
            else
            {
                ++it;
            }
        }

        // The calls are counted before the locks are released, so the destructor's wait still sees
        // them after they have left the queue.
        runningCalls += static_cast<int> (due.size());
    }

    // The calls run outside the locks so that they may queue further calls.
    for (auto it = due.rbegin(); it != due.rend(); ++it)
    {
        if (*it)
            (*it)();

        // An empty function is skipped but still counted down, so the counter returns to zero.
        --runningCalls;
    }
}

void ExtendedTimer::cancelAll()
{
    const juce::ScopedLock ql (queueLock);
    queue.clear();
}

int ExtendedTimer::getNumQueuedCalls() const
{
    const juce::ScopedLock ql (queueLock);
    return static_cast<int> (queue.size());
}

void SlowDownExtendedTimer::callAfterDelayFast (std::function<void()> f, int delayMs, int key)
{
    startTimer (kFastPeriodMs);
    callAfterDelay (std::move (f), delayMs, key);
}

void SlowDownExtendedTimer::timerCallback()
{
    processDueCalls();
    // The period goes from 100 to 100 + 9900/4 = 2575, then to 2575 + 7425/4 = 4431 ms. Integer
    // division stops the climb once fewer than 4 ms remain.
    startTimer (nextPeriod (getTimerInterval()));
}
