#pragma once

#include "SplineShape.h"
#include "core/EngineRates.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/**
    A drawn shape rendered into a curve of N samples, for one reader: a Morpha voice owns two
    (amplitude and pitch), a sample-player slot one.

    The reader (the consumer) owns the front curve and is the only one that reads it or
    exchanges it: takeResult() swaps in the newest finished render by exchanging two pointers,
    so a shape edited while a note plays takes effect from the next note, and the audio thread
    never copies a curve nor waits for a render. Renders go into the back curve: the first one
    on the thread that calls update(), later ones on the envelope's own background thread. At
    most one background render runs in the process at a time (globalThreadLock()).

    Curves are sized to what they hold (grown by the thread that renders, never shrunk), so an
    envelope costs about two curves of its length rather than two of the longest.

    Threads: update, renderNow and the queries marked so on the message thread; takeResult,
    curve, curveLength and isUsable on the consumer's thread (one thread at a time).
*/
class SplineEnvelope
{
public:
    /** The longest curve; longer requests are cut to it. */
    static constexpr int kMaxLength = 960000;

    /** The pause before the background thread renders again after further edits. */
    static constexpr int kRenderAgainPauseMs = 100;

    explicit SplineEnvelope (const EngineRates& rates);

    /** Joins a running background render before the curves go. Message thread. */
    ~SplineEnvelope();

    /** Renders shape for n samples if anything that shapes the curve changed since the last
        render: the shape (all but the modulation amounts), n, or the sample rate; the first call
        always renders. An invalid shape is replaced by the default one first. The first render
        runs here; later ones on the background thread. Returns whether a render was started.
        Message thread. */
    bool update (SplineShape& shape, int n);

    /** Renders the last converted shape for n samples on the calling thread. Message thread. */
    void renderNow (int n);

    /** renderNow once the envelope has rendered at least once; does nothing before. */
    void renderNowIfRendered (int n);

    //==============================================================================
    /** Takes the newest finished render, if any, as the front curve. Never waits: false when
        there is none or a render is being published at this instant. Consumer's thread. */
    bool takeResult() noexcept;

    /** The front curve: curveLength() values in [0, 1]. Consumer's thread. */
    const float* curve() const noexcept { return front->samples.data(); }
    int curveLength() const noexcept { return front->length; }

    /** The front curve holds a render. Consumer's thread. */
    bool isUsable() const noexcept { return front->length > 0; }

    //==============================================================================
    /** A render has finished at least once (it may not have been taken yet). Any thread. */
    bool hasRendered() const;

    /** The background thread is rendering or about to render again. Any thread. */
    bool isRenderingInBackground() const;

    /** A finished render waits for takeResult(). Any thread. */
    bool hasPendingResult() const;

    /** Bytes held by the two curves. Any thread. */
    size_t allocatedBytes() const noexcept { return allocated.load (std::memory_order_relaxed); }

    /** Held by every background render in the process while it copies and renders. */
    static juce::CriticalSection& globalThreadLock();

private:
    struct Curve
    {
        std::vector<float> samples;
        int length = 0;
    };

    class BackgroundThread : public juce::Thread
    {
    public:
        explicit BackgroundThread (SplineEnvelope& e) : juce::Thread ("SplineEnvelope"), owner (e) {}
        void run() override { owner.runBackground(); }

    private:
        SplineEnvelope& owner;
    };

    void runBackground();
    void launchBackgroundThread();
    void produce (SplineRecordTable& copy, int n);
    void reserve (Curve& curve, int n);

    const EngineRates& rates;

    // Guards everything below except the curves' contents; held only for short exchanges, so
    // the consumer can try-lock it without missing a note.
    juce::CriticalSection lock;

    // One render into the back curve at a time: renderNow and the background thread.
    juce::CriticalSection producerLock;

    SplineRecordTable records;       // the shape as last converted
    SplineRecordTable callerRecords; // render-now copy
    SplineRecordTable threadRecords; // background copy

    bool initialised = false;  // update() has been called
    bool renderedOnce = false;
    bool resultReady = false;  // the back curve holds a finished render
    bool threadActive = false; // the background thread renders or will render again
    bool renderAgain = false;
    int targetLength = 0;      // n of the newest render started
    int backgroundLength = 0;
    double renderRate = 0.0;   // the sample rate of the newest render started

    Curve curves[2];
    Curve* front = &curves[0];
    Curve* back = &curves[1];
    std::atomic<size_t> allocated { 0 };

    BackgroundThread thread { *this };

    JUCE_DECLARE_NON_COPYABLE (SplineEnvelope)
};
