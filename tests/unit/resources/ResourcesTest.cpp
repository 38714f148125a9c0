/*
 * Checks the embedded resources: the name table and its order, exact-name lookup, the plain-text
 * note, and that every other resource is a WAV whose format, length, level, spectral centroid and
 * grain loudness fit the bounds of its family. decodeAllAudio decodes each audio resource through
 * JUCE's WAV reader into a Sample, and allAudio caches that list for the whole test run. familyOf
 * picks a Family by name prefix, and its bounds feed the length, centroid and grain checks. A
 * final FNV-1a hash over every resource's bytes, in table order, guards against any change to the
 * generated data.
 */
#include "PulsorResources.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The order here must match the table index by index. In total this makes 75 names: 74 audio
// resources and the files_txt note.
std::vector<std::string> expectedNames()
{
    std::vector<std::string> names { "cymbalthump_cymbal_11_wav" };

    for (auto suffix : { "1_stretched", "2_stretched", "3_stretched", "4_stretched", "5_stretched", "6", "7_stretched", "8", "9", "10" })
        names.push_back (std::string ("cymbalthump_cymbal") + suffix + "_wav");

    for (auto hat : { "4", "6", "36", "45" })
        names.push_back (std::string ("QV_Hat") + hat + "_wav");

    names.push_back ("files_txt");

    // Appends prefix + i + "_wav" for i from 1 to count. For example, ("kick_", 22) gives
    // kick_1_wav through kick_22_wav.
    const auto addNumbered = [&] (const std::string& prefix, int count) {
        for (int i = 1; i <= count; ++i)
            names.push_back (prefix + std::to_string (i) + "_wav");
    };

    addNumbered ("hihatthump_hat", 7);
    addNumbered ("hihat_", 5);
    addNumbered ("kick_", 22);
    addNumbered ("misc_", 7);
    addNumbered ("snare_", 11);
    addNumbered ("snarethump_snare", 7);
    return names;
}

/** What each family of samples must be: length, where its energy sits, and whether it feeds a grain texture. */
struct Family
{
    const char* prefix;
    // The bounds are inclusive and compared against the decoded length divided by the sample rate.
    double minSeconds, maxSeconds;
    // The bounds on spectralCentroid's result, in Hz.
    double minCentroidHz, maxCentroidHz;
    // Only families with this set are checked by loudGrainShare.
    bool isGrainSource;
};

// Kick and snare lengths are pinned to 0.15 s within 1 ms.
const Family kFamilies[] = {
    { "cymbalthump_", 1.0, 6.0, 3000.0, 14000.0, true },
    { "QV_Hat", 0.3, 3.0, 4000.0, 16000.0, true },
    { "hihatthump_", 0.5, 3.0, 4000.0, 16000.0, true },
    { "hihat_", 0.1, 0.5, 4000.0, 16000.0, false },
    { "kick_", 0.149, 0.151, 20.0, 600.0, false },
    { "misc_", 0.1, 0.3, 150.0, 12000.0, false },
    { "snare_", 0.149, 0.151, 300.0, 7000.0, false },
    { "snarethump_", 0.4, 2.0, 1000.0, 9000.0, true },
};

// rfind (prefix, 0) == 0 is a starts-with test, and the first matching family wins. A name with no
// family gives nullptr, which the tests stop on with ASSERT_NE.
const Family* familyOf (const std::string& name)
{
    for (const auto& family : kFamilies)
        if (name.rfind (family.prefix, 0) == 0)
            return &family;

    return nullptr;
}

struct Sample
{
    std::string name;
    int formatTag = 0;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
    juce::AudioBuffer<float> audio;
};

