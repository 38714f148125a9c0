// The kit library: the factory kits load, sound and differ; kits round-trip through their files;
// bad files change nothing; a user kit carries its sample; kits switch while audio plays; hosts
// see the factory kits as programs.

#include "AllocationCounter.h"
#include "AudioFileBytes.h"
#include "AudioMeasures.h"
#include "LibraryTestSupport.h"
#include "ScratchFolder.h"
#include "kits/KitLibrary.h"
#include "plugin/PluginState.h"
#include "voices/sample/SampleSlot.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

namespace
{
// Tests the kit library on prepared processors at 48 kHz with 512-sample blocks. PlayingHead
// reports a running transport at 120 bpm, and the render loop writes its sample position for each
// block. With sequencer mode on, this makes the loaded kit play its first pattern.
// renderFirstPattern collects that render as mono, with its peak and the output guard's lowest
// gain. The tests cover factory kits, refused files, a kit carrying a sample onto a new home, kit
// switching while an audio thread runs, the change gate on its own, and factory kits listed as
// host programs.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// Always playing at 120 bpm. position is atomic because the block loop writes it while the
// processor reads it through getPosition, and in the switching test these are different threads.
class PlayingHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (120.0);
        info.setTimeInSamples (position.load());
        info.setIsPlaying (true);
        return info;
    }

    std::atomic<juce::int64> position { 0 };
};

std::unique_ptr<VorlaPulsorAudioProcessor> makeProcessor()
{
    return makePreparedProcessor (kRate, kBlock);
}

// The index counts from the start of the list, where factory kits come first.
KitLibrary::Kit factoryKit (int index)
{
    return KitLibrary::listKits()[(size_t) index];
}

/** What a factory kit's first pattern sounds like: the main pair, and the smallest gain the
    output guard needed. */
struct KitRender
{
    std::vector<float> mono;
    float peak = 0.0f;
    float lowestGuardGain = 1.0f;
};

KitRender renderFirstPattern (VorlaPulsorAudioProcessor& processor, double seconds)
{
    PlayingHead head;
    // The head is a local variable, so it is removed before returning; otherwise the processor
    // would keep a pointer to it.
    processor.setPlayHead (&head);
    processor.getModel().sequencer.sequencerMode = true;

    KitRender result;
    juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, kBlock);
    const auto numBlocks = (int) (seconds * kRate / kBlock);

    for (int b = 0; b < numBlocks; ++b)
    {
        juce::MidiBuffer midi;

        // A note 0 at full velocity, sent only with the first block.
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 0, 1.0f), 0);

        // The transport position at the block's start in samples; block 3 starts at 1536.
        head.position = (juce::int64) b * kBlock;
        processor.processBlock (buffer, midi);

        for (int i = 0; i < kBlock; ++i)
        {
            const auto l = buffer.getSample (0, i), r = buffer.getSample (1, i);
            result.mono.push_back (0.5f * (l + r));
            result.peak = std::max ({ result.peak, std::abs (l), std::abs (r) });
        }

        // The guard's gain is read after each block; the minimum over both channels and all blocks
        // is kept.
        result.lowestGuardGain = std::min ({ result.lowestGuardGain, processor.getOutputGuard().getGain (0), processor.getOutputGuard().getGain (1) });
    }

    processor.setPlayHead (nullptr);
    return result;
}

} // namespace

//==============================================================================
TEST (FactoryKits, TwelveOrMoreNamedKitsComeFirstInTheList)
{
    // With a fresh home no user kits are mixed into the list.
    const CleanHome home;
    const auto kits = KitLibrary::listKits();

    ASSERT_GE (KitLibrary::numFactoryKits(), 12);
    ASSERT_EQ ((int) kits.size(), KitLibrary::numFactoryKits());

    std::set<juce::String> names;

    for (int i = 0; i < KitLibrary::numFactoryKits(); ++i)
    {
        EXPECT_TRUE (kits[(size_t) i].isFactory());
        EXPECT_TRUE (kits[(size_t) i].name.isNotEmpty());
        names.insert (kits[(size_t) i].name);
    }

    EXPECT_EQ ((int) names.size(), KitLibrary::numFactoryKits()) << "two factory kits share a name";
}

