/*
 * Plays one chosen sample per note for one slot and keeps a group of players on the same sample.
 * Loading decodes a ThumpData into shared ThumpSamples. Under one global load lock, spread hands
 * the result to this player and, recursively, to its children. publish keeps each sample alive in
 * keptAlive and exposes a raw pointer through the atomic published. The playing thread never
 * locks: resetForNote takes that pointer through acquirePublished's inUse handshake, and render
 * reads it with a raised-cosine fade, an optional one-pole colour filter and, away from 44.1 kHz,
 * a step-wise rate conversion.
 */
#include "ThumpPlayer.h"

#include "ThumpCatalogue.h"
#include "dsp/VoiceMath.h"
#include "voices/kick/ThudraParameters.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kReferenceRate = 44100.0;
// Rates within 1000 Hz of 44100 play the sample one to one: 44800 Hz is not converted, 48000 Hz
// is.
constexpr double kRateTolerance = 1000.0;

/** Serialises every load, follow and detach of every player, so master and children never take
    locks in opposite orders. Never taken by a playing thread. */
juce::CriticalSection& loadLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Numbers each player's debugName; incrementing the atomic gives distinct numbers across threads.
std::atomic<int> playerCounter { 0 };
} // namespace

ThumpPlayer::ThumpPlayer (InstrumentModel& m, const juce::String& name, int slot)
    // Listens to nothing, so it holds no aggregator: discarding a player (under a slot's locks)
    // then never takes an aggregator's lock.
    : EventListener (nullptr, "ThumpPlayer"),
      model (m),
      slotParams (m.params, slot),
      debugName ("ThumpPlayer" + juce::String (++playerCounter) + name)
{
    const auto& plain = ThumpCatalogue::plain();

    // With an empty catalogue the player starts with no sample, and render writes nothing.
    if (! plain.empty())
        loadThump (plain.front());

    resetForNote();
}

ThumpPlayer::~ThumpPlayer()
{
    stopListening();
    detachAll();
}

//==============================================================================
void ThumpPlayer::publish (const std::shared_ptr<const ThumpSamples>& samples)
{
    // keptAlive owns every sample the playing side may still read; a sample is added only once.
    if (samples != nullptr && std::find (keptAlive.begin(), keptAlive.end(), samples) == keptAlive.end())
        keptAlive.push_back (samples);

    // loaded is the lock-protected owner that getSamples hands out, and published is the lock-free
    // copy for the playing thread. published is stored before inUse is read below.
    loaded = samples;
    published.store (samples.get());

    // Whatever is neither published nor announced as in use can no longer be reached by the
    // playing side: it re-checks the published sample after announcing it (acquirePublished).
    const auto* held = inUse.load();
    // A note still playing sample A when B is published keeps A here until a later publish finds
    // that inUse no longer points at it.
    keptAlive.erase (std::remove_if (keptAlive.begin(),
                                     keptAlive.end(),
                                     [&] (auto& s) { return s != samples && s.get() != held; }),
                     keptAlive.end());
}

void ThumpPlayer::adopt (const std::shared_ptr<const ThumpSamples>& samples, const ThumpData& record)
{
    const juce::ScopedLock sl (loadLock());

    // A null sample leaves the sound as it was, while the record is still updated.
    if (samples != nullptr)
        publish (samples);

    current = record;
}

void ThumpPlayer::spread (const std::shared_ptr<const ThumpSamples>& samples, const ThumpData& record, bool onlyChangedChildren)
{
    // loadLock is a re-entrant CriticalSection already held by every caller, so adopt's own lock
    // and each child's nested spread only re-enter it.
    adopt (samples, record);

    // Children share the decoded sample instead of decoding it again.
    for (auto& child : children)
        if (! onlyChangedChildren || child->current != record)
            child->spread (samples, record, onlyChangedChildren);
}

bool ThumpPlayer::loadThump (const ThumpData& record)
{
    if (! record.isValid())
        return false;

    // A record without bytes names a file. It is reloaded through loadThumpFile, which builds a
    // new record from the file, so the shown name becomes the file name.
    if (record.getData() == nullptr || record.getSize() == 0)
        return loadThumpFile (juce::File (record.getPath()));

    // Decoded outside the lock: other players' loads never wait for this one.
    const auto samples = ThumpSamples::decode (record);

    if (samples == nullptr)
        return false;

    const juce::ScopedLock sl (loadLock());
    spread (samples, record, true);
    return true;
}

