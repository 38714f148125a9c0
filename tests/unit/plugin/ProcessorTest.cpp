/*
 * Unit tests for the plugin processor, built on ProcessorFixture, whose prepared processor and
 * render helper play blocks. They cover how notes map to slots, how parameters are named, shown
 * and defaulted for each slot type, how values are stored, and how events reach listeners. They
 * also cover bus layouts, long host blocks, the guard on the output, and lifecycle around prepare
 * and state restore. Tests that change a slot's type call setType and then publish
 * kSlotTypesChanged on the model's aggregator, so the engine and the host-facing names follow.
 * Some tests build their own instances to compare with the fixture's or to run without prepare.
 */
#include "ProcessorFixture.h"
#include "plugin/OutputGuard.h"
#include "plugin/ParameterNames.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/snare/SnareParameters.h"
#include "voices/tom/TomParameters.h"

#include <cmath>
#include <limits>
#include <map>
#include <thread>

using Processor = ProcessorFixture;

// Default first notes skip 4 and 6 because slots 3 and 4 each take two notes, as the note map test
// below shows.
TEST_F (Processor, FirstNotesFollowTheSlotTypes)
{
    auto& table = processor->getModel().slotTable;
    const std::vector<int> defaults { 0, 1, 2, 3, 5, 7, 8, 9, 10, 11 };

    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (table.firstNote (i), defaults[(size_t) i]) << "slot " << i;

    // All twelve table entries become hi-hats, though only the first ten first notes are checked.
    for (int i = 0; i < 12; ++i)
        table.setType (i, DrumType::kHiHat);

    // First notes are derived again explicitly before they are read, rather than relied on to
    // follow setType.
    table.recomputeFirstNotes();

    // With every slot a hi-hat each slot takes two notes, so slot i starts at 2 * i, e.g. slot 4
    // at note 8.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (table.firstNote (i), 2 * i) << "slot " << i;
}

// A 4.0 sample is limited to 1.0 at once, a gain of 0.25, and the gain then recovers toward 1 with
// a 10000-sample time constant: 1 - 0.75 * e^-1 is about 0.724.
TEST (OutputGuard, DropsAtOnceAndRecoversOverTenThousandSamples)
{
    OutputGuard guard;
    // One sample for the overload and 10000 of silence to recover over.
    std::vector<float> samples (10001, 0.0f);
    samples[0] = 4.0f;

    guard.process (0, samples.data(), 1);
    EXPECT_FLOAT_EQ (samples[0], 1.0f);

    guard.process (0, samples.data() + 1, 10000);
    const auto expected = 1.0 - 0.75 * std::exp (-1.0);
    EXPECT_NEAR (guard.getGain (0), expected, 0.002);
    EXPECT_FLOAT_EQ (guard.getGain (1), 1.0f) << "channels are guarded separately";
}

// Slot parameters sit in blocks of 50 with a 1-based slot number in the name, e.g. 160 = 3 * 50 +
// 10 in slot "4". Reverb starts at 750, echo at 800, the groups at 1000 and 1050 and master at
// 1100. Indices outside any block read "empty param".
TEST_F (Processor, ParameterNamesFollowTypeAndBlock)
{
    struct Case
    {
        int index;
        const char* name;
    };

    const Case cases[] = {
        { 0, "1.kick start pitch" },
        { 18, "1.kick sub mix" },     // named on the kick page only until now
        { 46, "1.kick pan" },
        { 39, "1.kick stereo" },
        { 12, "1.kick (unused)" },
        { 49, "1.kick (unused)" },    // nothing reads a slot's "group"
        { 160, "4.hihat (unused)" },
        { 750, "reverb size" },
        { 760, "reverb (unused)" },
        { 803, "echo color" },
        { 1003, "group 1 dist type" },
        { 1004, "group 1 drive" },
        { 1055, "group 2 limiter" },
        { 1056, "group 2 (unused)" },
        { 1107, "master low eq" },
        { 1110, "master velocity" },
        { 1100, "master (unused)" },
        { 550, "empty param" },
        { 2047, "empty param" },
    };

    for (auto& c : cases)
        EXPECT_EQ (processor->getParameterNameText (c.index), c.name) << "index " << c.index;

    // 498 and 497 fall in slot 10 (9 * 50 + 48 and + 47); the name depends on the type given, and
    // kEmpty is labelled "dummy".
    EXPECT_EQ (composeParameterName (498, DrumType::kTom), "10.tom (unused)");
    EXPECT_EQ (composeParameterName (497, DrumType::kTom), "10.tom volume");
    EXPECT_EQ (composeParameterName (497, DrumType::kEmpty), "10.dummy (unused)");
    EXPECT_EQ (composeParameterName (179, DrumType::kTom), "4.tom (unused)");
    EXPECT_EQ (composeParameterName (179, DrumType::kSnare), "4.snare clap tone");
    // 2048 equals the parameter count, so it lies past the end and gets no name.
    EXPECT_EQ (composeParameterName (2048, DrumType::kKick), "");

    // The names hosts are given come from a table composed once: it must agree with the
    // composition for every index and type, and for indices and types outside it.
    for (int type = -1; type <= DrumType::kNumTypes; ++type)
        for (int index = -1; index <= ParamLayout::kNumParameters; ++index)
            ASSERT_EQ (parameterName (index, type), composeParameterName (index, type)) << "index " << index << ", type " << type;
}