/** Decodes a resource the way the instrument does: JUCE's WAV reader over the bytes in memory. */
bool decode (const std::string& name, Sample& sample)
{
    int size = 0;
    const char* data = PulsorResources::getNamedResource (name.c_str(), size);

    // At least 22 bytes must exist before data[20] and data[21] can be read.
    if (data == nullptr || size < 22)
        return false;

    sample.name = name;
    // Bytes 20 and 21 are read little-endian. In a RIFF header whose fmt chunk comes first, they
    // hold the format tag: 1 for PCM and 0xfffe for extensible.
    sample.formatTag = static_cast<unsigned char> (data[20]) | (static_cast<unsigned char> (data[21]) << 8);

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (data, size_t (size), false), true));

    if (reader == nullptr)
        return false;

    sample.sampleRate = reader->sampleRate;
    sample.bitsPerSample = reader->bitsPerSample;
    sample.audio.setSize (int (reader->numChannels), int (reader->lengthInSamples));
    // The returned value is the read's own success, so a header that opens but audio that cannot
    // be read still counts as a decode failure.
    return reader->read (&sample.audio, 0, int (reader->lengthInSamples), 0, true, true);
}

// A resource that fails to decode is reported here but still pushed. It then fails the later
// per-sample checks too, instead of vanishing from them.
std::vector<Sample> decodeAllAudio()
{
    std::vector<Sample> samples;

    for (int i = 0; i < PulsorResources::namedResourceListSize; ++i)
    {
        const std::string name = PulsorResources::namedResourceList[i];

        if (name == "files_txt")
            continue;

        Sample sample;
        EXPECT_TRUE (decode (name, sample)) << name << " does not decode as WAV";
        samples.push_back (std::move (sample));
    }

    return samples;
}

const std::vector<Sample>& allAudio()
{
    // The static local decodes everything once per process, and all audio tests share it. Decode
    // failures are reported inside whichever test calls this first.
    static const auto samples = decodeAllAudio();
    return samples;
}

/** Power-weighted mean frequency of channel 0, over its first 16384 samples. */
double spectralCentroid (const Sample& sample)
{
    // The radix-2 transform below needs a power of two, and 16384 is 2^14. Shorter samples are
    // zero-padded because the bins start at zero; longer ones are cut to that length.
    constexpr size_t fftSize = 16384;
    std::vector<std::complex<double>> bins (fftSize);
    const auto* samples = sample.audio.getReadPointer (0);

    for (size_t i = 0; i < fftSize && int (i) < sample.audio.getNumSamples(); ++i)
        bins[i] = samples[i];

    // Reorders the bins into bit-reversed index order, with j tracking the bit reversal of i by a
    // carry that runs from the top bit down. For fftSize 8, i = 1 gives j = 4, so bins 1 and 4
    // swap; the i < j test stops a pair from being swapped back.
    for (size_t i = 1, j = 0; i < fftSize; ++i)
    {
        size_t bit = fftSize >> 1;

        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;

        j ^= bit;

        if (i < j)
            std::swap (bins[i], bins[j]);
    }

    // Butterfly stages for block lengths 2, 4, and so on up to 16384. Each stage's twiddle is
    // e^(-2πi/length), built up by repeated multiplication in w.
    for (size_t length = 2; length <= fftSize; length <<= 1)
    {
        const auto step = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi / double (length));

        for (size_t start = 0; start < fftSize; start += length)
        {
            std::complex<double> w (1.0);

            for (size_t k = 0; k < length / 2; ++k, w *= step)
            {
                const auto a = bins[start + k];
                const auto b = bins[start + k + length / 2] * w;
                bins[start + k] = a + b;
                bins[start + k + length / 2] = a - b;
            }
        }
    }

    double weighted = 0.0, total = 0.0;

    // Only bins 1 to 8191 count: the DC bin 0, the Nyquist bin and the mirrored upper half are
    // skipped. Each bin is weighted by its power.
    for (size_t k = 1; k < fftSize / 2; ++k)
    {
        weighted += std::norm (bins[k]) * double (k);
        total += std::norm (bins[k]);
    }

    // Converts the mean bin index to Hz. For example, a mean of bin 1000 at 48000 Hz gives 1000 ×
    // 48000 / 16384 ≈ 2930 Hz. A silent sample returns 0, which is below every family's minimum.
    return total > 0.0 ? weighted / total * sample.sampleRate / double (fftSize) : 0.0;
}

