#include "VorlaPulsorAudioProcessorEditor.h"

namespace
{
constexpr int kWidth = 1000;
constexpr int kHeight = 640;
} // namespace

VorlaPulsorAudioProcessorEditor::VorlaPulsorAudioProcessorEditor (VorlaPulsorAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), aggregator (p.getAggregator())
{
    {
        const juce::ScopedLock sl (processor.processorLock);
        ++processor.attachedEditors;
    }

    setSize (kWidth, kHeight);
}

VorlaPulsorAudioProcessorEditor::~VorlaPulsorAudioProcessorEditor()
{
    const juce::ScopedLock sl (processor.processorLock);
    --processor.attachedEditors;
}

void VorlaPulsorAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1d21));
    g.setColour (juce::Colours::white);
    g.setFont (28.0f);
    g.drawFittedText ("VorlaPulsor2", getLocalBounds(), juce::Justification::centred, 1);
}