// The host sees 2048 parameters whose value texts include their units and follow the slot's type
// in both directions.
TEST_F (Processor, HostSeesNamesTextsAndFlags)
{
    auto& params = processor->getParameters();
    ASSERT_EQ (params.size(), 2048);

    EXPECT_EQ (params[0]->getName (100), "1.kick start pitch");
    EXPECT_EQ (params[0]->getLabel(), "") << "the texts carry their units";
    EXPECT_EQ (processor->getParameterValueText (2048), "");

    // The texts of the drum pages, both ways, for the slot's type.
    const auto tune = ParamLayout::index (5, TomParameters::kTune);
    // Pitch is pinned at 0 so the tune texts are checked from a known state: 0.4 reads 74.4 hz and
    // 1.0 reads 297.0 hz.
    processor->setParameterValue (ParamLayout::index (5, TomParameters::kPitch), 0.0);
    processor->setParameterValue (tune, 0.4);
    EXPECT_EQ (params[tune]->getCurrentValueAsText(), "74.4 hz");
    EXPECT_EQ (params[tune]->getText (1.0f, 100), "297.0 hz");
    // Parsing "80 hz" and printing it back gives "80.0 hz", a round trip through the normalised
    // value.
    EXPECT_EQ (params[tune]->getText (params[tune]->getValueForText ("80 hz"), 100), "80.0 hz");

    const auto distType = ParamLayout::index (0, ThudraParameters::kDistType);
    // Distortion types are choices at fixed normalised values, "crush" at 0.03 and "quad tube" at
    // 0.04.
    EXPECT_FLOAT_EQ (params[distType]->getValueForText ("crush"), 0.03f);
    EXPECT_EQ (params[distType]->getText (0.04f, 100), "quad tube");

    processor->setParameterValue (760, 0.5);
    EXPECT_EQ (params[760]->getCurrentValueAsText(), "0.500");
    EXPECT_FLOAT_EQ (params[760]->getValueForText ("0.25"), 0.25f);
    // Text that cannot be parsed returns the current value, 0.5, instead of moving the parameter.
    EXPECT_FLOAT_EQ (params[760]->getValueForText ("nonsense"), 0.5f) << "an unreadable text changes nothing";

    // Offsets 12, 13, 14 and 26 of the first three slots are hidden from automation.
    for (int index : { 12, 13, 14, 26, 62, 63, 64, 76, 112, 113, 114, 126 })
        EXPECT_FALSE (params[index]->isAutomatable()) << index;

    for (int index : { 0, 11, 15, 27, 162, 176, 1000 })
        EXPECT_TRUE (params[index]->isAutomatable()) << index;
}

// Default values are what a freshly prepared instance holds, and they change with the slot's type
// after a type change.
TEST_F (Processor, HostsResetToWhatAFreshSlotOfTheTypeHolds)
{
    auto& params = processor->getParameters();
    auto& model = processor->getModel();

    // Kicks write defaults that differ per slot; a fresh instance holds exactly them.
    for (int index : { 0, 50, 100, 2, 8, 59, 39, 46, 750, 1002, 1052 })
        EXPECT_EQ (params[index]->getDefaultValue(), (float) model.params.raw (index)) << index;

    // Slot 0 and slot 1 start-pitch defaults differ, so defaults cannot be one value per offset.
    EXPECT_NE (params[0]->getDefaultValue(), params[50]->getDefaultValue());

    // A tom leaves "decay" as it was: its default is the fresh block's.
    constexpr int kSlot = 1;
    // Moving start pitch to 0.9 first shows that the reported default does not follow the stored
    // value.
    processor->setParameterValue (ParamLayout::index (kSlot, ThudraParameters::kStartPitch), 0.9);
    model.slotTable.setType (kSlot, DrumType::kHiHat);
    model.aggregator->publish (EventIds::kSlotTypesChanged, kSlot);

    EXPECT_FLOAT_EQ (params[ParamLayout::index (kSlot, 4)]->getDefaultValue(), 0.15f) << "hi-hat grain mix";
    EXPECT_FLOAT_EQ (params[ParamLayout::index (kSlot, 0)]->getDefaultValue(), 0.5f) << "kept by the hi-hat, fresh 0.5";
    EXPECT_FLOAT_EQ (params[ParamLayout::index (kSlot, ParamLayout::kSlotStereo)]->getDefaultValue(), 0.01f);
}

