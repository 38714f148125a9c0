// The engine as the processor drives it: where a hit lands (buses, groups, gains), what a slot
// does with its voices, the sequencer's steps on the output, and blocks left silent for a busy
// engine or a busy slot.

#include "EngineRig.h"
#include "voices/tom/TomParameters.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <thread>

namespace
{
constexpr int kTomSlot = 5;
constexpr int kMainLeft = 0;
constexpr int kGroup1Left = 2;
constexpr int kGroup2Left = 4;

int slotBusLeft (int slot)
{
    return 2 * (ThudraSynthesizer::kFirstSlotBus + slot);
}

float peak (const juce::AudioBuffer<float>& b, int channel)
{
    return b.getMagnitude (channel, 0, b.getNumSamples());
}

/** Holds the engine lock on another thread while it lives, as a state load or a new rate does. */
class BusyEngine
{
public:
    explicit BusyEngine (ThudraSynthesizer& engine)
        : holder ([this, &engine]
          {
              const juce::ScopedLock sl (engine.getEngineLock());
              locked.signal();
              released.wait();
          })
    {
        locked.wait();
    }

    ~BusyEngine()
    {
        released.signal();
        holder.join();
    }

private:
    juce::WaitableEvent locked, released;
    std::thread holder;
};

/** Holds one slot's render lock on another thread while it lives, as a type change does while
    it swaps the slot's voices. */
class BusySlot
{
public:
    explicit BusySlot (DrumSlot& slot)
        : holder ([this, &slot]
          {
              const auto held = slot.holdRenderLockForTests();
              locked.signal();
              released.wait();
          })
    {
        locked.wait();
    }

    ~BusySlot()
    {
        released.signal();
        holder.join();
    }

private:
    juce::WaitableEvent locked, released;
    std::thread holder;
};

/** First sample above threshold at or after from, or −1. */
int onsetAfter (const std::vector<float>& s, int from, float threshold)
{
    for (int i = std::max (0, from); i < (int) s.size(); ++i)
        if (std::abs (s[(size_t) i]) > threshold)
            return i;

    return -1;
}
} // namespace

class Engine : public EngineFixture
{
protected:
    void setParam (int slot, int p, double v) { rig->setParameterValue (slot * 50 + p, v); }

    /** A tom without random spreads and noise: every hit sounds the same. */
    void makeTomRepeatable (int slot)
    {
        setParam (slot, TomParameters::kDecayRandom, 0.0);
        setParam (slot, TomParameters::kFmRandom, 0.0);
        setParam (slot, TomParameters::kTuneRandom, 0.0);
        setParam (slot, TomParameters::kNoise, 0.0);
        setParam (slot, TomParameters::kDecay, 0.0);
    }

    juce::AudioBuffer<float>& hit (int slot, int at = 0, int n = 4096)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (slot), 1.0f), at);
        return render (n, midi);
    }

    /** Renders numSamples in host blocks and returns one output channel. */
    std::vector<float> renderChannel (int channel, int numSamples, juce::MidiBuffer firstBlockMidi = {})
    {
        std::vector<float> out;

        for (int done = 0; done < numSamples; done += kBlock)
        {
            auto& b = render (kBlock, done == 0 ? firstBlockMidi : juce::MidiBuffer());
            out.insert (out.end(), b.getReadPointer (channel), b.getReadPointer (channel) + kBlock);
        }

        return out;
    }
};

