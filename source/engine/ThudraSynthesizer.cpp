/*
 * Renders the drum kit block by block. renderBlock passes the kit-change gate and a try-lock on
 * the engine lock; a block that cannot run is held, and its length and MIDI are replayed before
 * the next block that does run. It then splits the block into segments, at MIDI events in normal
 * mode or at sequencer events and step boundaries in sequencer mode. Each segment renders every
 * slot, mixes the slots into two groups with pan and volume gains, runs the group strips, the
 * reverb and echo sends and the master strip, and copies the results to the output buses,
 * recording which buses it wrote in a bitmask. Requests from other threads (audition, pattern
 * start, switch and stop, gain changes) are stored as pending values that the audio thread takes
 * at its next block. Events and a timer do the message-thread work: rebuilding slots, reloading,
 * and announcing rate changes and sequencer stops.
 */
#include "ThudraSynthesizer.h"

#include "core/PendingRequest.h"
#include "dsp/VoiceMath.h"

#include <algorithm>
#include <cmath>

namespace
{
/** The one sound every started voice gets; voices play their own drum whatever the sound. */
struct TrivialSound : public juce::SynthesiserSound
{
    // Accepting every note and channel means the synthesiser never turns down the shared sound for
    // a voice.
    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }
};

// Delay before the second note-map recompute that follows a slot type change in onEvent.
constexpr int kNoteMapRefreshDelayMs = 1000;
// Delay before the page is told to refresh after the audio thread stopped the sequencer.
constexpr int kSequencerStopRefreshDelayMs = 500;
// Timer period for processDueCalls and the flags that timerCallback announces.
constexpr int kEngineTimerMs = 100;
// sqrt(0.5), for the pan law in recomputeGains: a centred pan of 0.5 gives each side sqrt(0.5) ·
// volume · sqrt(0.5) = 0.5 · volume.
constexpr float kSqrtHalf = 0.70710678f;

// Packs a target into one int so it fits in an atomic: slot 4 closed gives 8, slot 4 open gives 9,
// and any negative slot gives -1.
int pack (NoteMap::Target target) noexcept
{
    return target.slot < 0 ? -1 : 2 * target.slot + (target.open ? 1 : 0);
}

// Reverses pack: 9 gives slot 4 open and 8 gives slot 4 closed; any negative value gives a
// default-constructed Target.
NoteMap::Target unpack (int packed) noexcept
{
    return packed < 0 ? NoteMap::Target {} : NoteMap::Target { packed / 2, (packed & 1) != 0 };
}

/** A new instance routes slots 0 to 2 (the kicks) to group 1, the rest to group 2. */
constexpr int kFirstGroup2Slot = 3;

// Adds source · gain into destination, with a plain add for a gain of 1 and nothing at all for a
// gain of 0.
void addTimes (float* destination, const float* source, float gain, int n) noexcept
{
    if (gain == 1.0f)
        juce::FloatVectorOperations::add (destination, source, n);
    else if (gain != 0.0f)
        juce::FloatVectorOperations::addWithMultiply (destination, source, gain, n);
}

/** Adds source · gain into a bus of the segment; the first contribution writes instead of
    adding, so buses are never cleared first. A gain of 0 contributes nothing. */
void mixInto (juce::AudioBuffer<float>& bus, const juce::AudioBuffer<float>& source, float gainL, float gainR,
              int start, int n, bool& busIsEmpty) noexcept
{
    // Returning here leaves busIsEmpty as it is, so the next contribution still overwrites
    // whatever stale samples the bus holds.
    if (gainL == 0.0f && gainR == 0.0f)
        return;

    const float gains[] = { gainL, gainR };

    for (int ch = 0; ch < 2; ++ch)
    {
        auto* destination = bus.getWritePointer (ch, start);
        const auto* from = source.getReadPointer (ch, start);
        const auto gain = gains[ch];

        // On an empty bus a zero gain on one channel clears that channel rather than skipping it,
        // so that a stale channel from an earlier segment never sits beside a freshly written one.
        if (! busIsEmpty)
            addTimes (destination, from, gain, n);
        else if (gain == 1.0f)
            juce::FloatVectorOperations::copy (destination, from, n);
        else if (gain != 0.0f)
            juce::FloatVectorOperations::copyWithMultiply (destination, from, gain, n);
        else
            juce::FloatVectorOperations::clear (destination, n);
    }

    // From here on the bus holds this segment's data, so later contributions add to it.
    busIsEmpty = false;
}

// The louder of the two channels' magnitudes over the range.
float peakOf (const juce::AudioBuffer<float>& buffer, int start, int n) noexcept
{
    return juce::jmax (buffer.getMagnitude (0, start, n), buffer.getMagnitude (1, start, n));
}
} // namespace

