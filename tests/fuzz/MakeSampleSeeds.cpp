// Writes a small seed corpus for the sample loader fuzzer into the folder given: short files
// in every format the loader decodes, each behind the fuzzer's leading control byte.

#include "AudioFileBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <iostream>

namespace
{
// Fills every channel with a half-scale sine, shifted by 7 samples per channel so the channels
// differ, and writes it through the format's writer into a memory block. If the format refuses the
// channel count, rate or bit depth, the writer is null and the returned block stays empty.
juce::MemoryBlock encode (juce::AudioFormat& format, int channels, int frames, double rate, int bits)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (0.05 * (i + 7 * ch)));

    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) channels, bits, {}, 0));

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);

    // Destroying the writer lets it finish writing into the block before the bytes are copied out.
    writer.reset();
    return bytes;
}
} // namespace

int main (int argc, char** argv)
{
    // Exactly one argument, the output folder, is accepted.
    if (argc != 2)
    {
        std::cerr << "usage: make_sample_seeds <folder>\n";
        return 1;
    }

    // A relative folder is resolved against the working directory.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    // Holds the format by reference, so the seeds must not outlive the four format objects above.
    struct Seed
    {
        const char* name;
        juce::AudioFormat& format;
        int channels, frames;
        double rate;
        int bits;
        // Becomes the file's first byte. The fuzzer reads its low two bits as the rate and the
        // rest as the tune: 0x41 is 65, so 65 & 3 = 1 picks 48000 and 65 >> 2 = 16 gives a tune of
        // 16/63.
        unsigned char control;
    };

    const Seed seeds[] = {
        { "wav8_mono", wav, 1, 64, 22050.0, 8, 0x00 },
        { "wav16_stereo", wav, 2, 200, 44100.0, 16, 0x41 },
        { "wav24_3ch", wav, 3, 50, 96000.0, 24, 0x82 },
        { "wav32_float", wav, 2, 100, 48000.0, 32, 0xC3 },
        { "aiff16", aiff, 1, 120, 44100.0, 16, 0x20 },
        { "aiff24_stereo", aiff, 2, 60, 48000.0, 24, 0x61 },
        { "flac16", flac, 1, 300, 44100.0, 16, 0x10 },
        { "flac24_stereo", flac, 2, 300, 96000.0, 24, 0x93 },
        { "ogg_stereo", ogg, 2, 2000, 44100.0, 16, 0x52 },
    };

    // Prepends the control byte to the encoded file and overwrites any existing seed of that name.
    const auto writeSeed = [&folder] (const char* name, unsigned char control, const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock withControl (&control, 1);
        withControl.append (bytes.getData(), bytes.getSize());
        folder.getChildFile (name).replaceWithData (withControl.getData(), withControl.getSize());
    };

    for (auto& seed : seeds)
        writeSeed (seed.name, seed.control, encode (seed.format, seed.channels, seed.frames, seed.rate, seed.bits));

    // The MP3 bytes come from the AudioFileBytes helper and are not encoded here. 0x31 is 49: 49 &
    // 3 = 1 picks 48000, and 49 >> 2 = 12 gives a tune of 12/63.
    writeSeed ("mp3_silent", 0x31, AudioFileBytes::silentMp3 (8));

    return 0;
}
