#pragma once

#include "RawSample.h"
#include "platform/RegularFile.h"
#include "voices/thump/ThumpData.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

/**
    Turns a sample reference into a raw sample at the slot's rate: reads the reference's bytes
    (a sample embedded in a state) or the file at its path, decodes every format JUCE offers
    (WAV, AIFF, FLAC, Ogg Vorbis, MP3), keeps at most kMaxFrames frames of the first two
    channels and converts them to the rate by nearest neighbour, so the sample keeps its pitch
    and duration.

    Anything that cannot be read is refused with an empty result and no other effect: missing,
    special or oversized files, unknown or malformed data, implausible headers. Memory stays
    bounded by the frame limit whatever a header declares.

    Threads: any thread except the audio thread (file I/O, allocation). No shared state.
*/
namespace SampleLoader
{
/** Frames read from a file at most, and the longest raw sample. */
constexpr int kMaxFrames = 960000;

/** Channels a slot plays; further channels of a file are ignored. */
constexpr int kMaxChannels = 2;

/** Files declaring more channels are refused (JUCE's PCM readers cannot read wider frames). */
constexpr int kMaxFileChannels = 64;

/** Larger files are not opened. */
constexpr juce::int64 kMaxFileBytes = RegularFile::kMaxAudioFileBytes;

/** A WAV file at most this large, read whole by the slot, is embedded in states as it is. */
constexpr juce::int64 kMaxEmbeddedBytes = (juce::int64) 16 * 1024 * 1024;

/** Decoded samples are kept within ±this (and non-finite ones become 0), so a malformed float
    file cannot push infinities or NaN into the mix. */
constexpr float kMaxMagnitude = 1000.0f;

/** At most kMaxFrames frames of at most two channels, as the file holds them. */
struct Decoded
{
    juce::AudioBuffer<float> frames;
    double rate = 0.0;
    int fileChannels = 0;
    juce::int64 fileFrames = 0;
    bool isWav = false;

    /** The depth a WAV holding these frames keeps them at: the file's own (8, 16, 24 or 32 bits,
        rounded up), 16 for a lossy file, whose decoder has no depth of its own. */
    int wavBitsPerSample = 16;
};

/** Decodes the stream with the first format that accepts it. */
std::optional<Decoded> decode (std::unique_ptr<juce::InputStream> stream);

/** Decodes bytes in memory (not copied; they must outlive the call). */
std::optional<Decoded> decode (const void* data, size_t size);

/** Nearest-neighbour conversion from sourceRate to targetRate: unchanged when the rates agree
    within 0.01 Hz (single precision) or the source rate is 0, else frame k of the result is
    frame int(k / m) of the source with m = targetRate / sourceRate, cut at kMaxFrames. */
juce::AudioBuffer<float> convertRate (const juce::AudioBuffer<float>& frames, double sourceRate, double targetRate);

/** The frames as a WAV file of 8, 16 or 24-bit integers or 32-bit floats, or nullptr if the
    rate or the depth cannot be written. */
std::shared_ptr<const juce::MemoryBlock> encodeWav (const juce::AudioBuffer<float>& frames, double rate, int bitsPerSample);

/** Loads a reference: its bytes if it carries any, else the file at its path. Bytes the
    reference owns and the state can embed as they are are shared, not copied. */
std::shared_ptr<const RawSample> load (const ThumpData& reference, double targetRate);

/** Converts a loaded sample's embedded bytes again, for a new rate. */
std::shared_ptr<const RawSample> reload (const RawSample& sample, double targetRate);
} // namespace SampleLoader