TEST (FactoryKits, EveryKitLoadsSoundsWithinTheGuardAndDiffersFromTheOthers)
{
    // 4 s gives (int) (192000 / 512) = 375 blocks.
    constexpr double kSeconds = 4.0;
    std::vector<std::vector<double>> profiles;
    std::vector<juce::String> names;

    for (int i = 0; i < KitLibrary::numFactoryKits(); ++i)
    {
        const auto kit = factoryKit (i);
        SCOPED_TRACE (kit.name.toStdString());

        // Each kit gets a new processor, so no kit starts from another kit's state.
        auto processor = makeProcessor();
        ASSERT_EQ (KitLibrary::loadKit (*processor, kit), juce::String());
        EXPECT_EQ (processor->getKitName(), kit.name);
        // Texture builds must finish first, so the render hears the kit as it will sound.
        processor->waitForTextureBuilds();

        const auto render = renderFirstPattern (*processor, kSeconds);
        const auto level = AudioMeasures::rms (render.mono.data(), (int) render.mono.size());

        // The level over the whole render, with the same 1e-12 floor against log of zero, must be
        // above -30 dB.
        EXPECT_GT (20.0 * std::log10 (level + 1.0e-12), -30.0) << "the kit's first pattern is (nearly) silent";
        EXPECT_LE (render.peak, 1.0f);

        // The kit's own strips keep it in range: the guard only ever shaves off a little.
        EXPECT_GT (render.lowestGuardGain, 0.7f);

        profiles.push_back (thirdOctaveProfile (render.mono, kRate));
        names.push_back (kit.name);
    }

    for (size_t a = 0; a < profiles.size(); ++a)
        for (size_t b = a + 1; b < profiles.size(); ++b)
            EXPECT_GT (profileDistance (profiles[a], profiles[b]), 1.5) << names[a] << " and " << names[b] << " sound alike";
}

TEST (FactoryKits, EveryKitRoundTripsThroughAFileByteForByte)
{
    const CleanHome home;

    for (int i = 0; i < KitLibrary::numFactoryKits(); ++i)
    {
        const auto kit = factoryKit (i);
        SCOPED_TRACE (kit.name.toStdString());

        auto processor = makeProcessor();
        ASSERT_EQ (KitLibrary::loadKit (*processor, kit), juce::String());
        // The state right after loading, before anything else touches it.
        const auto loaded = stateOf (*processor);

        // The instrument writes back the very document it was given.
        EXPECT_TRUE (loaded == KitLibrary::readKit (kit).bytes);

        // The copy is saved under a new name into the user folder of the fresh home.
        ASSERT_EQ (KitLibrary::saveUserKit (*processor, kit.name + " copy"), juce::String());
        const auto file = KitLibrary::userKitFile (kit.name + " copy");
        ASSERT_TRUE (file.existsAsFile());

        auto other = makeProcessor();
        // findKit finds the saved copy by its name, the same way the list would.
        const auto copy = KitLibrary::findKit (kit.name + " copy");
        ASSERT_TRUE (copy.has_value());
        ASSERT_EQ (KitLibrary::loadKit (*other, *copy), juce::String());

        juce::MemoryBlock onDisk;
        ASSERT_TRUE (file.loadFileAsData (onDisk));
        // A second instance loaded from the copy writes back exactly the file's bytes.
        EXPECT_TRUE (stateOf (*other) == onDisk);
    }
}

