/*
 * Feeds SampleLoader::load audio built in memory or written to a scratch folder, then checks the
 * RawSample it returns: length, channel count, rate, sample values and the stateBytes kept for
 * saving. The helpers wrap bytes as ThumpData, fill frames with an exactly known ramp and check
 * that buffers are finite. The tests cover frame-repeating rate conversion, channel dropping, the
 * linked formats, the frame limit, sharing of embedded bytes, malformed and truncated files, float
 * garbage and which paths may be read. A null result means the input was refused, and the tests on
 * malformed input and on paths also time each load.
 */
#include "AudioFileBytes.h"
#include "ScratchFolder.h"
#include "voices/sample/SampleLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <sys/stat.h>

namespace
{
using namespace AudioFileBytes;

/** Frame i of channel ch: distinct, exactly representable values. */
float ramp (int ch, int i)
{
    // Steps of 1/1024 starting at -500/1024, repeating every 1000 frames, plus a quarter per
    // channel. Multiples of 1/1024 within ±1 are exact in 16-bit PCM, so decoded values can be
    // compared with ==. For example, channel 1, frame 321 gives -179/1024 + 0.25.
    return (float) ((i % 1000) - 500) / 1024.0f + (float) ch / 4.0f;
}

std::shared_ptr<const RawSample> loadBytes (const juce::MemoryBlock& bytes, double rate)
{
    // With no name and no path, the loader can only decode the given bytes.
    return SampleLoader::load (ThumpData::fromBytes ({}, bytes, {}), rate);
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    // True when no sample in any channel is NaN or infinite; an empty buffer counts as finite.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

/** Writes a file into a scratch folder. */
juce::File writeFile (const ScratchFolder& folder, const juce::String& name, const juce::MemoryBlock& bytes)
{
    auto file = folder.file (name);
    // Overwrites any file of that name in the folder.
    file.replaceWithData (bytes.getData(), bytes.getSize());
    return file;
}
} // namespace

//==============================================================================
TEST (SampleLoader, RateConversionRepeatsOrDropsFramesAndKeepsEqualRates)
{
    struct Case
    {
        double fileRate, slotRate;
        int frames, expectedLength;
    };

    // Frame k of the result is frame int(k / m) of the file, m = slot rate / file rate.
    for (auto c : { Case { 22050.0, 44100.0, 3000, 6000 },
                    Case { 96000.0, 48000.0, 3001, 1500 },
                    Case { 44100.0, 44100.0, 3000, 3000 },
                    Case { 44100.0, 48000.0, 4410, 4800 } })
    {
        // With m = 2 (22050 to 44100), each file frame appears twice, giving 6000 frames. With m =
        // 0.5 (96000 to 48000), every second frame is kept, and 3001 frames give 1500. 4410 frames
        // at 44100 become 4800 at 48000.
        const auto frames = makeFrames (2, c.frames, ramp);
        const auto raw = loadBytes (wav (frames, c.fileRate), c.slotRate);
        ASSERT_NE (raw, nullptr) << c.fileRate << " → " << c.slotRate;

        EXPECT_EQ (raw->length, c.expectedLength) << c.fileRate << " → " << c.slotRate;
        EXPECT_EQ (raw->numChannels, 2);
        // The result is stored at the slot's rate, not the file's.
        EXPECT_EQ (raw->rate, c.slotRate);

        const auto m = c.slotRate / c.fileRate;

        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < raw->length; ++k)
                ASSERT_EQ (raw->buffer.getSample (ch, k), frames.getSample (ch, (int) (k / m)))
                    << c.fileRate << " → " << c.slotRate << ", channel " << ch << ", frame " << k;
    }
}

TEST (SampleLoader, ChannelsBeyondTheSecondAreDroppedAndMonoStaysMono)
{
    for (int channels : { 1, 2, 4 })
    {
        const auto frames = makeFrames (channels, 500, ramp);
        const auto raw = loadBytes (wav (frames, 44100.0), 44100.0);
        ASSERT_NE (raw, nullptr);
        // Four channels keep the first two, and frame 321 of each kept channel must match the
        // source.
        EXPECT_EQ (raw->numChannels, std::min (channels, 2)) << channels << " channels";

        for (int ch = 0; ch < raw->numChannels; ++ch)
            EXPECT_EQ (raw->buffer.getSample (ch, 321), frames.getSample (ch, 321));
    }
}

