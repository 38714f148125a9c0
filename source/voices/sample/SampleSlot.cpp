/*
 * Keeps one sample slot's raw sample and reference under sampleLock and publishes its processed
 * samples through the handoff for the voices. Anything that prepares a sample holds workLock,
 * either on the calling thread (load, keepMissing) or on the Worker. requestWork wakes the Worker,
 * which takes its request flags in a fixed order: a rate reload, a retry of a missing file, then a
 * processing check. The timer runs the delayed processing call and follows the tune parameter,
 * while slotTimerTick retries missing files and shapes that arrived before a sample. shutDown
 * raises stopping before it joins the worker, so every loop and request sees it.
 */
#include "SampleSlot.h"

#include "SampleLoader.h"
#include "SamplePlayerParameters.h"
#include "SampleProcessing.h"
#include "core/DrumType.h"
#include "core/EventIds.h"

#include <cstring>
#include <limits>

namespace
{
/** Embedded samples are the same when their bytes are; others when name and path are. */
bool sameReference (const ThumpData& a, const ThumpData& b)
{
    // A reference counts as having bytes only when it has both a pointer and a non-zero size.
    const auto aHasBytes = a.getData() != nullptr && a.getSize() > 0;
    const auto bHasBytes = b.getData() != nullptr && b.getSize() > 0;

    // A reference with bytes never equals one without; equal pointers skip the memcmp when both
    // share storage.
    if (aHasBytes || bHasBytes)
        return aHasBytes && bHasBytes && a.getSize() == b.getSize()
               && (a.getData() == b.getData() || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);

    return a.getName() == b.getName() && a.getPath() == b.getPath();
}

// Storage of the float frames: 2 channels of 48000 samples give 2 · 48000 · 4 = 384000 bytes.
size_t bufferBytes (const juce::AudioBuffer<float>& buffer)
{
    return (size_t) buffer.getNumChannels() * (size_t) buffer.getNumSamples() * sizeof (float);
}

// Keys under which saveState and loadState store the embedded bytes, the path and the shape.
constexpr std::string_view kBytesKey = "param_thump_data_sample_";
constexpr std::string_view kPathKey = "param_thump_path_sample_";
constexpr std::string_view kShapeKey = "sampleSplineEnvelopeElement_";
} // namespace

SampleSlot::SampleSlot (const SlotBuildContext& context)
    : SlotContents (DrumType::kSample),
      model (context.model),
      slotIndex (context.slotIndex),
      envelope (context.model.rates)
{
    for (int i = 0; i < kNumVoices; ++i)
    {
        // Each voice is held twice: as a SamplePlayerVoice for the slot's own use and in the
        // base's voices list.
        auto voice = std::make_shared<SamplePlayerVoice> (context.model, context.slotIndex, *this);
        sampleVoices.push_back (voice);
        voices.push_back (std::move (voice));
    }
}

SampleSlot::~SampleSlot()
{
    // Stops the timer and joins the worker before the members they use are destroyed.
    shutDown();
}

void SampleSlot::shutDown()
{
    // Set first so that requestWork, markForProcessing, refreshCurve and any running process give
    // up.
    stopping = true;
    stopTimer();
    cancelAll();

    worker.signalThreadShouldExit();
    // Wakes the worker from its wait(-1), so it can see the exit request and return.
    worker.notify();
    // Waits without a time-out for the worker to return.
    worker.waitForThreadToExit (-1);
}

//==============================================================================
void SampleSlot::activate()
{
    startTimer (kTimerPeriodMs);
}

void SampleSlot::release()
{
    // Stops the worker before the base class releases the slot.
    shutDown();
    SlotContents::release();
}

void SampleSlot::sampleRateChanged()
{
    SlotContents::sampleRateChanged();

    // Under the engine lock: only ask; the worker converts the sample for the new rate.
    reloadRequested = true;
    requestWork();
}

void SampleSlot::slotTimerTick()
{
    if (isMissing())
    {
        // Tried again when the file appears or changes, not on every tick.
        const auto file = SlotStateReader::fileAt (getSamplePath());
        // A file that is not there gives the default Time, which never passes the test below.
        const auto modified = file.existsAsFile() ? file.getLastModificationTime() : juce::Time();

        // Each modification time is tried once, so a file that keeps failing is not reloaded on
        // every tick.
        if (modified != juce::Time() && modified != missingFileTried)
        {
            missingFileTried = modified;
            retryRequested = true;
            requestWork();
        }
    }

    // A shape applied before any sample loaded is processed once a sample is there.
    if (pendingShape.load() && isLoaded())
    {
        pendingShape = false;
        checkRequested = true;
        requestWork();

        // Queued: the slot's timer runs under the slot's type lock, and a delivery now would
        // reach listeners that take slot locks in the other order.
        model.aggregator->post (EventIds::kRefreshDisplay, 0);
    }
}