bool ThumpPlayer::loadDecoded (const std::shared_ptr<const ThumpSamples>& samples, const ThumpData& record)
{
    if (samples == nullptr || ! record.isValid())
        return false;

    const juce::ScopedLock sl (loadLock());
    // The same sample object is shared with every player reached; nothing is decoded again.
    spread (samples, record, true);
    return true;
}

bool ThumpPlayer::selectThumpByName (const juce::String& name)
{
    // Looks up the full catalogue name, for example "kick_16".
    if (auto* record = ThumpCatalogue::findByName (name))
        return loadThump (*record);

    return false;
}

bool ThumpPlayer::loadThumpFile (const juce::File& file)
{
    const auto record = ThumpData::fromFile (file);
    const auto samples = ThumpSamples::decodeFile (file);
    const juce::ScopedLock sl (loadLock());

    // A file that cannot be used is still remembered (a state saved later keeps pointing at it),
    // while the sound stays as it was.
    spread (samples, record, false);
    return samples != nullptr;
}

ThumpData ThumpPlayer::currentThump() const
{
    const juce::ScopedLock sl (loadLock());
    return current;
}

std::shared_ptr<const ThumpSamples> ThumpPlayer::getSamples() const
{
    const juce::ScopedLock sl (loadLock());
    return loaded;
}

bool ThumpPlayer::tryGetSamples (std::shared_ptr<const ThumpSamples>& samples) const
{
    // Returns false at once while another thread holds the lock, leaving samples unchanged, for
    // callers that must not wait.
    const juce::ScopedTryLock sl (loadLock());

    if (! sl.isLocked())
        return false;

    samples = loaded;
    return true;
}

void ThumpPlayer::setMaster (const std::shared_ptr<ThumpPlayer>& newMaster)
{
    const juce::ScopedLock sl (loadLock());
    master = newMaster;

    // Only this player follows the master here; its own children are not updated. A master without
    // a sample passes on just its record.
    if (newMaster != nullptr && newMaster.get() != this && newMaster->current != current)
        adopt (newMaster->loaded, newMaster->current);
}

void ThumpPlayer::addChild (const std::shared_ptr<ThumpPlayer>& child)
{
    // Rejecting itself keeps spread and detachAll from recursing into the same player without end.
    if (child == nullptr || child.get() == this)
        return;

    const juce::ScopedLock sl (loadLock());
    children.push_back (child);
}

void ThumpPlayer::detachAll()
{
    std::vector<std::shared_ptr<ThumpPlayer>> detached;

    {
        const juce::ScopedLock sl (loadLock());
        // Publishing null clears loaded and published; a sample a note still uses stays in
        // keptAlive through inUse.
        publish (nullptr);
        master.reset();
        detached.swap (children);
    }

    // Children may be destroyed here: never while holding the load lock.
    for (auto& child : detached)
        child->detachAll();
}

//==============================================================================
const ThumpSamples* ThumpPlayer::acquirePublished() noexcept
{
    auto* candidate = published.load();

    for (;;)
    {
        // The candidate is announced before it is confirmed. publish stores published before it
        // reads inUse, so either this re-read sees the new sample and the loop retries, or publish
        // sees the announced pointer and keeps that sample alive.
        inUse.store (candidate);
        auto* confirmed = published.load();

        if (confirmed == candidate)
            return candidate;

        // published changed in between, so the loop retries with the new pointer.
        candidate = confirmed;
    }
}

