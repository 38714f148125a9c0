#pragma once

#include "RawSample.h"
#include "SampleHandoff.h"
#include "SamplePlayerVoice.h"
#include "core/ExtendedTimer.h"
#include "voices/SlotContents.h"
#include "voices/spline/SharedSplineShape.h"
#include "voices/thump/ThumpData.h"

#include <atomic>
#include <memory>

/**
    A sample-player slot: the loaded sample, its amplitude shape and the three linked voices that
    play it.

    Loading and processing never touch the audio thread. A load decodes the reference, converts
    it to the slot's rate, renders the shape for its length and processes it (shape and tune)
    into a new sample that is then swapped in; the voices play the previous processed sample,
    or silence when there is none, until then. Later processing (a tune, shape or envelope
    change) and the reload after a sample-rate change run on the slot's own background thread
    and are swapped in the same way.

    The shape and the embedded sample bytes are read and written here by the state; the page
    talks to the last voice, which passes everything on to the slot.

    Threads: the message thread (or the host's main thread for state calls), except where noted.
*/
class SampleSlot : public SlotContents,
                   private ExtendedTimer
{
public:
    static constexpr int kNumVoices = 3;

    /** The slot's own timer: runs the delayed processing and follows the tune parameter. */
    static constexpr int kTimerPeriodMs = 50;

    /** Changes within this time are processed once. */
    static constexpr int kProcessingDelayMs = 100;
    static constexpr int kProcessingTimerKey = 666;

    explicit SampleSlot (const SlotBuildContext& context);
    ~SampleSlot() override;

    //==============================================================================
    /** Loads a reference (its bytes, else the file at its path) and swaps it in once decoded,
        converted, shaped and tuned; returns whether the slot now plays it. A reference equal to
        the current one does nothing unless forced (embedded samples compare by content, others
        by name and path). A reference that cannot be read changes nothing. Blocks the caller
        for the work, never the audio thread. */
    bool load (const ThumpData& reference, bool force = false);

    /** A sample from a state: its embedded bytes (the file at path when there are none), always
        loaded, even when equal to the current one. A state reader gives the shape first
        (applySampleShape), so that this load shapes the sample before it returns. */
    bool loadFromState (juce::MemoryBlock bytes, const juce::String& path);

    /** The reference last loaded, or the missing one a state named (invalid before either).
        Embedded bytes it carries are the ones the state embeds. Any thread. */
    ThumpData getCurrentReference() const;

    /** A sample has been loaded. Any thread. */
    bool isLoaded() const;

    /** A state named a file that is not there (or a relative path): the slot keeps it as its
        reference and is silent until the file appears or another sample loads. Any thread. */
    bool isMissing() const;

    /** The loaded sample at the slot's rate, or null. Any thread. */
    std::shared_ptr<const RawSample> getRawSample() const;

    /** What new notes play, or null. Any thread but the audio thread. */
    SampleHandoff::Ptr getProcessedSample() const { return handoff.current(); }

    //==============================================================================
    /** What a saved state embeds for the sample: prepared when it loaded, null when nothing is
        loaded. Any thread. */
    std::shared_ptr<const juce::MemoryBlock> getStateBytes() const;

    /** The path of the current sample or of the missing one, empty for none. Any thread. */
    juce::String getSamplePath() const;

    /** The amplitude shape (1024 values). Any thread. */
    SplineShape getSampleShape() const;

    /** Takes a new amplitude shape; it is rendered for the sample's length and processed in the
        background. Before a sample is loaded it waits for one: the next load uses it (and the
        slot timer checks it once more). */
    void applySampleShape (const SplineShape& shape);

    /** The sample's bytes (or, for a file too large to embed, none) and path, and its shape.
        Host's main thread. */
    void saveState (SlotStateWriter& state) const override;

    /** The shape first, so that the load shapes the sample before it returns; then the
        embedded bytes, or else (none, or none that decode) the file at the path; a path that
        loads nothing is kept as the missing reference. Host's main thread. */
    void loadState (SlotStateReader& state) override;

    //==============================================================================
    /** Applies the amplitude shape to the sample or not; processes again on a change. */
    void setUseEnvelope (bool on);
    bool getUseEnvelope() const noexcept { return useEnvelope.load(); }

    /** Stores the "tune lock note" choice. */
    void setTuneLockNote (bool on);

    /** The files the slot's page steps through (a folder's files, or files dropped together),
        kept for the next page of the slot; not part of the state. Message thread. */
    void setBrowseList (juce::StringArray paths) { browseList = std::move (paths); }
    const juce::StringArray& getBrowseList() const noexcept { return browseList; }

    /** Asks for processing 100 ms from now; further requests within that time replace it. */
    void markForProcessing();

    /** Starts delayed processing at once and waits until no load, processing or reload is
        pending or running; false on time-out. For tests, tools and the state writer. */
    bool waitUntilIdle (int timeoutMs);

    /** No load, processing or reload is pending or running, and the sample played is processed
        for the current tune. */
    bool isSettled() const override;

    //==============================================================================
    SamplePlayerVoice* getVoice (int i) const noexcept;
    SamplePlayerVoice* getLastVoice() const noexcept;

    /** The processed samples the voices take at note start. */
    SampleHandoff& getHandoff() noexcept { return handoff; }

    /** Bytes held by the raw and processed samples and the shape's curves. Any thread. */
    size_t sampleBytes() const;

    //==============================================================================
    void activate() override;
    void release() override;
    void sampleRateChanged() override;
    void slotTimerTick() override;
    float playPosition() const override;

private:
    class Worker : public juce::Thread
    {
    public:
        explicit Worker (SampleSlot& s) : juce::Thread ("SampleSlot"), owner (s) {}
        void run() override;

    private:
        SampleSlot& owner;
    };

    void timerCallback() override;
    void shutDown();

    bool loadLocked (const ThumpData& reference, bool force);
    void keepMissing (const ThumpData& reference);
    void retryMissingLocked();
    bool refreshCurve (int length);
    void processLocked (const RawSample& raw);
    void processingCheckLocked();
    void reloadForRateLocked();
    void requestWork();
    bool shouldStop() const noexcept { return stopping.load (std::memory_order_relaxed); }
    double tuneParameter() const noexcept;

    InstrumentModel& model;
    const int slotIndex;
    std::vector<std::shared_ptr<SamplePlayerVoice>> sampleVoices;

    // Held by whoever prepares a sample (a load, processing, a reload), so only one runs at a
    // time; never taken by the audio thread. The envelope is used only under it.
    juce::CriticalSection workLock;
    SplineEnvelope envelope;

    // What other threads read: the shape (behind its own lock); the loaded sample and the
    // reference, behind sampleLock.
    SharedSplineShape sampleShape;
    mutable juce::CriticalSection sampleLock;
    std::shared_ptr<const RawSample> rawSample;
    ThumpData currentReference;

    SampleHandoff handoff;

    std::atomic<bool> useEnvelope { true };
    std::atomic<bool> needsProcessing { false };
    std::atomic<bool> checkRequested { false };
    std::atomic<bool> reloadRequested { false };
    std::atomic<bool> retryRequested { false };
    std::atomic<bool> working { false };
    std::atomic<bool> processingScheduled { false };
    std::atomic<bool> pendingShape { false };
    std::atomic<bool> stopping { false };
    std::atomic<double> processedTune { -1.0 };
    double requestedTune = -1.0; // message thread
    juce::StringArray browseList; // message thread
    juce::Time missingFileTried; // message thread: the missing file's time when last tried

    Worker worker { *this };

    JUCE_DECLARE_NON_COPYABLE (SampleSlot)
};

/** The factory row of the sample type. Message thread; allocates. */
std::unique_ptr<SlotContents> buildSampleSlot (const SlotBuildContext& context);