void SampleSlot::timerCallback()
{
    processDueCalls();
    // Frees processed samples the voices no longer hold.
    handoff.collectRetired();

    // The tune reaches the sample without the page too (host automation, a restored state).
    if (isLoaded())
    {
        const auto tune = tuneParameter();

        // Comparing with requestedTune as well keeps each 50 ms tick from re-arming the delay
        // while the same value is pending; each new value restarts it.
        if (tune != processedTune.load() && tune != requestedTune)
        {
            requestedTune = tune;
            markForProcessing();
        }
    }
}

float SampleSlot::playPosition() const
{
    // The first voice reporting a position of zero or more wins; -1 when none is playing.
    for (auto& voice : sampleVoices)
    {
        const auto position = voice->playPosition();

        if (position >= 0.0f)
            return position;
    }

    return -1.0f;
}

SamplePlayerVoice* SampleSlot::getVoice (int i) const noexcept
{
    // Null for an index outside the voices.
    return juce::isPositiveAndBelow (i, (int) sampleVoices.size()) ? sampleVoices[(size_t) i].get() : nullptr;
}

SamplePlayerVoice* SampleSlot::getLastVoice() const noexcept
{
    return sampleVoices.empty() ? nullptr : sampleVoices.back().get();
}

//==============================================================================
bool SampleSlot::load (const ThumpData& reference, bool force)
{
    // Returns false without touching the slot when stopping or for an invalid reference.
    if (shouldStop() || ! reference.isValid())
        return false;

    // Held for the whole load so it cannot interleave with the worker's reload or processing.
    const juce::ScopedLock wl (workLock);
    return loadLocked (reference, force);
}

bool SampleSlot::loadFromState (juce::MemoryBlock bytes, const juce::String& path)
{
    return load (ThumpData::fromBytes ({}, std::move (bytes), path), true);
}

bool SampleSlot::loadLocked (const ThumpData& reference, bool force)
{
    {
        const juce::ScopedLock sl (sampleLock);

        // The skip needs a loaded sample too, so a missing reference equal to the new one is still
        // loaded.
        if (! force && rawSample != nullptr && sameReference (reference, currentReference))
            return true;
    }

    // Decoding runs outside sampleLock, so readers are not blocked meanwhile.
    auto raw = SampleLoader::load (reference, model.rates.getSampleRate());

    if (raw == nullptr)
        return false; // the slot keeps what it had

    // The curve is rendered for the new length before processLocked, which uses it only at that
    // length.
    refreshCurve (raw->length);

    // An embedded sample is held once: the reference keeps the bytes the state embeds.
    const auto hasBytes = reference.getData() != nullptr && reference.getSize() > 0;
    const auto kept = hasBytes ? ThumpData::fromSharedBytes (reference.getName(), raw->stateBytes, reference.getPath()) : reference;

    {
        const juce::ScopedLock sl (sampleLock);
        rawSample = raw;
        currentReference = kept;
    }

    // Still under the caller's workLock.
    processLocked (*raw);
    return true;
}

void SampleSlot::keepMissing (const ThumpData& reference)
{
    const juce::ScopedLock wl (workLock);

    {
        const juce::ScopedLock sl (sampleLock);
        // A null raw sample with a non-empty path is what isMissing reports.
        rawSample = nullptr;
        currentReference = reference;
    }

    // New notes play silence from now on.
    handoff.publish (nullptr);
    model.aggregator->publish (EventIds::kRefreshDisplay, 0);
}

void SampleSlot::retryMissingLocked()
{
    // Another load may have succeeded since the request.
    if (! isMissing())
        return;

    if (const auto file = SlotStateReader::fileAt (getCurrentReference().getPath()); file != juce::File())
        loadLocked (ThumpData::fromFile (file), true);
}

ThumpData SampleSlot::getCurrentReference() const
{
    // These accessors copy under sampleLock, so the caller keeps a consistent value after the lock
    // is released.
    const juce::ScopedLock sl (sampleLock);
    return currentReference;
}

bool SampleSlot::isLoaded() const
{
    const juce::ScopedLock sl (sampleLock);
    return rawSample != nullptr;
}

bool SampleSlot::isMissing() const
{
    const juce::ScopedLock sl (sampleLock);
    return rawSample == nullptr && currentReference.getPath().isNotEmpty();
}

std::shared_ptr<const RawSample> SampleSlot::getRawSample() const
{
    const juce::ScopedLock sl (sampleLock);
    return rawSample;
}

std::shared_ptr<const juce::MemoryBlock> SampleSlot::getStateBytes() const
{
    const juce::ScopedLock sl (sampleLock);
    return rawSample != nullptr ? rawSample->stateBytes : nullptr;
}