// Setup happens while no other thread can reach the engine. renderBlock returns 0 until ready is
// set, and the note maps are filled last, from the slot table.
ThudraSynthesizer::ThudraSynthesizer (InstrumentModel& m)
    : EventListener (m.aggregator, "ThudraSynthesizer"),
      model (m),
      params (m.params),
      sharedSound (new TrivialSound()),
      sequencer (m.sequencer),
      group1 (2, kMaxBlockSamples),
      group2 (2, kMaxBlockSamples),
      reverbBus (2, kMaxBlockSamples),
      echoBus (2, kMaxBlockSamples),
      mainMix (2, kMaxBlockSamples),
      group1Strip (m.params, m.rates, GroupStrip::kGroup1),
      group2Strip (m.params, m.rates, GroupStrip::kGroup2),
      masterStrip (m.params, m.rates, GroupStrip::kMaster),
      reverb (m.params, m.rates),
      echo (m.params, m.rates)
{
    // The process-wide tables are filled here, not on the audio thread.
    VoiceMath::noteFrequencies();

    // No other thread can reach the engine yet: no lock is needed (and holding the engine lock
    // while subscribing would order it before the aggregator's lock, against every delivery).
    for (int i = 0; i < kNumEngineSlots; ++i)
    {
        auto& slot = slots[(size_t) i];
        // Every slot starts empty; rebuildSlotsIfNeeded later gives it the type from the slot
        // table.
        slot.setIndex (i);
        slot.setModel (&model);
        slot.setType (DrumType::kEmpty);

        // Sets the starting group routing: 0 routes to group 1 and 1 routes to group 2.
        renderEntries[(size_t) i].toGroup2 = i < kFirstGroup2Slot ? 0 : 1;
    }

    // Clears each bus once, so that no bus starts out holding uninitialised samples.
    for (auto* buffer : { &group1, &group2, &reverbBus, &echoBus, &mainMix })
        buffer->clear();

    subscribeTo (EventIds::kAuditionSlot);
    subscribeTo (EventIds::kParamChanged);
    subscribeTo (EventIds::kSampleRateChanged);
    subscribeTo (EventIds::kSlotTypesChanged);
    subscribeTo (EventIds::kStateLoaded);

    // With -1, every slot and all three strips pick up the current parameters, and the note maps
    // are recomputed.
    refreshSlot (-1);
    startTimer (kEngineTimerMs);
    // From here renderBlock renders. recomputeNoteToSlot runs after this point, so a block may
    // start before the maps have been filled.
    ready = true;
    recomputeNoteToSlot();
}

ThudraSynthesizer::~ThudraSynthesizer()
{
    // Listening and the timer stop first, so that no event or due call reaches the slots while
    // they are being cleared; clearing ready makes any later renderBlock return 0.
    stopListening();
    stopTimer();
    ready = false;

    for (auto& slot : slots)
        slot.clear();
}

//==============================================================================
juce::uint32 ThudraSynthesizer::renderBlock (const OutputChannels& outs, const juce::MidiBuffer& midi, int numSamples, const BlockInfo& info)
{
    // Returns 0 (no bus written) and holds nothing for a missing sample rate or a block size
    // outside 1 to kMaxBlockSamples, so such a block is neither rendered nor caught up later.
    if (! ready || numSamples <= 0 || numSamples > kMaxBlockSamples || info.hostSampleRate <= 0.0)
        return 0;

    const auto pass = kitGate.beginBlock();

    // A held kit renders nothing; the block's length and events are saved for
    // catchUpSkippedBlocks.
    if (pass == KitChangeGate::Pass::held)
    {
        holdSkippedBlock (midi, numSamples);
        return 0;
    }

    // The audio thread never waits on the engine lock: a busy lock drops the block, counts it, and
    // holds it in the same way as a gated block.
    const juce::ScopedTryLock sl (lock);

    if (! sl.isLocked())
    {
        droppedBlocks.fetch_add (1, std::memory_order_relaxed);
        holdSkippedBlock (midi, numSamples);
        // endBlock closes this pass even though nothing was rendered.
        kitGate.endBlock (pass);
        return 0;
    }

    const ClassicRand::ScopedStream randomDraws (random);
    const VoiceMath::ScopedUnitRandom unitDraws (unitRandom);
    // Points at the host's channels only for this block; copyToOutputBuses dereferences it, and it
    // is reset to nullptr at the end.
    outputs = &outs;
    blockInfo = info;
    // Bit b stands for output bus b, that is channels 2b and 2b+1; copyToOutputBuses sets the bits
    // and the processor clears the buses left unset.
    writtenBuses = 0;

    // Pan and volume changes from setParameter only raise this flag; the gains are recomputed
    // here, on the audio thread.
    if (PendingRequest::take (gainsDirty))
        recomputeGains();

    // Held events go before pending requests and this block's MIDI, so they act as though they
    // arrived first.
    catchUpSkippedBlocks();
    applyPendingRequests();

    if (model.sequencer.sequencerMode.load (std::memory_order_relaxed))
        renderSequencerMode (midi, numSamples);
    else
        renderNormalMode (midi, numSamples);

    // A fading pass is applied only to the written buses: channel k belongs to bus k / 2.
    if (pass != KitChangeGate::Pass::play)
        for (size_t k = 0; k < outs.channels.size(); ++k)
            if ((writtenBuses & (1u << (k / 2))) != 0)
                KitChangeGate::applyFade (pass, outs.channels[k], numSamples);

    kitGate.endBlock (pass);
    outputs = nullptr;
    // The bitmask lets the caller clear only the buses that no segment wrote.
    return writtenBuses;
}

