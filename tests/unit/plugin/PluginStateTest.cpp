// The plug-in state: what a save holds, what a restore brings back, and what a hostile state
// cannot do.

#include "AudioFileBytes.h"
#include "ScratchFolder.h"
#include "VoiceTestSupport.h"
#include "plugin/PluginState.h"
#include "plugin/StateXml.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/hihat/HiHatSlot.h"
#include "voices/kick/KickSlot.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/sample/SampleLoader.h"
#include "voices/sample/SampleSlot.h"
#include "voices/snare/SnareSlot.h"
#include "voices/thump/ThumpCatalogue.h"

#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    #include <fcntl.h>
    #include <sys/stat.h>
    #include <unistd.h>
#endif

#include <charconv>
#include <future>
#include <map>
#include <thread>

namespace
{
using VoiceTestSupport::makeWav;
using VoiceTestSupport::noiseHit;

// Rate and block size of every prepared instance; kSettleTimeoutMs bounds each wait in settle.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kSettleTimeoutMs = 20000;

// Sets the rate details and calls prepareToPlay, as a host does before playback, so every test
// starts from a built engine at 48 kHz.
std::unique_ptr<VorlaPulsorAudioProcessor> preparedProcessor()
{
    auto p = std::make_unique<VorlaPulsorAudioProcessor>();
    p->setRateAndBufferSizeDetails (kRate, kBlock);
    p->prepareToPlay (kRate, kBlock);
    return p;
}

// The state bytes exactly as a host would receive them from getStateInformation.
juce::MemoryBlock save (VorlaPulsorAudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state;
}

// Restores through PluginState::read so the test sees whether the state was accepted.
bool restore (VorlaPulsorAudioProcessor& p, const juce::MemoryBlock& state)
{
    return PluginState::read (p, state.getData(), (int) state.getSize());
}

// The same for raw text, used for hand-written and deliberately broken states.
bool restore (VorlaPulsorAudioProcessor& p, std::string_view text)
{
    return PluginState::read (p, text.data(), (int) text.size());
}

// Parses saved bytes as UTF-8 XML; the result is null when they form no document.
std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& state)
{
    return juce::XmlDocument::parse (juce::String::fromUTF8 (static_cast<const char*> (state.getData()), (int) state.getSize()));
}

// Turns an edited XML tree back into state bytes for a restore.
juce::MemoryBlock bytesOf (const juce::XmlElement& xml)
{
    const auto text = xml.toString();
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

// Publishing kSlotTypesChanged after the table change lets the engine's slots follow the new type,
// which the tests then read back through contentsOf.
void setType (VorlaPulsorAudioProcessor& p, int slot, int type)
{
    p.getModel().slotTable.setType (slot, type);
    p.getModel().aggregator->publish (EventIds::kSlotTypesChanged, slot);
}

// Null when the slot's contents are of another kind; thumpPlayerOf relies on this to tell kick
// slots apart.
template <typename Contents>
Contents* contentsOf (VorlaPulsorAudioProcessor& p, int slot)
{
    return p.getEngine().getSlot (slot).getContentsAs<Contents>();
}

std::shared_ptr<ThumpPlayer> thumpPlayerOf (VorlaPulsorAudioProcessor& p, int slot)
{
    auto* kick = contentsOf<KickSlotContents> (p, slot);
    return kick != nullptr ? kick->getThumpPlayer() : nullptr;
}

/** Kick buffers rendered and in use, Morpha curves rendered, samples processed: a render of a
    fixed input is then repeatable. Silent blocks let the kick slots start their renders. */
bool settle (VorlaPulsorAudioProcessor& p)
{
    juce::AudioBuffer<float> block (ThudraSynthesizer::kNumOutputChannels, kBlock);
    juce::MidiBuffer none;

    // Polls until isSettled or the 20 s deadline. Between blocks it runs the message loop for 10
    // ms, so work handed to the message thread can finish.
    for (const auto deadline = juce::Time::getMillisecondCounter() + kSettleTimeoutMs; juce::Time::getMillisecondCounter() < deadline;)
    {
        p.processBlock (block, none);

        if (p.isSettled())
            return true;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return false;
}

/** The shortest text that reads back to exactly v (JUCE's own writes fewer digits). */
juce::String exactText (double v)
{
    // 32 characters hold any double in shortest form; to_chars returns its end pointer, so ptr -
    // text is the length.
    char text[32];
    return juce::String (text, (size_t) (std::to_chars (text, text + sizeof (text), v).ptr - text));
}

/** Every user slot struck once (a hi-hat on both its notes), then the tails: all 32 channels.
    Rendered on a thread of its own, as by a host's audio thread, so that the voices' per-thread
    random sequences start from their beginning for every render. */
juce::AudioBuffer<float> renderEverySlot (VorlaPulsorAudioProcessor& p)
{
    // 1.2 s at 48 kHz is 57600 samples. Strikes sit 1500 samples apart at (2k + second) * 1500:
    // slot 9 strikes at 27000, and a hi-hat there would strike again at 28500.
    constexpr int kLength = (int) (1.2 * kRate);
    constexpr int kSpacing = 1500;

    juce::AudioBuffer<float> out (ThudraSynthesizer::kNumOutputChannels, kLength);
    const auto& table = p.getModel().slotTable;

    std::thread audioThread (
        [&]
        {
            juce::AudioBuffer<float> block (ThudraSynthesizer::kNumOutputChannels, kBlock);

            // Each block collects the strikes that fall inside it, at their offset within the
            // block.
            for (int start = 0; start < kLength; start += kBlock)
            {
                juce::MidiBuffer midi;

                for (int k = 0; k < kNumUserSlots; ++k)
                {
                    for (int second = 0; second < (table.type (k) == DrumType::kHiHat ? 2 : 1); ++second)
                    {
                        const auto at = (2 * k + second) * kSpacing;

                        // Note 48 plus the slot's first note, plus one for a hi-hat's second note.
                        if (at >= start && at < start + kBlock)
                            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + table.firstNote (k) + second, 0.8f), at - start);
                    }
                }

                p.processBlock (block, midi);
                // The last block runs past kLength: 57600 is 112.5 blocks, so the final copy takes
                // 256 samples.
                const auto n = std::min (kBlock, kLength - start);

                for (int ch = 0; ch < out.getNumChannels(); ++ch)
                    out.copyFrom (ch, start, block, ch, 0, n);
            }
        });

    // Joined before returning, so out is complete and the lambda's references never outlive their
    // targets.
    audioThread.join();
    return out;
}

/** Where two renders first differ, or nothing. */
/** The first sample where the renders differ: by anything on the extra buses, by more than
    mainTolerance on the main pair. */
std::optional<std::string> firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, float mainTolerance)
{
    // Only a's channel and sample counts are read, so b must be at least as large. Channels 0 and
    // 1 allow mainTolerance; the others allow no difference.
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (std::abs (a.getSample (ch, i) - b.getSample (ch, i)) > (ch < 2 ? mainTolerance : 0.0f))
                return "channel " + std::to_string (ch) + " sample " + std::to_string (i) + ": "
                       + std::to_string (a.getSample (ch, i)) + " vs " + std::to_string (b.getSample (ch, i));

    return std::nullopt;
}

int countAttributes (const juce::XmlElement& xml, const std::function<bool (const juce::String&)>& matches)
{
    int n = 0;

    for (int i = 0; i < xml.getNumAttributes(); ++i)
        n += matches (xml.getAttributeName (i)) ? 1 : 0;

    return n;
}

// Matches param_ followed only by digits: param_12 matches, while param_thump_name_0 does not. The
// length check rejects a bare param_, whose empty tail would pass containsOnly.
bool isParameterName (const juce::String& name)
{
    return name.startsWith ("param_") && name.substring (6).containsOnly ("0123456789") && name.length() > 6;
}

/** A drawn shape: the default one with every record present and a few changes. */
SplineShape drawnShape (double dip)
{
    // Starts from the default shape with every record marked present. Point 1's Y becomes dip and
    // point 2's first control-point Y becomes 0.4, so shapes made with different dips differ in
    // one entry.
    SplineShape shape;
    SplineFormat::writeDefault (shape);
    SplineFormat::markAllPresent (shape);
    shape[(size_t) SplineFormat::index (1, SplineFormat::kY)] = dip;
    shape[(size_t) SplineFormat::index (2, SplineFormat::kCp1Y)] = 0.4;
    shape[700] = 0.25; // beyond the used values: kept as it is
    return shape;
}

