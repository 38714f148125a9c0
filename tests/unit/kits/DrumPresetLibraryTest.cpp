// Drum presets: every factory preset loads onto a slot, sounds, stays in range and differs from
// the others of its type; user presets round-trip through their files (a sample's audio with
// them); bad files change nothing; a preset replaces one slot while the others play on.

#include "AudioFileBytes.h"
#include "AudioMeasures.h"
#include "LibraryTestSupport.h"
#include "kits/DrumPresetLibrary.h"
#include "plugin/PluginState.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/tom/TomParameters.h"
#include "voices/sample/SampleSlot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

namespace
{
// Tests the drum preset library on prepared processors at 48 kHz with 512-sample blocks. settle
// plays silent blocks and pumps the message loop until the processor reports it is settled.
// playHit then sends one full-velocity note to a slot and records the slot's bus as mono, the two
// peaks and the output guard's lowest gain. Factory presets are judged by level, peak, guard gain
// and how far apart they are within their type. User presets are checked by byte equality with
// their files, bad files by an unchanged processor state, and a load under a running audio thread
// by a smooth fade of the replaced slot only.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

/** The slot the presets are loaded onto: a hi-hat in a new instance, so most presets also change
    its type. */
constexpr int kSlot = 4;

// Every test uses the same rate and block size, so lengths measured in samples compare directly.
std::unique_ptr<VorlaPulsorAudioProcessor> makeProcessor()
{
    return makePreparedProcessor (kRate, kBlock);
}

int noteForSlot (VorlaPulsorAudioProcessor& processor, int slot)
{
    // The slot table's note offset is added to MIDI note 48 to get the note that triggers the
    // slot.
    return 48 + processor.getModel().slotTable.firstNote (slot);
}

/** Plays silence, letting timers run, until the background work of the sound (curves, kick
    buffer, textures) is done, so that the hit sounds as it will. */
void settle (VorlaPulsorAudioProcessor& processor)
{
    // The buffer holds every output channel, so the processor writes the slot buses as well as the
    // main pair.
    juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, kBlock);
    juce::MidiBuffer none;
    const auto start = juce::Time::getMillisecondCounter();

    // Stops when settled or after 5000 ms on the millisecond counter; it returns the same way in
    // both cases, so the caller cannot tell a timeout from settling.
    while (! processor.isSettled() && juce::Time::getMillisecondCounter() - start < 5000)
    {
        processor.processBlock (buffer, none);
        // Gives queued message-thread work 5 ms each pass, so timers and posted callbacks run
        // between blocks.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
}

/** One hit of a slot: its own bus (mono) and the main pair's peak. */
struct Hit
{
    // One entry per rendered sample: the mean of the slot bus's left and right.
    std::vector<float> slotBus;
    // lowestGuardGain starts at 1, so only a guard gain below 1 lowers it.
    float mainPeak = 0.0f, slotPeak = 0.0f, lowestGuardGain = 1.0f;
};

Hit playHit (VorlaPulsorAudioProcessor& processor, int slot, double seconds)
{
    Hit hit;
    juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, kBlock);
    // Slot buses come after the main pair as stereo pairs. Slot 4's left channel is 2 ×
    // (kFirstSlotBus + 4), and its right is the next channel.
    const auto bus = 2 * (ThudraSynthesizer::kFirstSlotBus + slot);

    // Only whole blocks are rendered. At 2 s that is (int) (96000 / 512) = 187 blocks, or 95744
    // samples.
    for (int b = 0; b < (int) (seconds * kRate / kBlock); ++b)
    {
        juce::MidiBuffer midi;

        // The note goes only in the first block, at offset 0, so the rest of the render is its
        // decay.
        if (b == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (processor, slot), 1.0f), 0);

        processor.processBlock (buffer, midi);

        for (int i = 0; i < kBlock; ++i)
        {
            const auto l = buffer.getSample (bus, i), r = buffer.getSample (bus + 1, i);
            hit.slotBus.push_back (0.5f * (l + r));
            hit.slotPeak = std::max ({ hit.slotPeak, std::abs (l), std::abs (r) });
            hit.mainPeak = std::max ({ hit.mainPeak, std::abs (buffer.getSample (0, i)), std::abs (buffer.getSample (1, i)) });
        }