TEST_F (Engine, AnAuditionPlaysItsSlotAtFullVelocityFromTheNextBlock)
{
    makeTomRepeatable (kTomSlot);
    rig->setParameterValue (ParamLayout::kVelocityDepth, 1.0); // the level follows the velocity
    const auto played = [&] (const juce::AudioBuffer<float>& out, int slot) { return peak (out, slotBusLeft (slot)) > 0.0f; };
    const auto ringOut = [&] { for (int i = 0; i < 32; ++i) render (kBlock * 8); };

    // As the mixer page asks: the audio thread plays it at its next block.
    rig->getModel().aggregator->publish (EventIds::kAuditionSlot, kTomSlot);
    const auto auditioned = renderChannel (slotBusLeft (kTomSlot), 4 * kBlock);
    EXPECT_GT (std::abs (auditioned[0]) + std::abs (auditioned[1]), 0.0f) << "from the block's first sample";

    ringOut();

    // The same hit through MIDI at velocity 1 sounds alike (a softer one would not).
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (kTomSlot), 1.0f), 0);
    const auto hit = renderChannel (slotBusLeft (kTomSlot), 4 * kBlock, midi);
    const auto auditionPeak = *std::max_element (auditioned.begin(), auditioned.end());
    EXPECT_NEAR (auditionPeak, *std::max_element (hit.begin(), hit.end()), 0.01f * auditionPeak);

    // Played once: after the tail the slot is silent.
    ringOut();
    EXPECT_FALSE (played (render (kBlock), kTomSlot));

    // A slot number out of range auditions the first slot, and only it.
    rig->getModel().aggregator->publish (EventIds::kAuditionSlot, 42);
    const auto& out = render (kBlock);
    EXPECT_TRUE (played (out, 0));
    EXPECT_FALSE (played (out, kTomSlot));
}

TEST_F (Engine, AHitReachesItsSlotBusItsGroupAndTheMain)
{
    auto& out = hit (kTomSlot);

    EXPECT_GT (peak (out, slotBusLeft (kTomSlot)), 0.01f);
    EXPECT_GT (peak (out, kGroup2Left), 0.001f) << "slots 3 to 9 feed group 2";
    EXPECT_EQ (peak (out, kGroup1Left), 0.0f);
    EXPECT_GT (peak (out, kMainLeft), 0.001f);

    for (int slot = 0; slot < 12; ++slot)
        if (slot != kTomSlot)
            EXPECT_EQ (peak (out, slotBusLeft (slot)), 0.0f) << "slot bus " << slot;
}

TEST_F (Engine, SlotBusesAreRawWhileGroupsFollowPanAndVolume)
{
    setParam (kTomSlot, ParamLayout::kSlotPan, 0.0);
    setParam (kTomSlot, ParamLayout::kSlotVolume, 1.0);
    setParam (kTomSlot, ParamLayout::kSlotStereo, 0.0); // mono: both raw channels carry the drum

    // Send, strip and master effects off, so the group carries the slot times its gains.
    for (int i : { 1050, 1051, 1052, 1055 })
        rig->setParameterValue (i, 0.0);
    rig->setParameterValue (1054, 0.5);

    auto& out = hit (kTomSlot);
    const auto rawLeft = out.getReadPointer (slotBusLeft (kTomSlot));

    EXPECT_GT (peak (out, slotBusLeft (kTomSlot) + 1), 0.01f) << "the raw bus keeps both channels";
    EXPECT_EQ (peak (out, kGroup2Left + 1), 0.0f) << "panned hard left";

    for (int i = 0; i < out.getNumSamples(); i += 97)
        EXPECT_NEAR (out.getSample (kGroup2Left, i), rawLeft[i] * std::sqrt (0.5f), 1e-6f) << i;
}

TEST_F (Engine, AnEmptySlotSoundsNothingAndCostsNothingAfterwards)
{
    auto& table = rig->getModel().slotTable;
    table.setType (kTomSlot, DrumType::kEmpty);
    rig->getModel().aggregator->publish (EventIds::kSlotTypesChanged, kTomSlot);

    auto& slot = rig->getEngine().getSlot (kTomSlot);
    ASSERT_EQ (slot.getContents()->voices.size(), 1u);

    auto& out = hit (kTomSlot);
    EXPECT_EQ (peak (out, kMainLeft), 0.0f);
    EXPECT_FALSE (slot.getContents()->voices[0]->isVoiceActive()) << "the placeholder ends its note";
}

