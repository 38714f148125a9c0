/*
 * Builds a complete RIFF/WAVE file in memory from per-channel sample arrays: a RIFF header, a fmt
 * chunk in either plain PCM or the extensible form with a channel mask and sub-format GUID, then a
 * data chunk of interleaved little-endian integers. ByteWriter appends tags and fields to the
 * output vector in write order, and quantise clips each sample and rounds it into the integer
 * range before it is written.
 */
#include "WavEncoder.h"

namespace ResourceSynth
{
namespace
{
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xfffe;
constexpr std::uint32_t kPlainFmtSize = 16;
constexpr std::uint32_t kExtensibleFmtSize = 40;
constexpr std::uint16_t kExtensionSize = 22;
constexpr std::uint32_t kSpeakerFrontCentre = 0x4;
constexpr std::uint32_t kSpeakersFrontLeftRight = 0x3;

// KSDATAFORMAT_SUBTYPE_PCM as stored in the file.
constexpr unsigned char kPcmSubFormat[16] = { 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                              0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

class ByteWriter
{
public:
    explicit ByteWriter (std::vector<unsigned char>& target) : bytes (target) {}

    void tag (const char* fourCharacters)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back (static_cast<unsigned char> (fourCharacters[i]));
    }

    // Writes the low numBytes bytes, least significant first. A negative sample cast to uint32
    // keeps its two's-complement low bytes, so a 24-bit value written with three bytes comes out
    // correctly signed.
    void littleEndian (std::uint32_t value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            bytes.push_back (static_cast<unsigned char> ((value >> (8 * i)) & 0xffu));
    }

    void u16 (std::uint32_t value) { littleEndian (value, 2); }
    void u32 (std::uint32_t value) { littleEndian (value, 4); }

private:
    std::vector<unsigned char>& bytes;
};

// Rounds half up after clipping. With 16 bits fullScale is 32767, so 0.5 becomes floor (16384.0) =
// 16384 and -1.0 becomes -32767, never -32768.
std::int32_t quantise (double sample, std::int32_t fullScale)
{
    const double clipped = std::fmax (-1.0, std::fmin (1.0, sample));
    return std::int32_t (std::floor (clipped * fullScale + 0.5));
}
} // namespace

std::vector<unsigned char> encodeWav (const std::vector<Signal>& channels, const WavFormat& format)
{
    const auto numChannels = std::uint32_t (channels.size());
    // Needs at least one channel, and every channel at least as long as the first, because the
    // frame count is taken from the front channel.
    const auto numFrames = std::uint32_t (channels.front().size());
    const auto bytesPerSample = std::uint32_t (format.bitsPerSample / 8);
    const std::uint32_t blockAlign = numChannels * bytesPerSample;
    const std::uint32_t dataSize = numFrames * blockAlign;
    const std::uint32_t padding = dataSize & 1u; // RIFF chunks are word-aligned
    const std::uint32_t fmtSize = format.extensible ? kExtensibleFmtSize : kPlainFmtSize;
    // Mono 24-bit with three frames and a plain fmt chunk: dataSize 9, padding 1, riffSize 4 + 24
    // + 18 = 46, so the whole file is 54 bytes.
    const std::uint32_t riffSize = 4 + (8 + fmtSize) + (8 + dataSize + padding);

    std::vector<unsigned char> bytes;
    bytes.reserve (8 + riffSize);
    ByteWriter out (bytes);

    out.tag ("RIFF");
    out.u32 (riffSize);
    out.tag ("WAVE");

    out.tag ("fmt ");
    out.u32 (fmtSize);
    out.u16 (format.extensible ? kFormatExtensible : kFormatPcm);
    out.u16 (numChannels);
    out.u32 (std::uint32_t (format.sampleRate));
    out.u32 (std::uint32_t (format.sampleRate) * blockAlign);
    out.u16 (blockAlign);
    out.u16 (std::uint32_t (format.bitsPerSample));

    if (format.extensible)
    {
        out.u16 (kExtensionSize);
        out.u16 (std::uint32_t (format.bitsPerSample)); // valid bits
        out.u32 (numChannels == 1 ? kSpeakerFrontCentre : kSpeakersFrontLeftRight);
        bytes.insert (bytes.end(), kPcmSubFormat, kPcmSubFormat + sizeof (kPcmSubFormat));
    }

    out.tag ("data");
    out.u32 (dataSize);

    // For 24 bits this is (1 << 23) - 1 = 8388607.
    const std::int32_t fullScale = (1 << (format.bitsPerSample - 1)) - 1;

    for (std::uint32_t frame = 0; frame < numFrames; ++frame)
        for (const auto& channel : channels)
            out.littleEndian (std::uint32_t (quantise (channel[frame], fullScale)), int (bytesPerSample));

    // The pad byte is counted in riffSize but not in the data chunk's size field.
    if (padding != 0)
        bytes.push_back (0);

    return bytes;
}
} // namespace ResourceSynth