// Records every kStateLoaded and kRefreshDisplay with its value, in order. At each kStateLoaded it
// also samples trig 7, showing whether the patterns were in place by then.
class EventRecorder : public EventListener
{
public:
    explicit EventRecorder (VorlaPulsorAudioProcessor& p) : EventListener (p.getModel().aggregator, "recorder"), processor (p)
    {
        subscribeTo (EventIds::kStateLoaded);
        subscribeTo (EventIds::kRefreshDisplay);
    }

    // Stops listening first, so the aggregator holds no listener that points at a destroyed
    // recorder.
    ~EventRecorder() override { stopListening(); }

    void onEvent (int id, int value) override
    {
        events.emplace_back (id, value);

        if (id == EventIds::kStateLoaded)
            trigAtLastStateLoaded = processor.getModel().sequencer.trig (7);
    }

    VorlaPulsorAudioProcessor& processor;
    std::vector<std::pair<int, int>> events;
    bool trigAtLastStateLoaded = false;
};
} // namespace

//==============================================================================
TEST (PluginState, AFreshInstanceWritesItsWholeSetUp)
{
    // A fresh prepared instance's save: XML header, no trailing zero, root Pulsor with
    // data_version 1, one param_N per parameter, and the default types, thumps, routing and empty
    // patterns.
    auto p = preparedProcessor();
    const auto state = save (*p);
    const auto text = state.toString();

    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The block ends with the last character of the text, with no zero byte after it.
    EXPECT_NE (static_cast<const char*> (state.getData())[state.getSize() - 1], 0) << "no terminating zero";

    const auto xml = xmlOf (state);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("Pulsor"));
    EXPECT_EQ (xml->getStringAttribute ("data_version"), "1");

    EXPECT_EQ (countAttributes (*xml, isParameterName), ParamLayout::kNumParameters);

    // Each parameter is written as a float: the stored double, narrowed to float, must equal the
    // parsed attribute.
    for (int i = 0; i < ParamLayout::kNumParameters; ++i)
        EXPECT_EQ (*PluginState::parseDouble (xml->getStringAttribute ("param_" + juce::String (i))),
                   (double) (float) p->getModel().params.raw (i))
            << i;

    // Default type numbers of the ten user slots.
    const int types[] = { 0, 0, 0, 1, 1, 2, 2, 2, 3, 4 };

    for (int k = 0; k < kNumUserSlots; ++k)
        EXPECT_EQ (xml->getStringAttribute ("drum_slot_" + juce::String (k) + "_type"), juce::String (types[k]));

    // Slots 0 to 2 each hold a catalogue name and a path attribute that must be present even when
    // empty.
    for (int k : { 0, 1, 2 })
    {
        EXPECT_EQ (xml->getStringAttribute ("param_thump_name_" + juce::String (k)), "kick_16");
        ASSERT_TRUE (xml->hasAttribute ("param_thump_path_" + juce::String (k)));
        EXPECT_EQ (xml->getStringAttribute ("param_thump_path_" + juce::String (k)), "");
    }

    // substring (17) skips the 17-character prefix param_thump_name_. Only the three per-kick
    // names count, not the grain names below.
    EXPECT_EQ (countAttributes (*xml, [] (auto& n) { return n.startsWith ("param_thump_name_") && n.substring (17).containsOnly ("0123456789"); }), 3);
    EXPECT_TRUE (xml->hasAttribute ("lastOpenedThumpFileOrDir"));

    // The grain sources: two hi-hats, one snare, one cymbal.
    const std::pair<juce::String, juce::String> grainNames[] = {
        { "param_thump_name_hihat_3", "hihatthump_hat3" },
        { "param_thump_name_hihat_4", "hihatthump_hat3" },
        { "param_thump_name_snare_8", "snarethump_snare1" },
        { "param_thump_name_cymbal_9", "cymbalthump_cymbal2_stretched" },
    };

    for (auto& [name, value] : grainNames)
        EXPECT_EQ (xml->getStringAttribute (name), value) << name;

    // Names with a further underscore part after the prefix are the grain sources: exactly four.
    EXPECT_EQ (countAttributes (*xml, [] (auto& n) { return n.matchesWildcard ("param_thump_name_*_*", false); }), 4);
    // No slot is a sample slot by default, so no sample data is embedded.
    EXPECT_EQ (countAttributes (*xml, [] (auto& n) { return n.startsWith ("param_thump_data_sample_"); }), 0);

    // Attribute 0 for engine slots 0 to 2 and 1 for every other engine slot.
    for (int j = 0; j < kNumEngineSlots; ++j)
        EXPECT_EQ (xml->getStringAttribute ("instrument_buffer_to_group_" + juce::String (j)), j < 3 ? "0" : "1");

    EXPECT_EQ (xml->getStringAttribute ("sequencerMode"), "0");
    EXPECT_EQ (xml->getStringAttribute ("sequencerShuffle"), "0");
    EXPECT_EQ (xml->getStringAttribute ("sequencerType"), "0");

    // The only child is the pattern element, empty because a fresh instance sets no trig or open
    // step.
    ASSERT_EQ (xml->getNumChildElements(), 1);
    EXPECT_TRUE (xml->getChildElement (0)->hasTagName ("sequencerDataElement"));
    EXPECT_EQ (xml->getChildElement (0)->getNumChildElements(), 0);
}

// A default state and a state that changes types, a parameter, a user thump file, a drawn Morpha
// shape, patterns and shuffle must each save back byte for byte after a restore.
TEST (PluginState, ARestoreFollowedBySaveGivesBackTheBytesRestored)
{
    ScratchFolder scratch ("pulsor-state-test");
    const auto thumpFile = scratch.file ("MyThump.wav");
    const auto wav = makeWav (noiseHit (4000));
    ASSERT_TRUE (thumpFile.replaceWithData (wav.getData(), wav.getSize()));

    auto source = preparedProcessor();
    const auto fresh = save (*source);

    setType (*source, 6, DrumType::kMorpha);
    setType (*source, 7, DrumType::kEmpty);
    source->setParameterValue (ParamLayout::index (6, 3), 0.3); // not a float: stored as given
    source->getModel().lastOpenedThumpFileOrDir = scratch.getFolder().getFullPathName();
    // Loading the scratch WAV puts a real path into the state, next to the last-opened folder set
    // just above.
    thumpPlayerOf (*source, 1)->loadThumpFile (thumpFile);
    contentsOf<MorphaSlot> (*source, 6)->setAmpShape (drawnShape (0.3));
    contentsOf<MorphaSlot> (*source, 6)->shapesChanged();
    // Steps 363 and 1919 are raw step indices; 1919 is the highest step the pattern test below
    // keeps.
    source->getModel().sequencer.setTrig (363, true);
    source->getModel().sequencer.setOpen (1919, true);
    source->getModel().sequencer.sequencerShuffle = 0.3f;
    const auto changed = save (*source);

    // Each restore goes into a new instance, so nothing left from an earlier restore can stand in
    // for attributes the state lacks.
    for (auto* state : { &fresh, &changed })
    {
        auto restored = preparedProcessor();
        ASSERT_TRUE (restore (*restored, *state));
        EXPECT_EQ (save (*restored), *state) << state->toString().substring (0, 2000);
    }
}

// note_map is saved only for a non-classic map. A state without it, or with a value the reader
// does not know, restores the classic map.
TEST (PluginState, TheNoteMapRoundTripsAndOlderStatesPlayTheClassicMap)
{
    auto source = preparedProcessor();
    const auto classic = save (*source);
    EXPECT_FALSE (xmlOf (classic)->hasAttribute ("note_map")) << "a classic instance saves what it always saved";

    source->setNoteMap (NoteMap::Kind::generalMidi);
    const auto gm = save (*source);
    EXPECT_EQ (xmlOf (gm)->getStringAttribute ("note_map"), "gm");

    auto restored = preparedProcessor();
    ASSERT_TRUE (restore (*restored, gm));
    EXPECT_EQ (restored->getModel().noteMap.load(), NoteMap::Kind::generalMidi);
    // Under the general MIDI map note 46 reaches Target {3, true}; under the classic map below it
    // reaches the empty Target.
    EXPECT_EQ (restored->getEngine().noteTarget (46), (NoteMap::Target { 3, true }));
    EXPECT_EQ (save (*restored), gm);

    // A state without the attribute, as every earlier state, or with a map this reader does not
    // know, plays the classic map whatever the instance played before.
    auto unknown = xmlOf (gm);
    unknown->setAttribute ("note_map", "GM2");

    for (const auto& state : { classic, bytesOf (*unknown) })
    {
        // Switched to GM before each restore, so the check shows the restore itself sets classic
        // instead of leaving the previous map.
        restored->setNoteMap (NoteMap::Kind::generalMidi);
        ASSERT_TRUE (restore (*restored, state));
        EXPECT_EQ (restored->getModel().noteMap.load(), NoteMap::Kind::classic);
        EXPECT_EQ (restored->getEngine().noteTarget (48), (NoteMap::Target { 0, false }));
        EXPECT_EQ (restored->getEngine().noteTarget (46), (NoteMap::Target {}));
    }

    // After the last restore the instance saves the classic state unchanged, with no note_map
    // attribute.
    EXPECT_EQ (save (*restored), classic);
}

