// The built VST2, VST3 and LV2 plug-ins, loaded through JUCE's hosting classes: what a host sees.

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <set>
#include <thread>

namespace
{
constexpr int kNumParameters = 2048;
constexpr int kNumOutputChannels = 32;
constexpr int kMaxBlock = 8096;
constexpr double kSampleRate = 48000.0;

enum class Kind
{
    vst2,
    vst3,
    lv2
};

struct FormatCase
{
    const char* name;
    Kind kind;
};

void PrintTo (const FormatCase& c, std::ostream* os)
{
    *os << c.name;
}

std::unique_ptr<juce::AudioPluginFormat> makeFormat (Kind kind)
{
    switch (kind)
    {
        case Kind::vst2: return std::make_unique<juce::VSTPluginFormat>();
        case Kind::vst3: return std::make_unique<juce::VST3PluginFormat>();
        case Kind::lv2: return std::make_unique<juce::LV2PluginFormat>();
    }

    return {};
}

juce::String identifierOf (Kind kind)
{
    switch (kind)
    {
        case Kind::vst2: return PULSOR_TEST_VST2_FILE;
        case Kind::vst3: return PULSOR_TEST_VST3_BUNDLE;
        case Kind::lv2: return PULSOR_TEST_LV2_URI; // found in ~/.lv2, see the test main
    }

    return {};
}

juce::String parameterId (const juce::AudioProcessorParameter& p)
{
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&p))
        return hosted->getParameterID();

    return {};
}

class PluginHost : public testing::TestWithParam<FormatCase>
{
protected:
    void SetUp() override
    {
        format = makeFormat (GetParam().kind);
        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, identifierOf (GetParam().kind));
        ASSERT_EQ (found.size(), 1) << "no plug-in found at " << identifierOf (GetParam().kind);
        description = *found[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription (description, kSampleRate, kMaxBlock, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    bool is (Kind kind) const { return GetParam().kind == kind; }

    /** Our parameter with the given index. The LV2 host orders parameters by their URIs, which
        end in "param_" and the index; the other hosts keep the plug-in's order. */
    juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& instance, int index) const
    {
        auto& parameters = instance.getParameters();

        if (! is (Kind::lv2))
            return parameters[index];

        const auto suffix = ":param_" + juce::String (index);

        for (auto* p : parameters)
            if (parameterId (*p).endsWith (suffix))
                return p;

        return nullptr;
    }

    /** Runs one block so that hosts which pass parameter changes with the audio deliver them. */
    static void runOneBlock (juce::AudioPluginInstance& instance)
    {
        constexpr int blockSize = 256;
        instance.prepareToPlay (kSampleRate, blockSize);
        juce::AudioBuffer<float> buffer (instance.getTotalNumOutputChannels(), blockSize);
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
        instance.releaseResources();
    }

    static juce::MemoryBlock stateOf (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    std::unique_ptr<juce::AudioPluginFormat> format;
    juce::PluginDescription description;
};
} // namespace

TEST_P (PluginHost, DescribesTheInstrument)
{
    EXPECT_EQ (description.name, "VorlaPulsor2");
    EXPECT_EQ (description.manufacturerName, "VorlaAudio");
    EXPECT_TRUE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 0);
    EXPECT_EQ (description.numOutputChannels, kNumOutputChannels);

    if (! is (Kind::lv2)) // LV2 carries no version
        EXPECT_TRUE (description.version.startsWith ("2.4.0")) << description.version;

    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "VorlaPulsor2");
    EXPECT_TRUE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 0);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), kNumOutputChannels);
}

