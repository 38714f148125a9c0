#include "plugin/VorlaPulsorAudioProcessor.h"

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    VorlaPulsorAudioProcessor processor;
    return 0;
}
