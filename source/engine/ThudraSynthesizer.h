#pragma once

#include "DrumSlot.h"
#include "KitChangeGate.h"
#include "SequencerClock.h"
#include "SlotRenderEntry.h"
#include "core/EventAggregator.h"
#include "core/ExtendedTimer.h"
#include "core/InstrumentModel.h"
#include "core/NoteMap.h"
#include "mixer/GroupStrip.h"
#include "mixer/SendEcho.h"
#include "mixer/SendReverb.h"
#include "dsp/VoiceMath.h"
#include "platform/ClassicRand.h"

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
                          public VoiceStarter,
                          private SequencerClock::StepPlayer
{
public:
    /** The stereo output buses: the main mix, group 1, group 2, then one per engine slot, the
        raw slot before pan and volume (the buses of the two unreachable slots and the last one
        stay silent). */
    static constexpr int kNumOutputBuses = 16;
    static constexpr int kNumOutputChannels = 2 * kNumOutputBuses;
    static constexpr int kFirstSlotBus = 3;
    static_assert (kFirstSlotBus + kNumEngineSlots < kNumOutputBuses);

    /** MIDI events of blocks left silent that the next rendered block plays; more are lost. */
    static constexpr int kMaxHeldEvents = 256;

    /** The host's output channels for one block (or piece of one): bus k is channels 2k and
        2k + 1, nullptr where the host's layout has no such bus. */
    struct OutputChannels
    {
        std::array<float*, kNumOutputChannels> channels {};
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

    /** Renders one block of at most kMaxBlockSamples into the outputs and returns the output
        buses it wrote (bit k for bus k): those it overwrote over the whole block, silence where
        they did not play; the others it left as they were, for the caller to clear. A block that arrives
        while the message thread holds the engine (a state load, a new sample rate) is left
        silent: the audio thread never waits for it. Its MIDI (up to kMaxHeldEvents) is played
        at the start of the next block rendered, and the sequencer clock is moved on by its
        length first, so that it stays with the host. Audio thread. */
    juce::uint32 renderBlock (const OutputChannels& outputs, const juce::MidiBuffer& midi, int numSamples, const BlockInfo& info);

    /** Plays the slot the instance's note map gives the message's note. Audio thread, under the
        engine lock. */
    void noteOn (const juce::MidiMessage& message);

    /** The slot a MIDI note plays in the instance's current note map. Any thread. */
    NoteMap::Target noteTarget (int note) const noexcept;

    /** Stores a parameter and refreshes what depends on it: the slot gains, or the slot or
        strip of its block. False, storing nothing, for an index outside the array or a value
        that is not finite. Any thread; never allocates. */
    bool setParameter (int index, double value);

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

    /** The slots have been built once (by rebuildSlotsIfNeeded or a loaded state). Any thread. */
    bool areSlotsBuilt() const noexcept { return ! slotsDirty.load(); }

    /** Gives slot i the type the slot table holds. Message thread. */
    void rebuildSlot (int slot);

    /** Fades user slot i out and keeps it silent (DrumSlot::hold) so that its sound can be
        replaced without a click while the other slots play on; returns once it is silent, at
        once when no blocks come, or after timeoutMs at the latest. Message thread. */
    void holdSlot (int i, int timeoutMs = KitChangeGate::kDefaultCloseTimeoutMs);

    /** Lets a held slot play again. Message thread. */
    void resumeSlot (int i) noexcept;

    /** Every slot's background work has finished: from now on a render of given input is
        repeatable. Message thread. */
    bool slotsSettled() const;

    // The sequencer page's requests of the clock, taken by the audio thread at the start of its
    // next block, so that the page never touches the clock itself. A later start or stop
    // replaces one not yet taken. Message thread.

    /** Starts pattern p at step 0, when sequencer mode is on. */
    void startPatternNow (int pattern);

    /** Moves a running clock to pattern p, keeping its step; a stopped clock stays stopped. */
    void switchPatternNow (int pattern);

    /** Stops the clock; sounding hits ring on. */
    void stopPatternNow();

    /** Starts a voice with the engine's shared sound, channel 1, note 0. Audio thread. */
    void startVoice (juce::SynthesiserVoice& voice, float velocity) override;

    /** Slot index of a note position in the classic map, −1 for none. Any thread. */
    int noteToSlot (int position) const noexcept;

    /** Derives both note maps from the slot table. Message thread. */
    void recomputeNoteToSlot() noexcept;

    DrumSlot& getSlot (int i) noexcept { return slots[(size_t) i]; }
    SlotRenderEntry& getRenderEntry (int i) noexcept { return renderEntries[(size_t) i]; }
    SequencerClock& getSequencerClock() noexcept { return sequencer; }
    bool isRebuilding() const noexcept { return rebuilding.load(); }

    /** The engine lock: held by renderBlock for a whole block, and by the message thread while
        it rebuilds a slot or refreshes after a new rate or a loaded state. */
    juce::CriticalSection& getEngineLock() noexcept { return lock; }

    /** Closed by the message thread while it replaces the whole kit (see KitChangeGate). */
    KitChangeGate& getKitGate() noexcept { return kitGate; }

    /** Blocks left silent because another thread held the engine. Any thread. */
    juce::uint32 getDroppedBlocks() const noexcept { return droppedBlocks.load (std::memory_order_relaxed); }
    InstrumentModel& getModel() noexcept { return model; }

    void onEvent (int id, int value) override;
    void timerCallback() override;

private:
    void followHostSampleRate();
    void handleMidiEvent (const juce::MidiMessage& message) override;
    void applyPendingRequests();
    void holdSkippedBlock (const juce::MidiBuffer& midi, int numSamples) noexcept;
    void catchUpSkippedBlocks();
    void renderNormalMode (const juce::MidiBuffer& midi, int numSamples);
    void renderSequencerMode (const juce::MidiBuffer& midi, int numSamples);
    void renderSequencerSegment (int start, int numSamples, bool noteOnPending, double stepLength);
    void stopSequencer (int midiChannel);
    void renderSegment (int start, int numSamples);
    void renderSlots (int start, int numSamples);

    /** One piece of a block on its way from the slots to the outputs: which buses hold sound. */
    struct Segment
    {
        int start = 0, numSamples = 0;
        bool group1Empty = true, group2Empty = true, mainEmpty = true;   // nothing mixed in yet
        bool group1Silent = false, group2Silent = false, mainSilent = false; // strip gave silence
    };

    // The stages of mixSegment, in order. Buses are filled by their first contribution; an
    // empty bus is silence and is not read.
    void mixSegment (int start, int numSamples);
    void mixSlotsIntoGroups (Segment& segment) noexcept;
    void runGroupStrips (Segment& segment) noexcept;
    void mixGroupsIntoMain (Segment& segment) noexcept;
    void runReverbSend (Segment& segment) noexcept;
    void runEchoSend (Segment& segment) noexcept;
    void runMasterStrip (Segment& segment) noexcept;
    void copyToOutputBuses (const Segment& segment) noexcept;

    /** Mixes each group that sounds into a send bus at its send level; true when the bus is
        still empty. */
    bool feedSend (juce::AudioBuffer<float>& bus, float send1, float send2, const Segment& segment) noexcept;
    void recomputeGains() noexcept;
    void refreshAfterReload (bool stateLoaded);
    double currentStepLength() const noexcept;
    void playStep (int slot, bool open) override;
    void playTarget (NoteMap::Target target, float velocity);

    InstrumentModel& model;
    ParameterArray& params;
    juce::SynthesiserSound::Ptr sharedSound;

    std::atomic<bool> ready { false };
    std::atomic<bool> gainsDirty { true };
    std::atomic<bool> slotsDirty { true };
    std::atomic<bool> rebuilding { false };
    std::atomic<int> pendingAudition { -1 };
    static constexpr int kNoRequest = -1;
    static constexpr int kStopClock = -2;
    std::atomic<int> pendingPatternStart { kNoRequest }; // a pattern, or kStopClock
    std::atomic<int> pendingPatternSwitch { kNoRequest };
    std::atomic<bool> sequencerStopped { false };
    std::atomic<bool> rateChangeToAnnounce { false };
    std::atomic<juce::uint32> droppedBlocks { 0 };
    KitChangeGate kitGate;

    // Targets packed as 2 · slot + open, −1 for none, so that each is one atomic.
    std::array<std::atomic<int>, kNotePositions> noteToSlotMap {};
    std::array<std::atomic<int>, NoteMap::kNumMidiNotes> generalMidiMap {};

    SequencerClock sequencer;

    // The instance's random draws (noise, random spreads, step chances): its own, so that what
    // it plays does not depend on other instances rendering on the same thread. Audio thread.
    ClassicRand::Stream random;
    VoiceMath::UnitRandom unitRandom;

    // What blocks left silent for a busy engine leave to the next one: their MIDI, and their
    // length for the sequencer clock. Audio thread only.
    struct HeldEvent
    {
        juce::uint8 bytes[3] {};
        int size = 0;
    };

    std::array<HeldEvent, kMaxHeldEvents> heldEvents {};
    int numHeldEvents = 0;
    juce::int64 skippedSamples = 0;

    juce::AudioBuffer<float> group1, group2, reverbBus, echoBus, mainMix;
    GroupStrip group1Strip, group2Strip, masterStrip;
    SendReverb reverb;
    SendEcho echo;

    std::array<SlotRenderEntry, kNumEngineSlots> renderEntries;
    std::array<DrumSlot, kNumEngineSlots> slots;

    // Valid during renderBlock only.
    const OutputChannels* outputs = nullptr;
    BlockInfo blockInfo;
    juce::uint32 writtenBuses = 0;
};
