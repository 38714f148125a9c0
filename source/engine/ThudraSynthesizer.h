#pragma once

#include "DrumSlot.h"
#include "InstrumentModel.h"
#include "SequencerClock.h"
#include "SlotRenderEntry.h"
#include "mixer/GroupStrip.h"
#include "mixer/SendEcho.h"
#include "mixer/SendReverb.h"
#include "plugin/EventAggregator.h"
#include "plugin/ExtendedTimer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

/**
    The drum engine of one instance. Each block it turns MIDI notes (or the step sequencer) into
    hits on its slots, lets every slot render into its own buffer, mixes the slots into two
    groups, runs the group strips, the reverb and echo sends and the master strip, and copies the
    groups and the raw slots to the extra output buses.

    Only the JUCE synthesiser's lock (the engine lock, held by the audio thread for a whole block)
    and startVoice are used; no voice is registered with it, the voices live in the slots.
*/
class ThudraSynthesizer : public juce::Synthesiser,
                          public EventListener,
                          public ExtendedTimer,
                          private SequencerClock::StepPlayer
{
public:
    static constexpr int kNumEngineSlots = SlotTable::kNumSlots;
    static constexpr int kNumUserSlots = SlotTable::kNumUserSlots;
    static constexpr int kNotePositions = SlotTable::kNotePositions;
    static constexpr int kNumOutputPairs = 16;
    static constexpr int kFirstSlotPair = 3;

    /** The host's output channels for one block (or piece of one): pair k is channels 2k and
        2k + 1, nullptr where the host's layout has no such bus. */
    struct OutputChannels
    {
        std::array<float*, 2 * kNumOutputPairs> channels {};
    };

    /** What the processor learnt from the host for this block. */
    struct BlockInfo
    {
        double hostSampleRate = 0.0;
        bool hostIsPlaying = false;
    };

    /** Message thread. Builds every slot as an empty slot; real types come with the first
        rebuildSlotsIfNeeded or a loaded state. */
    explicit ThudraSynthesizer (InstrumentModel& model);

    /** Message thread. */
    ~ThudraSynthesizer() override;

    /** Renders one block of at most kMaxBlockSamples into the (cleared) outputs and returns the
        output pairs it wrote (bit k for pair k); the others stay silent. A block that arrives
        while the message thread holds the engine (a state load, a new sample rate) is left
        silent: the audio thread never waits for it. Audio thread. */
    juce::uint32 renderBlock (const OutputChannels& outputs, const juce::MidiBuffer& midi, int numSamples, const BlockInfo& info);

    /** Plays the slot mapped to the message's note. Audio thread, under the engine lock. */
    void noteOn (const juce::MidiMessage& message);

    /** A parameter of block i (or every block for −1) changed. Any thread; only sets flags and
        recomputes small coefficient sets. */
    void refreshSlot (int block);

    /** Pan or volume of a slot changed: the gains are recomputed at the next block. Any thread. */
    void setGainsDirty() noexcept { gainsDirty.store (true); }

    /** Builds the slots whose type differs from the slot table, once after construction.
        Message thread. */
    void rebuildSlotsIfNeeded();

    /** A restored state built the slots it needs: the first prepareToPlay must not rebuild
        over it. Message thread. */
    void clearPendingRebuild() noexcept { slotsDirty = false; }

    /** Gives slot i the type the slot table holds. Message thread. */
    void rebuildSlot (int slot);

    /** Starts pattern p from the sequencer page (applied at the next block). Message thread. */
    void startPatternNow (int pattern);

    /** Starts a voice with the engine's shared sound, channel 1, note 0. Audio thread. */
    void startVoiceWithSharedSound (juce::SynthesiserVoice& voice, float velocity);

    /** Slot index of a note position, −1 for none. Any thread. */
    int noteToSlot (int position) const noexcept;
    void recomputeNoteToSlot() noexcept;

    DrumSlot& getSlot (int i) noexcept { return slots[(size_t) i]; }
    SlotRenderEntry& getRenderEntry (int i) noexcept { return renderEntries[(size_t) i]; }
    SequencerClock& getSequencerClock() noexcept { return sequencer; }
    bool isRebuilding() const noexcept { return rebuilding.load(); }

    /** Blocks left silent because another thread held the engine. Any thread. */
    juce::uint32 getDroppedBlocks() const noexcept { return droppedBlocks.load (std::memory_order_relaxed); }
    InstrumentModel& getModel() noexcept { return model; }

    void onEvent (int id, int value) override;
    void timerCallback() override;

private:
    void followHostSampleRate();
    void handleMidiEvent (const juce::MidiMessage& message);
    void applyPendingRequests();
    void renderNormalMode (const juce::MidiBuffer& midi, int numSamples);
    void renderSequencerMode (const juce::MidiBuffer& midi, int numSamples);
    void renderSequencerSegment (int start, int numSamples, bool noteOnPending, double stepLength);
    void renderSegment (int start, int numSamples);
    void renderSlots (int start, int numSamples);
    void mixSegment (int start, int numSamples);
    void recomputeGains() noexcept;
    void refreshAfterReload (bool stateLoaded);
    double currentStepLength() const noexcept;
    void playStep (int slot, bool open) override;

    InstrumentModel& model;
    ParameterArray& params;
    juce::SynthesiserSound::Ptr sharedSound;

    std::atomic<bool> ready { false };
    std::atomic<bool> gainsDirty { true };
    std::atomic<bool> slotsDirty { true };
    std::atomic<bool> rebuilding { false };
    std::atomic<int> pendingAudition { -1 };
    std::atomic<int> pendingPatternStart { -1 };
    std::atomic<bool> sequencerStopped { false };
    std::atomic<bool> rateChangeToAnnounce { false };
    std::atomic<juce::uint32> droppedBlocks { 0 };
    std::array<std::atomic<int>, kNotePositions> noteToSlotMap {};

    SequencerClock sequencer;

    juce::AudioBuffer<float> group1, group2, reverbBus, echoBus, mainMix;
    GroupStrip group1Strip, group2Strip, masterStrip;
    SendReverb reverb;
    SendEcho echo;

    std::array<SlotRenderEntry, kNumEngineSlots> renderEntries;
    std::array<DrumSlot, kNumEngineSlots> slots;

    // Valid during renderBlock only.
    const OutputChannels* outputs = nullptr;
    BlockInfo blockInfo;
    juce::uint32 writtenPairs = 0;
};