TEST_P (PluginHost, SixteenStereoOutputBuses)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    juce::StringArray expected { "Main stereo bus", "group 1", "group 2" };

    for (int i = 1; i <= 10; ++i)
        expected.add ("drum " + juce::String (i));

    expected.addArray ({ "disabled1", "disabled2", "disabled3" });

    ASSERT_EQ (instance->getBusCount (false), expected.size());
    EXPECT_EQ (instance->getBusCount (true), 0);

    for (int b = 0; b < expected.size(); ++b)
    {
        auto* bus = instance->getBus (false, b);

        // VST2 has pins, not buses: a host pairs them by their flags and names each pair after
        // its left pin, labelled with the bus name and the channel.
        EXPECT_EQ (bus->getName(), is (Kind::vst2) ? expected[b] + " L" : expected[b]);
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo()) << bus->getName();
        EXPECT_TRUE (bus->isEnabled()) << bus->getName();
    }

    if (! is (Kind::vst2))
        return;

    // What any VST2 host reads, whatever headers it was built with (so the values are written
    // out here): each pin active with a stereo speaker arrangement, the left one of each pair
    // marked as its start.
    struct PinProperties
    {
        char label[64];
        int flags;
        int arrangementType;
        char shortLabel[8];
    };

    constexpr int kGetOutputProperties = 34;
    constexpr int kPinIsActive = 1, kPinIsStereo = 2, kPinUseSpeaker = 4, kStereoArrangement = 1;

    for (int pin = 0; pin < kNumOutputChannels; ++pin)
    {
        PinProperties properties {};
        ASSERT_EQ (juce::VSTPluginFormat::dispatcher (instance.get(), kGetOutputProperties, pin, 0, &properties, 0.0f), 1) << pin;

        const auto left = pin % 2 == 0;
        EXPECT_EQ (properties.flags, kPinIsActive | kPinUseSpeaker | (left ? kPinIsStereo : 0)) << pin;
        EXPECT_EQ (properties.arrangementType, kStereoArrangement) << pin;
        EXPECT_EQ (juce::String (properties.label), expected[pin / 2] + (left ? " L" : " R")) << pin;
    }
}

TEST_P (PluginHost, ParametersWithNamesAndTexts)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    // Besides our 2048 the host finds only what the wrapper must add: the bypass, and in VST3
    // the program chooser and the parameters that carry MIDI controllers (not automatable).
    std::set<juce::String> ids;
    int extras = 0;

    for (auto* p : instance->getParameters())
    {
        const auto name = p->getName (100);

        if (p == instance->getBypassParameter() || (is (Kind::vst3) && name == "Program"))
            ++extras;
        else if (is (Kind::vst3) && name.startsWith ("MIDI CC "))
            EXPECT_FALSE (p->isAutomatable()) << name;
        else
            ids.insert (parameterId (*p));
    }

    EXPECT_EQ ((int) ids.size(), kNumParameters) << "every parameter has its own identifier";
    EXPECT_LE (extras, 2);

    const std::pair<int, const char*> names[] = {
        { 0, "1.kick start pitch" }, { 46, "1.kickpan" }, { 47, "1.kickvolume" }, { 760, "param15_10" },
        { 1004, "group 1 4" }, { 1110, "empty param" }, { 2047, "empty param" }
    };

    for (auto [index, name] : names)
    {
        auto* p = parameter (*instance, index);
        ASSERT_NE (p, nullptr) << index;
        EXPECT_EQ (p->getName (100), name) << index;
    }

    // LV2 has no way to ask a plug-in for a value's text or whether a value is automatable.
    if (is (Kind::lv2))
        return;

    EXPECT_EQ (parameter (*instance, 750)->getCurrentValueAsText(), "0.2000");
    EXPECT_EQ (parameter (*instance, 1004)->getCurrentValueAsText(), "0.5500");

    auto* p = parameter (*instance, 760);
    p->setValueNotifyingHost (0.25f);
    EXPECT_EQ (p->getValue(), 0.25f);
    EXPECT_EQ (p->getCurrentValueAsText(), "0.2500");

    EXPECT_FALSE (parameter (*instance, 12)->isAutomatable());
    EXPECT_FALSE (parameter (*instance, 126)->isAutomatable());
    EXPECT_TRUE (parameter (*instance, 150)->isAutomatable());
}

TEST_P (PluginHost, RendersTheLongestBlock)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    instance->prepareToPlay (kSampleRate, kMaxBlock);

    // Every note position in several octaves, spread over the block.
    juce::MidiBuffer midi;

    for (int i = 0; i < 96; ++i)
        midi.addEvent (juce::MidiMessage::noteOn (1 + i % 16, 24 + i, (float) (1 + i % 8) / 8.0f), i * (kMaxBlock / 96));

    juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), kMaxBlock);

    for (int pass = 0; pass < 3; ++pass)
    {
        // Whatever the host leaves in its buffers must not come back.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 7.0f, kMaxBlock);

        instance->processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < kMaxBlock; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "channel " << ch << " sample " << i;

        EXPECT_LE (buffer.getMagnitude (0, 0, kMaxBlock), 1.0f);
        EXPECT_LE (buffer.getMagnitude (1, 0, kMaxBlock), 1.0f);

        // The three disabled buses never sound.
        for (int ch = 26; ch < kNumOutputChannels; ++ch)
            EXPECT_EQ (buffer.getMagnitude (ch, 0, kMaxBlock), 0.0f) << "channel " << ch;

        midi.clear();
    }

    instance->releaseResources();
}

