#pragma once

#include "core/EventAggregator.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>

/**
    A kick slot's pre-rendered kick: what the buffer maker played at full velocity, the number of
    valid samples, the rate it was rendered at, and whether it is out of date.

    Threads: the kick-buffer thread stores renders; the buffer voices read it on the audio
    thread without a lock, which is safe because the slot uses them only while the buffer is
    clean and no render is pending or running. Pages and exports read under getContentLock().
*/
class KickBuffer
{
public:
    static constexpr int kNumChannels = 2;
    static constexpr int kDefaultLength = 192000;

    /** Message thread. Allocates the samples, left as they are: nothing is read past the valid
        length, which starts at 0. The buffer starts dirty. */
    explicit KickBuffer (std::shared_ptr<EventAggregator> aggregator, int length = kDefaultLength);

    /** Keeps the first count samples of source's first channel in every channel, rendered at rate.
        A render of nothing, or one that does not fit, is refused and the old contents stay.
        Kick-buffer thread. */
    bool store (const juce::AudioBuffer<float>& source, int count, float rate);

    /** Marks the contents out of date, without an event. Any thread. */
    void markDirty() noexcept { dirty.store (true); }

    /** Sets the flag; clearing it tells the pages to redraw (1010, value 0). Any thread. */
    void setDirty (bool isDirty);

    bool isDirty() const noexcept { return dirty.load(); }
    int getValidLength() const noexcept { return validLength.load (std::memory_order_acquire); }

    /** The instance's rate at the last completed render; 0 before the first. */
    float getRenderRate() const noexcept { return renderRate.load (std::memory_order_acquire); }

    int getLength() const noexcept { return samples.getNumSamples(); }
    const juce::AudioBuffer<float>& getSamples() const noexcept { return samples; }

    /** Held while a render is stored. */
    const juce::CriticalSection& getContentLock() const noexcept { return contentLock; }

    /** A copy of the last completed render, for views and export. */
    struct Snapshot
    {
        juce::AudioBuffer<float> samples; // every channel, the valid length; empty before a render
        float rate = 0.0f;                // what it was rendered at; 0 before a render
        bool finished = false;            // no newer render is pending
    };

    /** Copies the last completed render without waiting: false, leaving snapshot as it was,
        while a render is being stored. Any thread but the audio thread (allocates). */
    bool trySnapshot (Snapshot& snapshot) const;

private:
    juce::AudioBuffer<float> samples;
    std::atomic<int> validLength { 0 };
    std::atomic<float> renderRate { 0.0f };
    std::atomic<bool> dirty { true };
    std::shared_ptr<EventAggregator> aggregator;
    juce::CriticalSection contentLock;

    JUCE_DECLARE_NON_COPYABLE (KickBuffer)
};