// Per-slot extra and skip chances appear in the state only when set. A restore sets every slot's
// chances, including those the state leaves out.
TEST (PluginState, SequencerChancesComeBackAndStatesWithoutThemHaveNone)
{
    // True when any root attribute name contains Chance_, that is, when the state carries at least
    // one chance.
    auto namesAChance = [] (const juce::MemoryBlock& state)
    {
        const auto xml = xmlOf (state);

        for (int i = 0; i < xml->getNumAttributes(); ++i)
            if (xml->getAttributeName (i).contains ("Chance_"))
                return true;

        return false;
    };

    auto source = preparedProcessor();
    const auto none = save (*source);
    EXPECT_FALSE (namesAChance (none)) << "an instance without chances saves what it always saved";

    auto& chances = source->getModel().sequencer;
    chances.extraChance[2] = 0.5f;
    chances.skipChance[7] = 0.25f;
    chances.extraChance[9] = 0.125f;
    const auto set = save (*source);

    auto restored = preparedProcessor();
    // Skip chance 3 is absent from the state, so the comparison below shows the restore resets it
    // to the source's value.
    restored->getModel().sequencer.skipChance[3] = 0.4f;
    ASSERT_TRUE (restore (*restored, set));

    for (int j = 0; j < kNumEngineSlots; ++j)
    {
        EXPECT_EQ (restored->getModel().sequencer.extraChance[(size_t) j].load(), chances.extraChance[(size_t) j].load()) << j;
        EXPECT_EQ (restored->getModel().sequencer.skipChance[(size_t) j].load(), chances.skipChance[(size_t) j].load()) << j;
    }

    EXPECT_EQ (save (*restored), set);

    // Out of range or unreadable values are refused to 0..1 or 0; a state without them sets none.
    auto edited = xmlOf (set);
    // Skip 1 given 7 reads back 1.0, while extra 2 given nan and extra 9 given -1 read back 0.
    // Skip 7, left alone, keeps 0.25.
    edited->setAttribute ("sequencerSkipChance_1", "7");
    edited->setAttribute ("sequencerExtraChance_2", "nan");
    edited->setAttribute ("sequencerExtraChance_9", "-1");
    ASSERT_TRUE (restore (*restored, bytesOf (*edited)));
    EXPECT_EQ (restored->getModel().sequencer.skipChance[1].load(), 1.0f);
    EXPECT_EQ (restored->getModel().sequencer.extraChance[2].load(), 0.0f);
    EXPECT_EQ (restored->getModel().sequencer.extraChance[9].load(), 0.0f);
    EXPECT_EQ (restored->getModel().sequencer.skipChance[7].load(), 0.25f);

    // Restoring the chance-free state clears every chance, so the next save matches it exactly.
    ASSERT_TRUE (restore (*restored, none));
    EXPECT_EQ (save (*restored), none);
}

// Patterns are saved as children sequencerData_trig_N and sequencerData_open_N with text y. The
// cases restore edited children, no element at all, and the older root-attribute form.
TEST (PluginState, PatternsAsChildrenInTheEarlierFormOrKept)
{
    auto p = preparedProcessor();
    auto& sequencer = p->getModel().sequencer;
    // stepIndex (2, 4, 3) is step 363, as the child's name below shows.
    sequencer.setTrig (SequencerSettings::stepIndex (2, 4, 3), true);

    auto xml = xmlOf (save (*p));
    auto* patterns = xml->getChildByName ("sequencerDataElement");
    ASSERT_EQ (patterns->getNumChildElements(), 1);
    EXPECT_EQ (patterns->getChildElement (0)->getTagName(), "sequencerData_trig_363");
    EXPECT_EQ (patterns->getChildElement (0)->getAllSubText(), "y");

    struct Case
    {
        const char* name;
        std::function<void (juce::XmlElement&)> edit;
        std::vector<int> trigs, opens; // afterwards; the instance held trig 5 and open 6 before
    };

    const Case cases[] = {
        { "an empty element clears every pattern",
          [] (auto& x) { x.getChildByName ("sequencerDataElement")->deleteAllChildElements(); },
          {}, {} },
        { "no element and no attributes keep the patterns",
          [] (auto& x) { x.removeChildElement (x.getChildByName ("sequencerDataElement"), true); },
          { 5 }, { 6 } },
        { "children set their bytes whatever their text; odd names are ignored",
          [] (auto& x)
          {
              auto* e = x.getChildByName ("sequencerDataElement");
              e->deleteAllChildElements();
              e->createNewChildElement ("sequencerData_trig_0")->addTextElement ("n");
              e->createNewChildElement ("sequencerData_open_1919");
              // Indices 1920, an empty index, x7, an 11-digit index and an unknown prefix all set
              // nothing, leaving only trig 0 and open 1919.
              e->createNewChildElement ("sequencerData_trig_1920");
              e->createNewChildElement ("sequencerData_trig_");
              e->createNewChildElement ("sequencerData_trig_x7");
              e->createNewChildElement ("sequencerData_trig_99999999999");
              e->createNewChildElement ("something_12");
          },
          { 0 }, { 1919 } },
        { "the earlier form: root attributes, read when attribute 1 exists",
          [] (auto& x)
          {
              x.removeChildElement (x.getChildByName ("sequencerDataElement"), true);
              // In the root-attribute form true, 1 and y set a step and false clears it. Steps it
              // does not name keep their value: open 6 survives and trig 5 is cleared.
              x.setAttribute ("sequencerData_trig_1", "true");
              x.setAttribute ("sequencerData_open_1", "false");
              x.setAttribute ("sequencerData_trig_5", "false");
              x.setAttribute ("sequencerData_trig_9", "1");
              x.setAttribute ("sequencerData_open_9", "y");
          },
          { 1, 9 }, { 6, 9 } },
    };

    // Each target starts with trig 5 and open 6 set, so the result shows whether the restore
    // cleared or kept them.
    for (auto& c : cases)
    {
        auto target = preparedProcessor();
        auto& s = target->getModel().sequencer;
        s.setTrig (5, true);
        s.setOpen (6, true);

        // Each case edits a fresh parse of p's state, which holds only trig 363.
        auto edited = xmlOf (save (*p));
        c.edit (*edited);
        ASSERT_TRUE (restore (*target, bytesOf (*edited))) << c.name;

        std::vector<int> trigs, opens;

        // Collects every set trig and open step for comparison with the case's lists.
        for (int k = 0; k < SequencerSettings::kNumSteps; ++k)
        {
            if (s.trig (k))
                trigs.push_back (k);

            if (s.open (k))
                opens.push_back (k);
        }

        EXPECT_EQ (trigs, c.trigs) << c.name;
        EXPECT_EQ (opens, c.opens) << c.name;
    }
}