        // The guard's gain is read once per block, after processing, and the minimum over both
        // channels and all blocks is kept.
        hit.lowestGuardGain = std::min ({ hit.lowestGuardGain, processor.getOutputGuard().getGain (0), processor.getOutputGuard().getGain (1) });
    }

    return hit;
}

double dB (double x)
{
    // The 1e-12 offset keeps silence finite, at about -240 dB, instead of taking the log of zero.
    return 20.0 * std::log10 (x + 1.0e-12);
}

DrumPresetLibrary::Preset factoryPreset (int type, int index)
{
    // The index counts from the start of the full list, where factory presets come first.
    return DrumPresetLibrary::listPresets (type)[(size_t) index];
}

/** The types with factory presets. */
constexpr int kPresetTypes[] = { DrumType::kKick, DrumType::kSnare, DrumType::kTom, DrumType::kHiHat, DrumType::kCymbal, DrumType::kMorpha };
} // namespace

//==============================================================================
TEST (FactoryDrumPresets, EightOrMoreNamedPresetsPerTypeComeFirstInTheirList)
{
    // With a fresh home the list holds factory presets only, and the size check below relies on
    // that.
    const CleanHome home;

    for (auto type : kPresetTypes)
    {
        SCOPED_TRACE (DrumType::name (type));
        const auto presets = DrumPresetLibrary::listPresets (type);
        ASSERT_GE (DrumPresetLibrary::numFactoryPresets (type), 8);
        ASSERT_EQ ((int) presets.size(), DrumPresetLibrary::numFactoryPresets (type));

        // A duplicate name makes the set smaller than the list.
        std::set<juce::String> names;

        for (const auto& preset : presets)
        {
            EXPECT_TRUE (preset.isFactory());
            EXPECT_EQ (preset.type, type);
            names.insert (preset.name);
        }

        EXPECT_EQ (names.size(), presets.size()) << "two presets share a name";
    }
}

TEST (FactoryDrumPresets, EveryPresetLoadsSoundsInRangeAndDiffersFromTheOthersOfItsType)
{
    constexpr double kSeconds = 2.0;
    // If PULSOR_PRINT_PRESETS is set to any value, each preset prints one line of measurements.
    const auto print = std::getenv ("PULSOR_PRINT_PRESETS") != nullptr;

    // One instance takes every preset in turn, as a user stepping through them.
    auto processor = makeProcessor();

    // Presets of one type load one after another onto the same slot, so each load starts from the
    // previous preset's state.
    for (auto type : kPresetTypes)
    {
        std::vector<std::vector<double>> profiles;
        std::vector<int> lengths;
        const auto presets = DrumPresetLibrary::listPresets (type);

        for (const auto& preset : presets)
        {
            SCOPED_TRACE (preset.name.toStdString());
            // An empty string means the load succeeded; any other string is the problem it
            // reports.
            ASSERT_EQ (DrumPresetLibrary::loadPreset (*processor, kSlot, preset), juce::String());
            ASSERT_EQ (processor->getModel().slotTable.type (kSlot), type);
            ASSERT_EQ (processor->getEngine().getSlot (kSlot).getType(), type);
            EXPECT_EQ (processor->getSlotSoundName (kSlot), preset.name);

            settle (*processor);
            const auto hit = playHit (*processor, kSlot, kSeconds);
            // The level is taken over the first 0.2 s, which is 9600 samples.
            const auto level = AudioMeasures::rms (hit.slotBus.data(), (int) (0.2 * kRate));
            // The length in samples that AudioMeasures reports at 40, kept to compare how long the
            // presets ring.
            const auto length = AudioMeasures::lengthToLevel (hit.slotBus.data(), (int) hit.slotBus.size(), 40.0);

            EXPECT_GT (dB (level), -40.0) << "the first 200 ms are (nearly) silent";
            EXPECT_LE (hit.slotPeak, 1.0f);
            EXPECT_LE (hit.mainPeak, 1.0f);
            // A gain at or below 0.9 means the guard turned the hit down, so the preset itself is
            // too hot.
            EXPECT_GT (hit.lowestGuardGain, 0.9f) << "the output guard had to pull the hit down";

            // Profiles and lengths are pushed in list order, so index a matches presets[a] in the
            // pairwise check.
            profiles.push_back (thirdOctaveProfile (hit.slotBus, kRate));
            lengths.push_back (length);

            if (print)
                std::printf ("%-8s %-16s rms %6.1f dB  peak %5.2f  main %5.2f  length %5.0f ms  centroid %6.0f Hz\n", DrumType::name (type),
                             preset.name.toRawUTF8(), dB (level), hit.slotPeak, hit.mainPeak, 1000.0 * length / kRate,
                             AudioMeasures::spectralCentroid (hit.slotBus.data(), (int) hit.slotBus.size(), kRate));
        }

        // Apart by their spectrum, or else by how long they ring.
        for (size_t a = 0; a < profiles.size(); ++a)
        {
            for (size_t b = a + 1; b < profiles.size(); ++b)
            {
                // Longer length divided by the shorter, with the divisor at least 1 so a zero
                // length cannot divide by zero. 12000 and 7000 give 1.71, which is apart; 9000 and
                // 7000 give 1.29.
                const auto lengthRatio = (double) std::max (lengths[a], lengths[b]) / std::max (1, std::min (lengths[a], lengths[b]));
                // Two presets count as different if their profiles are more than 2 apart or one
                // rings more than 1.5 times as long as the other.
                EXPECT_TRUE (profileDistance (profiles[a], profiles[b]) > 2.0 || lengthRatio > 1.5)
                    << presets[a].name << " and " << presets[b].name << " sound alike";
            }
        }
    }
}