// raw holds exactly what was set, while value clamps on read: 1.75 stored, 1.0 read.
TEST_F (Processor, StoresValuesAsGivenButRefusesNonFinite)
{
    auto& model = processor->getModel();

    processor->setParameterValue (5, 1.75);
    EXPECT_DOUBLE_EQ (model.params.raw (5), 1.75);
    EXPECT_DOUBLE_EQ (model.params.value (5), 1.0) << "readers see the value clamped";

    // NaN, infinity and the out-of-range index 4000 are all rejected, leaving 1.75 in place.
    processor->setParameterValue (5, std::nan (""));
    processor->setParameterValue (5, INFINITY);
    processor->setParameterValue (4000, 0.3);
    EXPECT_DOUBLE_EQ (model.params.raw (5), 1.75);

    processor->getParameters()[7]->setValue (0.25f);
    EXPECT_DOUBLE_EQ (model.params.raw (7), 0.25) << "host automation takes the same path";
}

// A fresh instance, without prepare, already holds every default.
TEST_F (Processor, FreshInstanceHasTheDefaults)
{
    auto fresh = std::make_unique<VorlaPulsorAudioProcessor>(); // never prepared: slots still empty
    auto& p = fresh->getModel().params;

    // Stored as the floats a host holds, so that a saved and restored instance holds them too.
    for (int slot = 0; slot < 12; ++slot)
        EXPECT_EQ (p.raw (slot * 50 + 39), ParamLayout::asHostValue (0.01));

    // Pairs of (index, default) for the effect, group and master blocks.
    const std::pair<int, double> mixer[] = { { 1000, 0.05 }, { 1002, 0.4 }, { 1003, 0.02 }, { 1004, 0.55 },
                                             { 1005, 0.25 }, { 1050, 0.15 }, { 1052, 0.2 }, { 1102, 0.1 },
                                             { 1106, 0.1 }, { 1110, 0.5 }, { 750, 0.2 }, { 752, 0.0 },
                                             { 753, 0.45 }, { 800, 0.5 }, { 1200, 0.5 } };

    for (auto [index, value] : mixer)
        EXPECT_EQ (p.raw (index), ParamLayout::asHostValue (value)) << index;
}

// Each setParameterValue publishes kParamChanged with the parameter index as the event value, in
// call order.
TEST_F (Processor, ParameterChangesReachTheEditorThroughEvents)
{
    struct Listener : EventListener
    {
        using EventListener::EventListener;
        // Stops listening before the vector member is destroyed, so no event can reach a
        // half-destroyed listener.
        ~Listener() override { stopListening(); }
        void onEvent (int, int value) override { values.push_back (value); }
        std::vector<int> values;
    } listener (processor->getModel().aggregator, "listener");

    listener.subscribeTo (EventIds::kParamChanged);
    processor->setParameterValue (46, 0.2);
    processor->setParameterValue (1004, 0.7);

    EXPECT_EQ (listener.values, (std::vector<int> { 46, 1004 }));
}

// Offsets 46 and 47 are pan and volume, so 96 and 97 are slot 1's. Centre pan at full volume gives
// 0.5 per side, and pan 0 gives sqrt(0.5) left and 0 right.
TEST_F (Processor, PanAndVolumeSetTheSlotGains)
{
    auto& engine = processor->getEngine();

    processor->setParameterValue (46, 0.5);
    processor->setParameterValue (47, 1.0);
    processor->setParameterValue (96, 0.0);
    processor->setParameterValue (97, 1.0);
    // A block is rendered before the engine's render entries are read.
    render (kBlock);

    EXPECT_NEAR (engine.getRenderEntry (0).gainL, 0.5f, 1e-6);
    EXPECT_NEAR (engine.getRenderEntry (0).gainR, 0.5f, 1e-6);
    EXPECT_NEAR (engine.getRenderEntry (1).gainL, std::sqrt (0.5f), 1e-6);
    EXPECT_NEAR (engine.getRenderEntry (1).gainR, 0.0f, 1e-6);
}