// Parameters are written as floats, and a missing one reads as 0. Unreadable or non-finite text
// leaves the type's default, spaces around a number are accepted, and values outside 0..1 are
// kept.
TEST (PluginState, ParametersAreStoredAsFloatsAndMissingOnesBecomeZero)
{
    auto source = preparedProcessor();
    source->setParameterValue (3, 0.123456789);
    auto xml = xmlOf (save (*source));
    // kVelocityDepth is removed. The target sets it to 0.9 first, so reading back 0 shows the
    // restore wrote it.
    xml->removeAttribute ("param_" + juce::String (ParamLayout::kVelocityDepth));

    // Text that is no finite float leaves the value the slot's type gave.
    const juce::String notFloats[] = { "nan", "inf", "-inf", "1e300", "abc", "" };

    // Parameters 20 to 25 get the six bad texts; 1e300 overflows a float, so it counts as not
    // finite.
    for (int n = 0; n < (int) std::size (notFloats); ++n)
        xml->setAttribute ("param_" + juce::String (20 + n), notFloats[n]);

    xml->setAttribute ("param_30", " 0.75 ");
    xml->setAttribute ("param_31", "-2.5"); // outside 0..1: stored, clamped where it is used

    auto p = preparedProcessor();
    p->setParameterValue (ParamLayout::kVelocityDepth, 0.9);
    ASSERT_TRUE (restore (*p, bytesOf (*xml)));

    auto& params = p->getModel().params;
    EXPECT_EQ (params.raw (ParamLayout::kVelocityDepth), 0.0);
    // 0.123456789 comes back at float precision, not as the double that was set.
    EXPECT_EQ (params.raw (3), (double) (float) 0.123456789);
    EXPECT_EQ (params.raw (30), 0.75);
    EXPECT_EQ (params.raw (31), -2.5);

    auto fresh = preparedProcessor();

    // Compared with a fresh instance, since those defaults come from the slots' types.
    for (int n = 0; n < (int) std::size (notFloats); ++n)
        EXPECT_EQ (params.raw (20 + n), fresh->getModel().params.raw (20 + n)) << notFloats[n];
}

// Types that are out of range, negative or overflowing become empty, and a missing type becomes a
// kick. Missing routing means group 1, and the sequencer attributes accept text such as true and
// 0.25.
TEST (PluginState, SlotTypesRoutingAndSequencerSettings)
{
    auto xml = xmlOf (save (*preparedProcessor()));
    xml->removeAttribute ("drum_slot_0_type");                 // missing: a kick
    xml->setAttribute ("drum_slot_1_type", 8);                 // outside the types: empty
    xml->setAttribute ("drum_slot_2_type", -1);
    xml->setAttribute ("drum_slot_3_type", "99999999999999");
    xml->setAttribute ("drum_slot_4_type", DrumType::kMorpha);
    xml->setAttribute ("drum_slot_5_type", DrumType::kEmpty);
    xml->setAttribute ("instrument_buffer_to_group_0", 1);
    xml->removeAttribute ("instrument_buffer_to_group_11");     // missing: group 1
    xml->setAttribute ("sequencerMode", "true");
    xml->setAttribute ("sequencerShuffle", "0.25");
    xml->setAttribute ("sequencerType", 1);

    auto p = preparedProcessor();
    ASSERT_TRUE (restore (*p, bytesOf (*xml)));

    // Slots 6 to 9 keep the types the saved state gave them.
    const int expected[] = { DrumType::kKick, DrumType::kEmpty, DrumType::kEmpty, DrumType::kEmpty, DrumType::kMorpha,
                             DrumType::kEmpty, DrumType::kTom, DrumType::kTom, DrumType::kSnare, DrumType::kCymbal };

    for (int k = 0; k < kNumUserSlots; ++k)
    {
        EXPECT_EQ (p->getModel().slotTable.type (k), expected[k]) << k;
        EXPECT_EQ (p->getEngine().getSlot (k).getType(), expected[k]) << k;
    }

    // Entry 0 was set to group 2; entry 11 lost its attribute, so it reads 0.
    EXPECT_EQ (p->getEngine().getRenderEntry (0).toGroup2.load(), 1);
    EXPECT_EQ (p->getEngine().getRenderEntry (11).toGroup2.load(), 0);

    auto& s = p->getModel().sequencer;
    EXPECT_TRUE (s.sequencerMode.load());
    EXPECT_EQ (s.sequencerShuffle.load(), 0.25f);
    EXPECT_EQ (s.sequencerType.load(), 1);

    // First notes follow the types: slot 4 (Morpha) after the three empty slots and the kick.
    EXPECT_EQ (p->getModel().slotTable.firstNote (4), 4);
    // The engine's note lookup agrees with the table: note 4 plays slot 4.
    EXPECT_EQ (p->getEngine().noteToSlot (4), 4);
}

// Spline children set the entries they name and every other amp entry becomes 0. The slot's pitch
// shape is left as it was.
TEST (PluginState, SplineChildrenSetTheirEntriesAndClearTheRest)
{
    auto p = preparedProcessor();
    setType (*p, 2, DrumType::kMorpha);
    auto xml = xmlOf (save (*p));

    const auto shape = drawnShape (0.125);
    auto* amp = xml->getChildByName ("ampSplineEnvelopeElement_2");
    ASSERT_NE (amp, nullptr);
    ASSERT_NE (xml->getChildByName ("pitchSplineEnvelopeElement_2"), nullptr);
    amp->deleteAllChildElements();

    // Only non-zero entries are written, in shortest round-trip text, so the check below can
    // demand exact equality.
    for (int j = 0; j < SplineFormat::kArraySize; ++j)
        if (shape[(size_t) j] != 0.0)
            amp->createNewChildElement ("splineData_" + juce::String (j))->setAttribute ("value", exactText (shape[(size_t) j]));

    // These three children must leave every compared entry as the drawn shape has it;
    // splineData_800 without a value reads as 0.
    amp->createNewChildElement ("splineData_1024")->setAttribute ("value", 0.5);
    amp->createNewChildElement ("splineData_x")->setAttribute ("value", 0.5);
    amp->createNewChildElement ("splineData_800"); // no value: 0

    auto target = preparedProcessor();
    setType (*target, 2, DrumType::kMorpha);
    auto* morpha = contentsOf<MorphaSlot> (*target, 2);
    // Stale non-zero entries at 800 and 900, which the restore must clear.
    auto stale = morpha->getAmpShape();
    stale[800] = 0.5;
    stale[900] = 0.5;
    morpha->setAmpShape (stale);
    const auto pitchBefore = morpha->getPitchShape();

    ASSERT_TRUE (restore (*target, bytesOf (*xml)));
    // Fetched again after the restore, as the restore may replace the slot's contents.
    morpha = contentsOf<MorphaSlot> (*target, 2);
    ASSERT_NE (morpha, nullptr);

    const auto restored = morpha->getAmpShape();

    for (int j = 0; j < SplineFormat::kArraySize; ++j)
        EXPECT_EQ (restored[(size_t) j], shape[(size_t) j]) << j;

    EXPECT_EQ (morpha->getPitchShape(), pitchBefore);
}

TEST (PluginState, KickThumpsByNameOrFromTheUsersFile)
{
    // A folder with a name outside ASCII: the path must survive the round trip.
    ScratchFolder scratch (juce::String::fromUTF8 ("pulsor-state-\xc3\xbc\xe6\x97\xa5"));
    const auto file = scratch.file ("MyThump.wav");
    const auto wav = makeWav (noiseHit (3000));
    ASSERT_TRUE (file.replaceWithData (wav.getData(), wav.getSize()));

    auto base = xmlOf (save (*preparedProcessor()));

    struct Case
    {
        const char* name;
        juce::String thumpName, path, last;
        juce::String expectedName, expectedPath, expectedLast;
    };

    const auto filePath = file.getFullPathName();
    const auto folderPath = scratch.getFolder().getFullPathName();

    // The fourth case shows a user file is taken only when lastOpenedThumpFileOrDir names an
    // existing file or folder. Otherwise, as with a relative path or an unknown name, the kick
    // falls back to kick_16 with an empty path and an empty last location.
    const Case cases[] = {
        { "a stored thump by name", "kick_3", "", "", "kick_3", "", "" },
        { "a user file, the last folder valid", "MyThump", filePath, folderPath, "MyThump", filePath, folderPath },
        { "a user file, the last file valid", "MyThump", filePath, filePath, "MyThump", filePath, filePath },
        { "a user file without a valid last folder: the name alone", "MyThump", filePath, folderPath + "-gone", "kick_16", "", "" },
        { "no name: the file", "", filePath, "", "MyThump", filePath, "" },
        { "a relative path is not used", "", "MyThump.wav", "", "kick_16", "", "" },
        { "a name outside the catalogue", "no_such_thump", "", "", "kick_16", "", "" },
    };

    for (auto& c : cases)
    {
        // A copy of the base state per case, so edits do not accumulate.
        auto xml = std::make_unique<juce::XmlElement> (*base);
        xml->setAttribute ("param_thump_name_1", c.thumpName);
        xml->setAttribute ("param_thump_path_1", c.path);
        xml->setAttribute ("lastOpenedThumpFileOrDir", c.last);

        auto p = preparedProcessor();
        ASSERT_TRUE (restore (*p, bytesOf (*xml))) << c.name;

        const auto thump = thumpPlayerOf (*p, 1)->currentThump();
        EXPECT_EQ (thump.getName(), c.expectedName) << c.name;
        EXPECT_EQ (thump.getPath(), c.expectedPath) << c.name;
        EXPECT_EQ (p->getModel().lastOpenedThumpFileOrDir, c.expectedLast) << c.name;

        // Every kick voice plays what the slot's player holds.
        EXPECT_TRUE (thumpPlayerOf (*p, 1)->isLoaded()) << c.name;

        const auto saved = xmlOf (save (*p));
        EXPECT_EQ (saved->getStringAttribute ("param_thump_path_1"), c.expectedPath) << c.name;
        // The last-opened location is saved only alongside a user file path; with no path it is
        // saved empty.
        EXPECT_EQ (saved->getStringAttribute ("lastOpenedThumpFileOrDir"),
                   c.expectedPath.isNotEmpty() ? c.expectedLast : juce::String())
            << c.name;
    }
}