TEST (UserKits, BadFilesAreRefusedWithAReasonAndChangeNothing)
{
    const CleanHome home;
    auto processor = makeProcessor();
    // Factory kit 3 is the state that must survive; the bad files are built from kit 0's document.
    ASSERT_EQ (KitLibrary::loadKit (*processor, factoryKit (3)), juce::String());
    const auto before = stateOf (*processor);

    const auto good = KitLibrary::readKit (factoryKit (0)).bytes;
    const auto goodText = good.toString();

    const auto folder = KitLibrary::userKitFolder();
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* name;
        juce::String text;
    };

    // Each case cuts, renames, doubles or replaces the document. The entity case declares an
    // entity and uses it in an attribute, and must be refused like the rest.
    const Case cases[] = {
        { "truncated", goodText.substring (0, goodText.length() / 2) },
        { "cut before the end tag", goodText.upToLastOccurrenceOf ("</Pulsor>", false, false) },
        { "not XML", "this is not a kit" },
        { "empty", "" },
        { "another root", goodText.replace ("<Pulsor ", "<Other ").replace ("</Pulsor>", "</Other>") },
        { "an entity", "<?xml version=\"1.0\"?><!DOCTYPE Pulsor [<!ENTITY e \"x\">]><Pulsor kit_name=\"&e;\"/>" },
        { "two roots", goodText + "<Pulsor/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (juce::String (c.name) + KitLibrary::kFileSuffix);
        ASSERT_TRUE (file.replaceWithText (c.text));

        // findKit returns a kit even for these contents, so the refusal must come from loadKit.
        const auto kit = KitLibrary::findKit (juce::String (c.name));
        ASSERT_TRUE (kit.has_value());

        const auto problem = KitLibrary::loadKit (*processor, *kit);
        // The problem must name the file it refused.
        EXPECT_TRUE (problem.contains (file.getFileName())) << problem;
        EXPECT_TRUE (stateOf (*processor) == before);
    }

    // Larger than any state the reader takes: refused before it is read (a sparse file).
    const auto huge = folder.getChildFile (juce::String ("huge") + KitLibrary::kFileSuffix);
    ASSERT_TRUE (huge.replaceWithText (goodText));
    // Grows the file one byte past maxDocumentBytes without writing the new bytes.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), PluginState::maxDocumentBytes() + 1);

    const auto problem = KitLibrary::loadKit (*processor, *KitLibrary::findKit ("huge"));
    EXPECT_TRUE (problem.contains ("too large")) << problem;
    EXPECT_TRUE (stateOf (*processor) == before);

    // A folder or a missing file named like a kit.
    EXPECT_FALSE (KitLibrary::readKitFile (folder).ok());
    EXPECT_FALSE (KitLibrary::readKitFile (folder.getChildFile ("missing.pulsorkit")).ok());
    EXPECT_FALSE (KitLibrary::findKit ("no such kit").has_value());
}

TEST (UserKits, AKitWithAnEmbeddedSampleLoadsOnACleanHome)
{
    ScratchFolder elsewhere ("pulsor-kits-sample");
    const auto wav = elsewhere.file ("hit.wav");
    // Mono, 0.3 s of 440 Hz at 0.8, written at 16 bits, outside any home.
    const auto bytes = AudioFileBytes::wav (AudioFileBytes::sine (1, (int) (0.3 * kRate), 440.0, kRate, 0.8f), kRate, 16);
    ASSERT_TRUE (wav.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::MemoryBlock saved;

    {
        const CleanHome home;
        auto processor = makeProcessor();
        auto& model = processor->getModel();
        model.slotTable.setType (2, DrumType::kSample);
        // The type is set in the model and the slot rebuilt, so the cast below finds a SampleSlot.
        processor->getEngine().rebuildSlot (2);

        auto* slot = processor->getEngine().getSlot (2).getContentsAs<SampleSlot>();
        ASSERT_NE (slot, nullptr);
        ASSERT_TRUE (slot->load (ThumpData::fromFile (wav)));
        // The sample must finish loading before the kit is saved, or the kit could lack the audio.
        ASSERT_TRUE (slot->waitUntilIdle (10000));

        ASSERT_EQ (KitLibrary::saveUserKit (*processor, "With sample"), juce::String());
        ASSERT_TRUE (KitLibrary::userKitFile ("With sample").loadFileAsData (saved));
    }

    // Another machine: a new HOME holding only the kit file, and the sample gone.
    ASSERT_TRUE (wav.deleteFile());
    const CleanHome other;
    ASSERT_TRUE (KitLibrary::userKitFolder().createDirectory());
    // The new home has no kit folder yet, so it is created before the saved bytes are written.
    ASSERT_TRUE (KitLibrary::userKitFile ("With sample").replaceWithData (saved.getData(), saved.getSize()));

    auto processor = makeProcessor();
    const auto kit = KitLibrary::findKit ("With sample");
    ASSERT_TRUE (kit.has_value());
    ASSERT_EQ (KitLibrary::loadKit (*processor, *kit), juce::String());

    auto* slot = processor->getEngine().getSlot (2).getContentsAs<SampleSlot>();
    ASSERT_NE (slot, nullptr);
    // The slot may still be loading the embedded audio after loadKit returns, so it is waited for.
    ASSERT_TRUE (slot->waitUntilIdle (10000));
    EXPECT_TRUE (slot->isLoaded());

    // It plays: the slot's own bus carries the sine.
    juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, kBlock);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + processor->getModel().slotTable.firstNote (2), 1.0f), 0);
    // Two blocks: the note starts in the first, and only the second, samples 512 to 1023, is
    // measured.
    processor->processBlock (buffer, midi);
    juce::MidiBuffer none;
    processor->processBlock (buffer, none);

    const auto bus = 2 * (ThudraSynthesizer::kFirstSlotBus + 2);
    // The slot bus's level over that block must exceed 0.01, which is -40 dB.
    EXPECT_GT (AudioMeasures::rms (buffer.getReadPointer (bus), kBlock), 0.01);
}