juce::String SampleSlot::getSamplePath() const
{
    const juce::ScopedLock sl (sampleLock);
    return currentReference.getPath();
}

size_t SampleSlot::sampleBytes() const
{
    // Counts the current processed sample only, not retired ones still waiting to be freed.
    size_t total = envelope.allocatedBytes();

    if (auto raw = getRawSample())
        total += bufferBytes (raw->buffer);

    if (auto processed = handoff.current())
        total += bufferBytes (processed->buffer);

    return total;
}

//==============================================================================
void SampleSlot::saveState (SlotStateWriter& state) const
{
    // What the slot prepared when the sample loaded: nothing is read here.
    if (auto bytes = getStateBytes(); bytes != nullptr && bytes->getSize() > 0)
        state.addBytes (kBytesKey, bytes->getData(), bytes->getSize());

    if (const auto path = getSamplePath(); path.isNotEmpty())
        state.addText (kPathKey, path);

    // The shape is written even when there is no sample.
    state.addShape (kShapeKey, getSampleShape());
}

void SampleSlot::loadState (SlotStateReader& state)
{
    // readShape is given the current shape, and the slot takes the result only when the state held
    // one.
    if (auto shape = getSampleShape(); state.readShape (kShapeKey, shape))
        applySampleShape (shape);

    const auto* data = state.attribute (kBytesKey);
    const auto path = state.text (kPathKey);

    // Embedded bytes of any size the document holds: the slot keeps the frames it plays.
    if (data != nullptr && ! data->empty())
    {
        juce::MemoryBlock bytes;

        // No size limit on the bytes; if they fail to decode, the path below is tried.
        if (state.bytes (kBytesKey, std::numeric_limits<size_t>::max(), bytes) && bytes.getSize() > 0
            && loadFromState (std::move (bytes), path))
            return;
    }

    // Neither bytes that load nor a path: the slot keeps whatever it had.
    if (path.isEmpty())
        return;

    // Opened only as a regular file of bounded size (never a device or a pipe).
    if (const auto file = SlotStateReader::fileAt (path); file != juce::File() && load (ThumpData::fromFile (file)))
        return;

    // The project keeps pointing at the sample: a later save writes the path back.
    keepMissing (ThumpData::fromPath (path));
}

//==============================================================================
SplineShape SampleSlot::getSampleShape() const
{
    return sampleShape.get();
}

void SampleSlot::applySampleShape (const SplineShape& shape)
{
    sampleShape.set (shape);

    // The next load, or the timer tick once a sample is there, picks the shape up.
    if (! isLoaded())
    {
        pendingShape = true;
        return;
    }

    pendingShape = false;
    checkRequested = true;
    requestWork();
    // Delivered at once here, unlike the queued post in slotTimerTick.
    model.aggregator->publish (EventIds::kRefreshDisplay, 0);
}

void SampleSlot::setUseEnvelope (bool on)
{
    // exchange returns the previous value, so an unchanged setting does no work.
    if (useEnvelope.exchange (on) == on)
        return;

    // Makes the check process even when the curve has not changed.
    needsProcessing = true;
    checkRequested = true;
    requestWork();
}

void SampleSlot::setTuneLockNote (bool on)
{
    const auto index = ParamLayout::index (slotIndex, SamplePlayerParameters::kTuneLockNote);

    // Any stored value above zero counts as on.
    if (on == (model.params.value (index) > 0.0))
        return;

    // Only the page reads it (to step the tune in semitones): the sample stays as it is.
    model.params.store (index, on ? 1.0 : 0.0);
}

void SampleSlot::markForProcessing()
{
    if (shouldStop())
        return;

    needsProcessing = true;
    // Marks the call as pending, so waitUntilIdle can start it early and isSettled reports
    // unsettled.
    processingScheduled = true;

    // Keyed, so a later request within the delay replaces this one.
    callAfterDelay (
        [this]
        {
            processingScheduled = false;
            checkRequested = true;
            requestWork();
        },
        kProcessingDelayMs,
        kProcessingTimerKey);
}

double SampleSlot::tuneParameter() const noexcept
{
    return model.params.value (ParamLayout::index (slotIndex, SamplePlayerParameters::kTune));
}

//==============================================================================
void SampleSlot::requestWork()
{
    if (shouldStop())
        return;

    // The worker starts on the first request, at low priority.
    if (! worker.isThreadRunning())
        worker.startThread (juce::Thread::Priority::low);

    worker.notify();
}