// Their sample positions are dropped: all held events are replayed together at the start of the
// next rendered block.
void ThudraSynthesizer::holdSkippedBlock (const juce::MidiBuffer& midi, int numSamples) noexcept
{
    skippedSamples += numSamples;

    for (const auto metadata : midi)
    {
        // Only messages of 1 to 3 bytes that lie inside the block are kept.
        if (metadata.samplePosition < 0 || metadata.samplePosition >= numSamples || metadata.numBytes < 1 || metadata.numBytes > 3)
            continue;

        // The array is full: any further events from held blocks are lost.
        if (numHeldEvents == kMaxHeldEvents)
            return;

        auto& held = heldEvents[(size_t) numHeldEvents++];
        std::copy (metadata.data, metadata.data + metadata.numBytes, held.bytes);
        held.size = metadata.numBytes;
    }
}

void ThudraSynthesizer::catchUpSkippedBlocks()
{
    // A running pattern first moves on by the silent stretch, its steps there unplayed, so that
    // it stays in time with the host; the held events then act as if they came now.
    struct NoSteps : SequencerClock::StepPlayer
    {
        void playStep (int, bool) override {}
    } noSteps;

    const auto sequencerMode = model.sequencer.sequencerMode.load (std::memory_order_relaxed);
    const auto stepLength = currentStepLength();

    // Each pass moves the clock to its next step, or by at most kMaxBlockSamples. For example,
    // 1000 skipped samples with a step due in 300 advance 300, then the next step is due. Steps
    // are handled with a player that plays nothing, and the loop ends early if the clock stops.
    while (sequencerMode && skippedSamples > 0 && sequencer.isRunning())
    {
        sequencer.stepIfDue (false, stepLength, blockInfo.hostIsPlaying, noSteps);
        const auto g = sequencer.samplesUntilNextStep ((int) std::min<juce::int64> (skippedSamples, kMaxBlockSamples));
        sequencer.advance (g, stepLength, blockInfo.hostIsPlaying);
        skippedSamples -= g;
    }

    // The rest of the silent stretch is dropped once the clock is stopped or is not in sequencer
    // mode.
    skippedSamples = 0;

    for (int i = 0; i < numHeldEvents; ++i)
    {
        const auto& held = heldEvents[(size_t) i];
        const juce::MidiMessage message (held.bytes, held.size);

        // In normal mode every held message is handled as MIDI; in sequencer mode only sequencer
        // events reach the clock, and a stopping event ends the notes.
        if (! sequencerMode)
            handleMidiEvent (message);
        else if (SequencerClock::isSequencerEvent (message) && sequencer.handleEvent (message, stepLength))
            stopSequencer (message.getChannel());
    }

    numHeldEvents = 0;
}

// Equal-power pan: pan 0 gives gainL = volume · 0.707 and gainR = 0, and pan 1 the reverse. Only
// the first kNumUserSlots entries are updated.
void ThudraSynthesizer::recomputeGains() noexcept
{
    using namespace ParamLayout;

    for (int i = 0; i < kNumUserSlots; ++i)
    {
        const auto pan = params.valueF (index (i, kSlotPan));
        const auto volume = params.valueF (index (i, kSlotVolume));
        auto& entry = renderEntries[(size_t) i];
        entry.gainL = std::sqrt (1.0f - pan) * volume * kSqrtHalf;
        entry.gainR = std::sqrt (pan) * volume * kSqrtHalf;
    }
}