//==============================================================================
TEST (UserDrumPresets, APresetRoundTripsThroughItsFileByteForByte)
{
    // The fresh home keeps the user folder empty apart from what this test saves.
    const CleanHome home;
    auto processor = makeProcessor();

    // A Morpha drum: parameters, both shapes and the type.
    ASSERT_EQ (DrumPresetLibrary::loadPreset (*processor, 0, factoryPreset (DrumType::kMorpha, 3)), juce::String());
    // A length edit, so the saved sound differs from the factory preset's.
    processor->setParameterValue (ParamLayout::index (0, MorphaParameters::kLength), 0.123);
    // The slot's sound is taken before saving; the file must match these bytes exactly.
    const auto sound = processor->getSlotSound (0);

    // Saving also renames the slot's sound to the preset's name.
    ASSERT_EQ (DrumPresetLibrary::saveUserPreset (*processor, 0, "My Swell"), juce::String());
    EXPECT_EQ (processor->getSlotSoundName (0), "My Swell");

    const auto file = DrumPresetLibrary::userPresetFile (DrumType::kMorpha, "My Swell");
    ASSERT_TRUE (file.existsAsFile());
    // User presets are stored in a folder per type, here named morpha.
    EXPECT_EQ (file.getParentDirectory().getFileName(), "morpha");

    juce::MemoryBlock onDisk;
    ASSERT_TRUE (file.loadFileAsData (onDisk));
    EXPECT_TRUE (onDisk == sound);

    // Listed after the factory presets, and loaded onto another slot of another type.
    const auto presets = DrumPresetLibrary::listPresets (DrumType::kMorpha);
    // One more than the factory count: the new user preset, listed last.
    ASSERT_EQ ((int) presets.size(), DrumPresetLibrary::numFactoryPresets (DrumType::kMorpha) + 1);
    EXPECT_EQ (presets.back().name, "My Swell");
    EXPECT_FALSE (presets.back().isFactory());

    auto other = makeProcessor();
    // A second, fresh processor loads the preset onto slot 7, which switches that slot's type to
    // Morpha.
    ASSERT_EQ (DrumPresetLibrary::loadPreset (*other, 7, presets.back()), juce::String());
    EXPECT_EQ (other->getModel().slotTable.type (7), DrumType::kMorpha);
    EXPECT_EQ (other->getSlotSoundName (7), "My Swell");
    EXPECT_TRUE (other->getSlotSound (7) == onDisk);

    // The name of a slot's sound is kept with the instance.
    auto restored = makeProcessor();
    // stateOf serialises the whole instance. A third instance restored from it keeps slot 7's
    // sound name, while slot 0, never loaded there, has none.
    const auto state = stateOf (*other);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored->getSlotSoundName (7), "My Swell");
    EXPECT_EQ (restored->getSlotSoundName (0), juce::String());
}