TEST (SampleLoader, EveryLinkedFormatDecodes)
{
    constexpr int frames = 4410;
    const auto source = sine (2, frames, 441.0, 44100.0);

    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::FlacAudioFormat flacFormat;
    juce::OggVorbisAudioFormat oggFormat;

    // A state embeds WAV only, as every reader of states decodes it: a WAV file as it is, any
    // other at the file's own depth (16 bits for a lossy one).
    struct Case
    {
        const char* name;
        juce::AudioFormat& format;
        int bits;
        float tolerance;
        int embeddedBits; // 0: the file's own bytes
    };

    for (auto c : { Case { "wav 16", wavFormat, 16, 1e-4f, 0 },
                    Case { "wav 24", wavFormat, 24, 1e-6f, 0 },
                    Case { "aiff 16", aiffFormat, 16, 1e-4f, 16 },
                    Case { "flac 24", flacFormat, 24, 1e-6f, 24 },
                    Case { "ogg", oggFormat, 16, 0.05f, 16 } })
    {
        // Each format is encoded at its last quality option, or at 0 when it has none.
        const auto bytes = encode (c.format, source, 44100.0, c.bits, std::max (0, c.format.getQualityOptions().size() - 1));
        ASSERT_GT (bytes.getSize(), 0u) << c.name;

        const auto raw = loadBytes (bytes, 44100.0);
        ASSERT_NE (raw, nullptr) << c.name;
        // Only the source's frame count is required as a minimum, and only those frames of channel
        // 1 are compared.
        ASSERT_GE (raw->length, frames) << c.name;
        EXPECT_EQ (raw->numChannels, 2) << c.name;

        float worst = 0.0f;

        for (int i = 0; i < frames; ++i)
            worst = std::max (worst, std::abs (raw->buffer.getSample (1, i) - source.getSample (1, i)));

        // The tolerances match the encoding: 1e-4 for 16 bits, 1e-6 for 24 bits and 0.05 for lossy
        // Ogg Vorbis.
        EXPECT_LT (worst, c.tolerance) << c.name;

        ASSERT_NE (raw->stateBytes, nullptr) << c.name;

        if (c.embeddedBits == 0)
        {
            // A WAV input is kept byte for byte as the state's bytes.
            EXPECT_EQ (*raw->stateBytes, bytes) << c.name;
            continue;
        }

        std::unique_ptr<juce::AudioFormatReader> embedded (
            wavFormat.createReaderFor (new juce::MemoryInputStream (*raw->stateBytes, false), true));
        ASSERT_NE (embedded, nullptr) << c.name << ": embedded as WAV";
        EXPECT_EQ ((int) embedded->bitsPerSample, c.embeddedBits) << c.name;
        EXPECT_EQ (embedded->lengthInSamples, raw->length) << c.name;

        // Integer depths keep every value; a lossy file's values are rounded to 16 bits.
        const auto back = loadBytes (*raw->stateBytes, 44100.0);
        ASSERT_NE (back, nullptr) << c.name;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < raw->length; ++i)
                ASSERT_NEAR (back->buffer.getSample (ch, i), raw->buffer.getSample (ch, i), c.format.getFormatName().startsWith ("Ogg") ? 1.0f / 32768.0f : 0.0f)
                    << c.name << " channel " << ch << " frame " << i;
    }
}

TEST (SampleLoader, EmbeddedBytesAreSharedNotCopied)
{
    const auto reference = ThumpData::fromBytes ({}, wav (makeFrames (1, 1000, ramp), 44100.0, 16), "/samples/a.wav");
    const auto raw = SampleLoader::load (reference, 44100.0);
    ASSERT_NE (raw, nullptr);
    // Checks for the same pointer, not equal contents: the sample's state bytes are the block the
    // reference already holds.
    EXPECT_EQ (raw->stateBytes, reference.getOwnedBytes());
}

