#include "GranularBuffer.h"

#include "platform/ClassicRand.h"
#include "platform/RegularFile.h"
#include "voices/thump/ThumpCatalogue.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <limits>

static_assert (std::atomic<float>::is_always_lock_free, "texture samples are read lock-free");
static_assert (std::atomic<uint64_t>::is_always_lock_free, "the published texture is read lock-free");

namespace
{
/** File-based sources are read one at a time in the whole process. */
juce::CriticalSection& fileLoadLock()
{
    static juce::CriticalSection lock;
    return lock;
}

bool namesBytesOrFile (const ThumpData& record) noexcept
{
    return (record.getData() != nullptr && record.getSize() > 0) || record.getPath().isNotEmpty();
}

/** Channel 0 of the reader, at most maxFrames frames (a header may claim more than the data
    holds); samples that are not finite read as silence. */
bool readChannelZero (juce::AudioFormatReader* reader, juce::int64 maxFrames, std::vector<float>& source)
{
    if (reader == nullptr || reader->numChannels == 0)
        return false;

    const auto frames = std::min ({ reader->lengthInSamples, maxFrames,
                                    (juce::int64) std::numeric_limits<int>::max() });

    if (frames <= 0)
        return false;

    source.assign ((size_t) frames, 0.0f);
    float* channels[] = { source.data() };

    if (! reader->read (channels, 1, 0, (int) frames))
        return false;

    for (auto& x : source)
        if (! std::isfinite (x))
            x = 0.0f;

    return true;
}
} // namespace

GranularBuffer::GranularBuffer (std::shared_ptr<EventAggregator> aggregator,
                                const EngineRates& engineRates,
                                const ThumpData& record,
                                bool partial,
                                int textureLength,
                                float step,
                                InitialBuild initialBuild,
                                uint32_t seed)
    : eventAggregator (std::move (aggregator)),
      rates (engineRates),
      length (std::max (0, textureLength)),
      positionStep (step),
      isPart (partial),
      randomSeed (seed)
{
    // Not zeroed: readers see only what a build has published.
    textures[0].reset (new std::atomic<float>[(size_t) std::max (1, length)]);

    const juce::ScopedLock sl (buildLock);
    current = namesBytesOrFile (record) ? record : ThumpData::fromResource (kFallbackResource);
    hasSource = true;

    if (initialBuild == InitialBuild::now)
        build (! isPart);
    else
        initialPending = true;
}

GranularBuffer::~GranularBuffer() = default;

bool GranularBuffer::isCurrent (const ThumpData& record) const noexcept
{
    if (! hasSource || record.getName() != current.getName() || record.getPath() != current.getPath())
        return false;

    // Unnamed records without a path (bytes from a state) are told apart by their bytes.
    return record.getName().isNotEmpty() || record.getPath().isNotEmpty() || record.getData() == current.getData();
}

void GranularBuffer::loadSource (const ThumpData& record)
{
    {
        const juce::ScopedLock sl (buildLock);

        if (isCurrent (record))
        {
            if (! initialPending)
                return; // also ends the chain when children link back

            initialPending = false;
            build (! isPart);
        }
        else
        {
            initialPending = false;
            current = record;
            hasSource = true;
            build (false);
        }
    }

    std::vector<std::weak_ptr<GranularBuffer>> followers;

    {
        const juce::ScopedLock sl (childrenLock);
        followers = children;
    }

    for (auto& weakChild : followers)
        if (auto child = weakChild.lock())
            child->loadSource (record);
}

bool GranularBuffer::selectSourceByName (const juce::String& name)
{
    const auto& list = ThumpCatalogue::all();

    auto found = std::find_if (list.begin(), list.end(), [&] (auto& r) { return r.getName() == name; });

    if (found == list.end())
        found = std::find_if (list.begin(), list.end(), [&] (auto& r) { return r.getName().contains (name); });

    if (found == list.end())
        return false;

    loadSource (*found);
    return true;
}

void GranularBuffer::buildPendingSource()
{
    const juce::ScopedLock sl (buildLock);

    if (initialPending)
    {
        initialPending = false;
        build (! isPart);
    }
}

void GranularBuffer::addChild (const std::shared_ptr<GranularBuffer>& child)
{
    if (child == nullptr || child.get() == this)
        return;

    const juce::ScopedLock sl (childrenLock);
    children.push_back (child);
}

