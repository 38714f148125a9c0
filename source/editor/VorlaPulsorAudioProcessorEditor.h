#pragma once

#include "plugin/VorlaPulsorAudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor window. It registers with the processor while it is open, so that the processor's
    teardown waits for it. Message thread. */
class VorlaPulsorAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit VorlaPulsorAudioProcessorEditor (VorlaPulsorAudioProcessor& processor);
    ~VorlaPulsorAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    VorlaPulsorAudioProcessor& processor;
    std::shared_ptr<EventAggregator> aggregator;
};