TEST (SampleLoader, LongFilesAreCutAndTheStateKeepsWhatTheSlotUses)
{
    // Within the limits the state embeds the file's own bytes; a longer file is cut to the frame
    // limit and the state gets those frames as a WAV that loads to the same sample.
    const auto shortFile = wav (makeFrames (1, 1000, ramp), 44100.0, 16);
    const auto shortRaw = loadBytes (shortFile, 44100.0);
    ASSERT_NE (shortRaw, nullptr);
    ASSERT_NE (shortRaw->stateBytes, nullptr);
    EXPECT_EQ (*shortRaw->stateBytes, shortFile);

    // A file 40000 frames longer than the limit, at 8 bits and 22050 Hz.
    constexpr int longFrames = SampleLoader::kMaxFrames + 40000;
    const auto longFile = wav (makeFrames (1, longFrames, ramp), 22050.0, 8);
    const auto longRaw = loadBytes (longFile, 22050.0);
    ASSERT_NE (longRaw, nullptr);
    EXPECT_EQ (longRaw->length, SampleLoader::kMaxFrames);
    ASSERT_NE (longRaw->stateBytes, nullptr);
    // The state must stay under one byte per frame plus 1024 bytes, so the cut WAV keeps the 8-bit
    // depth rather than widening it.
    EXPECT_LT (longRaw->stateBytes->getSize(), (size_t) SampleLoader::kMaxFrames + 1024) << "at the file's 8 bits";

    const auto again = loadBytes (*longRaw->stateBytes, 22050.0);
    ASSERT_NE (again, nullptr);
    EXPECT_EQ (again->length, longRaw->length);

    // Spot-checks every 997th frame of the reloaded cut against the first load.
    for (int i = 0; i < again->length; i += 997)
        ASSERT_EQ (again->buffer.getSample (0, i), longRaw->buffer.getSample (0, i)) << "frame " << i;

    // Converted at a higher rate the result is capped at the limit too.
    const auto doubled = loadBytes (longFile, 44100.0);
    ASSERT_NE (doubled, nullptr);
    EXPECT_EQ (doubled->length, SampleLoader::kMaxFrames);
}

