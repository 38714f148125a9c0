#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    Writes audio to a WAV file without ever losing the file it replaces: the samples go into a
    temporary file beside the target, which takes the target's place only once it is complete.
    A failed write leaves an existing file as it was. Message thread (or any thread but the
    audio thread); the caller hands over a copy of the samples, so no lock is held while it
    writes.
*/
namespace WavExport
{
constexpr int kBitsPerSample = 16;
constexpr int kStreamBufferBytes = 32768;

/** The first numSamples of every channel of samples, at rate, as 16-bit PCM. The result's
    error message is the page's text for the user. */
juce::Result writeReplacing (const juce::AudioBuffer<float>& samples, int numSamples, double rate, const juce::File& target);
} // namespace WavExport
