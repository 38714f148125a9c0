#pragma once

#include "GrainTextureBuild.h"
#include "core/BackgroundWorker.h"
#include "core/EngineRates.h"
#include "core/EventAggregator.h"
#include "voices/thump/ThumpData.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/**
    A long mono grain texture built from a short source sample (a ThumpData record): the source
    is cut into Hann-windowed, individually normalised grains that overlap densely, then
    filtered and limited. The snare's grain layer and the hi-hat and cymbal voices play it.

    The texture is allocated at construction; a rebuild of a texture that may be sounding is
    written into a second one (a third or fourth only while readers still hold older ones), all
    allocated by the building thread. Builds are heavy and run on the thread that loads (message
    thread, state loading or a background thread) or, once buildOn() names one, on the
    instance's worker; never on the audio thread. Builds of one buffer are serialised. Readers
    take a TextureView once per block: it names one texture and the number of its samples built
    so far, so a voice that plays during a first build hears the texture as far as it is built
    and silence beyond, and never reads outside the texture. A builder never writes into a
    texture a reader holds, however many builds finish during one block.

    Children follow their parent's source: a record loaded into a buffer is loaded into each of
    its children in turn (children may link back; a child that already holds the record stops
    the chain). A parent does not keep its children alive.
*/
class GranularBuffer : public std::enable_shared_from_this<GranularBuffer>
{
public:
    static constexpr int kGrainLength = GrainTextureBuild::kGrainLength;

    /** The length and source advance per grain (in grain lengths) the slots use. */
    static constexpr int kSlotLength = 192000;
    static constexpr float kSlotPositionStep = 0.4f;

    /** The source used when the given record names neither bytes nor a file. */
    static constexpr const char* kFallbackResource = "QV_Hat45_wav";

    /** The partial textures a full buffer adds to its own at construction. */
    static constexpr int kNumPartialTextures = 4;
    static constexpr float kPartialTextureGain = 0.2f;

    enum class InitialBuild
    {
        /** Build the constructor's record (with the partial textures) at once. */
        now,

        /** Leave it pending: the first loadSource of another record replaces it without ever
            building it, which is what a slot that selects its default source right after
            construction wants. The owner calls buildPendingSource() before the buffer is played. */
        deferred
    };

    /** What a reader sees of the texture during one block. Audio thread. */
    struct TextureView
    {
        const std::atomic<float>* samples = nullptr;
        int available = 0; // samples built so far
        int length = 0;    // the texture's full length

        /** Sample i of the texture; 0 where it is not built yet or outside it. */
        float operator[] (int i) const noexcept
        {
            return static_cast<unsigned> (i) < static_cast<unsigned> (available)
                       ? samples[i].load (std::memory_order_relaxed)
                       : 0.0f;
        }
    };

    /** Loads record (or the fallback resource) and, unless isPart, adds the partial textures.
        length is the texture length in samples, positionStep the source advance per grain as a
        fraction of the grain length. Every build draws its random grain hops from the sequence
        randomSeed starts, so a texture depends only on its source, length, rate and seed: a
        slot rebuilt from a saved state sounds as the saved one did. Buffers that should differ
        from each other get different seeds. The loading thread. */
    GranularBuffer (std::shared_ptr<EventAggregator> aggregator,
                    const EngineRates& rates,
                    const ThumpData& record,
                    bool isPart = false,
                    int length = kSlotLength,
                    float positionStep = kSlotPositionStep,
                    InitialBuild initialBuild = InitialBuild::now,
                    uint32_t randomSeed = 1);

    ~GranularBuffer();

    /** Rebuilds the texture from record unless it is already the current source (same name
        and path; for records with neither, the same bytes), then loads it into the children.
        A failed build leaves the buffer not ready and silent. The loading thread. */
    void loadSource (const ThumpData& record);

    /** Loads the compiled-in sample named name, or else the first whose name contains name (so
        an empty name loads the first). Returns false, changing nothing, when none matches. The
        loading thread. */
    bool selectSourceByName (const juce::String& name);

    /** Builds the constructor's record if InitialBuild::deferred left it pending and no other
        record was loaded since. The loading thread. */
    void buildPendingSource();

    /** From now on builds run on the worker, in the order they are asked for, and the loading
        thread returns at once; a build asked for while an earlier one is queued or running
        overtakes it. Until its build has run, readers hear what the texture held before and
        then the new texture as far as it is built (a texture with partial textures only once
        it is complete); the result is the one building in place gives. The buffer must be
        owned by a shared pointer. Message thread, before the first build. */
    void buildOn (std::shared_ptr<BackgroundWorker> worker);

    /** Abandons builds queued or running on the worker: a queued one does nothing, a running
        one stops at its next grain. Message thread; call when the slot lets the buffer go. */
    void cancelBuilds() noexcept;