TEST (SampleLoader, MalformedDataIsRefusedOrLoadedBoundedAndFinite)
{
    // A fixed seed of 11 makes the random bytes the same on every run.
    std::mt19937 random (11);
    Bytes noise;

    for (int i = 0; i < 65536; ++i)
        noise.data.push_back ((uint8_t) random());

    // A mono 16-bit PCM header declaring 200 data bytes, which is 100 frames, followed by exactly
    // those bytes.
    auto hundredFrames = wavHeader (1, 1, 44100, 16, 200);
    hundredFrames.zeros (200);

    // Stereo 16 bits, with 40000 bytes declared but only 100 present: 100 / 4 = 25 whole frames.
    auto truncated = wavHeader (1, 2, 44100, 16, 40000);
    truncated.zeros (100);

    // Declares nearly 4 GiB of data over 200 real bytes; the loader must go by the bytes present
    // and read 100 frames.
    auto hugeLength = wavHeader (1, 1, 44100, 16, 0xFFFFFFF0u, 0xFFFFFFFFu);
    hugeLength.zeros (200);

    // The fmt chunk claims a size far past the end of a short buffer.
    auto hugeFmt = Bytes().text ("RIFF").u32 (100).text ("WAVE").text ("fmt ").u32 (0xFFFFFFF0u).zeros (64);

    // 3000 channels at 16 bits make 6000-byte frames, four of them; the file must be refused.
    auto wideFrames = wavHeader (1, 3000, 44100, 16, 6000 * 4);
    wideFrames.zeros (6000 * 4);

    auto oddBits = wavHeader (1, 1, 44100, 12, 300);
    oddBits.zeros (300);

    auto zeroRate = wavHeader (1, 1, 0, 16, 200);
    zeroRate.zeros (200);


    // Format 3 is IEEE float in WAV. These are five mono 32-bit frames of NaN, the two infinities,
    // -1e38 and 0.25, and they must load finite and within kMaxMagnitude.
    auto floats = wavHeader (3, 1, 44100, 32, 5 * 4);
    floats.f32 (std::numeric_limits<float>::quiet_NaN())
        .f32 (std::numeric_limits<float>::infinity())
        .f32 (-1e38f)
        .f32 (0.25f)
        .f32 (-std::numeric_limits<float>::infinity());

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        int expectedLength; // 0: refused
    };

    const Case cases[] = {
        { "empty", {}, 0 },
        { "header only", wavHeader (1, 1, 44100, 16, 0).block(), 0 },
        { "riff tag only", Bytes().text ("RIFF").block(), 0 },
        { "well formed", hundredFrames.block(), 100 },
        { "wrong riff size", [&] { auto b = hundredFrames; b.data[4] = 0xFF; b.data[5] = 0xFF; b.data[6] = 0xFF; b.data[7] = 0xFF; return b.block(); }(), 100 },
        { "fmt chunk size past the end", hugeFmt.block(), 0 },
        { "data shorter than declared", truncated.block(), 25 },
        { "huge declared length", hugeLength.block(), 100 },
        { "3000 channels", wideFrames.block(), 0 },
        { "12-bit samples", oddBits.block(), 0 },
        { "zero sample rate", zeroRate.block(), 0 },
        { "aiff 16-bit", aiff (1, 100, 16, 200).block(), 100 },
        { "aiff 16-bit, sound chunk first", aiff (1, 100, 16, 200, true).block(), 100 },
        { "aiff 4-bit (zero frame size)", aiff (1, 100, 4, 50, true).block(), 0 },
        { "aiff 60000-bit", aiff (1, 100, 60000, 1000, true).block(), 0 },
        { "aiff negative length", aiff (1, 0x80000000u, 16, 200, true).block(), 0 },
        { "float NaN, infinities, 1e38", floats.block(), 5 },
        { "text", Bytes().text ("this is not a sound file at all, just words\n").block(), 0 },
        { "random bytes", noise.block(), 0 },
        { "png header", Bytes().raw ({ 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A }).zeros (512).block(), 0 },
    };

    for (auto& c : cases)
    {
        const auto started = std::chrono::steady_clock::now();
        const auto raw = loadBytes (c.bytes, 44100.0);
        const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();

        EXPECT_LT (seconds, 10.0) << c.name; // a reader stuck in a loop would never come back

        if (c.expectedLength == 0)
        {
            EXPECT_EQ (raw, nullptr) << c.name;
            continue;
        }

        ASSERT_NE (raw, nullptr) << c.name;
        EXPECT_EQ (raw->length, c.expectedLength) << c.name;
        EXPECT_TRUE (allFinite (raw->buffer)) << c.name;
        // Every loaded buffer, whatever the input, must stay within kMaxMagnitude.
        EXPECT_LE (raw->buffer.getMagnitude (0, raw->length), SampleLoader::kMaxMagnitude) << c.name;
    }
}

TEST (SampleLoader, TruncatedPcmFilesYieldOnlyTheFramesTheyHold)
{
    // A file cut short keeps its header's frame count; the frames it lacks are not made up, and
    // a part frame at the cut is dropped. The sample and what the state embeds hold the same.
    constexpr int frames = 1000;
    const auto source = makeFrames (2, frames, ramp);

    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;

    struct Case
    {
        const char* name;
        juce::AudioFormat& format;
        int bits;
        int keptFrames;
        int extraBytes; // of the next frame, after the kept ones
    };

    for (auto c : { Case { "wav 16", wavFormat, 16, 300, 0 },
                    Case { "wav 24, part frame", wavFormat, 24, 123, 5 },
                    Case { "wav 32 float, one frame", wavFormat, 32, 1, 3 },
                    Case { "aiff 16", aiffFormat, 16, 640, 2 },
                    Case { "aiff 24, part frame", aiffFormat, 24, 77, 1 },
                    Case { "wav 16, no frame left", wavFormat, 16, 0, 3 } })
    {
        const auto whole = encode (c.format, source, 44100.0, c.bits);
        // Two channels of bits / 8 bytes each: 24 bits gives 6 bytes a frame, so 1000 frames take
        // 6000 bytes and the rest of the encoded file counts as header.
        const auto bytesPerFrame = 2 * c.bits / 8;
        const auto headerBytes = (int) whole.getSize() - frames * bytesPerFrame;
        ASSERT_GT (headerBytes, 0) << c.name;

        // Keeps the header, keptFrames whole frames and extraBytes of the next frame: for wav 24,
        // that is 123 frames plus 5 of the 124th frame's 6 bytes.
        const juce::MemoryBlock cut (whole.getData(), (size_t) (headerBytes + c.keptFrames * bytesPerFrame + c.extraBytes));
        const auto raw = loadBytes (cut, 44100.0);

        if (c.keptFrames == 0)
        {
            // Three bytes of a 4-byte 16-bit stereo frame are not one whole frame, so the file is
            // refused.
            EXPECT_EQ (raw, nullptr) << c.name;
            continue;
        }

        ASSERT_NE (raw, nullptr) << c.name;
        ASSERT_EQ (raw->length, c.keptFrames) << c.name;

        const auto full = loadBytes (whole, 44100.0);
        ASSERT_NE (full, nullptr) << c.name;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < raw->length; ++i)
                ASSERT_EQ (raw->buffer.getSample (ch, i), full->buffer.getSample (ch, i)) << c.name << " channel " << ch << " frame " << i;

        ASSERT_NE (raw->stateBytes, nullptr) << c.name;
        // The state bytes of the cut file must reload to the same length.
        const auto again = loadBytes (*raw->stateBytes, 44100.0);
        ASSERT_NE (again, nullptr) << c.name;
        EXPECT_EQ (again->length, raw->length) << c.name;

        // Converted to another rate, the kept frames are what is converted.
        const auto doubled = loadBytes (cut, 88200.0);
        ASSERT_NE (doubled, nullptr) << c.name;
        // Doubling the rate doubles only the kept frames, so the conversion does not use the
        // header's frame count.
        EXPECT_EQ (doubled->length, 2 * c.keptFrames) << c.name;
    }
}

