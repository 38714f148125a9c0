#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

/**
    A loaded sample converted to the slot's sample rate: one or two channels of length samples.
    Built aside on a loading thread and never changed afterwards, so any thread may read it
    while it is shared.
*/
struct RawSample
{
    juce::AudioBuffer<float> buffer; // numChannels × length
    int numChannels = 0;
    int length = 0;
    double rate = 0.0; // the sample rate it was converted to

    /** What a saved state embeds for this sample: the file's own bytes when the slot uses all
        of them, else the frames the slot uses as a WAV file. Null only if encoding failed. */
    std::shared_ptr<const juce::MemoryBlock> stateBytes;
};

/**
    What notes play: the raw sample with the amplitude shape and the tune applied. Immutable
    once published to the voices.
*/
struct ProcessedSample
{
    juce::AudioBuffer<float> buffer; // numChannels × length
    int numChannels = 0;
    int length = 0;
};