TEST_F (Engine, ATypeChangeStopsTheOldVoicesAtOnce)
{
    hit (kTomSlot);
    auto& slot = rig->getEngine().getSlot (kTomSlot);
    const auto oldVoice = slot.getContents()->voices[0];
    ASSERT_TRUE (oldVoice->isVoiceActive());

    rig->getModel().slotTable.setType (kTomSlot, DrumType::kSnare);
    rig->getModel().aggregator->publish (EventIds::kSlotTypesChanged, kTomSlot);

    EXPECT_FALSE (oldVoice->isVoiceActive());
    EXPECT_EQ (slot.getType(), DrumType::kSnare);
}

TEST_F (Engine, TwoIdenticalInstancesOnOneThreadRenderAlike)
{
    // A host may render several instances on one thread: each draws its noise and random
    // spreads from its own generators, so two alike play alike whatever the other drew before.
    EngineRig other (kSampleRate);
    other.waitForTextureBuilds();
    juce::MidiBuffer midi;

    for (int slot = 0; slot < kNumUserSlots; ++slot)
        if (rig->getModel().slotTable.type (slot) != DrumType::kKick) // a kick replays its background render
            midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (slot), 0.8f), 3 * slot);

    ASSERT_FALSE (midi.isEmpty());
    constexpr int kBlocks = 24;
    constexpr int kHostBlock = 128;

    for (int block = 0; block < kBlocks; ++block)
    {
        const auto& events = block == 0 ? midi : juce::MidiBuffer();
        juce::AudioBuffer<float> first (render (kHostBlock, events));
        const auto& second = other.render (kHostBlock, events);

        for (int ch = 0; ch < ThudraSynthesizer::kNumOutputChannels; ++ch)
            for (int i = 0; i < kHostBlock; ++i)
                ASSERT_EQ (first.getSample (ch, i), second.getSample (ch, i)) << "block " << block << ", channel " << ch << ", sample " << i;
    }
}

//==============================================================================
class SequencerRender : public Engine
{
protected:
    void SetUp() override
    {
        Engine::SetUp();
        prepare (44100.0);
        makeTomRepeatable (kTomSlot);

        auto& sequencer = rig->getModel().sequencer;
        sequencer.sequencerMode = true;
        sequencer.sequencerType = 1;
    }

    void trig (int pattern, int step, int slot)
    {
        rig->getModel().sequencer.setTrig (SequencerSettings::stepIndex (pattern, step, slot), true);
    }
};

TEST_F (SequencerRender, StepsLandOnTheTempoGridOverSixteenBars)
{
    // Three toms, each once a bar on its own bus, at steps whose exact times fall on and between
    // samples; a bar is long enough for each hit to die away before the next.
    const std::pair<int, int> slotSteps[] = { { 5, 3 }, { 6, 10 }, { 7, 13 } };

    for (auto [slot, step] : slotSteps)
    {
        makeTomRepeatable (slot);
        trig (1, step, slot);
    }

    juce::MidiBuffer start;
    start.addEvent (juce::MidiMessage::noteOn (1, 61, 1.0f), 100); // pattern 1 at sample 100
    const auto s = 44100.0 / 8.0;
    const auto total = (int) (16 * 16 * s) + 4096;

    std::vector<std::vector<float>> buses (3);
    for (int done = 0; done < total; done += kBlock)
    {
        auto& b = render (kBlock, done == 0 ? start : juce::MidiBuffer());

        for (size_t i = 0; i < 3; ++i)
        {
            const auto* bus = b.getReadPointer (slotBusLeft (slotSteps[i].first));
            buses[i].insert (buses[i].end(), bus, bus + kBlock);
        }
    }

    for (size_t i = 0; i < 3; ++i)
    {
        const auto step = slotSteps[i].second;
        const auto first = 100 + (int) std::ceil (step * s);
        const auto delay = onsetAfter (buses[i], first - 50, 1e-4f) - first; // the sound's own onset
        ASSERT_GE (delay, 0);

        for (int bar = 0; bar < 16; ++bar)
        {
            const auto expected = 100 + (int) std::ceil ((bar * 16 + step) * s);
            EXPECT_EQ (onsetAfter (buses[i], expected - 50, 1e-4f), expected + delay) << "bar " << bar << " step " << step;
        }
    }
}

