#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

/**
    One thread of an instance that runs heavy work handed to it (grain texture builds) in the
    order it was posted, so that building a kit never holds up the thread that asked for it.
    The thread starts with the first job it may run and is signalled and joined when the worker
    is destroyed; jobs still queued then are dropped, and the job in progress is finished, so
    jobs must be quick to notice they are no longer wanted. Jobs must not assume the objects they
    work on still exist: they hold weak references.
*/
class BackgroundWorker : private juce::Thread
{
public:
    explicit BackgroundWorker (const juce::String& threadName);

    /** Drops the queued jobs, lets the one in progress finish and joins the thread. */
    ~BackgroundWorker() override;

    /** Queues a job. Any thread but the audio thread (it allocates). */
    void post (std::function<void()> job);

    /** Waits until every job posted so far has run (starting them if a hold kept them
        back), at most timeoutMs (−1: no limit); false on a time-out. Any thread but the
        worker's own. */
    bool waitUntilIdle (int timeoutMs = -1);

    /** While held, jobs are queued but not started: a thread that builds a whole kit is not
        slowed by the work it hands over until it is done. Holds nest; the last release starts
        what was queued. Any thread but the audio thread. */
    void hold() noexcept { holds.fetch_add (1); }
    void release();

    /** Holds the worker for a scope; a null worker is allowed. */
    class ScopedHold
    {
    public:
        explicit ScopedHold (BackgroundWorker* w) noexcept : worker (w)
        {
            if (worker != nullptr)
                worker->hold();
        }

        ~ScopedHold()
        {
            if (worker != nullptr)
                worker->release();
        }

        ScopedHold (const ScopedHold&) = delete;
        ScopedHold& operator= (const ScopedHold&) = delete;

    private:
        BackgroundWorker* worker;
    };

private:
    void run() override;
    void wake();

    std::atomic<int> holds { 0 };

    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs; // under mutex
    bool working = false;                   // under mutex

    JUCE_DECLARE_NON_COPYABLE (BackgroundWorker)
};