TEST (SampleLoader, FloatGarbageBecomesSilenceOrIsLimited)
{
    auto floats = wavHeader (3, 1, 44100, 32, 4 * 4);
    floats.f32 (std::numeric_limits<float>::quiet_NaN()).f32 (1e38f).f32 (-1e38f).f32 (0.25f);
    const auto raw = loadBytes (floats.block(), 44100.0);
    ASSERT_NE (raw, nullptr);

    // NaN becomes 0, ±1e38 is clamped to ±kMaxMagnitude, and 0.25 passes unchanged.
    EXPECT_EQ (raw->buffer.getSample (0, 0), 0.0f);
    EXPECT_EQ (raw->buffer.getSample (0, 1), SampleLoader::kMaxMagnitude);
    EXPECT_EQ (raw->buffer.getSample (0, 2), -SampleLoader::kMaxMagnitude);
    EXPECT_EQ (raw->buffer.getSample (0, 3), 0.25f);
}

TEST (SampleLoader, OnlyRegularFilesAtAbsolutePathsAreRead)
{
    ScratchFolder folder;
    const auto bytes = wav (makeFrames (2, 700, ramp), 44100.0, 16);
    const auto file = writeFile (folder, "take.wav", bytes);

    const auto raw = SampleLoader::load (ThumpData::fromFile (file), 44100.0);
    ASSERT_NE (raw, nullptr);
    EXPECT_EQ (raw->length, 700);
    ASSERT_NE (raw->stateBytes, nullptr);
    EXPECT_EQ (*raw->stateBytes, bytes) << "the state embeds the file as it is";

    const auto fifo = folder.file ("pipe.wav");
    // mkfifo creates a named pipe with owner read and write, and no process ever writes to it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        const char* name;
        juce::String path;
    };

    for (auto c : { Case { "missing", folder.file ("missing.wav").getFullPathName() },
                    Case { "folder", folder.file ("").getFullPathName() },
                    Case { "fifo without a writer", fifo.getFullPathName() },
                    Case { "device", "/dev/zero" },
                    Case { "relative", "take.wav" },
                    Case { "empty", "" } })
    {
        const auto started = std::chrono::steady_clock::now();
        // fromBytes gets a name and a path but no bytes, so the load has only the path to go on.
        // Each case must return null within 5 s, which rules out a load that waits on the pipe or
        // reads the endless /dev/zero.
        EXPECT_EQ (SampleLoader::load (ThumpData::fromBytes ("x", {}, c.path), 44100.0), nullptr) << c.name;
        EXPECT_LT (std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count(), 5.0) << c.name;
    }
}