/** Share of grain-length stretches loud enough that the grain texture accepts them (peak at least 1/150). */
double loudGrainShare (const Sample& sample)
{
    constexpr int grainLength = 383;
    const float peak = sample.audio.getMagnitude (0, 0, sample.audio.getNumSamples());
    int loud = 0, total = 0;

    // Only whole 383-sample grains count, and a shorter tail is ignored. For example, 1000 samples
    // give grains starting at 0 and 383, and the last 234 samples are skipped.
    for (int start = 0; start + grainLength <= sample.audio.getNumSamples(); start += grainLength, ++total)
        loud += sample.audio.getMagnitude (0, start, grainLength) * 150.0f >= peak ? 1 : 0;

    // A sample shorter than one grain has no grains and scores 0, so it fails the 0.5 threshold.
    return total > 0 ? double (loud) / total : 0.0;
}
} // namespace

TEST (Resources, TableHoldsTheFixedNamesInOrder)
{
    const auto expected = expectedNames();
    // Asserting the size first keeps the loop from reading past the table.
    ASSERT_EQ (PulsorResources::namedResourceListSize, int (expected.size()));

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (std::string (PulsorResources::namedResourceList[i]), expected[i]) << "at index " << i;
}

TEST (Resources, LookupResolvesExactlyTheTableNames)
{
    std::vector<const char*> seen;

    for (const auto& name : expectedNames())
    {
        int size = 0;
        const char* data = PulsorResources::getNamedResource (name.c_str(), size);
        ASSERT_NE (data, nullptr) << name;
        EXPECT_GT (size, 0) << name;
        // No two names may resolve to the same bytes.
        EXPECT_EQ (std::count (seen.begin(), seen.end(), data), 0) << name << " shares its bytes";
        seen.push_back (data);
    }

    // Display names, other case and the empty name are not resource names.
    for (const char* unknown : { "kick_16", "KICK_16_WAV", "", "kick_16_wav ", "kick_23_wav" })
    {
        int size = 99;
        EXPECT_EQ (PulsorResources::getNamedResource (unknown, size), nullptr) << '"' << unknown << '"';
        EXPECT_EQ (size, 0) << '"' << unknown << '"';
    }

    int size = 99;
    EXPECT_EQ (PulsorResources::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (Resources, NamingNoteIsPlainText)
{
    int size = 0;
    const char* text = PulsorResources::getNamedResource ("files_txt", size);
    ASSERT_NE (text, nullptr);
    ASSERT_GT (size, 0);
    // The note must not start with "RIFF", and its only bytes may be newline and printable ASCII,
    // so tabs and carriage returns fail.
    EXPECT_NE (std::string (text, size_t (size)).rfind ("RIFF", 0), 0u);

    for (int i = 0; i < size; ++i)
        EXPECT_TRUE (text[i] == '\n' || (text[i] >= 32 && text[i] < 127)) << "byte " << i;
}

TEST (Resources, AudioUsesTheFormatsOfTheSampleSet)
{
    int at48k = 0, at16Bits = 0, at24Bits = 0, extensible = 0, stereo = 0;

    for (const auto& sample : allAudio())
    {
        SCOPED_TRACE (sample.name);
        const auto* family = familyOf (sample.name);
        ASSERT_NE (family, nullptr);

        EXPECT_TRUE (sample.sampleRate == 44100.0 || sample.sampleRate == 48000.0);
        EXPECT_TRUE (sample.bitsPerSample == 16 || sample.bitsPerSample == 24);
        // The extensible format is accepted only together with 24-bit samples.
        EXPECT_TRUE (sample.formatTag == 1 || (sample.formatTag == 0xfffe && sample.bitsPerSample == 24));
        EXPECT_TRUE (sample.audio.getNumChannels() == 1 || sample.audio.getNumChannels() == 2);

        const double seconds = sample.audio.getNumSamples() / sample.sampleRate;
        EXPECT_GE (seconds, family->minSeconds);
        EXPECT_LE (seconds, family->maxSeconds);

        at48k += sample.sampleRate == 48000.0 ? 1 : 0;
        at16Bits += sample.bitsPerSample == 16 ? 1 : 0;
        at24Bits += sample.bitsPerSample == 24 ? 1 : 0;
        extensible += sample.formatTag == 0xfffe ? 1 : 0;
        stereo += sample.audio.getNumChannels() == 2 ? 1 : 0;
    }

    // Exactly two samples use 48 kHz, and all the others use 44.1 kHz.
    EXPECT_EQ (at48k, 2);
    EXPECT_GT (at16Bits, 0);
    EXPECT_GT (at24Bits, 0);
    EXPECT_GT (extensible, 0);
    EXPECT_GT (stereo, 0);
}

TEST (Resources, EverySampleIsACleanNormalisedOneShot)
{
    for (const auto& sample : allAudio())
    {
        SCOPED_TRACE (sample.name);
        const auto& audio = sample.audio;
        ASSERT_GT (audio.getNumSamples(), 0);

        // The -200 dB floor turns a silent buffer into a finite value instead of minus infinity.
        // The peak across all channels must then sit between -3.5 and -0.5 dBFS.
        const float peakDb = juce::Decibels::gainToDecibels (audio.getMagnitude (0, audio.getNumSamples()), -200.0f);
        EXPECT_GE (peakDb, -3.5f);
        EXPECT_LE (peakDb, -0.5f);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            const float* samples = audio.getReadPointer (channel);
            double sum = 0.0;

            for (int i = 0; i < audio.getNumSamples(); ++i)
                sum += samples[i];

            // The channel's mean must be under 0.001 of full scale, and its first sample under
            // 0.01. The last sample must be exactly zero.
            EXPECT_LT (std::abs (sum / audio.getNumSamples()), 0.001) << "DC on channel " << channel;
            EXPECT_LT (std::abs (samples[0]), 0.01f) << "step at the start of channel " << channel;
            EXPECT_EQ (samples[audio.getNumSamples() - 1], 0.0f) << "channel " << channel << " is cut off";
        }
    }
}

TEST (Resources, FamiliesSitInTheirFrequencyRange)
{
    for (const auto& sample : allAudio())
    {
        SCOPED_TRACE (sample.name);
        const auto* family = familyOf (sample.name);
        ASSERT_NE (family, nullptr);

        const double centroid = spectralCentroid (sample);
        EXPECT_GE (centroid, family->minCentroidHz);
        EXPECT_LE (centroid, family->maxCentroidHz);
    }
}

TEST (Resources, GrainSourcesStayLoudEnoughToBeCut)
{
    for (const auto& sample : allAudio())
    {
        const auto* family = familyOf (sample.name);

        if (family != nullptr && family->isGrainSource)
        {
            // At least half of the sample's whole grains must pass loudGrainShare's threshold.
            EXPECT_GE (loudGrainShare (sample), 0.5) << sample.name;
        }
    }
}

// The generator must give the same bytes with every compiler and machine. A change to the sounds
// changes this value on purpose: run with PULSOR_PRINT_GOLDEN=1 to print the new one.
TEST (Resources, BytesMatchTheGoldenChecksum)
{
    constexpr std::uint64_t goldenChecksum = 0xffda4d6d0730d939ULL;
    // This is the 64-bit FNV-1a offset basis. Every resource, the text note included, is hashed in
    // table order, so reordering the table also changes the result.
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a

    for (int i = 0; i < PulsorResources::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = reinterpret_cast<const unsigned char*> (
            PulsorResources::getNamedResource (PulsorResources::namedResourceList[i], size));

        for (int b = 0; b < size; ++b)
            hash = (hash ^ data[b]) * 1099511628211ULL;
    }

    // The value is printed before the comparison, so a run that fails still shows the new
    // checksum.
    if (std::getenv ("PULSOR_PRINT_GOLDEN") != nullptr)
        std::printf ("resource checksum 0x%016llxULL\n", static_cast<unsigned long long> (hash));

    EXPECT_EQ (hash, goldenChecksum);
}