void ThudraSynthesizer::applyPendingRequests()
{
    // The request is taken even while a slot is rebuilding, so an audition made during a rebuild
    // is dropped rather than delayed.
    const auto audition = PendingRequest::take (pendingAudition, -1);

    if (audition >= 0 && ! rebuilding)
    {
        // An audition always plays the slot's closed sound at full velocity.
        playTarget ({ audition, false }, 1.0f);
    }

    const auto start = PendingRequest::take (pendingPatternStart, kNoRequest);

    // A stop halts the clock and leaves autoplay alone. A start becomes a note-on on channel 1,
    // which restarts the clock on that pattern; it is dropped if sequencer mode was switched off
    // in the meantime.
    if (start == kStopClock)
        sequencer.stop();
    else if (start >= 0 && model.sequencer.sequencerMode.load())
        sequencer.handleEvent (juce::MidiMessage::noteOn (1, start, 1.0f), currentStepLength());

    // After the start: a pattern chosen just after autoplay was switched on is the one that plays.
    const auto moveTo = PendingRequest::take (pendingPatternSwitch, kNoRequest);

    // A switch applies only to a running clock; otherwise it is discarded.
    if (moveTo >= 0 && sequencer.isRunning())
        sequencer.setCurrentPattern (moveTo);
}

// Renders up to each event's sample and then handles the event. Events on the same sample share
// one split point, negative times are skipped, and the first event at or past the block end stops
// the loop.
void ThudraSynthesizer::renderNormalMode (const juce::MidiBuffer& midi, int numSamples)
{
    int position = 0;

    for (const auto metadata : midi)
    {
        const auto t = metadata.samplePosition;

        if (t < 0)
            continue;

        if (t >= numSamples)
            break;

        if (t > position)
        {
            renderSegment (position, t - position);
            position = t;
        }

        // Messages outside 1 to 3 bytes still split the block but are not handled.
        if (metadata.numBytes >= 1 && metadata.numBytes <= 3)
            handleMidiEvent (metadata.getMessage());
    }

    if (position < numSamples)
        renderSegment (position, numSamples - position);
}

double ThudraSynthesizer::currentStepLength() const noexcept
{
    // One sixteenth at the model's current rate and tempo.
    return SequencerClock::stepLength (model.rates.getSampleRate(), model.rates.getTempo());
}

// Only sequencer events split the block; all other MIDI is ignored in sequencer mode.
void ThudraSynthesizer::renderSequencerMode (const juce::MidiBuffer& midi, int numSamples)
{
    const auto stepLength = currentStepLength();
    int position = 0;
    bool noteOnAtEnd = false;

    for (const auto metadata : midi)
    {
        const auto t = metadata.samplePosition;

        if (t < 0 || metadata.numBytes < 1 || metadata.numBytes > 3)
            continue;

        const auto message = metadata.getMessage();

        if (! SequencerClock::isSequencerEvent (message))
            continue;

        // An event past the block end is not handled here; if it is a note-on, the last segment is
        // rendered with a note-on pending.
        if (t >= numSamples)
        {
            noteOnAtEnd = message.isNoteOn();
            break;
        }

        // The segment before an event knows whether a note-on follows, and stepIfDue takes that
        // into account.
        renderSequencerSegment (position, t - position, message.isNoteOn(), stepLength);
        position = t;

        if (sequencer.handleEvent (message, stepLength))
            stopSequencer (message.getChannel());
    }

    renderSequencerSegment (position, numSamples - position, noteOnAtEnd, stepLength);
}

void ThudraSynthesizer::stopSequencer (int midiChannel)
{
    // All notes off with tail-off; the flag lets timerCallback tell the page later, away from the
    // audio thread.
    allNotesOff (midiChannel, true);
    sequencerStopped = true;
}

void ThudraSynthesizer::renderSequencerSegment (int start, int numSamples, bool noteOnPending, double stepLength)
{
    // Renders the segment in pieces that end at step boundaries. For example, 512 samples with a
    // step due in 200 render 200 samples and advance the clock; the next pass plays that step and
    // renders the remaining 312.
    while (numSamples > 0)
    {
        sequencer.stepIfDue (noteOnPending, stepLength, blockInfo.hostIsPlaying, *this);

        const auto g = sequencer.samplesUntilNextStep (numSamples);
        renderSegment (start, g);
        sequencer.advance (g, stepLength, blockInfo.hostIsPlaying);

        start += g;
        numSamples -= g;
    }
}

void ThudraSynthesizer::playStep (int slot, bool open)
{
    // Steps are silent while a slot rebuilds, but the page is still told that the slot was
    // triggered.
    if (rebuilding)
        return;

    // A step plays the slot's note position of the classic map whatever map MIDI uses: the
    // open byte of a slot without an open note plays the next slot's position.
    const auto position = model.slotTable.firstNote (slot) + (open ? 1 : 0);

    // Looks up the classic-map array even when MIDI uses General MIDI.
    if (position < kNotePositions)
        playTarget (unpack (noteToSlotMap[(size_t) position].load (std::memory_order_relaxed)), 1.0f);

    model.aggregator->post (EventIds::kSlotTriggered, slot);
}