TEST_F (SequencerRender, ANoteOffThenANoteOnInOneBlockStillRestarts)
{
    trig (2, 0, kTomSlot);

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (1, 38), 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 38, 1.0f), 200);
    auto& out = render (kBlock, midi);

    const std::vector<float> bus (out.getReadPointer (slotBusLeft (kTomSlot)), out.getReadPointer (slotBusLeft (kTomSlot)) + kBlock);
    const auto onset = onsetAfter (bus, 0, 1e-4f);
    EXPECT_GE (onset, 200);
    EXPECT_LE (onset, 210);
    EXPECT_EQ (rig->getEngine().getSequencerClock().getCurrentPattern(), 2);
}

TEST_F (SequencerRender, AllNotesOffStopsTheClockAndAutoplay)
{
    trig (0, 0, kTomSlot);
    rig->getModel().sequencer.autoplay = true;

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 300);
    render (kBlock, midi);

    EXPECT_FALSE (rig->getEngine().getSequencerClock().isRunning());
    EXPECT_FALSE (rig->getModel().sequencer.autoplay.load());
}

TEST_F (SequencerRender, ThePagesRequestsReachTheClockAtTheNextBlock)
{
    // Pattern 3 plays the tom on its first step, pattern 5 on none.
    trig (3, 0, kTomSlot);
    const auto s = 44100.0 / 8.0;
    auto& engine = rig->getEngine();
    auto& sequencer = rig->getModel().sequencer;
    const auto& clock = engine.getSequencerClock();

    struct Case
    {
        const char* name;
        bool mode, runningOnPattern2;
        std::function<void()> ask;
        bool running;
        int pattern;
        double position; // after the block, within 0.01 steps
    };

    // A running clock stands at 24 blocks into pattern 2 when asked.
    const auto before = 24 * kBlock / s, after = 25 * kBlock / s;
    const Case cases[] = {
        { "start", true, false, [&] { engine.startPatternNow (3); }, true, 3, kBlock / s },
        { "start with the mode off", false, false, [&] { engine.startPatternNow (3); }, false, -1, 0.0 },
        { "restart a running clock", true, true, [&] { engine.startPatternNow (3); }, true, 3, kBlock / s },
        { "switch keeps the step", true, true, [&] { engine.switchPatternNow (5); }, true, 5, after },
        { "switch leaves a stopped clock stopped", true, false, [&] { engine.switchPatternNow (5); }, false, -1, 0.0 },
        { "switch after a start plays the new pattern from its start", true, false,
          [&] { engine.startPatternNow (3); engine.switchPatternNow (5); }, true, 5, kBlock / s },
        { "stop", true, true, [&] { engine.stopPatternNow(); }, false, -1, 0.0 },
        { "a start after a stop wins", true, true, [&] { engine.stopPatternNow(); engine.startPatternNow (3); }, true, 3, kBlock / s },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // From a stopped clock, or from pattern 2 running.
        juce::MidiBuffer stop;
        stop.addEvent (juce::MidiMessage::allNotesOff (1), 0);
        render (kBlock, stop);

        for (int b = 0; b < 64; ++b) // the last hits die away
            render (kBlock);

        sequencer.sequencerMode = true;
        sequencer.autoplay = true;

        if (c.runningOnPattern2)
        {
            juce::MidiBuffer start;
            start.addEvent (juce::MidiMessage::noteOn (1, 38, 1.0f), 0);
            render (kBlock, start);

            for (int b = 1; b < 24; ++b)
                render (kBlock);

            ASSERT_NEAR (clock.getPosition(), before, 0.01);
        }

        sequencer.sequencerMode = c.mode;
        c.ask();

        // Nothing moves until the audio thread takes the request.
        EXPECT_EQ (clock.isRunning(), c.runningOnPattern2);

        if (c.runningOnPattern2)
        {
            EXPECT_EQ (clock.getCurrentPattern(), 2);
            EXPECT_NEAR (clock.getPosition(), before, 0.01);
        }

        auto& out = render (kBlock);
        EXPECT_EQ (clock.isRunning(), c.running);

        if (c.running)
        {
            EXPECT_EQ (clock.getCurrentPattern(), c.pattern);
            EXPECT_NEAR (clock.getPosition(), c.position, 0.01);
        }

        // The page's stop leaves autoplay to the page.
        EXPECT_TRUE (sequencer.autoplay.load());

        // A start of pattern 3 plays its first step at the block's start; nothing else sounds.
        EXPECT_EQ (out.getMagnitude (slotBusLeft (kTomSlot), 0, 64) > 1e-4f, c.running && c.pattern == 3);
    }
}

