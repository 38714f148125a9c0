/*
 * Runs posted jobs one at a time, in posting order, on a single background thread that starts on
 * demand. The job deque and the working flag share one mutex, and the idle condition variable lets
 * waitUntilIdle() see the moment both say nothing is left. Jobs are always run with the lock
 * released. A hold count stops post() from waking the thread; the release that brings the count to
 * zero wakes it instead.
 */
#include "BackgroundWorker.h"

BackgroundWorker::BackgroundWorker (const juce::String& threadName) : juce::Thread (threadName) {}

BackgroundWorker::~BackgroundWorker()
{
    // The queued jobs are swapped out here and destroyed only when the destructor ends. That is
    // after the thread is joined, and outside the lock.
    decltype (jobs) dropped;

    {
        const std::lock_guard<std::mutex> lock (mutex);
        dropped.swap (jobs);
    }

    signalThreadShouldExit();
    notify();
    stopThread (-1);
}

void BackgroundWorker::post (std::function<void()> job)
{
    {
        const std::lock_guard<std::mutex> lock (mutex);
        jobs.push_back (std::move (job));
    }

    // While a hold is up the job only waits in the queue. The release that ends the hold starts
    // it.
    if (holds.load() == 0)
        wake();
}

void BackgroundWorker::release()
{
    // fetch_sub returns the old count, so 1 means this call brought the count to zero.
    if (holds.fetch_sub (1) == 1)
        wake();
}

void BackgroundWorker::wake()
{
    // startThread() does nothing while the thread runs.
    startThread (juce::Thread::Priority::background);
    notify();
}

bool BackgroundWorker::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    auto done = [this] { return jobs.empty() && ! working; };

    if (done())
        return true;

    lock.unlock();
    // This wakes the thread even while a hold is up, so waiting never stalls behind a hold.
    wake();
    lock.lock();

    if (timeoutMs < 0)
    {
        idle.wait (lock, done);
        return true;
    }

    return idle.wait_for (lock, std::chrono::milliseconds (timeoutMs), done);
}

void BackgroundWorker::run()
{
    while (! threadShouldExit())
    {
        std::function<void()> job;

        {
            const std::lock_guard<std::mutex> lock (mutex);

            if (! jobs.empty())
            {
                job = std::move (jobs.front());
                jobs.pop_front();
                // working is set under the same lock as the pop. A waiter therefore never sees an
                // empty queue and an idle worker while a job is in hand.
                working = true;
            }
        }

        if (job == nullptr)
        {
            // A notify that came after the empty check is not lost, because JUCE keeps the
            // thread's event signalled until a wait takes it.
            wait (-1);
            continue;
        }

        job();
        job = nullptr; // whatever it held goes here, not under the lock

        {
            const std::lock_guard<std::mutex> lock (mutex);
            working = false;
        }

        idle.notify_all();
    }
}