// The snare grain source comes back by exact name, by a part of a name, from a missing attribute,
// or stays at the default when nothing matches.
TEST (PluginState, SnareGrainSourceByName)
{
    const auto& all = ThumpCatalogue::all();
    ASSERT_FALSE (all.empty());

    struct Case
    {
        const char* name;
        std::optional<juce::String> stored;
        juce::String expected;
    };

    const Case cases[] = {
        { "an exact name", juce::String ("snarethump_snare3"), "snarethump_snare3" },
        { "a part of a name: the first containing it", juce::String ("snare2"), "snarethump_snare2" },
        { "no attribute: the first source of all", std::nullopt, all.front().getName() },
        { "a name that matches nothing leaves the default", juce::String ("no such grain"), "snarethump_snare1" },
    };

    auto base = xmlOf (save (*preparedProcessor()));

    for (auto& c : cases)
    {
        auto xml = std::make_unique<juce::XmlElement> (*base);

        if (c.stored.has_value())
            xml->setAttribute ("param_thump_name_snare_8", *c.stored);
        else
            xml->removeAttribute ("param_thump_name_snare_8");

        auto p = preparedProcessor();
        ASSERT_TRUE (restore (*p, bytesOf (*xml))) << c.name;

        auto* snare = contentsOf<SnareSlotContents> (*p, 8);
        ASSERT_NE (snare, nullptr);

        // Every grain buffer of the slot must name the same source, not only the first.
        for (auto& grain : snare->getGrainBuffers())
            EXPECT_EQ (grain->getCurrentSourceName(), c.expected) << c.name;
    }
}

// A restore publishes one kRefreshDisplay and kStateLoaded pair per kick slot, then a final
// kStateLoaded once the patterns are read.
TEST (PluginState, ReadingOrderAndEvents)
{
    auto source = preparedProcessor();
    source->getModel().sequencer.setTrig (7, true);
    const auto state = save (*source);

    auto p = preparedProcessor();
    // Subscribed before the restore, so every event it publishes is recorded in order.
    EventRecorder recorder (*p);
    ASSERT_TRUE (restore (*p, state));

    // Each kick slot announces its thump, then the whole state is announced once more at the
    // end, when everything (the patterns last) is in place.
    const std::vector<std::pair<int, int>> expected {
        { EventIds::kRefreshDisplay, 1 }, { EventIds::kStateLoaded, 0 },
        { EventIds::kRefreshDisplay, 1 }, { EventIds::kStateLoaded, 0 },
        { EventIds::kRefreshDisplay, 1 }, { EventIds::kStateLoaded, 0 },
        { EventIds::kStateLoaded, 0 },
    };

    EXPECT_EQ (recorder.events, expected);
    // True means trig 7 was already set when the last kStateLoaded arrived.
    EXPECT_TRUE (recorder.trigAtLastStateLoaded);
}

TEST (PluginState, AHandWrittenStateRestoresAsWritten)
{
    // Written by hand from the format: only some parameters, single quotes, comments, a kick by
    // name, a Morpha slot with a shape, a snare with its grain source, routing and patterns.
    constexpr std::string_view kState = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- a kit written by hand -->
<Pulsor data_version="1"
    param_0="0.25" param_47='0.5' param_150="1" param_1100="0.125"
    drum_slot_0_type="0" param_thump_name_0="kick_7" param_thump_path_0=""
    lastOpenedThumpFileOrDir=""
    drum_slot_1_type="6"
    drum_slot_2_type="3" param_thump_name_snare_2="snarethump_snare4"
    drum_slot_3_type="7" drum_slot_4_type="7" drum_slot_5_type="7" drum_slot_6_type="7"
    drum_slot_7_type="7" drum_slot_8_type="7" drum_slot_9_type="2"
    instrument_buffer_to_group_0="1" instrument_buffer_to_group_1="0" instrument_buffer_to_group_2="1"
    sequencerMode="1" sequencerShuffle="0.5" sequencerType="1">
  <ampSplineEnvelopeElement_1>
    <splineData_0 value="1"/>
    <splineData_7 value="0"/>
    <splineData_30 value="1"/>
    <splineData_31 value="1"/>
    <splineData_32 value="0.75"/>
    <splineData_37 value="0.01"/>
  </ampSplineEnvelopeElement_1>
  <sequencerDataElement>
    <sequencerData_trig_0>y</sequencerData_trig_0>
    <sequencerData_trig_361>y</sequencerData_trig_361>
    <sequencerData_open_361>y</sequencerData_open_361>
  </sequencerDataElement>
</Pulsor>
)";

    auto p = preparedProcessor();
    // The raw text goes in as written, with its comment, single quotes and partial parameter list.
    ASSERT_TRUE (restore (*p, kState));

    auto& model = p->getModel();
    // The type numbers written in the state, read back from the engine's slots.
    const int types[] = { 0, 6, 3, 7, 7, 7, 7, 7, 7, 2 };

    for (int k = 0; k < kNumUserSlots; ++k)
        EXPECT_EQ (p->getEngine().getSlot (k).getType(), types[k]) << k;

    EXPECT_EQ (model.params.raw (0), 0.25);
    EXPECT_EQ (model.params.raw (47), 0.5);
    EXPECT_EQ (model.params.raw (150), 1.0);
    EXPECT_EQ (model.params.raw (1100), 0.125);
    EXPECT_EQ (model.params.raw (1), 0.0) << "not in the state";

    EXPECT_EQ (thumpPlayerOf (*p, 0)->currentThump().getName(), "kick_7");
    EXPECT_EQ (contentsOf<SnareSlotContents> (*p, 2)->getFirstGrainBuffer()->getCurrentSourceName(), "snarethump_snare4");

    // A two-point shape: start at the top, a linear end point a quarter down.
    const auto amp = contentsOf<MorphaSlot> (*p, 1)->getAmpShape();
    // Entries the state lists keep their values; entry 2, not listed, is 0.
    EXPECT_EQ (amp[32], 0.75);
    EXPECT_EQ (amp[31], 1.0);
    EXPECT_EQ (amp[2], 0.0);

    EXPECT_EQ (p->getEngine().getRenderEntry (0).toGroup2.load(), 1);
    EXPECT_EQ (p->getEngine().getRenderEntry (1).toGroup2.load(), 0);
    EXPECT_EQ (p->getEngine().getRenderEntry (3).toGroup2.load(), 0) << "missing: group 1";

    EXPECT_TRUE (model.sequencer.sequencerMode.load());
    EXPECT_EQ (model.sequencer.sequencerShuffle.load(), 0.5f);
    EXPECT_EQ (model.sequencer.sequencerType.load(), 1);
    EXPECT_TRUE (model.sequencer.trig (0));
    // stepIndex (2, 4, 1) is step 361, set by the child sequencerData_trig_361.
    EXPECT_TRUE (model.sequencer.trig (SequencerSettings::stepIndex (2, 4, 1)));
    EXPECT_TRUE (model.sequencer.open (361));
    // Trig 0 is set but open 0 has no child, so trig and open steps are independent.
    EXPECT_FALSE (model.sequencer.open (0));
}