void GranularBuffer::clearChildren()
{
    const juce::ScopedLock sl (childrenLock);
    children.clear();
}

ThumpData GranularBuffer::getCurrentSource() const
{
    const juce::ScopedLock sl (buildLock);
    return current;
}

GrainTextureBuild::GranulateStats GranularBuffer::getLastBuildStats() const
{
    const juce::ScopedLock sl (buildLock);
    return lastStats;
}

GranularBuffer::TextureView GranularBuffer::hold (std::atomic<uint64_t>& holder) const noexcept
{
    // Mark what is published, then check it still is: a builder that republished in between
    // may already have looked at the mark and passed it over, so try again. Builds publish
    // between grains, far apart against this loop, so it settles at once.
    auto published = state.load();

    for (;;)
    {
        holder.store (published);
        const auto now = state.load();

        if (now == published)
            break;

        published = now;
    }

    return { textures[(size_t) textureOf (published)].get(), availableOf (published), length };
}

void GranularBuffer::copyTexture (float* dest, int n) const noexcept
{
    const juce::ScopedLock sl (copyLock);
    const auto texture = hold (copyHold);

    for (int i = 0; i < std::min (n, length); ++i)
        dest[i] = texture[i];

    copyHold.store (kNotHeld);
}

bool GranularBuffer::readSource (const ThumpData& record, std::vector<float>& source)
{
    juce::WavAudioFormat wav;

    if (record.getData() != nullptr && record.getSize() > 0)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (record.getData(), record.getSize(), false), true));
        return readChannelZero (reader.get(), (juce::int64) record.getSize(), source);
    }

    const juce::ScopedLock sl (fileLoadLock());

    // A path may come from a saved state: a pipe or a device there must not block the build.
    auto stream = RegularFile::open (record.getPath(), RegularFile::kMaxAudioFileBytes);

    if (stream == nullptr)
        return false;

    const auto fileBytes = stream->getTotalLength();
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    return readChannelZero (reader.get(), fileBytes, source);
}

void GranularBuffer::buildOn (std::shared_ptr<BackgroundWorker> backgroundWorker)
{
    jassert (! weak_from_this().expired()); // jobs find the buffer through a weak reference

    const juce::ScopedLock sl (buildLock);
    worker = std::move (backgroundWorker);
}

void GranularBuffer::cancelBuilds() noexcept
{
    // A queued build then does nothing; a running one stops at its next grain.
    requestNumber.fetch_add (1, std::memory_order_acq_rel);
}

void GranularBuffer::build (bool withPartialTextures)
{
    const auto sampleRate = rates.getSampleRate();
    const auto backgroundWorker = worker.lock();

    if (backgroundWorker == nullptr)
    {
        buildFrom (current, withPartialTextures, sampleRate, nullptr);
        return;
    }

    ready.store (false, std::memory_order_release);
    lastStats = {};
    const auto request = requestNumber.fetch_add (1, std::memory_order_acq_rel) + 1;

    backgroundWorker->post ([weak = weak_from_this(), record = current, withPartialTextures, sampleRate, request]
    {
        if (auto self = weak.lock())
        {
            // Only the latest request builds: one that is overtaken stops at its next grain.
            const GrainTextureBuild::StopCheck superseded = [&self, request]
            { return self->requestNumber.load (std::memory_order_acquire) != request; };

            if (! superseded())
                self->buildFrom (record, withPartialTextures, sampleRate, superseded);
        }
    });
}