TEST_F (Engine, ASlotBusySwappingItsVoicesIsSkippedWhileTheOthersPlay)
{
    // Two toms hit at once, on this instance while the first one's render lock is held for the
    // first block, and on a twin instance where nothing is held.
    constexpr int kBusySlot = kTomSlot, kFreeSlot = kTomSlot + 1;
    EngineRig twin (kSampleRate);
    twin.waitForTextureBuilds();

    for (auto* instance : { rig.get(), &twin })
    {
        for (int slot : { kBusySlot, kFreeSlot })
        {
            for (auto [p, v] : { std::pair { TomParameters::kDecayRandom, 0.0 }, { TomParameters::kFmRandom, 0.0 },
                                 { TomParameters::kTuneRandom, 0.0 }, { TomParameters::kNoise, 0.0 }, { TomParameters::kDecay, 0.0 } })
                instance->setParameterValue (slot * ParamLayout::kParamsPerBlock + p, v);
        }
    }

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (kBusySlot), 1.0f), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (kFreeSlot), 1.0f), 0);

    auto channels = [] (const juce::AudioBuffer<float>& b, int slot)
    {
        const auto left = slotBusLeft (slot);
        std::vector<float> x (b.getReadPointer (left), b.getReadPointer (left) + b.getNumSamples());
        x.insert (x.end(), b.getReadPointer (left + 1), b.getReadPointer (left + 1) + b.getNumSamples());
        return x;
    };

    constexpr int kBlocks = 6;
    std::vector<float> busy[kBlocks], other[kBlocks], twinBusy[kBlocks], twinOther[kBlocks];

    for (int block = 0; block < kBlocks; ++block)
    {
        const auto& events = block == 0 ? midi : juce::MidiBuffer();

        {
            std::optional<BusySlot> swapping;

            if (block == 0)
                swapping.emplace (rig->getEngine().getSlot (kBusySlot));

            const auto& out = render (kBlock, events);
            busy[block] = channels (out, kBusySlot);
            other[block] = channels (out, kFreeSlot);
        }

        if (block == 0)
            EXPECT_FALSE (rig->getEngine().getRenderEntry (kBusySlot).rendered);

        const auto& twinOut = twin.render (kBlock, events);
        twinBusy[block] = channels (twinOut, kBusySlot);
        twinOther[block] = channels (twinOut, kFreeSlot);
    }

    ASSERT_GT (*std::max_element (twinBusy[0].begin(), twinBusy[0].end()), 0.01f);
    EXPECT_EQ (busy[0], std::vector<float> (busy[0].size(), 0.0f)) << "the busy slot is silent for the block";

    for (int block = 0; block < kBlocks; ++block)
    {
        // The other slot renders as if nothing were held.
        EXPECT_EQ (other[block], twinOther[block]) << "block " << block;

        // The busy slot took its note but its voice did not advance: the hit sounds one block
        // late, from its first sample.
        if (block > 0)
            EXPECT_EQ (busy[block], twinBusy[block - 1]) << "block " << block;
    }
}