    /** child will load every record this buffer loads. Message thread. */
    void addChild (const std::shared_ptr<GranularBuffer>& child);
    void clearChildren();

    /** The record last loaded (or pending). Any thread but the audio thread. */
    ThumpData getCurrentSource() const;
    juce::String getCurrentSourceName() const { return getCurrentSource().getName(); }

    /** The last build succeeded. Any thread. */
    bool isReady() const noexcept { return ready.load (std::memory_order_acquire); }

    /** The texture length in samples; fixed. Any thread. */
    int getLength() const noexcept { return length; }
    float getPositionStep() const noexcept { return positionStep; }
    bool isPartialTexture() const noexcept { return isPart; }

    /** The texture as far as it is built. Audio thread: once per block, so that a texture
        rebuilt aside is taken up whole at the start of a block. */
    TextureView view() const noexcept { return hold (audioHold); }

    /** The audio thread has taken the published texture up: a voice took a view since it was
        published. Any thread; for tests and displays. */
    bool isTakenUp() const noexcept
    {
        const auto held = audioHold.load();
        return held != kNotHeld && textureOf (held) == textureOf (state.load());
    }

    /** Copies the texture (zeros where it is not built) into dest[0, min(n, length)). Any
        thread; for displays, export and tests. */
    void copyTexture (float* dest, int n) const noexcept;

    /** What the last build of this buffer did. */
    GrainTextureBuild::GranulateStats getLastBuildStats() const;

    const std::shared_ptr<EventAggregator>& getEventAggregator() const noexcept { return eventAggregator; }

private:
    bool isCurrent (const ThumpData& record) const noexcept;

    /** Decodes record's channel 0 into source; false when it cannot be read. */
    static bool readSource (const ThumpData& record, std::vector<float>& source);

    /** A build of current, here or on the worker; with partial textures when asked. Under
        buildLock. */
    void build (bool withPartialTextures);

    /** The build itself; stops early when shouldStop says so (the flags and stats then stay as
        the overtaking build sets them). The building thread: builds are serialised by
        buildLock or by the worker's single thread. */
    void buildFrom (const ThumpData& record, bool withPartialTextures, double sampleRate,
                    const GrainTextureBuild::StopCheck& shouldStop);
    /** The published texture and its built length, marked as held by the reader that owns
        holder before it is read, so that no builder writes into what the reader may read. */
    TextureView hold (std::atomic<uint64_t>& holder) const noexcept;

    /** A texture nobody reads or may start to read (allocating it when none is); the front
        one only while it shows nothing. The building thread. */
    int takeFreeTexture();

    void publish (int texture, int available) noexcept;
    void publishProgress (const float* samples, int from, int to) noexcept;
    void publishAside (const float* samples);
    void publishSilence() noexcept;

    static constexpr uint64_t packState (int texture, int available) noexcept
    {
        return ((uint64_t) (uint32_t) texture << 32) | (uint32_t) available;
    }
    static constexpr int textureOf (uint64_t state) noexcept { return (int) (state >> 32); }
    static constexpr int availableOf (uint64_t state) noexcept { return (int) (uint32_t) state; }

    const std::shared_ptr<EventAggregator> eventAggregator;
    const EngineRates& rates;
    const int length;
    const float positionStep;
    const bool isPart;
    const uint32_t randomSeed;

    // The textures: the published one (front) with its built length in one word, so a reader
    // never pairs a length with another texture; what the audio thread holds for its block and
    // what a copy holds, in the same form. At most four are ever needed: the front, the two
    // held and one to build into.
    static constexpr int kMaxTextures = 4;
    static constexpr uint64_t kNotHeld = ~(uint64_t) 0;
    std::array<std::unique_ptr<std::atomic<float>[]>, kMaxTextures> textures;
    std::atomic<uint64_t> state { 0 };
    mutable std::atomic<uint64_t> audioHold { kNotHeld }, copyHold { kNotHeld };
    mutable juce::CriticalSection copyLock; // one copy at a time holds copyHold
    std::atomic<bool> ready { false };

    juce::CriticalSection buildLock; // serialises builds; guards current, the flags and stats
    ThumpData current;
    bool hasSource = false;
    bool initialPending = false;
    GrainTextureBuild::GranulateStats lastStats;

    juce::CriticalSection childrenLock;
    std::vector<std::weak_ptr<GranularBuffer>> children;

    // Background builds: the instance's worker, and the number of the latest request (older
    // ones give way to it).
    std::weak_ptr<BackgroundWorker> worker; // under buildLock
    std::atomic<juce::uint32> requestNumber { 0 };

    JUCE_DECLARE_NON_COPYABLE (GranularBuffer)
};