// Broken XML, truncations, 200000 nested elements, entity definitions, invalid UTF-8, two roots
// and an empty chunk must each return false and leave the save byte-identical.
TEST (PluginState, RejectedStatesChangeNothing)
{
    auto p = preparedProcessor();
    setType (*p, 4, DrumType::kMorpha);
    p->setParameterValue (47, 0.25);
    p->getModel().sequencer.setTrig (12, true);
    const auto before = save (*p);
    const auto valid = before.toString().toStdString();

    // 200000 nested opening tags, never closed.
    std::string deep = "<Pulsor>";

    for (int i = 0; i < 200000; ++i)
        deep += "<a>";

    const std::pair<const char*, std::string> cases[] = {
        { "not XML", "this is not a state" },
        { "cut short", valid.substr (0, valid.size() / 2) },
        { "cut inside the root's start tag", valid.substr (0, valid.find ("param_100=")) },
        { "cut before the root's end tag", valid.substr (0, valid.rfind ("</Pulsor>")) },
        { "deeply nested", deep },
        { "a document type with entities", "<!DOCTYPE Pulsor [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]><Pulsor x=\"&b;\"/>" },
        { "not UTF-8", "<Pulsor param_47=\"\xff\"/>" },
        { "two roots", "<Pulsor/><Pulsor/>" },
        { "an empty chunk", "" },
    };

    for (auto& [name, text] : cases)
    {
        EXPECT_FALSE (restore (*p, text)) << name;
        EXPECT_EQ (save (*p), before) << name;
    }

    // Null data and a negative size through the host entry point must also change nothing.
    p->setStateInformation (nullptr, 0);
    p->setStateInformation (valid.data(), -5);
    EXPECT_EQ (save (*p), before);
}

// A state covering every type, user files, shapes, grain sources, routing and patterns must render
// the same after a restore into a new instance, even with the sample's file deleted.
TEST (PluginState, AStateRoundTripSoundsTheSame)
{
    ScratchFolder scratch ("pulsor-state-test");
    const auto thumpFile = scratch.file ("UserThump.wav");
    const auto wav = makeWav (noiseHit (5000, 0.7f, 3));
    ASSERT_TRUE (thumpFile.replaceWithData (wav.getData(), wav.getSize()));

    const auto sampleFile = scratch.file ("Sample.wav");
    const auto sampleBytes = AudioFileBytes::wav (AudioFileBytes::sine (2, 20000, 330.0, 44100.0), 44100.0, 16);
    ASSERT_TRUE (sampleFile.replaceWithData (sampleBytes.getData(), sampleBytes.getSize()));

    // Every type: kicks 0 and 1, Morpha 2, hi-hat 3, sample 4, tom 5, snares 6 and 8, empty 7,
    // cymbal 9.
    auto source = preparedProcessor();
    setType (*source, 2, DrumType::kMorpha);
    setType (*source, 4, DrumType::kSample);
    setType (*source, 6, DrumType::kSnare);
    setType (*source, 7, DrumType::kEmpty);

    // Changes across slot parameters, a slot pan, reverb size, group 2 echo and velocity depth, so
    // the render depends on each of them.
    const std::pair<int, float> changes[] = {
        { ParamLayout::index (0, 1), 0.75f }, { ParamLayout::index (5, 2), 0.25f }, { ParamLayout::index (6, 0), 0.8f },
        { ParamLayout::index (2, ParamLayout::kSlotPan), 0.2f }, { ParamLayout::kReverbSize, 0.9f },
        { ParamLayout::kGroup2Echo, 0.3f }, { ParamLayout::kVelocityDepth, 0.6f },
    };

    for (auto [index, value] : changes)
        source->setParameterValue (index, value);

    source->getModel().lastOpenedThumpFileOrDir = thumpFile.getFullPathName();
    thumpPlayerOf (*source, 1)->loadThumpFile (thumpFile);
    thumpPlayerOf (*source, 0)->selectThumpByName ("kick_5");
    contentsOf<SnareSlotContents> (*source, 6)->getFirstGrainBuffer()->selectSourceByName ("snarethump_snare5");
    contentsOf<HiHatSlotContents> (*source, 3)->getGrainBuffer()->selectSourceByName ("hihatthump_hat5");
    contentsOf<HiHatSlotContents> (*source, 9)->getGrainBuffer()->selectSourceByName ("cymbalthump_cymbal8");

    auto* sample = contentsOf<SampleSlot> (*source, 4);
    sample->applySampleShape (drawnShape (0.4));
    ASSERT_TRUE (sample->load (ThumpData::fromFile (sampleFile)));

    auto* morpha = contentsOf<MorphaSlot> (*source, 2);
    morpha->setAmpShape (drawnShape (0.2));
    morpha->setPitchShape (drawnShape (0.6));
    morpha->shapesChanged();

    // Routing set directly on the engine's render entries must still reach the state.
    source->getEngine().getRenderEntry (0).toGroup2 = 1;
    source->getEngine().getRenderEntry (8).toGroup2 = 0;
    source->getModel().sequencer.setTrig (SequencerSettings::stepIndex (3, 2, 1), true);

    // Both instances settle before saving and rendering, so both renders start from finished
    // buffers and curves.
    ASSERT_TRUE (settle (*source));
    const auto state = save (*source);
    const auto before = renderEverySlot (*source);

    // The sample comes back from the state alone.
    ASSERT_TRUE (sampleFile.deleteFile());

    auto restored = preparedProcessor();
    ASSERT_TRUE (restore (*restored, state));
    ASSERT_TRUE (settle (*restored));
    // A byte-equal save after the restore shows the sample came back from the embedded bytes
    // alone.
    EXPECT_EQ (save (*restored), state);

    for (int k = 0; k < kNumUserSlots; ++k)
        EXPECT_EQ (restored->getEngine().getSlot (k).getType(), source->getEngine().getSlot (k).getType()) << k;

    // The path is kept though the file is gone, and the slot's state bytes equal the deleted
    // file's bytes.
    EXPECT_EQ (contentsOf<SampleSlot> (*restored, 4)->getSamplePath(), sampleFile.getFullPathName());
    EXPECT_EQ (*contentsOf<SampleSlot> (*restored, 4)->getStateBytes(), sampleBytes);

    const auto after = renderEverySlot (*restored);
    // The render must be audible, so two silent renders cannot pass the comparison.
    EXPECT_GT (before.getMagnitude (0, 0, before.getNumSamples()), 0.01f);

    // The reverb's gate closes over seconds of silence, so the main pair also carries how long
    // each instance has run before the notes: a trace far below hearing.
    const auto difference = firstDifference (before, after, 1.0e-6f);
    EXPECT_FALSE (difference.has_value()) << *difference;
}



