// The audio thread never allocates: processBlock is driven with MIDI-dense blocks on a thread of
// its own, as a host's audio thread would, and every allocation it makes is counted.

#include "AllocationCounter.h"
#include "plugin/VorlaPulsorAudioProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kOctaves = 4;
constexpr int kHitsPerPositionPerBlock = 3;

// Kept in a global so that the compiler cannot drop the allocations of the counter's own test.
void* volatile escape = nullptr;

class SteadyPlayHead : public juce::AudioPlayHead
{
public:
    explicit SteadyPlayHead (double bpmToUse) : bpm (bpmToUse) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / kSampleRate);
        info.setIsPlaying (true);
        return info;
    }

    juce::int64 position = 0;

private:
    const double bpm;
};

/** Every note position of four octaves, three times per block, with note-offs, controllers,
    pitch wheel, aftertouch and a system-exclusive message between them. */
juce::MidiBuffer denseMidi (int blockSize, int blockIndex)
{
    juce::MidiBuffer midi;
    const auto hits = kNotePositions * kHitsPerPositionPerBlock;

    for (int h = 0; h < hits; ++h)
    {
        const auto position = h % kNotePositions;
        // The octave rotates with the block index: at h = 0 the note is 24 in block 0 and 48 in
        // block 1, then 72, 96 and back to 24, plus the note position, so the same slot of the
        // block meets a different octave each time.
        const auto note = 24 * (1 + (h + blockIndex) % kOctaves) + position;
        // Hits are spread evenly over [0, blockSize), and the product is taken in 64 bits before
        // dividing. With 128 samples and hits = 36, h = 35 lands on sample 124.
        const auto sample = (int) ((juce::int64) h * blockSize / hits);
        // The velocity ranges over 1/127 to 127/127 and is never zero. For example, h = 1 in block
        // 0 gives (1 + 37) / 127 = 38/127.
        const auto velocity = (float) (1 + (h * 37 + blockIndex * 11) % 127) / 127.0f;

        midi.addEvent (juce::MidiMessage::noteOn (1 + h % 16, note, velocity), sample);
        // Each note-off comes one sample after its note-on, clamped to the last sample so that it
        // stays inside the block.
        midi.addEvent (juce::MidiMessage::noteOff (1 + h % 16, note), juce::jmin (blockSize - 1, sample + 1));
    }

    const auto middle = blockSize / 2;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), middle);
    midi.addEvent (juce::MidiMessage::pitchWheel (1, 1000 + blockIndex), middle);
    midi.addEvent (juce::MidiMessage::aftertouchChange (1, 36, 64), middle);
    midi.addEvent (juce::MidiMessage::channelPressureChange (1, 64), middle);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), blockSize - 1);

    const juce::uint8 sysex[] = { 0x7d, 0x01, 0x02, 0x03 };
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), middle);
    return midi;
}

/** In sequencer mode: pattern changes through the block, every step of every pattern set. */
juce::MidiBuffer sequencerMidi (int blockSize, int blockIndex)
{
    juce::MidiBuffer midi;
    // Low note numbers cycle with the block index below kNumPatterns; per this function's comment,
    // these are the pattern changes.
    midi.addEvent (juce::MidiMessage::noteOn (1, blockIndex % SequencerSettings::kNumPatterns, 1.0f), 0);
    midi.addEvent (juce::MidiMessage::noteOff (1, 3), blockSize / 3);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60 + blockIndex % 12, 0.5f), blockSize / 2);
    return midi;
}

// Sets every step's trig, opens every third step and sets non-zero extra and skip chances per
// slot, so every step is played. It is called after prepareToPlay.
void fillPatterns (SequencerSettings& sequencer)
{
    for (int k = 0; k < SequencerSettings::kNumSteps; ++k)
    {
        sequencer.setTrig (k, true);
        sequencer.setOpen (k, k % 3 == 0);
    }

    for (int slot = 0; slot < kNumEngineSlots; ++slot)
    {
        sequencer.extraChance[(size_t) slot] = 0.3f;
        sequencer.skipChance[(size_t) slot] = 0.2f;
    }

    sequencer.sequencerShuffle = 0.5f;
    sequencer.sequencerType = 1;
    sequencer.sequencerMode = true;
}