void ThudraSynthesizer::followHostSampleRate()
{
    const auto hostRate = blockInfo.hostSampleRate;

    // The rates are compared as floats, so a host rate that rounds to the stored float counts as
    // unchanged.
    if (hostRate > 0.0 && static_cast<float> (hostRate) != model.rates.getSampleRateF())
    {
        // New notes use the rate at once; the instance hears of it from the message thread,
        // since announcing takes locks the audio thread must not wait on.
        model.rates.setSampleRate (hostRate);
        // Read by timerCallback, which publishes the rate change from the message thread.
        rateChangeToAnnounce = true;
    }
}

void ThudraSynthesizer::handleMidiEvent (const juce::MidiMessage& m)
{
    followHostSampleRate();

    // Aftertouch and channel pressure are dropped before any further handling.
    if (m.isAftertouch() || m.isChannelPressure())
        return;

    if (m.isNoteOn())
    {
        // A note arriving during a rebuild plays nothing, but the page is still told about it.
        if (! rebuilding)
            noteOn (m);

        // The pages light a slot from the note position of the classic map; a General MIDI note
        // tells them the position of the slot it plays, and nothing when it plays none.
        if (model.noteMap.load (std::memory_order_relaxed) == NoteMap::Kind::classic)
            model.aggregator->post (EventIds::kSlotTriggered, m.getNoteNumber() % kNotePositions);
        else if (const auto target = noteTarget (m.getNoteNumber()); target.slot >= 0)
            model.aggregator->post (EventIds::kSlotTriggered, model.slotTable.firstNote (target.slot) + (target.open ? 1 : 0));
    }
    else if (m.isNoteOff())
    {
        // Velocity 0 with tail-off allowed, through the juce::Synthesiser note-off path.
        noteOff (m.getChannel(), m.getNoteNumber(), 0.0f, true);
    }
    else if (m.isAllNotesOff() || m.isAllSoundOff())
    {
        // Both all notes off and all sound off let the voices tail off.
        allNotesOff (m.getChannel(), true);
    }
    else if (m.isPitchWheel())
    {
        // Pitch wheel and controllers go to the juce::Synthesiser handlers unchanged.
        handlePitchWheel (m.getChannel(), m.getPitchWheelValue());
    }
    else if (m.isController())
    {
        handleController (m.getChannel(), m.getControllerNumber(), m.getControllerValue());
    }
}

void ThudraSynthesizer::noteOn (const juce::MidiMessage& m)
{
    // The note number only picks the target; the velocity goes through as a float.
    playTarget (noteTarget (m.getNoteNumber()), m.getFloatVelocity());
}

void ThudraSynthesizer::playTarget (NoteMap::Target target, float velocity)
{
    followHostSampleRate();

    // A note that maps to no slot, or a slot that is not ready, plays nothing; a ready slot calls
    // back into startVoice.
    if (target.slot < 0)
        return;

    auto& slot = slots[(size_t) target.slot];

    if (slot.isReady())
        slot.playNote (*this, velocity, target.open);
}

void ThudraSynthesizer::startVoice (juce::SynthesiserVoice& voice, float velocity)
{
    // Voices never see the note number; channel 1 keeps the synthesiser's per-channel tables
    // in range.
    juce::Synthesiser::startVoice (&voice, sharedSound.get(), 1, 0, velocity);
}

//==============================================================================
void ThudraSynthesizer::renderSegment (int start, int numSamples)
{
    // An empty segment renders nothing, which covers two events on the same sample.
    if (numSamples <= 0)
        return;

    renderSlots (start, numSamples);
    mixSegment (start, numSamples);
}

void ThudraSynthesizer::renderSlots (int start, int numSamples)
{
    for (int i = 0; i < kNumEngineSlots; ++i)
    {
        auto& entry = renderEntries[(size_t) i];
        // The flag is reset before the slot renders; a slot that renders no voice leaves it false,
        // so later stages skip its entry.
        entry.rendered = false;
        slots[(size_t) i].render (*this, entry, start, numSamples);
    }
}

void ThudraSynthesizer::mixSegment (int start, int n)
{
    // The stages must run in this order: the sends read the groups after the strips have processed
    // them, and the master strip needs the main mix to be complete.
    Segment segment { start, n };
    mixSlotsIntoGroups (segment);
    runGroupStrips (segment);
    mixGroupsIntoMain (segment);
    runReverbSend (segment);
    runEchoSend (segment);
    runMasterStrip (segment);
    copyToOutputBuses (segment);
}

