#include "PageSet.h"
#include "kits/KitLibrary.h"

// The plug-in wrappers' entry point: the processor with the editor and every page, and the
// factory kits as its programs.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    VorlaPulsorAudioProcessor::setEditorFactory ([] (VorlaPulsorAudioProcessor& processor) -> juce::AudioProcessorEditor*
                                                 { return new VorlaPulsorAudioProcessorEditor (processor, PageSet::factory()); });
    KitLibrary::installAsPrograms();
    return new VorlaPulsorAudioProcessor();
}