/** Counts the notes the engine announced from the audio thread. */
struct TriggerCounter : EventListener
{
    explicit TriggerCounter (std::shared_ptr<EventAggregator> aggregator) : EventListener (std::move (aggregator), "trigger counter")
    {
        subscribeTo (EventIds::kSlotTriggered);
    }

    // Stops listening before destruction, so no event is delivered to a destroyed counter.
    ~TriggerCounter() override { stopListening(); }

    void onEvent (int, int) override { ++triggers; }

    int triggers = 0;
};

/** Every drum type at once, so that each type's voices are checked as they arrive. */
constexpr std::array<int, kNumUserSlots> kEveryTypeKit {
    DrumType::kMorpha, DrumType::kSample, DrumType::kKick, DrumType::kHiHat, DrumType::kTom,
    DrumType::kSnare, DrumType::kCymbal, DrumType::kMorpha, DrumType::kHiHat, DrumType::kEmpty
};

struct AllocationCase
{
    const char* name;
    int blockSize;
    int numBlocks;
    bool sequencerMode;
    double tempo;
    // Defaults to false, so cases written with five fields leave out the every-type kit.
    bool everyType = false;
};

// googletest uses this to print a failing parameter by its name rather than as raw bytes.
void PrintTo (const AllocationCase& c, std::ostream* os)
{
    *os << c.name;
}
} // namespace

//==============================================================================
TEST (AllocationCounter, CountsOnlyInsideAScopeOnItsOwnThread)
{
    // Nothing is open yet, so the new and delete below happen outside any Scope and must leave the
    // count at zero.
    AllocationCounter::reset();

    escape = new int (1);
    delete static_cast<int*> (escape);
    EXPECT_EQ (AllocationCounter::allocations(), 0u);

    // Another thread allocates while this one counts: not this thread's allocations.
    std::atomic<int> stage { 0 };
    // The other thread allocates only once stage is 1, while this thread's Scope is open. Its
    // allocation then shows whether counting keeps to the thread that opened the scope.
    std::thread other ([&]
    {
        while (stage.load() != 1)
            std::this_thread::yield();

        auto* p = new int (3);
        escape = p;
        delete p;
        stage = 2;
    });

    {
        const AllocationCounter::Scope scope;

        escape = new int (2);
        delete static_cast<int*> (escape);
        escape = new double[16];
        delete[] static_cast<double*> (escape);

        stage = 1;

        while (stage.load() != 2)
            std::this_thread::yield();
    }

    other.join();

    // Two allocations: the int and the double array. The other thread's int is not counted.
    EXPECT_EQ (AllocationCounter::allocations(), 2u);
    EXPECT_EQ (AllocationCounter::deallocations(), 2u);
    EXPECT_FALSE (AllocationCounter::firstAllocationStack().empty());

    // C allocation counting may be unavailable. Where it is counted, malloc and realloc count as
    // two allocations and free as one deallocation.
    if (AllocationCounter::countsCAllocations())
    {
        AllocationCounter::reset();

        {
            const AllocationCounter::Scope scope;
            escape = std::malloc (32);
            escape = std::realloc (escape, 4096);
            std::free (escape);
        }

        EXPECT_EQ (AllocationCounter::allocations(), 2u);
        EXPECT_EQ (AllocationCounter::deallocations(), 1u);
    }
}

class RealtimeAllocation : public testing::TestWithParam<AllocationCase>
{
};