void ThumpPlayer::resetForNote() noexcept
{
    using namespace ThudraParameters;

    // inUse keeps naming this sample until the next note, so the sample stays alive while render
    // reads it.
    playing = acquirePublished();
    position = 0;
    fractionalPosition = 0.0f;
    fadePhase = 0.0f;
    gain = slotParams.getFloat (kThumpVol);
    fadeLength = fadeLengthFor (slotParams[kThumpLength]);
    filterState = 0.0f;
    filteredUpTo = 0;
    finished = false;

    const auto rate = model.rates.getSampleRate();
    // At 48000 Hz, readStep is 44100 / 48000 = 0.91875, so each output sample advances less than
    // one source sample.
    convertRate = std::abs (rate - kReferenceRate) > kRateTolerance;
    readStep = convertRate ? static_cast<float> (kReferenceRate / rate) : 1.0f;
    // fadePhase grows by π / (fadeLength × 44100) per source sample read. The gain cos(φ)·0.5 +
    // 0.5 therefore falls from 1 to 0 over fadeLength × 44100 source samples, at any output rate.
    fadeStep = VoiceMath::kPiF / (fadeLength * static_cast<float> (kReferenceRate)) * readStep;

    const auto filter = colourFilterFor (slotParams.getFloat (kThumpColor));
    colourMode = filter.mode;

    // colourCoefficient is left unchanged when no filter is used; filteredAt never reads it in
    // that case.
    if (colourMode != ColourMode::none)
        colourCoefficient = VoiceMath::onePoleCoefficientF (filter.cutoffHz, rate);
}

ThumpPlayer::ColourFilter ThumpPlayer::colourFilterFor (float colour) noexcept
{
    // Exactly 0.5 gives the default-constructed filter, which resetForNote treats as no filtering.
    if (colour == 0.5f)
        return {};

    // The distance from 0.5 is scaled to [0, 1] and squared. Colour 0.25 gives a low-pass at 50 +
    // 9950 × 0.25 = 2537.5 Hz, and colour 1 a high-pass at 10000 Hz.
    const auto amount = colour <= 0.5f ? 2.0f * colour : (colour - 0.5f) * 2.0f;
    return { colour <= 0.5f ? ColourMode::lowPass : ColourMode::highPass, 50.0f + 9950.0f * amount * amount };
}

float ThumpPlayer::filteredAt (int index) noexcept
{
    const auto* raw = playing->data();

    if (colourMode == ColourMode::none)
        return raw[index];

    // The one-pole runs over every sample up to the one read, also those the rate conversion
    // skips, so the result is the same as filtering the whole sample.
    const auto k = colourCoefficient;

    // filteredUpTo is reset per note and only moves forward, so each source sample enters the
    // filter once even when index repeats.
    for (; filteredUpTo <= index; ++filteredUpTo)
        filterState = k * raw[filteredUpTo] + (1.0f - k) * filterState;

    // The high-pass is the input minus its low-passed value.
    const auto y = colourMode == ColourMode::lowPass ? filterState : raw[index] - filterState;
    return juce::jlimit (-1.0f, 1.0f, y);
}

void ThumpPlayer::render (float* out, int count) noexcept
{
    // out is left as it is once the sample has ended or when none is loaded.
    if (playing == nullptr || finished)
        return;

    if (convertRate)
        renderConverted (out, count);
    else
        renderAtReferenceRate (out, count);
}

void ThumpPlayer::renderAtReferenceRate (float* out, int count) noexcept
{
    const auto length = playing->size();

    for (int i = 0; i < count; ++i)
    {
        out[i] = (std::cos (fadePhase) * 0.5f + 0.5f) * filteredAt (position) * gain;

        // The sample at the last position, or the first one read after the fade passes π, is
        // written before playback finishes.
        if (position + 1 < length && fadePhase <= VoiceMath::kPiF)
        {
            ++position;
            fadePhase += fadeStep;
        }
        else
        {
            finished = true;
            return;
        }
    }
}

void ThumpPlayer::renderConverted (float* out, int count) noexcept
{
    const auto length = playing->size();
    const auto start = static_cast<int> (fractionalPosition);

    for (int i = 0; i < count; ++i)
    {
        // Each output sample reads the nearest earlier source sample: with readStep 0.91875 and
        // start 0, i = 0, 1, 2, 3 read indices 0, 0, 1, 2.
        const auto index = start + static_cast<int> (static_cast<float> (i) * readStep);

        if (index >= length)
        {
            finished = true;
            return;
        }

        out[i] = (std::cos (fadePhase) * 0.5f + 0.5f) * filteredAt (index) * gain;

        // fractionalPosition advances with every sample and sets start for the next block, whose
        // fractional part is dropped when it is truncated.
        if (fractionalPosition < static_cast<float> (length) && fadePhase <= VoiceMath::kPiF)
        {
            fractionalPosition += readStep;
            fadePhase += fadeStep;
        }
        else
        {
            finished = true;
            return;
        }
    }
}