// The main output may be stereo, or 32 discrete channels only when every other output bus is
// disabled; 16 channels or any input bus are refused.
TEST_F (Processor, AcceptsTwoOrThirtyTwoMainChannels)
{
    auto layoutWithMain = [&] (const juce::AudioChannelSet& main)
    {
        auto layout = processor->getBusesLayout();
        layout.outputBuses.getReference (0) = main;
        return layout;
    };

    EXPECT_TRUE (processor->checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::stereo())));

    // 32 main channels only as the one wide bus: beside the other buses they would make 62.
    auto wideMainAlone = layoutWithMain (juce::AudioChannelSet::discreteChannels (32));

    // Disables every output bus after the main one.
    for (int bus = 1; bus < wideMainAlone.outputBuses.size(); ++bus)
        wideMainAlone.outputBuses.getReference (bus) = juce::AudioChannelSet::disabled();

    EXPECT_TRUE (processor->checkBusesLayoutSupported (wideMainAlone));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::discreteChannels (32))));
    EXPECT_FALSE (processor->checkBusesLayoutSupported (layoutWithMain (juce::AudioChannelSet::discreteChannels (16))));

    auto withInput = processor->getBusesLayout();
    withInput.inputBuses.add (juce::AudioChannelSet::stereo());
    // Goes through the public isBusesLayoutSupported, which must also refuse an added input bus.
    EXPECT_FALSE (processor->isBusesLayoutSupported (withInput));
}

// Positions 0 to 11 map to slots, and slots 3 and 4 take two notes each. Positions 12 to 23 map to
// nothing, the whole pattern repeating every 24 notes.
TEST_F (Processor, NoteMapRepeatsEveryTwoOctaves)
{
    auto& engine = processor->getEngine();
    const int expected[24] = { 0, 1, 2, 3, 3, 4, 4, 5, 6, 7, 8, 9, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1 };

    for (int k = 0; k < 24; ++k)
        EXPECT_EQ (engine.noteToSlot (k), expected[k]) << "position " << k;

    // A hi-hat in the last slot has no open note.
    auto& table = processor->getModel().slotTable;
    // Turning slot 9 into a hi-hat would give it a second note at position 12, but that note lies
    // past the first octave, so 12 stays unmapped.
    table.setType (9, DrumType::kHiHat);
    processor->getModel().aggregator->publish (EventIds::kSlotTypesChanged, 9);
    EXPECT_EQ (engine.noteToSlot (11), 9);
    EXPECT_EQ (engine.noteToSlot (12), -1);
}

// 8096 fits in one piece, 8097 needs a second piece of one sample, and 20000 splits as 8096 + 8096
// + 3808. Every sample must come out finite.
TEST_F (Processor, LongHostBlocksAreRenderedInPieces)
{
    for (int n : { 8096, 8097, 20000 })
    {
        auto& out = render (n);
        EXPECT_EQ (out.getNumSamples(), n);

        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
    }
}

