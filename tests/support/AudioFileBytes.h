#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

/** Audio files made in memory for the loader tests: written by JUCE's encoders, or laid out
    byte by byte where a test needs a malformed header. */
namespace AudioFileBytes
{
/** frames × channels of value (channel, frame). */
inline juce::AudioBuffer<float> makeFrames (int channels, int frames, const std::function<float (int, int)>& value)
{
    juce::AudioBuffer<float> buffer (channels, frames);

    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, value (ch, i));

    return buffer;
}

inline juce::AudioBuffer<float> sine (int channels, int frames, double hz, double rate, float level = 0.5f)
{
    return makeFrames (channels, frames, [=] (int, int i) { return level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate); });
}

/** The frames encoded by format (WAV, AIFF, FLAC or Ogg Vorbis). */
inline juce::MemoryBlock encode (juce::AudioFormat& format, const juce::AudioBuffer<float>& frames, double rate, int bits, int quality = 0)
{
    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) frames.getNumChannels(), bits, {}, quality));

    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (frames, 0, frames.getNumSamples());

    writer.reset();
    return bytes;
}

inline juce::MemoryBlock wav (const juce::AudioBuffer<float>& frames, double rate, int bits = 32)
{
    juce::WavAudioFormat format;
    return encode (format, frames, rate, bits);
}

/** An MPEG-1 layer III file of silent frames (44.1 kHz, 128 kbit/s, mono): JUCE writes no MP3. */
inline juce::MemoryBlock silentMp3 (int numFrames)
{
    constexpr int kFrameBytes = 417; // 144 · 128000 / 44100, no padding
    juce::MemoryBlock bytes ((size_t) (numFrames * kFrameBytes), true);

    for (int f = 0; f < numFrames; ++f)
    {
        auto* frame = static_cast<unsigned char*> (bytes.getData()) + f * kFrameBytes;
        frame[0] = 0xFF;
        frame[1] = 0xFB;
        frame[2] = 0x90;
        frame[3] = 0xC4;
    }

    return bytes;
}

//==============================================================================
/** Little-endian byte writer for hand-made headers. */
struct Bytes
{
    std::vector<uint8_t> data;

    Bytes& text (const char* s)
    {
        while (*s != 0)
            data.push_back ((uint8_t) *s++);
        return *this;
    }

    Bytes& u16 (uint32_t v) { return le (v, 2); }
    Bytes& u32 (uint32_t v) { return le (v, 4); }
    Bytes& u16be (uint32_t v) { return be (v, 2); }
    Bytes& u32be (uint32_t v) { return be (v, 4); }

    Bytes& raw (std::initializer_list<uint8_t> values)
    {
        data.insert (data.end(), values);
        return *this;
    }

    Bytes& f32 (float v)
    {
        uint32_t bits;
        std::memcpy (&bits, &v, 4);
        return u32 (bits);
    }

    Bytes& zeros (size_t n)
    {
        data.insert (data.end(), n, 0);
        return *this;
    }

    juce::MemoryBlock block() const { return juce::MemoryBlock (data.data(), data.size()); }

private:
    Bytes& le (uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            data.push_back ((uint8_t) (v >> (8 * i)));
        return *this;
    }

    Bytes& be (uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            data.push_back ((uint8_t) (v >> (8 * i)));
        return *this;
    }
};

/** A RIFF/WAVE header with a 16-byte fmt chunk and the data chunk's header (declaring
    dataBytes), without the data itself. */
inline Bytes wavHeader (int format, int channels, int rate, int bits, uint32_t dataBytes, uint32_t riffBytes = 0)
{
    const auto blockAlign = (uint32_t) (channels * bits / 8);
    Bytes b;
    b.text ("RIFF").u32 (riffBytes != 0 ? riffBytes : 36 + dataBytes).text ("WAVE");
    b.text ("fmt ").u32 (16).u16 ((uint32_t) format).u16 ((uint32_t) channels).u32 ((uint32_t) rate);
    b.u32 ((uint32_t) rate * blockAlign).u16 (blockAlign).u16 ((uint32_t) bits);
    b.text ("data").u32 (dataBytes);
    return b;
}

/** A FORM/AIFF file at 44.1 kHz with a COMM chunk and an SSND chunk of dataBytes zeros. With
    soundFirst the SSND chunk comes first, so the length from COMM is not checked against it. */
inline Bytes aiff (int channels, uint32_t frames, int bits, uint32_t dataBytes, bool soundFirst = false)
{
    Bytes comm, ssnd;
    comm.text ("COMM").u32be (18).u16be ((uint32_t) channels).u32be (frames).u16be ((uint32_t) bits);
    comm.raw ({ 0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 }); // 44100 as an 80-bit float
    ssnd.text ("SSND").u32be (8 + dataBytes).u32be (0).u32be (0).zeros (dataBytes);

    Bytes b;
    b.text ("FORM").u32be ((uint32_t) (4 + comm.data.size() + ssnd.data.size())).text ("AIFF");

    const auto& first = soundFirst ? ssnd : comm;
    const auto& second = soundFirst ? comm : ssnd;
    b.data.insert (b.data.end(), first.data.begin(), first.data.end());
    b.data.insert (b.data.end(), second.data.begin(), second.data.end());

    return b;
}
} // namespace AudioFileBytes