void ThudraSynthesizer::mixSlotsIntoGroups (Segment& segment) noexcept
{
    const auto start = segment.start, n = segment.numSamples;

    for (auto& entry : renderEntries)
    {
        // A meter reads at its own pace: the highest peak since it last read waits for it, so
        // that a hit shorter than the meter's frame still shows.
        const auto peak = entry.rendered ? peakOf (entry.buffer, start, n) : 0.0f;
        // A meter that has read the peak sets peakReset, which starts the hold from zero. For
        // example, with 0.8 held and a reset set, a segment peak of 0.3 stores 0.3; without the
        // reset, 0.8 stays.
        const auto held = PendingRequest::take (entry.peakReset) ? 0.0f : entry.peak.load (std::memory_order_relaxed);
        entry.peak.store (std::max (held, peak), std::memory_order_relaxed);

        if (! entry.rendered)
            continue;

        const auto toGroup2 = entry.toGroup2.load (std::memory_order_relaxed) != 0;
        // Each group's empty flag is shared across all the slots routed to it, so the first slot
        // into a group overwrites the group and later slots add.
        mixInto (toGroup2 ? group2 : group1, entry.buffer, entry.gainL, entry.gainR, start, n,
                 toGroup2 ? segment.group2Empty : segment.group1Empty);
    }
}

void ThudraSynthesizer::runGroupStrips (Segment& segment) noexcept
{
    GroupStrip::GroupPass pass1 { group1Strip, group1, segment.group1Empty };
    GroupStrip::GroupPass pass2 { group2Strip, group2, segment.group2Empty };
    GroupStrip::processGroups (pass1, pass2, segment.start, segment.numSamples);

    // A silent group is kept out of the main mix, the sends and its output bus.
    segment.group1Silent = pass1.outputIsSilent;
    segment.group2Silent = pass2.outputIsSilent;
}

void ThudraSynthesizer::mixGroupsIntoMain (Segment& segment) noexcept
{
    // Groups go into the main mix at unity gain; the send amounts are applied separately in
    // feedSend.
    if (! segment.group1Silent)
        mixInto (mainMix, group1, 1.0f, 1.0f, segment.start, segment.numSamples, segment.mainEmpty);

    if (! segment.group2Silent)
        mixInto (mainMix, group2, 1.0f, 1.0f, segment.start, segment.numSamples, segment.mainEmpty);
}

// Mixes each non-silent group into the bus at its send level. Returns true when nothing was
// written, in which case the bus still holds stale samples.
bool ThudraSynthesizer::feedSend (juce::AudioBuffer<float>& bus, float send1, float send2, const Segment& segment) noexcept
{
    bool busEmpty = true;

    if (! segment.group1Silent)
        mixInto (bus, group1, send1, send1, segment.start, segment.numSamples, busEmpty);

    if (! segment.group2Silent)
        mixInto (bus, group2, send2, send2, segment.start, segment.numSamples, busEmpty);

    return busEmpty;
}

void ThudraSynthesizer::runReverbSend (Segment& segment) noexcept
{
    const auto send1 = params.valueF (ParamLayout::kGroup1Reverb);
    const auto send2 = params.valueF (ParamLayout::kGroup2Reverb);

    // With both sends at 0 the reverb does not run at all, so its tail stops at once.
    if (! (send1 > 0.0f || send2 > 0.0f))
        return;

    const auto busEmpty = feedSend (reverbBus, send1, send2, segment);
    reverb.updateFromParameters();

    // The reverb bus is mixed into the main mix only when process returns false.
    if (! reverb.process (reverbBus, segment.start, segment.numSamples, busEmpty))
        mixInto (mainMix, reverbBus, 1.0f, 1.0f, segment.start, segment.numSamples, segment.mainEmpty);
}

void ThudraSynthesizer::runEchoSend (Segment& segment) noexcept
{
    const auto send1 = params.valueF (ParamLayout::kGroup1Echo);
    const auto send2 = params.valueF (ParamLayout::kGroup2Echo);

    // The echo keeps running after its sends went to 0 until its tail has died away.
    if (send1 == 0.0f && send2 == 0.0f && ! echo.isTailActive())
        return;

    echo.updateFromParameters();

    // With no input, the bus range is cleared so that the echo processes silence while its tail
    // plays out.
    if (feedSend (echoBus, send1, send2, segment))
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::clear (echoBus.getWritePointer (ch, segment.start), segment.numSamples);

    echo.process (echoBus, segment.start, segment.numSamples);
    mixInto (mainMix, echoBus, 1.0f, 1.0f, segment.start, segment.numSamples, segment.mainEmpty);
}

void ThudraSynthesizer::runMasterStrip (Segment& segment) noexcept
{
    // The master strip reports whether its output is silent, which decides whether bus 0 is
    // written.
    segment.mainSilent = masterStrip.processMaster (mainMix, segment.start, segment.numSamples, segment.mainEmpty);
}

