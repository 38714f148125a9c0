#include "KickBuffer.h"

KickBuffer::KickBuffer (std::shared_ptr<EventAggregator> eventAggregator, int length)
    : samples (kNumChannels, length), aggregator (std::move (eventAggregator))
{
    // Not cleared: a slot is rebuilt for every kit and state loaded, and clearing would touch
    // every page of a buffer of which a render fills only the kick's length.
}

bool KickBuffer::store (const juce::AudioBuffer<float>& source, int count, float rate)
{
    if (count <= 0 || count > samples.getNumSamples() || count > source.getNumSamples())
        return false;

    const juce::ScopedLock sl (contentLock);

    for (int ch = 0; ch < kNumChannels; ++ch)
        samples.copyFrom (ch, 0, source, 0, 0, count);

    validLength.store (count, std::memory_order_release);
    renderRate.store (rate, std::memory_order_release);
    return true;
}

void KickBuffer::setDirty (bool isDirty)
{
    dirty.store (isDirty);

    if (! isDirty && aggregator != nullptr)
        aggregator->publish (EventIds::kRefreshDisplay, 0);
}

bool KickBuffer::trySnapshot (Snapshot& snapshot) const
{
    const juce::ScopedTryLock sl (contentLock);

    if (! sl.isLocked())
        return false;

    const auto length = getValidLength();
    snapshot.samples.setSize (kNumChannels, length, false, false, true);

    for (int ch = 0; ch < kNumChannels; ++ch)
        snapshot.samples.copyFrom (ch, 0, samples, ch, 0, length);

    snapshot.rate = length > 0 ? getRenderRate() : 0.0f;
    snapshot.finished = ! isDirty();
    return true;
}