TEST (KitSwitching, KitsChangeWhileAudioPlaysWithoutADroppedBlockOrAnAllocation)
{
    auto processor = makeProcessor();
    PlayingHead head;
    processor->setPlayHead (&head);
    processor->getModel().sequencer.sequencerMode = true;

    // All 64 MIDI buffers exist before the thread starts. Only blocks[0] holds a note, so taking b
    // % 64 sends it again every 64 blocks.
    std::vector<juce::MidiBuffer> blocks (64);
    blocks[0].addEvent (juce::MidiMessage::noteOn (1, 0, 1.0f), 0);

    std::atomic<bool> stop { false };
    std::atomic<int> rendered { 0 };
    // Written by the audio thread and read only after the join.
    size_t allocations = 0;
    std::string firstStack;

    std::thread audioThread ([&]
    {
        juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, kBlock);
        // One block's duration in whole microseconds: 1e6 × 512 / 48000 = 10666.
        const auto blockTime = std::chrono::microseconds ((int) (1.0e6 * kBlock / kRate));
        auto next = std::chrono::steady_clock::now();
        // The first block is rendered before the counter is reset, so its allocations do not
        // count.
        processor->processBlock (buffer, blocks[0]); // warm-up, not counted
        AllocationCounter::reset();

        for (int b = 1; ! stop.load(); ++b)
        {
            head.position = (juce::int64) b * kBlock;

            {
                // Only allocations made during this block's processing fall inside the scope.
                const AllocationCounter::Scope scope;
                processor->processBlock (buffer, blocks[(size_t) b % blocks.size()]);
            }

            ++rendered;
            next += blockTime;
            // Sleeping until an absolute deadline keeps the pacing at real time, so a late block
            // does not push back the ones after it.
            std::this_thread::sleep_until (next);
        }

        allocations = AllocationCounter::allocations();
    });

    // Every factory kit is loaded from this thread, 60 ms apart, while blocks keep rendering.
    for (int i = 0; i < KitLibrary::numFactoryKits(); ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (60));
        EXPECT_EQ (KitLibrary::loadKit (*processor, factoryKit (i)), juce::String());
        // Once loadKit returns, the gate must be open again.
        EXPECT_FALSE (processor->getEngine().getKitGate().isClosed());
    }

    std::this_thread::sleep_for (std::chrono::milliseconds (60));
    stop = true;
    audioThread.join();
    firstStack = AllocationCounter::firstAllocationStack();
    processor->setPlayHead (nullptr);

    // More than 48 blocks. At about 10.7 ms per block, twelve or more kits at 60 ms each plus the
    // last 60 ms give at least about 73.
    EXPECT_GT (rendered.load(), 12 * 4);
    EXPECT_EQ (processor->getEngine().getDroppedBlocks(), 0u);
    EXPECT_EQ (allocations, 0u) << "first allocation on the audio thread:\n" << firstStack;
}