void ThudraSynthesizer::copyToOutputBuses (const Segment& segment) noexcept
{
    // The processor clears only the buses the block never wrote, so a bus that plays in some
    // segments of the block is cleared here in the others.
    auto writeBus = [this, &segment] (int bus, const juce::AudioBuffer<float>* source)
    {
        // Without a source, a bus is cleared over this segment only if an earlier segment wrote
        // it; a bus never written is left for the processor.
        const auto bit = 1u << bus;
        const auto writtenBefore = (writtenBuses & bit) != 0;

        for (int ch = 0; ch < 2; ++ch)
        {
            auto* destination = outputs->channels[(size_t) (2 * bus + ch)];

            if (destination == nullptr)
                continue;

            if (source == nullptr)
            {
                if (writtenBefore)
                    juce::FloatVectorOperations::clear (destination + segment.start, segment.numSamples);

                continue;
            }

            // This is the bus's first write in the block: the samples before start belong to
            // earlier, silent segments and are cleared.
            if (! writtenBefore)
                juce::FloatVectorOperations::clear (destination, segment.start);

            juce::FloatVectorOperations::copy (destination + segment.start, source->getReadPointer (ch, segment.start), segment.numSamples);
            // A null destination channel is skipped and does not set the bit.
            writtenBuses |= bit;
        }
    };

    // Buses 0 to 2 are main, group 1 and group 2; the slot buses follow from kFirstSlotBus.
    writeBus (0, segment.mainSilent ? nullptr : &mainMix);
    writeBus (1, segment.group1Silent ? nullptr : &group1);
    writeBus (2, segment.group2Silent ? nullptr : &group2);

    // The slot buses carry the raw slot, before pan and volume.
    for (int i = 0; i < kNumEngineSlots; ++i)
        writeBus (kFirstSlotBus + i, renderEntries[(size_t) i].rendered ? &renderEntries[(size_t) i].buffer : nullptr);
}

//==============================================================================
int ThudraSynthesizer::noteToSlot (int position) const noexcept
{
    // Only classic-map positions are valid; anything outside 0 to kNotePositions - 1 gives -1.
    if (position < 0 || position >= kNotePositions)
        return -1;

    return unpack (noteToSlotMap[(size_t) position].load (std::memory_order_relaxed)).slot;
}

NoteMap::Target ThudraSynthesizer::noteTarget (int note) const noexcept
{
    if (note < 0 || note >= NoteMap::kNumMidiNotes)
        return {};

    // General MIDI looks up the full note number. The classic map wraps the note modulo
    // kNotePositions, so every octave reaches the same slots.
    if (model.noteMap.load (std::memory_order_relaxed) == NoteMap::Kind::generalMidi)
        return unpack (generalMidiMap[(size_t) note].load (std::memory_order_relaxed));

    return unpack (noteToSlotMap[(size_t) (note % kNotePositions)].load (std::memory_order_relaxed));
}

void ThudraSynthesizer::recomputeNoteToSlot() noexcept
{
    // Both maps are rebuilt from the slot table each time, and every entry is stored separately,
    // so a reader may briefly see a mix of old and new entries.
    const auto classic = NoteMap::classicTargets (model.slotTable);
    const auto generalMidi = NoteMap::generalMidiTargets (model.slotTable);

    for (size_t k = 0; k < classic.size(); ++k)
        noteToSlotMap[k].store (pack (classic[k]), std::memory_order_relaxed);

    for (size_t n = 0; n < generalMidi.size(); ++n)
        generalMidiMap[n].store (pack (generalMidi[n]), std::memory_order_relaxed);
}

bool ThudraSynthesizer::setParameter (int index, double value)
{
    // A rejected store changes nothing and returns false.
    if (! model.params.store (index, value))
        return false;

    // Parameters at or beyond kFirstGainParameter in their block only mark the gains for the audio
    // thread; any earlier parameter refreshes its whole block.
    if (index % ParamLayout::kParamsPerBlock >= ParamLayout::kFirstGainParameter)
        setGainsDirty();
    else
        refreshSlot (index / ParamLayout::kParamsPerBlock);

    return true;
}

void ThudraSynthesizer::refreshSlot (int block)
{
    using namespace ParamLayout;

    // -1 refreshes every slot and all three strips. A slot index or a group or master block
    // refreshes only that one; any other number returns without recomputing the note maps.
    if (block == -1)
    {
        for (auto& slot : slots)
            slot.parametersChanged();

        group1Strip.refresh();
        group2Strip.refresh();
        masterStrip.refresh();
    }
    else if (block >= 0 && block < kNumEngineSlots)
    {
        slots[(size_t) block].parametersChanged();
    }
    else if (block == kGroup1Block)
    {
        group1Strip.refresh();
    }
    else if (block == kGroup2Block)
    {
        group2Strip.refresh();
    }
    else if (block == kMasterBlock)
    {
        masterStrip.refresh();
    }
    else
    {
        return;
    }

    recomputeNoteToSlot();
}

void ThudraSynthesizer::rebuildSlot (int i)
{
    if (i < 0 || i >= kNumEngineSlots)
        return;

    // While the flag is set, notes, steps and auditions are suppressed, so nothing plays into a
    // slot that is changing its type.
    rebuilding = true;
    slots[(size_t) i].setType (model.slotTable.type (i));
    rebuilding = false;
}

