#pragma once

#include "RawSample.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

/**
    Hands processed samples from the threads that prepare them to the voices that play them.

    A new sample is published by exchanging one pointer under a spin lock that the audio thread
    only try-locks, so a voice never waits: at worst it keeps the sample it had. A replaced
    sample is kept here until no voice holds it any more and is then freed by a non-audio
    thread, so the audio thread never frees a sample.

    Threads: publish, current and collectRetired on any thread but the audio thread;
    tryAcquire on the audio thread.
*/
class SampleHandoff
{
public:
    using Ptr = std::shared_ptr<const ProcessedSample>;

    /** Makes next the sample new notes play. */
    void publish (Ptr next);

    /** The sample new notes play, or null before the first. */
    Ptr current() const;

    /** Frees replaced samples that no voice holds any more. */
    void collectRetired();

    /** Replaced samples not freed yet. */
    int numRetired() const;

    /** Copies the current sample into holder; false (holder unchanged) if a publish is under
        way at this instant. Never allocates or frees. */
    bool tryAcquire (Ptr& holder) noexcept;

private:
    mutable juce::SpinLock liveLock;
    Ptr live;

    mutable juce::CriticalSection retiredLock;
    std::vector<Ptr> retired;
};