// The comparison is exact, and NaN never compares equal, so any sample of the host's garbage left
// in place fails the test.
TEST_F (Processor, WhatTheHostHandsOverIsOverwrittenOrCleared)
{
    // Two identical instances, one given buffers full of garbage and one given silence, play
    // the same notes: notes that start and end inside blocks (so buses play in only some of a
    // block's segments), blocks with no sound, and a long block rendered in pieces.
    VorlaPulsorAudioProcessor cleanHost;
    // Prepared at the fixture's rate and block size so both instances start alike.
    cleanHost.setRateAndBufferSizeDetails (kSampleRate, kBlock);
    cleanHost.prepareToPlay (kSampleRate, kBlock);
    cleanHost.waitForTextureBuilds();

    struct Block
    {
        int length;
        std::vector<std::pair<int, int>> notes; // (sample, slot), slot −1: all notes off
    };

    // Covers notes at the first and last sample of a block, an all-notes-off at 40, and silent
    // blocks. It also covers a 96000-sample block and a note at 15000 inside a 20000-sample block,
    // both rendered in pieces.
    const Block blocks[] = { { 128, {} },
                             { 128, { { 64, 0 } } },
                             { 128, { { 10, 3 }, { 90, 5 } } },
                             { 256, {} },
                             { 128, { { 127, 9 } } },
                             { 128, { { 40, -1 } } },
                             { 96000, {} },
                             { 128, { { 0, 1 } } },
                             { 20000, { { 15000, 2 } } },
                             { 128, {} } };

    juce::AudioBuffer<float> garbage, silence;
    int blockIndex = 0, blocksThatSound = 0;

    for (const auto& block : blocks)
    {
        juce::MidiBuffer midi;

        for (auto [at, slot] : block.notes)
            midi.addEvent (slot < 0 ? juce::MidiMessage::allNotesOff (1) : juce::MidiMessage::noteOn (1, noteForSlot (slot), 1.0f), at);

        garbage.setSize (ThudraSynthesizer::kNumOutputChannels, block.length);
        silence.setSize (ThudraSynthesizer::kNumOutputChannels, block.length);
        silence.clear();

        for (int ch = 0; ch < garbage.getNumChannels(); ++ch)
            for (int i = 0; i < block.length; ++i)
                garbage.setSample (ch, i, i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : 1.0e30f * (float) (ch + 1));

        // processBlock takes the MIDI buffer by reference, so each instance gets its own copy.
        auto midiCopy = midi;
        processor->processBlock (garbage, midi);
        cleanHost.processBlock (silence, midiCopy);

        for (int ch = 0; ch < garbage.getNumChannels(); ++ch)
            for (int i = 0; i < block.length; ++i)
                ASSERT_EQ (garbage.getSample (ch, i), silence.getSample (ch, i))
                    << "block " << blockIndex << ", channel " << ch << ", sample " << i;

        // Counts blocks in which channel 0 carries any sound.
        blocksThatSound += silence.getMagnitude (0, 0, block.length) > 0.0f ? 1 : 0;
        ++blockIndex;
    }

    EXPECT_GE (blocksThatSound, 6) << "the notes were heard";
}

TEST_F (Processor, ALongHostBlockPlaysItsNotesAtTheirSamples)
{
    constexpr int kTomSlot = 5;

    // A tom without random spreads and noise: every hit sounds the same.
    for (int p : { TomParameters::kDecayRandom, TomParameters::kFmRandom, TomParameters::kTuneRandom, TomParameters::kNoise, TomParameters::kDecay })
        processor->setParameterValue (ParamLayout::index (kTomSlot, p), 0.0);

    // Left channel of the tom slot's stereo bus: bus pairs are interleaved, so bus b's left
    // channel is 2 * b.
    const auto busLeft = 2 * (ThudraSynthesizer::kFirstSlotBus + kTomSlot);

    // Returns the first sample of the tom bus louder than 1e-4, or -1 when the block stays silent.
    auto onsetOfHitAt = [&] (int at, int n)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (kTomSlot), 1.0f), at);
        const auto* s = render (n, midi).getReadPointer (busLeft);

        for (int i = 0; i < n; ++i)
            if (std::abs (s[i]) > 1e-4f)
                return i;

        return -1;
    };

    // The same hit at the start of a short block and 12000 samples into a 20000-sample block,
    // which the processor renders in pieces of at most 8096: the onsets differ by 12000 exactly.
    const auto first = onsetOfHitAt (0, 4096);
    render (48000); // let it die away

    ASSERT_GE (first, 0);
    // A note at 12000 lands 3904 samples into the second 8096-sample piece and must still start
    // exactly 12000 samples after the first hit's onset.
    EXPECT_EQ (onsetOfHitAt (12000, 20000), 12000 + first);
}

TEST_F (Processor, ATypeChangeAnnouncesNewNamesToTheHostOnTheMessageThread)
{
    struct HostSide : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

        // Only announcements with parameterInfoChanged are counted, and each records the clap-tone
        // name the host would now see.
        void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            if (! details.parameterInfoChanged)
                return;

            ++announcements;
            // Stays true only if every announcement arrived on the message thread.
            onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
            clapTone = p->getParameters()[ParamLayout::index (5, SnareParameters::kClapTone)]->getName (100);
        }

        int announcements = 0;
        bool onMessageThread = true;
        juce::String clapTone;
    } host;

    processor->addListener (&host);
    auto& model = processor->getModel();
    const auto clapTone = ParamLayout::index (5, SnareParameters::kClapTone);
    // Slot 5 starts as a tom, for which the clap-tone offset has no use.
    EXPECT_EQ (processor->getParameters()[clapTone]->getName (100), "6.tom (unused)");

    // From the editor, on the message thread: at once.
    model.slotTable.setType (5, DrumType::kSnare);
    model.aggregator->publish (EventIds::kSlotTypesChanged, 5);
    EXPECT_EQ (host.announcements, 1);
    EXPECT_EQ (host.clapTone, "6.snare clap tone");

    // From another thread (a host restoring a state there, say): on the message thread later.
    model.slotTable.setType (5, DrumType::kTom);
    std::thread other ([this] { processor->parameterNamesChanged(); });
    other.join();
    // A call from another thread does not announce at once; the announcement waits for the
    // dispatch loop.
    EXPECT_EQ (host.announcements, 1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (host.announcements, 2);
    EXPECT_EQ (host.clapTone, "6.tom (unused)");
    EXPECT_TRUE (host.onMessageThread);

    // Removed before host goes out of scope so the processor holds no dangling listener.
    processor->removeListener (&host);
}

