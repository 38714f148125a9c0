#include "SplineEnvelope.h"

#include "SplineRenderer.h"

#include <algorithm>

SplineEnvelope::SplineEnvelope (const EngineRates& r) : rates (r) {}

SplineEnvelope::~SplineEnvelope()
{
    thread.signalThreadShouldExit();
    thread.notify();
    thread.waitForThreadToExit (-1);
}

juce::CriticalSection& SplineEnvelope::globalThreadLock()
{
    static juce::CriticalSection globalLock;
    return globalLock;
}

bool SplineEnvelope::update (SplineShape& shape, int n)
{
    n = std::min (n, kMaxLength);

    if (n <= 0)
        return false;

    SplineFormat::makeValid (shape);
    const auto fresh = SplineFormat::toRecords (shape);
    const auto rate = rates.getSampleRate();

    bool renderHere = false, startThread = false;

    {
        const juce::ScopedLock sl (lock);

        const auto needed = ! initialised || rate != renderRate || n != targetLength
                            || ! SplineFormat::sameForRendering (fresh, records);
        initialised = true;

        if (! needed)
            return false;

        SplineFormat::markAllPresent (shape);
        records = fresh;
        targetLength = n;
        renderRate = rate;

        if (threadActive)
        {
            // The running thread picks the newest length up when it renders again.
            backgroundLength = n;
            renderAgain = true;
        }
        else if (! renderedOnce)
        {
            renderHere = true;
        }
        else
        {
            backgroundLength = n;
            threadActive = true;
            startThread = true;
        }
    }

    if (renderHere)
        renderNow (n);
    else if (startThread)
        launchBackgroundThread();

    return true;
}

void SplineEnvelope::renderNow (int n)
{
    n = std::min (n, kMaxLength);

    if (n <= 0)
        return;

    const juce::ScopedLock pl (producerLock);
    produce (callerRecords, n);
}

void SplineEnvelope::renderNowIfRendered (int n)
{
    if (hasRendered())
        renderNow (n);
}

void SplineEnvelope::reserve (Curve& curve, int n)
{
    if ((int) curve.samples.size() >= n)
        return;

    const auto before = curve.samples.size();
    std::vector<float> grown ((size_t) n);
    curve.samples.swap (grown);
    allocated.fetch_add ((curve.samples.size() - before) * sizeof (float), std::memory_order_relaxed);
}

void SplineEnvelope::produce (SplineRecordTable& copy, int n)
{
    Curve* target = nullptr;

    {
        const juce::ScopedLock sl (lock);
        copy = records;

        // Until published again the back curve is this render's alone: takeResult only
        // exchanges a finished one.
        resultReady = false;
        target = back;
    }

    reserve (*target, n);

    // Cleared first, so a shape without segments gives a flat curve rather than an earlier one.
    std::fill_n (target->samples.begin(), n, 0.0f);
    SplineRenderer::render (copy, n, target->samples.data());

    const juce::ScopedLock sl (lock);
    target->length = n;
    resultReady = true;
    renderedOnce = true;
}

void SplineEnvelope::launchBackgroundThread()
{
    // A thread that has just decided to end may still be leaving run(); it takes no lock there.
    thread.waitForThreadToExit (-1);

    if (! thread.startThread (juce::Thread::Priority::low))
    {
        const juce::ScopedLock sl (lock);
        threadActive = false;
    }
}

void SplineEnvelope::runBackground()
{
    for (;;)
    {
        int n = 0;

        {
            const juce::ScopedLock sl (lock);
            renderAgain = false;
            n = backgroundLength;

            if (n <= 0 || thread.threadShouldExit())
            {
                threadActive = false;
                return;
            }
        }

        {
            const juce::ScopedLock pl (producerLock);
            const juce::ScopedLock gl (globalThreadLock());
            produce (threadRecords, n);
        }

        {
            // Decided under the lock, so an update either sees the thread active and asks it to
            // render again, or sees it gone and starts it anew.
            const juce::ScopedLock sl (lock);

            if (! renderAgain || thread.threadShouldExit())
            {
                threadActive = false;
                return;
            }
        }

        // Further edits arrived while rendering: let them settle before rendering again.
        thread.wait (kRenderAgainPauseMs);
    }
}

//==============================================================================
bool SplineEnvelope::takeResult() noexcept
{
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked() || ! resultReady)
        return false;

    std::swap (front, back);
    resultReady = false;
    return true;
}

bool SplineEnvelope::hasRendered() const
{
    const juce::ScopedLock sl (lock);
    return renderedOnce;
}

bool SplineEnvelope::isRenderingInBackground() const
{
    const juce::ScopedLock sl (lock);
    return threadActive;
}

bool SplineEnvelope::hasPendingResult() const
{
    const juce::ScopedLock sl (lock);
    return resultReady;
}
