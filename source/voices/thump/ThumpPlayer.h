#pragma once

#include "ThumpData.h"
#include "ThumpSamples.h"
#include "core/EventAggregator.h"
#include "core/InstrumentModel.h"

#include <atomic>
#include <memory>
#include <vector>

/**
    Plays a kick's stored transient, the "thump": at note start it plays the decoded sample from
    its beginning through the "thump color" filter, with the "thump vol" gain and a raised-cosine
    fade over the "thump length", writing over the start of the voice's block.

    A player can lead others: a master pushes every thump it loads to its children, so all kick
    voices of a slot play the same transient.

    Threads. Loading (message thread or any other thread but the audio thread) decodes into an
    immutable ThumpSamples and publishes it; the playing side (the thread that plays the owning
    voice: the audio thread, or the kick-buffer thread for the buffer maker) picks up the
    published sample at each note reset without waiting for anything. A sample the playing side
    may still use is kept alive until the next load finds it unused. The colour filter runs only
    over the part of the sample that is heard, as it is played; it starts from rest at every
    note, so the result equals filtering the whole sample first.
*/
class ThumpPlayer : public EventListener
{
public:
    /** Message thread. Loads the first sample of the plain catalogue list. */
    ThumpPlayer (InstrumentModel& model, const juce::String& name, int slotIndex);

    /** Message thread; no voice may play the player any more. */
    ~ThumpPlayer() override;

    void onEvent (int, int) override {}

    //==============================================================================
    // Loading. Message thread (never the audio thread).

    /** Loads a record: its bytes, or else its file. Returns false, keeping what the player had,
        when the record is invalid or cannot be decoded. Children whose thump differs follow. */
    bool loadThump (const ThumpData& record);

    /** Loads the first record of the whole catalogue named exactly name; false if none is. */
    bool selectThumpByName (const juce::String& name);

    /** Loads a user audio file and makes it the current thump. A file that cannot be used (missing,
        not audio, truncated, absurdly long) still becomes the current record, but the player keeps
        playing what it had. The same happens to every child. */
    bool loadThumpFile (const juce::File& file);

    /** Loads samples decoded elsewhere (ThumpSamples::decode off the message thread) as the
        record: children whose thump differs follow. False, changing nothing, for no samples. */
    bool loadDecoded (const std::shared_ptr<const ThumpSamples>& samples, const ThumpData& record);

    /** The record last asked for. */
    ThumpData currentThump() const;

    /** Follows master: takes its thump at once if it differs. */
    void setMaster (const std::shared_ptr<ThumpPlayer>& master);

    /** Adds a follower (never the player itself). */
    void addChild (const std::shared_ptr<ThumpPlayer>& child);

    /** Stops playing anything, forgets the master and detaches every child recursively. */
    void detachAll();

    /** Something is loaded. Any thread. */
    bool isLoaded() const noexcept { return published.load (std::memory_order_acquire) != nullptr; }

    /** The loaded sample (for views), or nullptr. */
    std::shared_ptr<const ThumpSamples> getSamples() const;

    /** The same without waiting: false while a load holds the player (a view then draws what it
        drew last). Message thread. */
    bool tryGetSamples (std::shared_ptr<const ThumpSamples>& samples) const;

    const juce::String& getDebugName() const noexcept { return debugName; }

    /** Fade length in seconds for a stored "thump length" value: 0.07·v + 0.001. */
    static float fadeLengthFor (double v) noexcept { return static_cast<float> (0.07 * v + 0.001); }

    enum class ColourMode
    {
        none,
        lowPass,
        highPass
    };

    /** The "thump color" filter: none at exactly 0.5, below it a low-pass and above it a
        high-pass at 50 + 9950·a² Hz, a = 2·v below 0.5 and 2·(v − 0.5) above. */
    struct ColourFilter
    {
        ColourMode mode = ColourMode::none;
        float cutoffHz = 0.0f;
    };

    static ColourFilter colourFilterFor (float v) noexcept;

    //==============================================================================
    // Playing. The thread that plays the owning voice.

    /** Rewinds for a new note and takes gain, fade length and colour from the slot's parameters. */
    void resetForNote() noexcept;

    /** Writes the thump over out[0 .. count); leaves the samples it does not play as they are. */
    void render (float* out, int count) noexcept;

    /** The thump of the current note has played out, or there is nothing to play. */
    bool isFinished() const noexcept { return playing == nullptr || finished; }

    /** The fade length of the current note, seconds. */
    float getFadeLength() const noexcept { return fadeLength; }

private:
    void adopt (const std::shared_ptr<const ThumpSamples>& samples, const ThumpData& record);
    void publish (const std::shared_ptr<const ThumpSamples>& samples);
    void spread (const std::shared_ptr<const ThumpSamples>& samples, const ThumpData& record, bool onlyChangedChildren);
    const ThumpSamples* acquirePublished() noexcept;
    float filteredAt (int index) noexcept;
    void renderAtReferenceRate (float* out, int count) noexcept;
    void renderConverted (float* out, int count) noexcept;

    InstrumentModel& model;
    const ParameterBlock slotParams;
    const juce::String debugName;

    // Loading side, under the process-wide load lock.
    ThumpData current;
    std::vector<std::shared_ptr<const ThumpSamples>> keptAlive;
    std::shared_ptr<const ThumpSamples> loaded;
    std::vector<std::shared_ptr<ThumpPlayer>> children;
    std::weak_ptr<ThumpPlayer> master;

    // The hand-over: the loader publishes, the playing side announces what it holds.
    std::atomic<const ThumpSamples*> published { nullptr };
    std::atomic<const ThumpSamples*> inUse { nullptr };

    // Playing side.
    const ThumpSamples* playing = nullptr;
    float gain = 0.5f;
    float fadeLength = 0.01f;
    float fadePhase = 0.0f, fadeStep = 0.0f;
    int position = 0;
    float fractionalPosition = 0.0f, readStep = 1.0f;
    bool convertRate = false;
    bool finished = false;
    ColourMode colourMode = ColourMode::none;
    float colourCoefficient = 0.0f;
    float filterState = 0.0f;
    int filteredUpTo = 0;

    JUCE_DECLARE_NON_COPYABLE (ThumpPlayer)
};