void GranularBuffer::buildFrom (const ThumpData& record, bool withPartialTextures, double sampleRate,
                                const GrainTextureBuild::StopCheck& shouldStop)
{
    using namespace GrainTextureBuild;

    ready.store (false, std::memory_order_release);

    // A texture that may be sounding is rebuilt aside and replaces the old one whole; a first
    // build (or one after silence) fills in from the start, into a texture no reader holds,
    // while the kit already plays.
    const auto aside = availableOf (state.load()) > 0;

    if (! aside)
        publish (takeFreeTexture(), 0);

    const ClassicRand::ScopedSequence randomSequence (randomSeed);

    // Scratch kept per building thread: a slot builds several textures in a row, and fresh
    // pages for each would cost more than the build's arithmetic.
    thread_local std::vector<float> texture, partial;
    std::vector<float> source;

    auto stopped = [&] { return shouldStop != nullptr && shouldStop(); };

    auto finish = [&] (const GranulateStats& stats, bool isReady)
    {
        const juce::ScopedLock sl (buildLock);

        // A build that was overtaken leaves the flags to the one that overtook it.
        if (! stopped())
        {
            lastStats = stats;
            ready.store (isReady, std::memory_order_release);
        }
    };

    // A source of no more than one grain leaves no start position to cut from.
    if (! readSource (record, source) || (int) source.size() <= kGrainLength
        || conditionSource (source.data(), (int) source.size(), sampleRate) <= 0.0f)
    {
        publishSilence();
        finish ({}, false);
        return;
    }

    const auto extraHighPass = needsExtraHighPass (record.getName());
    const auto sourceLength = (int) source.size();
    texture.resize ((size_t) length);
    GranulateStats stats;

    if (! withPartialTextures)
    {
        GrainTextureBuild::ProgressCallback progress;

        if (! aside)
            progress = [&] (int builtUpTo) { publishProgress (texture.data(), availableOf (state.load()), builtUpTo); };

        stats = granulate (source.data(), sourceLength, texture.data(), length, positionStep, sampleRate, extraHighPass,
                           progress, shouldStop);

        if (aside)
        {
            if (stopped())
                return;

            publishAside (texture.data());
        }
    }
    else
    {
        stats = granulate (source.data(), sourceLength, texture.data(), length, positionStep, sampleRate, extraHighPass,
                           nullptr, shouldStop);

        // The partial textures differ from this one only through their random hops, so they
        // are granulated from the same conditioned source.
        partial.resize ((size_t) length);

        for (int k = 0; k < kNumPartialTextures && ! stopped(); ++k)
        {
            granulate (source.data(), sourceLength, partial.data(), length, positionStep, sampleRate, extraHighPass,
                       nullptr, shouldStop);
            juce::FloatVectorOperations::addWithMultiply (texture.data(), partial.data(), kPartialTextureGain, length);
        }

        if (stopped())
            return;

        finishComposite (texture.data(), length, sampleRate, extraHighPass);

        if (aside)
            publishAside (texture.data());
        else
            publishProgress (texture.data(), 0, length);
    }

    finish (stats, true);
}

int GranularBuffer::takeFreeTexture()
{
    const auto published = state.load();
    const auto front = textureOf (published);
    const uint64_t holds[] = { audioHold.load(), copyHold.load() };

    // A reader marks what it reads only after finding it published, and this thread publishes
    // before it looks at the marks, so a texture that is neither marked nor the front stays
    // unread. A mark with nothing built reads nothing, and the front may be written beyond
    // what it shows.
    auto isFree = [&] (int k)
    {
        for (auto h : holds)
            if (h != kNotHeld && textureOf (h) == k && availableOf (h) > 0)
                return false;

        return k != front || availableOf (published) == 0;
    };

    if (isFree (front))
        return front; // shows nothing: a first build fills it in as it goes

    for (int k = 0; k < kMaxTextures; ++k)
    {
        if (! isFree (k))
            continue;

        if (textures[(size_t) k] == nullptr)
            textures[(size_t) k].reset (new std::atomic<float>[(size_t) std::max (1, length)]);

        return k;
    }

    jassertfalse; // the front and two held textures leave one of four free
    return front;
}

void GranularBuffer::publish (int texture, int available) noexcept
{
    state.store (packState (texture, available));
}

void GranularBuffer::publishProgress (const float* samples, int from, int to) noexcept
{
    // Into the front texture beyond what readers may read: takeFreeTexture() chose it, and no
    // reader held it, when this build started.
    const auto published = state.load();
    auto* target = textures[(size_t) textureOf (published)].get();

    for (int i = from; i < to; ++i)
        target[(size_t) i].store (samples[i], std::memory_order_relaxed);

    publish (textureOf (published), to);
}

void GranularBuffer::publishAside (const float* samples)
{
    // Chosen only now that the build is done: the reader has had the whole build to move on to
    // the front texture, so the other one is usually free and nothing new is allocated.
    const auto target = takeFreeTexture();
    auto* dest = textures[(size_t) target].get();

    for (int i = 0; i < length; ++i)
        dest[(size_t) i].store (samples[i], std::memory_order_relaxed);

    publish (target, length);
}

void GranularBuffer::publishSilence() noexcept
{
    // Nothing is written: readers see no sample of a texture that shows nothing, and a block
    // that took the old texture plays it to its end.
    publish (textureOf (state.load()), 0);
}