TEST (UserDrumPresets, ASampleSlotsPresetCarriesItsAudio)
{
    // The WAV sits outside any home, so deleting it later leaves only the preset's copy of the
    // audio.
    ScratchFolder elsewhere ("pulsor-drum-sample");
    const auto wav = elsewhere.file ("hit.wav");
    // Mono, 0.3 s of 440 Hz at 0.8, written at 16 bits: 14400 frames.
    const auto bytes = AudioFileBytes::wav (AudioFileBytes::sine (1, (int) (0.3 * kRate), 440.0, kRate, 0.8f), kRate, 16);
    ASSERT_TRUE (wav.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::MemoryBlock saved;

    {
        // This home lasts only for the braced block; the load below runs under another one.
        const CleanHome home;
        auto processor = makeProcessor();
        processor->getModel().slotTable.setType (2, DrumType::kSample);
        // The type is set in the model and the slot rebuilt, so the cast below finds a SampleSlot.
        processor->getEngine().rebuildSlot (2);

        auto* slot = processor->getEngine().getSlot (2).getContentsAs<SampleSlot>();
        ASSERT_NE (slot, nullptr);
        ASSERT_TRUE (slot->load (ThumpData::fromFile (wav)));
        // The slot must finish loading before it is saved, or the preset could lack its audio.
        ASSERT_TRUE (slot->waitUntilIdle (10000));

        ASSERT_EQ (DrumPresetLibrary::saveUserPreset (*processor, 2, "Sine Hit"), juce::String());
        ASSERT_TRUE (DrumPresetLibrary::userPresetFile (DrumType::kSample, "Sine Hit").loadFileAsData (saved));
        // The file holds exactly the slot's sound, and with it the sample data.
        EXPECT_TRUE (saved == processor->getSlotSound (2));
    }

    // Another machine: the sample gone, only the preset file there.
    ASSERT_TRUE (wav.deleteFile());
    const CleanHome other;
    const auto file = DrumPresetLibrary::userPresetFile (DrumType::kSample, "Sine Hit");
    // The new home has no preset folders yet, so the type's folder is created before the file is
    // written.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithData (saved.getData(), saved.getSize()));

    auto processor = makeProcessor();
    // Loads from the file path onto slot 6; this works without the file being listed.
    ASSERT_EQ (DrumPresetLibrary::loadPresetFile (*processor, 6, file), juce::String());

    auto* slot = processor->getEngine().getSlot (6).getContentsAs<SampleSlot>();
    ASSERT_NE (slot, nullptr);
    ASSERT_TRUE (slot->waitUntilIdle (10000));
    EXPECT_TRUE (slot->isLoaded());
    EXPECT_TRUE (processor->getSlotSound (6) == saved);

    settle (*processor);
    const auto hit = playHit (*processor, 6, 0.2);
    // The zero-crossing frequency, measured with the arguments 1000 and 5000, must be within 10 Hz
    // of 440, so the slot plays the audio that came in the preset.
    EXPECT_NEAR (AudioMeasures::zeroCrossingFrequency (hit.slotBus.data(), 1000, 5000, kRate), 440.0, 10.0);
}

TEST (UserDrumPresets, BadFilesAreRefusedWithAReasonAndChangeNothing)
{
    const CleanHome home;
    auto processor = makeProcessor();
    ASSERT_EQ (DrumPresetLibrary::loadPreset (*processor, 1, factoryPreset (DrumType::kSnare, 2)), juce::String());
    // The state after one good load; every bad case must leave it exactly as it is.
    const auto before = stateOf (*processor);

    // Slot 1's sound as text is the starting point for the corrupted cases.
    const auto good = processor->getSlotSound (1).toString();
    const auto folder = DrumPresetLibrary::userFolder (DrumType::kSnare);
    ASSERT_TRUE (folder.createDirectory());

    struct Case
    {
        const char* name;
        juce::String text;
    };

    // Each case cuts, edits, doubles or swaps out the good document. The two type cases remove the
    // slot-type attribute or replace it with 42.
    const Case cases[] = {
        { "truncated", good.substring (0, good.length() / 2) },
        { "cut before the end", good.dropLastCharacters (3) },
        { "not XML", "this is not a drum" },
        { "empty", "" },
        { "a whole kit", before.toString() },
        { "no type", good.replace ("drum_slot_0_type=\"3\"", "") },
        { "a type out of range", good.replace ("drum_slot_0_type=\"3\"", "drum_slot_0_type=\"42\"") },
        { "two roots", good + "<PulsorDrum/>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each file is named after its case, so the reported problem can be checked for that name.
        const auto file = folder.getChildFile (juce::String (c.name) + DrumPresetLibrary::kFileSuffix);
        ASSERT_TRUE (file.replaceWithText (c.text));

        const auto problem = DrumPresetLibrary::loadPresetFile (*processor, 1, file);
        // The problem must name the file, give the reason, and fit on one line.
        EXPECT_TRUE (problem.contains (c.name) && problem.contains ("not a complete drum preset")) << problem;
        EXPECT_FALSE (problem.containsChar ('\n'));
        EXPECT_TRUE (stateOf (*processor) == before);
    }

    const auto huge = folder.getChildFile (juce::String ("huge") + DrumPresetLibrary::kFileSuffix);
    ASSERT_TRUE (huge.replaceWithText (good));
    // resize_file grows the file one byte past the slot-document limit without writing the new
    // bytes, so the load must refuse it by its size.
    std::filesystem::resize_file (huge.getFullPathName().toStdString(), PluginState::maxSlotDocumentBytes() + 1);
    const auto problem = DrumPresetLibrary::loadPresetFile (*processor, 1, huge);
    EXPECT_TRUE (problem.contains ("too large")) << problem;
    EXPECT_TRUE (stateOf (*processor) == before);

    // A folder given as the preset file, and a name made only of spaces for saving, are both
    // refused, and the state stays the same.
    EXPECT_NE (DrumPresetLibrary::loadPresetFile (*processor, 1, folder), juce::String());
    EXPECT_NE (DrumPresetLibrary::saveUserPreset (*processor, 1, "  "), juce::String());
    EXPECT_TRUE (stateOf (*processor) == before);
}

//==============================================================================
TEST (DrumPresetLoading, OnlyTheSlotChangesAndItFadesOutWhileTheOthersPlayOn)
{
    auto processor = makeProcessor();
    // The processor is settled before any parameter edit, so the edits are not mixed with setup
    // work.
    settle (*processor);

    // The tom in slot 5 rings on; the kick in slot 0, ringing too, is replaced meanwhile.
    processor->setParameterValue (ParamLayout::index (5, TomParameters::kDecay), 1.0);
    processor->setParameterValue (ParamLayout::index (0, ThudraParameters::kTime), 1.0);
    settle (*processor);

    // Sounds of slots 1 up to kNumUserSlots − 1, compared before and after the load.
    const auto soundsOfOtherSlots = [&]
    {
        std::vector<juce::MemoryBlock> sounds;

        for (int k = 1; k < kNumUserSlots; ++k)
            sounds.push_back (processor->getSlotSound (k));

        return sounds;
    };

    const auto othersBefore = soundsOfOtherSlots();
    std::vector<double> globalsBefore;

    // Parameters after the per-slot blocks are global, and their raw values must not move.
    for (int i = kNumUserSlots * ParamLayout::kParamsPerBlock; i < ParamLayout::kNumParameters; ++i)
        globalsBefore.push_back (processor->getModel().params.raw (i));

    // A host's audio thread plays both drums and goes on playing while this (the message thread)
    // loads the preset.
    const auto kickChannel = 2 * ThudraSynthesizer::kFirstSlotBus, tomChannel = 2 * (ThudraSynthesizer::kFirstSlotBus + 5);
    std::vector<float> kickBus, tomBus;
    // Both vectors are reserved up front, 1 << 20 floats each (about 21.8 s at 48 kHz), so appends
    // seldom reallocate while the thread runs.
    kickBus.reserve (1 << 20);
    tomBus.reserve (1 << 20);
    std::atomic<bool> stop { false };

    // Only this thread writes kickBus and tomBus; they are read only after the join.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, kBlock);
                           juce::MidiBuffer notes;
                           notes.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (*processor, 0), 1.0f), 0);
                           notes.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (*processor, 5), 1.0f), 0);

                           for (bool first = true; ! stop; first = false)
                           {
                               juce::MidiBuffer none;
                               // Both notes go in the first block only; every later block has no
                               // MIDI.
                               processor->processBlock (buffer, first ? notes : none);
                               kickBus.insert (kickBus.end(), buffer.getReadPointer (kickChannel), buffer.getReadPointer (kickChannel) + kBlock);
                               tomBus.insert (tomBus.end(), buffer.getReadPointer (tomChannel), buffer.getReadPointer (tomChannel) + kBlock);
                               // The 2 ms pause spreads the blocks out, so the load on the message
                               // thread overlaps many of them.
                               juce::Thread::sleep (2);
                           }
                       });

    // About 100 ms of dispatch before the load, so the kick is ringing when it is replaced, and
    // 100 ms after, so the fade can finish.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    const auto problem = DrumPresetLibrary::loadPreset (*processor, 0, factoryPreset (DrumType::kKick, 1));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    // The thread must be stopped and joined before the vectors and the dropped-block count are
    // read.
    stop = true;
    audio.join();

    ASSERT_EQ (problem, juce::String());
    EXPECT_EQ (processor->getSlotSoundName (0), factoryPreset (DrumType::kKick, 1).name);
    // The load must never make the engine drop a block.
    EXPECT_EQ (processor->getEngine().getDroppedBlocks(), 0u);

    // The kick played, then ended in a fade: after its attack, no step from one sample to the
    // next larger than the ringing body's own.
    const auto attack = (size_t) (0.03 * kRate);
    ASSERT_GT (kickBus.size(), attack);
    float largestStep = 0.0f;

    for (size_t i = attack; i < kickBus.size(); ++i)
        largestStep = std::max (largestStep, std::abs (kickBus[i] - kickBus[i - 1]));

    EXPECT_GT (dB (AudioMeasures::rms (kickBus.data() + attack, kBlock)), -20.0) << "the kick did not ring";
    // A jump of 0.05 or more between neighbouring samples after the attack counts as a cut.
    EXPECT_LT (largestStep, 0.05f) << "the kick was cut off";
    // The replaced slot ends in exact silence.
    EXPECT_EQ (kickBus.back(), 0.0f);

    // The tom rang on where the kick faded, and nothing but slot 0 changed.
    size_t faded = kickBus.size();

    // Steps back over the trailing exact zeros; faded ends just past the kick's last non-zero
    // sample.
    while (faded > 0 && kickBus[faded - 1] == 0.0f)
        --faded;

    // Both asserts keep the window below inside the buffers: at least one block before faded and
    // one block after it.
    ASSERT_GE (faded, (size_t) kBlock);
    ASSERT_LE (faded + kBlock, tomBus.size());
    // The tom's level over the two blocks around that point, from faded − 512 to faded + 512, must
    // stay above -40 dB.
    EXPECT_GT (dB (AudioMeasures::rms (tomBus.data() + faded - kBlock, 2 * kBlock)), -40.0);
    EXPECT_TRUE (soundsOfOtherSlots() == othersBefore);

    // Each global parameter is compared with its saved value, at the offset after the slot blocks.
    for (int i = kNumUserSlots * ParamLayout::kParamsPerBlock; i < ParamLayout::kNumParameters; ++i)
        EXPECT_EQ (processor->getModel().params.raw (i), globalsBefore[(size_t) (i - kNumUserSlots * ParamLayout::kParamsPerBlock)]) << i;
}