TEST (PluginState, AMorphaSlotComesBackWithItsLengthAndPitch)
{
    constexpr int kSlot = 0;
    constexpr double kMorphaRate = 44100.0;

    auto prepare = [] (VorlaPulsorAudioProcessor& p)
    {
        p.setRateAndBufferSizeDetails (kMorphaRate, kBlock);
        p.prepareToPlay (kMorphaRate, kBlock);
    };

    VorlaPulsorAudioProcessor source;
    source.getModel().slotTable.setType (kSlot, DrumType::kMorpha);
    // The type is set and announced before prepareToPlay, so the source's slot is prepared as
    // Morpha.
    source.getModel().aggregator->publish (EventIds::kSlotTypesChanged, kSlot, 1);
    prepare (source);
    source.setParameterValue (ParamLayout::kVelocityDepth, 0.0);
    source.setParameterValue (ParamLayout::index (kSlot, MorphaParameters::kLength), 0.25);
    source.setParameterValue (ParamLayout::index (kSlot, MorphaParameters::kPitch), 0.4);
    const auto state = save (source);

    // A fresh instance, its slots built from the defaults, then restored.
    auto restored = std::make_unique<VorlaPulsorAudioProcessor>();
    prepare (*restored);
    // Restored through the host entry point after the prepare, as a host restoring a session does.
    restored->setStateInformation (state.getData(), (int) state.getSize());
    auto* restoredSlot = contentsOf<MorphaSlot> (*restored, kSlot);
    ASSERT_NE (restoredSlot, nullptr);

    // Polls up to 30000 times at 1 ms, about 30 s, until curvesSettled.
    for (int i = 0; i < 30000 && ! restoredSlot->curvesSettled(); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    EXPECT_FLOAT_EQ (restoredSlot->getLastVoice()->getLengthSeconds(), MorphaParameters::lengthInSeconds (0.25));
    EXPECT_FLOAT_EQ (restoredSlot->getLastVoice()->getTopPitchHz(), 100.0f + 19900.0f * 0.064f);

    // The curves span the restored length: the default shape's dip lies at 73 % of the note.
    auto* voice = restoredSlot->getVoice (0);
    restored->getEngine().startVoice (*voice, 1.0f);
    // The note must be silent from sample 22380 on. The buffer adds one block so that region can
    // be checked.
    constexpr int samples = 22380;
    juce::AudioBuffer<float> out (2, samples + kBlock);
    out.clear();

    for (int start = 0; start < out.getNumSamples(); start += kBlock)
        voice->renderNextBlock (out, start, kBlock);

    EXPECT_EQ (out.getMagnitude (0, samples, kBlock), 0.0f);
    // 40-sample windows start 20 samples before 73 % of 22380 (sample 16337) and before 50 %
    // (sample 11190).
    EXPECT_NEAR (out.getMagnitude (0, (int) (0.73 * samples) - 20, 40), 0.55f, 0.03f);
    EXPECT_NEAR (out.getMagnitude (0, (int) (0.5 * samples) - 20, 40), 0.95f, 0.03f);
}

// An embedded sample wins when its bytes decode to audio; otherwise the path is tried. A path that
// loads nothing leaves the slot missing but keeps the path.
TEST (PluginState, SampleSlotsRestoreFromTheirBytesOrTheirFile)
{
    ScratchFolder scratch ("pulsor-state-test");
    const auto wavBytes = AudioFileBytes::wav (AudioFileBytes::sine (2, 4410, 440.0, 44100.0), 44100.0, 16);
    const auto file = scratch.file ("Hit.wav");
    ASSERT_TRUE (file.replaceWithData (wavBytes.getData(), wavBytes.getSize()));

    auto base = xmlOf (save (*preparedProcessor()));
    base->setAttribute ("drum_slot_5_type", DrumType::kSample);

    // Base64 text of the bytes, the form a state uses for embedded samples.
    const auto encoded = [] (const juce::MemoryBlock& bytes)
    {
        std::string text;
        Base64Text::append (text, bytes.getData(), bytes.getSize());
        return juce::String (text);
    };

    const auto notAudio = encoded (juce::MemoryBlock ("not a sound at all", 18));
    // All-A Base64 one quartet longer than the encoded limit. It decodes to zero bytes beyond what
    // a slot embeds.
    const auto longerThanASlotEmbeds = juce::String::repeatedString ("AAAA", (int) Base64Text::encodedLength ((size_t) SampleLoader::kMaxEmbeddedBytes) / 4 + 1);

    struct Case
    {
        const char* name;
        std::optional<juce::String> data, path;
        bool loaded;
        juce::String expectedPath; // kept (and saved) also when it loads nothing: the slot is missing
    };

    const auto filePath = file.getFullPathName();
    const auto elsewhere = juce::String ("/no/such/folder/Hit.wav");
    const auto windowsPath = juce::String ("C:\\Samples\\Hit.wav");

    const Case cases[] = {
        { "embedded bytes, their path kept though it names nothing here", encoded (wavBytes), elsewhere, true, elsewhere },
        { "embedded bytes without a path", encoded (wavBytes), std::nullopt, true, "" },
        { "no bytes: the file", std::nullopt, filePath, true, filePath },
        { "empty bytes: the file", juce::String(), filePath, true, filePath },
        { "text that is no Base64: the file", juce::String ("!!!!"), filePath, true, filePath },
        { "bytes that are no audio: the file", notAudio, filePath, true, filePath },
        { "more bytes than a slot embeds, no audio: the file", longerThanASlotEmbeds, filePath, true, filePath },
        { "bytes that are no audio, no file here: missing", notAudio, elsewhere, false, elsewhere },
        { "no file here: missing", std::nullopt, elsewhere, false, elsewhere },
        { "a folder: missing", std::nullopt, scratch.getFolder().getFullPathName(), false, scratch.getFolder().getFullPathName() },
        { "a relative path: missing", std::nullopt, juce::String ("Hit.wav"), false, "Hit.wav" },
        { "a path of another system: missing", std::nullopt, windowsPath, false, windowsPath },
        { "nothing", std::nullopt, std::nullopt, false, "" },
    };

    for (auto& c : cases)
    {
        auto xml = std::make_unique<juce::XmlElement> (*base);

        if (c.data.has_value())
            xml->setAttribute ("param_thump_data_sample_5", *c.data);

        if (c.path.has_value())
            xml->setAttribute ("param_thump_path_sample_5", *c.path);

        auto p = preparedProcessor();
        ASSERT_TRUE (restore (*p, bytesOf (*xml))) << c.name;

        auto* sample = contentsOf<SampleSlot> (*p, 5);
        ASSERT_NE (sample, nullptr) << c.name;
        // A slot is missing exactly when it loaded nothing and still holds a path.
        EXPECT_EQ (sample->isLoaded(), c.loaded) << c.name;
        EXPECT_EQ (sample->isMissing(), ! c.loaded && c.expectedPath.isNotEmpty()) << c.name;
        EXPECT_EQ (sample->getSamplePath(), c.expectedPath) << c.name;
        EXPECT_EQ (sample->getProcessedSample() != nullptr, c.loaded) << c.name << ": a missing slot is silent";

        // A missing slot's reference still carries the file's name without extension.
        if (sample->isMissing() && c.expectedPath.endsWith ("Hit.wav"))
            EXPECT_EQ (sample->getCurrentReference().getName(), "Hit") << c.name;

        // What a save embeds is what the slot prepared when it loaded: here the file's bytes.
        const auto saved = xmlOf (save (*p));
        // The embedded data is the file's bytes whenever something loaded, and empty otherwise;
        // the path attribute is absent when no path is kept.
        EXPECT_EQ (saved->getStringAttribute ("param_thump_data_sample_5"), c.loaded ? encoded (wavBytes) : juce::String()) << c.name;
        EXPECT_EQ (saved->getStringAttribute ("param_thump_path_sample_5", "(none)"), c.expectedPath.isNotEmpty() ? c.expectedPath : "(none)") << c.name;
        // The sample shape child is saved in every case, loaded or not.
        ASSERT_NE (saved->getChildByName ("sampleSplineEnvelopeElement_5"), nullptr) << c.name;
    }
}

// A slot restored as missing retries its path on timer ticks and loads the file once it exists.
TEST (PluginState, AMissingSampleLoadsOnceItsFileIsThere)
{
    ScratchFolder scratch ("pulsor-state-test");
    const auto file = scratch.file ("Late.wav");

    auto xml = xmlOf (save (*preparedProcessor()));
    xml->setAttribute ("drum_slot_5_type", DrumType::kSample);
    xml->setAttribute ("param_thump_path_sample_5", file.getFullPathName());

    auto p = preparedProcessor();
    ASSERT_TRUE (restore (*p, bytesOf (*xml)));
    auto* sample = contentsOf<SampleSlot> (*p, 5);
    ASSERT_TRUE (sample->isMissing());

    // A tick retries the missing file; waitUntilIdle lets that attempt finish before the check.
    sample->slotTimerTick();
    ASSERT_TRUE (sample->waitUntilIdle (10000));
    EXPECT_TRUE (sample->isMissing()) << "still not there";

    const auto wavBytes = AudioFileBytes::wav (AudioFileBytes::sine (1, 4410, 440.0, kRate), kRate, 16);
    // Once the file exists, the next tick loads it, and the slot's state bytes become the file's
    // bytes.
    ASSERT_TRUE (file.replaceWithData (wavBytes.getData(), wavBytes.getSize()));
    sample->slotTimerTick();
    ASSERT_TRUE (sample->waitUntilIdle (10000));

    EXPECT_TRUE (sample->isLoaded());
    EXPECT_FALSE (sample->isMissing());
    EXPECT_NE (sample->getProcessedSample(), nullptr);
    EXPECT_EQ (*sample->getStateBytes(), wavBytes);
}

TEST (PluginState, AnEmbeddedSampleLargerThanASlotEmbedsKeepsTheFramesItPlays)
{
    // A state an earlier version wrote: a 16-bit stereo file of more than 16 MiB, embedded whole.
    constexpr int kFrames = (int) (SampleLoader::kMaxEmbeddedBytes / 4) + 48000;
    const auto frames = AudioFileBytes::makeFrames (2, kFrames, [] (int ch, int i) { return (float) ((i * 7 + ch * 3) % 2000 - 1000) / 4096.0f; });
    const auto big = AudioFileBytes::wav (frames, kRate, 16);
    ASSERT_GT ((juce::int64) big.getSize(), SampleLoader::kMaxEmbeddedBytes);

    std::string text;
    Base64Text::append (text, big.getData(), big.getSize());
    auto state = save (*preparedProcessor()).toString().toStdString();
    const auto attributes = " param_thump_data_sample_5=\"" + text + "\" param_thump_path_sample_5=\"/no/such/Big.wav\"";
    // Inserts the data right after the 7 characters of <Pulsor, then changes slot 5's 20-character
    // type attribute from 2 to 5.
    state.insert (state.find ("<Pulsor") + 7, attributes);
    state.replace (state.find ("drum_slot_5_type=\"2\""), 20, "drum_slot_5_type=\"5\"");

    auto p = preparedProcessor();
    ASSERT_TRUE (restore (*p, state));
    auto* sample = contentsOf<SampleSlot> (*p, 5);
    ASSERT_NE (sample, nullptr);
    ASSERT_TRUE (sample->isLoaded());
    // The slot keeps kMaxFrames frames, fewer than the file held.
    EXPECT_EQ (sample->getRawSample()->length, SampleLoader::kMaxFrames);

    // The next save embeds the frames the slot plays, at the file's depth, and they load back.
    const auto saved = xmlOf (save (*p));
    juce::MemoryBlock embedded;
    ASSERT_TRUE (Base64Text::decode (saved->getStringAttribute ("param_thump_data_sample_5").toStdString(), embedded));
    // The re-embedded file is kMaxFrames * 4 bytes of frames plus less than 1024 bytes for its
    // header.
    EXPECT_LT (embedded.getSize(), (size_t) SampleLoader::kMaxFrames * 4 + 1024);
    EXPECT_EQ (saved->getStringAttribute ("param_thump_path_sample_5"), "/no/such/Big.wav");

    const auto again = SampleLoader::load (ThumpData::fromBytes ({}, embedded, {}), kRate);
    ASSERT_NE (again, nullptr);
    ASSERT_EQ (again->length, SampleLoader::kMaxFrames);

    // Every 811th frame of both channels must equal what the slot plays.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < again->length; i += 811)
            ASSERT_EQ (again->buffer.getSample (ch, i), sample->getRawSample()->buffer.getSample (ch, i)) << ch << " " << i;
}

TEST (PluginState, SampleShapeComesBackWithTheSample)
{
    const auto wavBytes = AudioFileBytes::wav (AudioFileBytes::sine (1, 8000, 220.0, 48000.0), 48000.0, 16);

    auto source = preparedProcessor();
    setType (*source, 5, DrumType::kSample);
    auto* sample = contentsOf<SampleSlot> (*source, 5);
    sample->applySampleShape (drawnShape (0.7));
    // Loads from bytes alone, with an empty second argument; waitUntilIdle waits until the
    // processed sample is ready.
    ASSERT_TRUE (sample->loadFromState (wavBytes, {}));
    ASSERT_TRUE (sample->waitUntilIdle (10000));

    auto restored = preparedProcessor();
    ASSERT_TRUE (restore (*restored, save (*source)));
    auto* back = contentsOf<SampleSlot> (*restored, 5);
    ASSERT_TRUE (back->waitUntilIdle (10000));

    EXPECT_EQ (back->getSampleShape(), sample->getSampleShape());
    EXPECT_EQ (back->getSampleShape()[(size_t) SplineFormat::index (1, SplineFormat::kY)], 0.7);

    // The processed sample follows the shape: the notes' sample is the same.
    auto a = sample->getProcessedSample(), b = back->getProcessedSample();
    ASSERT_TRUE (a != nullptr && b != nullptr);
    ASSERT_EQ (a->length, b->length);

    // Exact equality: the same bytes and shape must give the same processed sample.
    for (int ch = 0; ch < a->numChannels; ++ch)
        for (int i = 0; i < a->length; ++i)
            ASSERT_EQ (a->buffer.getSample (ch, i), b->buffer.getSample (ch, i)) << ch << " " << i;
}

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
TEST (PluginState, PathsToPipesDevicesAndFoldersAreRefusedWithoutBlocking)
{
    ScratchFolder scratch ("pulsor-state-test");
    const auto fifo = scratch.file ("pipe.wav");
    // A named pipe in the scratch folder; opening it for reading waits for a writer.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto base = xmlOf (save (*preparedProcessor()));
    base->setAttribute ("drum_slot_5_type", DrumType::kSample);
    base->setAttribute ("lastOpenedThumpFileOrDir", scratch.getFolder().getFullPathName());

    // A pipe, an endless device, a terminal and a folder, each given as both the kick's path and
    // the sample slot's path.
    for (const auto& path : { fifo.getFullPathName(), juce::String ("/dev/zero"), juce::String ("/dev/tty"), scratch.getFolder().getFullPathName() })
    {
        auto xml = std::make_unique<juce::XmlElement> (*base);
        xml->setAttribute ("param_thump_name_0", "");
        xml->setAttribute ("param_thump_path_0", path);
        xml->setAttribute ("param_thump_path_sample_5", path);
        const auto state = bytesOf (*xml);

        auto p = preparedProcessor();
        // The restore runs on its own thread, so a blocking open cannot hang the test past the 20
        // s limit.
        auto done = std::async (std::launch::async, [&] { return restore (*p, state); });

        if (done.wait_for (std::chrono::seconds (20)) != std::future_status::ready)
        {
            // Release every reader that waits for a writer (it then reads the end of the pipe),
            // then fail.
            while (done.wait_for (std::chrono::milliseconds (100)) != std::future_status::ready)
                ::close (::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK));

            FAIL() << "the restore blocked on " << path;
        }

        EXPECT_TRUE (done.get()) << path;

        // The kick keeps the path as its record (a later save points at it again) and goes on
        // playing what it had; the sample slot loads nothing.
        EXPECT_EQ (thumpPlayerOf (*p, 0)->currentThump().getPath(), path);
        EXPECT_TRUE (thumpPlayerOf (*p, 0)->isLoaded()) << path;
        EXPECT_FALSE (contentsOf<SampleSlot> (*p, 5)->isLoaded()) << path;
    }
}
#endif