TEST_F (Engine, ANoteOfABlockLeftSilentForABusyEngineSoundsAtTheNextBlock)
{
    makeTomRepeatable (kTomSlot);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (kTomSlot), 1.0f), 300);

    {
        const BusyEngine busy (rig->getEngine());
        EXPECT_EQ (peak (render (kBlock, midi), slotBusLeft (kTomSlot)), 0.0f);
    }

    auto& next = render (kBlock);
    const std::vector<float> bus (next.getReadPointer (slotBusLeft (kTomSlot)), next.getReadPointer (slotBusLeft (kTomSlot)) + kBlock);
    const auto onset = onsetAfter (bus, 0, 1e-4f);
    EXPECT_GE (onset, 0);
    EXPECT_LE (onset, 10) << "played at the start of the block";
    EXPECT_EQ (rig->getEngine().getDroppedBlocks(), 1u);
}

TEST_F (SequencerRender, APatternStartAndAStopOfBlocksLeftSilentActAtTheNextBlock)
{
    trig (3, 0, kTomSlot);
    rig->getModel().sequencer.autoplay = true;
    const auto& clock = rig->getEngine().getSequencerClock();

    auto skipBlockWith = [&] (const juce::MidiMessage& message)
    {
        juce::MidiBuffer midi;
        midi.addEvent (message, 200);
        const BusyEngine busy (rig->getEngine());
        render (kBlock, midi);
    };

    skipBlockWith (juce::MidiMessage::noteOn (1, 3, 1.0f));
    EXPECT_FALSE (clock.isRunning());

    auto& started = render (kBlock);
    const std::vector<float> bus (started.getReadPointer (slotBusLeft (kTomSlot)), started.getReadPointer (slotBusLeft (kTomSlot)) + kBlock);
    EXPECT_TRUE (clock.isRunning());
    EXPECT_EQ (clock.getCurrentPattern(), 3);
    const auto onset = onsetAfter (bus, 0, 1e-4f);
    EXPECT_GE (onset, 0);
    EXPECT_LE (onset, 10) << "the pattern's first step plays at the start of the block";

    skipBlockWith (juce::MidiMessage::allNotesOff (1));
    EXPECT_TRUE (clock.isRunning());

    render (kBlock);
    EXPECT_FALSE (clock.isRunning());
    EXPECT_FALSE (rig->getModel().sequencer.autoplay.load());
}

TEST_F (SequencerRender, ARunningPatternKeepsTimeAcrossBlocksLeftSilent)
{
    rig->getModel().sequencer.sequencerShuffle = 0.4f;
    const auto& clock = rig->getEngine().getSequencerClock();

    // Two hundred blocks (a pattern and a bit) of a looping pattern started at sample 100, with
    // the given blocks left silent.
    auto clockAfter = [&] (std::initializer_list<int> skipped)
    {
        for (int b = 0; b < 200; ++b)
        {
            juce::MidiBuffer midi;

            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 1, 1.0f), 100);

            if (std::find (skipped.begin(), skipped.end(), b) != skipped.end())
            {
                const BusyEngine busy (rig->getEngine());
                render (kBlock, midi);
            }
            else
            {
                render (kBlock, midi);
            }
        }

        return std::make_pair (clock.getPosition(), clock.getSamplesToNextStep());
    };

    const auto steady = clockAfter ({});
    ASSERT_TRUE (clock.isRunning());

    for (auto skipped : { std::initializer_list<int> { 7 }, std::initializer_list<int> { 60, 61, 62 }, std::initializer_list<int> { 171, 172 } })
    {
        const auto after = clockAfter (skipped);
        EXPECT_DOUBLE_EQ (after.first, steady.first);
        EXPECT_DOUBLE_EQ (after.second, steady.second);
    }
}