TEST_P (RealtimeAllocation, ProcessBlockDoesNotAllocate)
{
    const auto& param = GetParam();

    VorlaPulsorAudioProcessor processor;
    SteadyPlayHead playHead (param.tempo);
    processor.setPlayHead (&playHead);
    // Rate and block size are set before prepareToPlay, which builds everything at this block
    // size.
    processor.setRateAndBufferSizeDetails (kSampleRate, param.blockSize);

    // The slots are built with the table's types at the first prepareToPlay.
    if (param.everyType)
    {
        auto& table = processor.getModel().slotTable;

        for (int slot = 0; slot < kNumUserSlots; ++slot)
            table.setType (slot, kEveryTypeKit[(size_t) slot]);

        // The first notes are recomputed after the types change, before prepareToPlay builds the
        // slots.
        table.recomputeFirstNotes();
    }

    processor.prepareToPlay (kSampleRate, param.blockSize);

    // Checks that the engine really built each slot with the requested type before any audio runs.
    if (param.everyType)
        for (int slot = 0; slot < kNumUserSlots; ++slot)
            ASSERT_EQ (processor.getEngine().getSlot (slot).getType(), kEveryTypeKit[(size_t) slot]);

    if (param.sequencerMode)
        fillPatterns (processor.getModel().sequencer);

    // Everything the host thread touches exists before the audio runs.
    std::vector<juce::MidiBuffer> blocks;

    // Builds numBlocks + 1 buffers on this thread, so their allocations stay off the audio thread.
    // Buffer 0 is the warm-up and buffers 1 to numBlocks are counted.
    for (int b = 0; b <= param.numBlocks; ++b)
        blocks.push_back (param.sequencerMode ? sequencerMidi (param.blockSize, b) : denseMidi (param.blockSize, b));

    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), param.blockSize);
    size_t allocations = 0, deallocations = 0;
    std::string firstStack;

    std::thread audioThread ([&]
    {
        processor.processBlock (buffer, blocks[0]); // warm-up, not counted
        // Reset after the warm-up, so whatever the first call allocates is discarded.
        AllocationCounter::reset();

        for (int b = 1; b <= param.numBlocks; ++b)
        {
            // Advances the play head by one block per call; block 3 of 128 samples reports sample
            // 384.
            playHead.position = (juce::int64) b * param.blockSize;
            // A Scope per block, so only processBlock itself is counted.
            const AllocationCounter::Scope scope;
            processor.processBlock (buffer, blocks[(size_t) b]);
        }

        // Counts are read on the audio thread before it ends, while its own tallies are at hand.
        allocations = AllocationCounter::allocations();
        deallocations = AllocationCounter::deallocations();
    });

    audioThread.join();
    firstStack = AllocationCounter::firstAllocationStack();

    EXPECT_EQ (allocations, 0u) << "first allocation on the audio thread:\n" << firstStack;
    EXPECT_EQ (deallocations, 0u);

    // The blocks did reach the engine: it announced the notes it played.
    TriggerCounter counter (processor.getModel().aggregator);
    // Delivers the events the audio thread queued to the counter, which subscribed only after
    // rendering. A positive count shows the MIDI reached the engine.
    processor.getModel().aggregator->deliverQueued();
    EXPECT_GT (counter.triggers, 0);

    // playHead is destroyed before processor, which still points at it, so the pointer is cleared
    // first.
    processor.setPlayHead (nullptr);
}

// Covers small, medium and very large blocks, with the sequencer at 480 BPM and with the
// every-type kit. Each case is named after its name field.
INSTANTIATE_TEST_SUITE_P (
    RealtimeAllocation,
    RealtimeAllocation,
    testing::Values (
        AllocationCase { "Block128", 128, 200, false, 120.0 },
        AllocationCase { "Block512", 512, 100, false, 120.0 },
        AllocationCase { "Block20000InPieces", 20000, 3, false, 120.0 },
        AllocationCase { "Sequencer128", 128, 400, true, 480.0 },
        AllocationCase { "Sequencer512", 512, 100, true, 480.0 },
        AllocationCase { "EveryType128", 128, 200, false, 120.0, true },
        AllocationCase { "EveryType512", 512, 100, false, 120.0, true },
        AllocationCase { "EveryType20000InPieces", 20000, 3, false, 120.0, true },
        AllocationCase { "EveryTypeSequencer512", 512, 100, true, 480.0, true }),
    [] (const testing::TestParamInfo<AllocationCase>& info) { return std::string (info.param.name); });