// Without prepare, the rate stays at 44100 until a block carries MIDI, and then takes the host's
// 48000.
TEST (ProcessorLifecycle, FollowsTheHostRateAtTheFirstMidiEventWithoutPrepare)
{
    VorlaPulsorAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (48000.0, 256);

    // 32 channels, the wide main layout the processor accepts.
    juce::AudioBuffer<float> out (32, 256);
    juce::MidiBuffer midi;
    processor.processBlock (out, midi);
    EXPECT_DOUBLE_EQ (processor.getModel().rates.getSampleRate(), 44100.0) << "no MIDI, no change";

    midi.addEvent (juce::MidiMessage::noteOn (1, 36, 1.0f), 10);
    processor.processBlock (out, midi);
    EXPECT_DOUBLE_EQ (processor.getModel().rates.getSampleRate(), 48000.0);
}

namespace
{
// Counts, per event id, the sample-rate and refresh events from one instance's aggregator.
struct EventCounter : EventListener
{
    explicit EventCounter (VorlaPulsorAudioProcessor& p) : EventListener (p.getModel().aggregator, "counter")
    {
        subscribeTo (EventIds::kSampleRateChanged);
        subscribeTo (EventIds::kRefreshDisplay);
    }

    ~EventCounter() override { stopListening(); }
    void onEvent (int id, int) override { ++counts[id]; }
    std::map<int, int> counts;
};
} // namespace

TEST (ProcessorLifecycle, PrepareAnnouncesANewRateOnceToItsOwnListenersOnly)
{
    VorlaPulsorAudioProcessor processor, neighbour;
    EventCounter own (processor), other (neighbour);

    processor.setRateAndBufferSizeDetails (96000.0, 512);
    processor.prepareToPlay (96000.0, 512);
    // A second prepare at the same rate announces nothing new.
    processor.prepareToPlay (96000.0, 512);

    EXPECT_EQ (own.counts[EventIds::kSampleRateChanged], 1);
    EXPECT_EQ (own.counts[EventIds::kRefreshDisplay], 1);
    EXPECT_DOUBLE_EQ (processor.getModel().rates.getSampleRate(), 96000.0);

    // The neighbour's listener gets a refresh but no rate change, so refreshes reach other
    // instances while the rate event stays with its own.
    EXPECT_EQ (other.counts[EventIds::kSampleRateChanged], 0) << "another instance keeps its own rate";
    EXPECT_EQ (other.counts[EventIds::kRefreshDisplay], 1) << "its editor redraws";
}

TEST (ProcessorLifecycle, AStateRestoredBeforePrepareSurvivesIt)
{
    juce::MemoryBlock state;

    {
        VorlaPulsorAudioProcessor source;
        source.prepareToPlay (48000.0, 512);
        source.getModel().slotTable.setType (0, DrumType::kTom);
        source.getModel().aggregator->publish (EventIds::kSlotTypesChanged, 0);
        source.setParameterValue (1, 0.125);
        source.getStateInformation (state);
    }

    VorlaPulsorAudioProcessor restored;
    // The state is restored before the rate is set and prepare runs, and the type, the engine's
    // slot and the raw value must all survive that order.
    restored.setStateInformation (state.getData(), (int) state.getSize());
    restored.setRateAndBufferSizeDetails (48000.0, 512);
    restored.prepareToPlay (48000.0, 512);

    EXPECT_EQ (restored.getModel().slotTable.type (0), DrumType::kTom);
    EXPECT_EQ (restored.getEngine().getSlot (0).getType(), DrumType::kTom);
    EXPECT_DOUBLE_EQ (restored.getModel().params.raw (1), 0.125);
}
