#include "PageSet.h"

// The plug-in wrappers' entry point: the processor with the editor and every page.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    VorlaPulsorAudioProcessor::setEditorFactory ([] (VorlaPulsorAudioProcessor& processor) -> juce::AudioProcessorEditor*
                                                 { return new VorlaPulsorAudioProcessorEditor (processor, PageSet::factory()); });
    return new VorlaPulsorAudioProcessor();
}
