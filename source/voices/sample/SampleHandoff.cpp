#include "SampleHandoff.h"

#include <algorithm>
#include <atomic>

void SampleHandoff::publish (Ptr next)
{
    {
        const juce::SpinLock::ScopedLockType sl (liveLock);
        std::swap (live, next);
    }

    // next now holds the replaced sample: voices may still play it.
    const juce::ScopedLock rl (retiredLock);

    if (next != nullptr)
        retired.push_back (std::move (next));
}

SampleHandoff::Ptr SampleHandoff::current() const
{
    const juce::SpinLock::ScopedLockType sl (liveLock);
    return live;
}

void SampleHandoff::collectRetired()
{
    std::vector<Ptr> unused;

    {
        const juce::ScopedLock rl (retiredLock);

        // A retired sample can no longer be acquired, so a count of one (ours) stays one.
        auto firstUnused = std::stable_partition (retired.begin(), retired.end(), [] (const Ptr& p) { return p.use_count() > 1; });
        std::atomic_thread_fence (std::memory_order_acquire);
        std::move (firstUnused, retired.end(), std::back_inserter (unused));
        retired.erase (firstUnused, retired.end());
    }
}

int SampleHandoff::numRetired() const
{
    const juce::ScopedLock rl (retiredLock);
    return (int) retired.size();
}

bool SampleHandoff::tryAcquire (Ptr& holder) noexcept
{
    const juce::SpinLock::ScopedTryLockType sl (liveLock);

    if (! sl.isLocked())
        return false;

    // The sample the holder drops is either still live or retired here, so this never frees.
    holder = live;
    return true;
}
