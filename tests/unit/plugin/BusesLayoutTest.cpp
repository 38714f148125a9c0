// The output layouts a host may ask for. A wide 32-channel main bus is accepted only alone: a
// VST2 host's speaker arrangement sets the main bus and keeps the others, and accepting that
// asked for 62 channels of a wrapper with buffers for 32.

#include "plugin/VorlaPulsorAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

Layout outputs (int mainChannels, int otherBusChannels)
{
    Layout layout;
    layout.outputBuses.add (juce::AudioChannelSet::discreteChannels (mainChannels));

    for (int bus = 1; bus < ThudraSynthesizer::kNumOutputBuses; ++bus)
        layout.outputBuses.add (otherBusChannels == 2 ? juce::AudioChannelSet::stereo()
                                                      : juce::AudioChannelSet::discreteChannels (otherBusChannels));

    return layout;
}

struct LayoutCase
{
    const char* name;
    Layout layout;
    bool supported;
};
} // namespace

TEST (BusesLayout, AcceptsTheMainPairOrOneWideMainBus)
{
    auto withInput = outputs (2, 2);
    withInput.inputBuses.add (juce::AudioChannelSet::stereo());

    const LayoutCase cases[] = {
        { "sixteen stereo buses", outputs (2, 2), true },
        { "main pair alone", outputs (2, 0), true },
        { "wide main bus alone", outputs (32, 0), true },
        { "wide main bus beside the other buses", outputs (32, 2), false },
        { "main bus of 16", outputs (16, 0), false },
        { "mono main bus", outputs (1, 2), false },
        { "an input", withInput, false },
        { "no output bus", Layout {}, false },
    };

    VorlaPulsorAudioProcessor processor;

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.supported) << c.name;

    // What the VST2 wrapper does with a host's 32-speaker arrangement: the request is refused and
    // the instrument keeps its 32 channels.
    EXPECT_FALSE (processor.setBusesLayout (outputs (32, 2)));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), ThudraSynthesizer::kNumOutputChannels);

    EXPECT_TRUE (processor.setBusesLayout (outputs (32, 0)));
    EXPECT_EQ (processor.getTotalNumOutputChannels(), ThudraSynthesizer::kNumOutputChannels);
}
