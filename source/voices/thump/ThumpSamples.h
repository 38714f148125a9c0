#pragma once

#include "ThumpData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/**
    A decoded thump: the first channel of the sample, normalised, at least kMinLength samples
    long (zeros after the sample's end). Immutable once made, so a player, its followers and the
    voices that play them can share one copy across threads without a lock.
*/
class ThumpSamples
{
public:
    /** Shorter samples are padded with silence to this length. */
    static constexpr int kMinLength = 9600;

    /** Longer samples are cut here (4 s at 48 kHz); only the first 71 ms are ever heard. */
    static constexpr int kMaxLength = 192000;

    /** A sample whose header claims more than this many seconds is refused as corrupt. */
    static constexpr double kMaxDeclaredSeconds = 600.0;

    /** Normalisation raises a quiet sample by at most this factor. */
    static constexpr float kMaxNormaliseGain = 2.0f;

    /** Decodes a record's bytes, or its file when it has none (WAV, AIFF, FLAC, Ogg Vorbis or
        MP3). Returns nullptr for a record that is invalid, missing, not audio, truncated or
        absurdly long. Any thread but the
        audio thread (reads files, allocates). */
    static std::shared_ptr<const ThumpSamples> decode (const ThumpData& record);

    /** The formats a thump is read from (WAV, AIFF, FLAC, Ogg Vorbis, MP3): what a chooser
        of thumps offers. */
    static void registerFormats (juce::AudioFormatManager& formats);

    /** Decodes an audio file; nullptr when it cannot be used. Only a regular file is opened, so a
        pipe or device at the path is refused at once. */
    static std::shared_ptr<const ThumpSamples> decodeFile (const juce::File& file);

    /** Makes a thump from samples already in memory (normalised like a decoded one). */
    static std::shared_ptr<const ThumpSamples> fromSamples (const float* samples, int numSamples);

    const float* data() const noexcept { return samples.getReadPointer (0); }
    int size() const noexcept { return samples.getNumSamples(); }

private:
    explicit ThumpSamples (juce::AudioBuffer<float>&& normalised) : samples (std::move (normalised)) {}

    static std::shared_ptr<const ThumpSamples> decodeStream (std::unique_ptr<juce::InputStream> stream);
    static std::shared_ptr<const ThumpSamples> normalise (juce::AudioBuffer<float>&& buffer, int numRead);

    juce::AudioBuffer<float> samples;
};