TEST (KitSwitching, TheGateFadesOutHoldsAndFadesIn)
{
    // The gate is tested without a processor, with a thread that only begins and ends blocks.
    KitChangeGate gate;
    using Pass = KitChangeGate::Pass;

    // A new gate plays straight away.
    EXPECT_EQ (gate.beginBlock(), Pass::play);
    gate.endBlock (Pass::play);

    // The audio thread answers the close from a thread of its own, as a host's would. Each
    // stage waits until that thread has shown it, however slowly the machine runs it.
    std::atomic<bool> stop { false };
    // Written only by the audio thread and read after the join.
    std::vector<Pass> passes;
    // One counter per Pass, indexed by the pass's value.
    std::array<std::atomic<int>, 4> seen {};
    std::thread audio ([&]
    {
        while (! stop.load())
        {
            const auto pass = gate.beginBlock();
            passes.push_back (pass);
            ++seen[(size_t) pass];
            gate.endBlock (pass);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });

    // Polls up to 10000 times at 1 ms, about 10 s, then returns the condition's final value.
    auto waitUntil = [] (auto done)
    {
        for (int waited = 0; ! done() && waited < 10000; ++waited)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        return done();
    };

    auto waitUntilSeen = [&] (Pass pass) { return waitUntil ([&] { return seen[(size_t) pass].load() > 0; }); };

    // Not an ASSERT: the audio thread must be joined whatever happens.
    EXPECT_TRUE (waitUntilSeen (Pass::play));
    // close returns once the audio thread has answered it, and the gate then reports closed.
    gate.close();
    EXPECT_TRUE (gate.isClosed());
    EXPECT_TRUE (waitUntilSeen (Pass::held));
    // The play count before opening, so the wait below can see a play block that comes after the
    // fade-in.
    const auto playedBeforeOpening = seen[(size_t) Pass::play].load();
    gate.open();
    EXPECT_TRUE (waitUntilSeen (Pass::fadeIn));

    waitUntil ([&] { return seen[(size_t) Pass::play].load() > playedBeforeOpening; });

    stop = true;
    audio.join();

    // play … fadeOut, held …, fadeIn, play …
    const auto first = [&] (Pass p) { return std::find (passes.begin(), passes.end(), p); };
    ASSERT_NE (first (Pass::fadeOut), passes.end());
    ASSERT_NE (first (Pass::fadeIn), passes.end());
    EXPECT_EQ (std::count (passes.begin(), passes.end(), Pass::fadeOut), 1);
    EXPECT_EQ (std::count (passes.begin(), passes.end(), Pass::fadeIn), 1);
    // Every pass between the single fade-out and the single fade-in is held.
    EXPECT_TRUE (std::all_of (first (Pass::fadeOut) + 1, first (Pass::fadeIn), [] (Pass p) { return p == Pass::held; }));
    EXPECT_GT (std::count (passes.begin(), passes.end(), Pass::held), 0);

    float ramp[4] = { 1, 1, 1, 1 };
    // Four ones faded out start at 0.75 and end at 0, so a fade-out reaches zero by the end of its
    // block.
    KitChangeGate::applyFade (Pass::fadeOut, ramp, 4);
    EXPECT_FLOAT_EQ (ramp[0], 0.75f);
    EXPECT_FLOAT_EQ (ramp[3], 0.0f);

    // Nothing plays: closing does not wait for a block.
    KitChangeGate idle;
    // No thread runs blocks here, so close must return within the default close timeout, and the
    // next block is held.
    const auto start = juce::Time::getMillisecondCounter();
    idle.close();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) KitChangeGate::kDefaultCloseTimeoutMs);
    EXPECT_EQ (idle.beginBlock(), Pass::held);
}

TEST (KitPrograms, FactoryKitsAreTheProgramsAndARestoredStateStaysAsItWas)
{
    // The factory kits become the processor's program list; it is cleared at the end so tests that
    // follow see no programs.
    KitLibrary::installAsPrograms();
    auto processor = makeProcessor();

    ASSERT_EQ (processor->getNumPrograms(), KitLibrary::numFactoryKits());
    EXPECT_EQ (processor->getProgramName (4), factoryKit (4).name);

    // Choosing program 4 loads factory kit 4 and records 4 as the current program.
    processor->setCurrentProgram (4);
    EXPECT_EQ (processor->getKitName(), factoryKit (4).name);
    EXPECT_EQ (processor->getCurrentProgram(), 4);

    // An edit, saved in the project; the host restores the state and sets its stored program.
    processor->setParameterValue (3, 0.123);
    const auto project = stateOf (*processor);

    auto restored = makeProcessor();
    restored->setStateInformation (project.getData(), (int) project.getSize());
    // The restored instance reports program 4. Setting that same program again must leave the
    // edited state byte-for-byte as saved.
    EXPECT_EQ (restored->getCurrentProgram(), 4);
    restored->setCurrentProgram (restored->getCurrentProgram());
    EXPECT_TRUE (stateOf (*restored) == project);

    // Choosing another program loads that kit.
    restored->setCurrentProgram (7);
    EXPECT_EQ (restored->getKitName(), factoryKit (7).name);

    VorlaPulsorAudioProcessor::setProgramList (nullptr);
}