TEST_P (PluginHost, StateSavedAndRestoredThroughTheHost)
{
    auto first = createInstance();
    auto second = createInstance();
    auto third = createInstance();
    ASSERT_TRUE (first != nullptr && second != nullptr && third != nullptr);

    const auto fresh = stateOf (*second);

    const std::pair<int, float> changes[] = { { 47, 0.25f }, { 760, 0.125f }, { 1004, 0.75f } };

    for (auto [index, value] : changes)
        parameter (*first, index)->setValueNotifyingHost (value);

    runOneBlock (*first);
    const auto saved = stateOf (*first);
    EXPECT_NE (saved, fresh) << "the changes are in the state";

    second->setStateInformation (saved.getData(), (int) saved.getSize());
    runOneBlock (*second);

    if (! is (Kind::lv2)) // the LV2 host does not read values back from the plug-in
        for (auto [index, value] : changes)
            EXPECT_EQ (parameter (*second, index)->getValue(), value) << index;

    // Restoring stores parameters as the host's floats; from then on a state saves and restores
    // unchanged.
    const auto restored = stateOf (*second);
    EXPECT_NE (restored, fresh);

    third->setStateInformation (restored.getData(), (int) restored.getSize());
    runOneBlock (*third);
    EXPECT_EQ (stateOf (*third), restored);
}

TEST_P (PluginHost, TheFactoryKitsAreTheProgramsAndAProgramChangeLoadsOne)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);

    if (is (Kind::lv2))
        GTEST_SKIP() << "JUCE's LV2 host lists no programs";

    ASSERT_GE (instance->getNumPrograms(), 12);
    EXPECT_EQ (instance->getProgramName (0), "Boom Analog");

    const auto before = stateOf (*instance);
    instance->setCurrentProgram (7);
    runOneBlock (*instance);
    EXPECT_EQ (instance->getCurrentProgram(), 7);

    const auto after = stateOf (*instance);
    EXPECT_NE (after, before);
    // The kit's name is in the state: a project restored elsewhere is on the same program.
    auto restored = createInstance();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (after.getData(), (int) after.getSize());
    runOneBlock (*restored);
    EXPECT_EQ (restored->getCurrentProgram(), 7);
    EXPECT_EQ (stateOf (*restored), after);
}

TEST_P (PluginHost, TheEditorOpensAndClosesWhileAudioRenders)
{
    auto instance = createInstance();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    constexpr int blockSize = 256;
    instance->prepareToPlay (kSampleRate, blockSize);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, heard { 0 };

    // The host's audio thread plays a hit every few blocks throughout.
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (instance->getTotalNumOutputChannels(), blockSize);

        for (int n = 0; ! stop; ++n)
        {
            juce::MidiBuffer midi;

            if (n % 8 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 48 + (n / 8) % 10, 1.0f), 0);

            instance->processBlock (buffer, midi);
            heard += buffer.getMagnitude (0, 0, blockSize) > 0.0f ? 1 : 0;
            ++blocks;
        }
    });

    for (int round = 0; round < 3; ++round)
    {
        const auto before = blocks.load();
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (400);

        // The plug-in's own window at its design size, inside the host's.
        EXPECT_EQ (editor->getWidth(), 1000);
        EXPECT_EQ (editor->getHeight(), 600);

        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_GT (blocks.load() - before, 10) << "the audio kept going while the window opened and closed";
    }

    stop = true;
    audio.join();
    EXPECT_GT (heard.load(), 0);
    instance->releaseResources();
}

INSTANTIATE_TEST_SUITE_P (
    Formats,
    PluginHost,
    testing::Values (FormatCase { "VST2", Kind::vst2 }, FormatCase { "VST3", Kind::vst3 }, FormatCase { "LV2", Kind::lv2 }),
    [] (const testing::TestParamInfo<FormatCase>& info) { return std::string (info.param.name); });

TEST (LV2Bundle, ManifestNamesTheChosenUri)
{
    const auto manifest = juce::File (PULSOR_TEST_LV2_BUNDLE).getChildFile ("manifest.ttl").loadFileAsString();
    const auto subject = "<" + juce::String (PULSOR_TEST_LV2_URI) + ">";

    ASSERT_TRUE (manifest.contains (subject)) << manifest;
    EXPECT_TRUE (manifest.fromFirstOccurrenceOf (subject, false, false).trimStart().startsWith ("a lv2:Plugin"));

    juce::LV2PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, PULSOR_TEST_LV2_URI);
    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->fileOrIdentifier, PULSOR_TEST_LV2_URI);
}