void ThudraSynthesizer::rebuildSlotsIfNeeded()
{
    // The exchange clears the request, so several requests made before this call lead to one
    // rebuild.
    if (! slotsDirty.exchange (false))
        return;

    // Built without the engine lock: each slot swaps its new voices in under its own locks.
    // Slots that already hold their type (a state restored before the first prepareToPlay) stay.
    // The textures they ask for are built once the whole kit stands.
    const BackgroundWorker::ScopedHold hold (model.worker.get());

    // A slot is rebuilt when its type differs from the table's or when it has no contents.
    for (int i = 0; i < kNumEngineSlots; ++i)
        if (slots[(size_t) i].getType() != model.slotTable.type (i) || slots[(size_t) i].getContents() == nullptr)
            rebuildSlot (i);

    recomputeNoteToSlot();
}

void ThudraSynthesizer::holdSlot (int i, int timeoutMs)
{
    if (i < 0 || i >= kNumEngineSlots)
        return;

    auto& slot = slots[(size_t) i];
    // Polls every millisecond until the slot reports held, blocks stop arriving, the gate closes,
    // or timeoutMs passes; the calling thread waits for that time.
    slot.hold();
    const auto start = juce::Time::getMillisecondCounter();

    // A held kit renders no slot: the fade would never run.
    while (! slot.isHeld() && kitGate.blocksArrive() && ! kitGate.isClosed()
           && (int) (juce::Time::getMillisecondCounter() - start) < timeoutMs)
        juce::Thread::sleep (1);
}

void ThudraSynthesizer::resumeSlot (int i) noexcept
{
    // Out-of-range indices are ignored.
    if (i >= 0 && i < kNumEngineSlots)
        slots[(size_t) i].resume();
}

bool ThudraSynthesizer::slotsSettled() const
{
    return std::all_of (slots.begin(), slots.end(), [] (const DrumSlot& slot) { return slot.isSettled(); });
}

void ThudraSynthesizer::startPatternNow (int pattern)
{
    // Outside sequencer mode the request is dropped. The pattern is clamped to a valid index, and
    // the audio thread acts on it at its next block.
    if (model.sequencer.sequencerMode.load())
        pendingPatternStart = juce::jlimit (0, SequencerSettings::kNumPatterns - 1, pattern);
}

void ThudraSynthesizer::switchPatternNow (int pattern)
{
    // Stored whatever the mode; applyPendingRequests uses it only while the clock runs.
    pendingPatternSwitch = juce::jlimit (0, SequencerSettings::kNumPatterns - 1, pattern);
}

void ThudraSynthesizer::stopPatternNow()
{
    // The same pending value as a start, so a stop and a start made before one block override each
    // other.
    pendingPatternStart = kStopClock;
}

void ThudraSynthesizer::refreshAfterReload (bool stateLoaded)
{
    // Waits on the engine lock, so renderBlock drops the blocks that arrive while this runs.
    const juce::ScopedLock sl (lock);
    refreshSlot (-1);

    for (auto& slot : slots)
    {
        if (stateLoaded)
            slot.parametersReloaded();
        else
            slot.sampleRateChanged();
    }

    recomputeNoteToSlot();
}

void ThudraSynthesizer::onEvent (int id, int value)
{
    switch (id)
    {
        case EventIds::kAuditionSlot:
            // Played by the audio thread at its next block: notes never start from here.
            pendingAudition = juce::isPositiveAndBelow (value, kNumUserSlots) ? value : 0;
            break;

        case EventIds::kSampleRateChanged:
            refreshAfterReload (false);
            break;

        case EventIds::kStateLoaded:
            refreshAfterReload (true);
            break;

        case EventIds::kSlotTypesChanged:
            // First notes are recomputed before the rebuild, so the new maps use the new
            // positions; the maps are recomputed once more after kNoteMapRefreshDelayMs.
            model.slotTable.recomputeFirstNotes();
            rebuildSlot (value);
            recomputeNoteToSlot();
            callAfterDelay ([this] { recomputeNoteToSlot(); }, kNoteMapRefreshDelayMs, 0);
            break;

        default:
            break;
    }
}

void ThudraSynthesizer::timerCallback()
{
    // Runs the calls queued with callAfterDelay once they are due.
    processDueCalls();

    // The rate change that followHostSampleRate noted on the audio thread is published here, on
    // the message thread.
    if (rateChangeToAnnounce.exchange (false))
        model.aggregator->publish (EventIds::kSampleRateChanged, 0, 1);

    // A sequencer stop on the audio thread: the page shows autoplay switched off a little later.
    if (sequencerStopped.exchange (false))
        callAfterDelay ([this] { model.aggregator->publish (EventIds::kRefreshDisplay, 1, 1); },
                        kSequencerStopRefreshDelayMs,
                        0);
}
