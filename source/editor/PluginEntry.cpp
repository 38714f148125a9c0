#include "VorlaPulsorAudioProcessorEditor.h"

// The plug-in wrappers' entry point: the processor with the real editor.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    VorlaPulsorAudioProcessor::setEditorFactory ([] (VorlaPulsorAudioProcessor& processor) -> juce::AudioProcessorEditor*
                                                 { return new VorlaPulsorAudioProcessorEditor (processor); });
    return new VorlaPulsorAudioProcessor();
}