// A host may give the rate, then the state, then prepare. The slots built during that restore must
// survive the first prepareToPlay, and the state must save back unchanged.
TEST (PluginState, AStateRestoredOrSavedBeforeTheFirstPrepareToPlay)
{
    auto source = preparedProcessor();
    setType (*source, 2, DrumType::kMorpha);
    contentsOf<MorphaSlot> (*source, 2)->setAmpShape (drawnShape (0.35));
    contentsOf<MorphaSlot> (*source, 2)->shapesChanged();
    contentsOf<SnareSlotContents> (*source, 8)->getFirstGrainBuffer()->selectSourceByName ("snarethump_snare6");
    source->setParameterValue (ParamLayout::index (5, 3), 0.625f);
    source->getModel().sequencer.setTrig (100, true);
    const auto state = save (*source);

    // A host that gives the rate first, then the state, then prepares: the slots are built once,
    // for that rate, and the first prepareToPlay keeps them.
    VorlaPulsorAudioProcessor restored;
    // The rate is known but prepareToPlay has not yet been called.
    restored.setRateAndBufferSizeDetails (kRate, kBlock);
    ASSERT_TRUE (restore (restored, state));
    EXPECT_EQ (restored.getModel().rates.getSampleRate(), kRate);
    // The contents pointer, compared after prepareToPlay to show the slot was not rebuilt.
    auto* morphaBefore = restored.getEngine().getSlot (2).getContents();

    restored.prepareToPlay (kRate, kBlock);
    EXPECT_EQ (restored.getEngine().getSlot (2).getContents(), morphaBefore) << "not rebuilt";
    EXPECT_EQ (save (restored), state);

    // A state saved before the first prepareToPlay holds what a prepared instance saves.
    VorlaPulsorAudioProcessor unprepared;
    // An instance that was never prepared must save exactly what a prepared one saves.
    EXPECT_EQ (save (unprepared), save (*preparedProcessor()));
}