bool SampleSlot::waitUntilIdle (int timeoutMs)
{
    // exchange claims the pending call, so only one path starts the work.
    if (processingScheduled.exchange (false))
    {
        // The queued call finds nothing left to do when it runs.
        checkRequested = true;
        requestWork();
    }

    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    // Flags before the busy mark: the worker raises it before it takes the flags.
    while (checkRequested.load() || reloadRequested.load() || retryRequested.load() || working.load())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        // Polls every millisecond until the flags clear or the deadline passes.
        juce::Thread::sleep (1);
    }

    return true;
}

bool SampleSlot::isSettled() const
{
    if (processingScheduled.load() || checkRequested.load() || reloadRequested.load() || retryRequested.load() || working.load())
        return false;

    // A loaded slot is settled only once processedTune matches the parameter; its starting value
    // of -1 keeps a never-processed sample unsettled.
    return ! isLoaded() || (! pendingShape.load() && processedTune.load() == tuneParameter());
}

void SampleSlot::Worker::run()
{
    while (! threadShouldExit())
    {
        owner.working = true;

        {
            const juce::ScopedLock wl (owner.workLock);

            // The reload comes first so that the retry and the check below work on the sample at
            // the new rate.
            if (owner.reloadRequested.exchange (false))
                owner.reloadForRateLocked();

            if (owner.retryRequested.exchange (false))
                owner.retryMissingLocked();

            if (owner.checkRequested.exchange (false))
                owner.processingCheckLocked();
        }

        owner.working = false;

        // A request raised during the pass skips the wait, so it is handled on the next loop.
        if (! owner.reloadRequested.load() && ! owner.checkRequested.load() && ! owner.retryRequested.load())
            wait (-1);
    }
}

void SampleSlot::reloadForRateLocked()
{
    auto raw = getRawSample();
    const auto rate = model.rates.getSampleRate();

    if (raw == nullptr || raw->rate == rate)
        return;

    // A sample with state bytes is converted again from them; otherwise the reference is read once
    // more.
    auto fresh = raw->stateBytes != nullptr ? SampleLoader::reload (*raw, rate)
                                            : SampleLoader::load (getCurrentReference(), rate);

    // On failure or stop the slot keeps the sample at the old rate.
    if (fresh == nullptr || shouldStop())
        return;

    // The length changes with the rate, so the curve is rendered again.
    refreshCurve (fresh->length);

    {
        const juce::ScopedLock sl (sampleLock);
        rawSample = fresh;
    }

    processLocked (*fresh);
}

void SampleSlot::processingCheckLocked()
{
    auto raw = getRawSample();

    if (raw == nullptr)
        return;

    // Always refreshed, so a shape change is picked up even when nothing else asked for
    // processing.
    const auto curveChanged = refreshCurve (raw->length);

    if (curveChanged || needsProcessing.load())
        processLocked (*raw);
}

bool SampleSlot::refreshCurve (int length)
{
    // May start a render on the envelope's own thread.
    sampleShape.updateEnvelope (envelope, length);

    // Renders after the first run on the envelope's thread: this thread waits for the curve.
    while (envelope.isRenderingInBackground())
    {
        // Stopping returns false, so no processing follows.
        if (shouldStop())
            return false;

        juce::Thread::sleep (1);
    }

    auto changed = false;

    while (envelope.hasPendingResult())
    {
        // A false result means the result was not ready yet, so the thread yields and tries again.
        if (envelope.takeResult())
            changed = true;
        else
            juce::Thread::yield();
    }

    // A curve still at another length is rendered here on this thread.
    if (envelope.curveLength() != length)
    {
        envelope.renderNow (length);
        // takeResult is called first so that it always runs; written the other way round, a true
        // changed would skip it.
        changed = envelope.takeResult() || changed;
    }

    return changed;
}

void SampleSlot::processLocked (const RawSample& raw)
{
    // Cleared before the work, so a request raised during it sets the flag again and is not lost.
    needsProcessing = false;

    // Without usable envelope values at the raw sample's length the sample is processed unshaped.
    const auto* curve = useEnvelope.load() && envelope.isUsable() && envelope.curveLength() == raw.length
                            ? envelope.curve()
                            : nullptr;
    const auto tune = tuneParameter();
    auto processed = SampleProcessing::process (raw, curve, tune, raw.rate, [this] { return shouldStop(); });

    // A stopped run publishes nothing; voices keep the previous processed sample.
    if (processed == nullptr)
        return;

    // Set before the publish, so isSettled never sees the new sample with an old tune.
    processedTune = tune;
    handoff.publish (std::move (processed));
    handoff.collectRetired();
    model.aggregator->publish (EventIds::kRefreshDisplay, 0);
}

//==============================================================================
std::unique_ptr<SlotContents> buildSampleSlot (const SlotBuildContext& context)
{
    return std::make_unique<SampleSlot> (context);
}
