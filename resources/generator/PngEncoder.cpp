/*
 * Encodes an 8-bit grey image as a complete PNG file in memory. encodeGrey checks the size, puts
 * the Up filter type before each row, and deflates all rows with zlib in one stream. appendChunk
 * then frames the header, that stream and an empty end chunk after the signature, each with its
 * big-endian length and CRC.
 */
#include "PngEncoder.h"

#include <zlib.h>

#include <cstring>

namespace PngEncoder
{
namespace
{
void appendBigEndian (std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back (static_cast<unsigned char> (v >> shift));
}

void appendChunk (std::vector<unsigned char>& out, const char (&type)[5], const std::vector<unsigned char>& data)
{
    appendBigEndian (out, static_cast<std::uint32_t> (data.size()));
    const auto typeStart = out.size();
    out.insert (out.end(), type, type + 4);
    out.insert (out.end(), data.begin(), data.end());

    // The CRC covers the type and the data but not the length, and it starts from zlib's initial
    // value 0.
    const auto crc = crc32 (0L, out.data() + typeStart, static_cast<uInt> (out.size() - typeStart));
    appendBigEndian (out, static_cast<std::uint32_t> (crc));
}
} // namespace

std::vector<unsigned char> encodeGrey (const std::vector<std::uint8_t>& pixels, int width, int height)
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t> (width) * static_cast<size_t> (height))
        return {};

    constexpr unsigned char kFilterUp = 2;
    std::vector<unsigned char> filtered;
    filtered.reserve (static_cast<size_t> (width + 1) * static_cast<size_t> (height));

    for (int y = 0; y < height; ++y)
    {
        filtered.push_back (kFilterUp);
        const auto* row = pixels.data() + static_cast<size_t> (y) * static_cast<size_t> (width);

        for (int x = 0; x < width; ++x)
            filtered.push_back (static_cast<unsigned char> (row[x] - (y > 0 ? row[x - width] : 0)));
    }

    auto compressedSize = compressBound (static_cast<uLong> (filtered.size()));
    std::vector<unsigned char> compressed (compressedSize);

    // compress2 yields a zlib stream, which is the form IDAT holds. Any error returns an empty
    // vector.
    if (compress2 (compressed.data(), &compressedSize, filtered.data(), static_cast<uLong> (filtered.size()), 9) != Z_OK)
        return {};

    compressed.resize (compressedSize);

    std::vector<unsigned char> header;
    appendBigEndian (header, static_cast<std::uint32_t> (width));
    appendBigEndian (header, static_cast<std::uint32_t> (height));
    header.insert (header.end(), { 8, 0, 0, 0, 0 }); // 8 bits, grey, deflate, adaptive filters, no interlace

    static const unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::vector<unsigned char> png (signature, signature + sizeof (signature));
    appendChunk (png, "IHDR", header);
    appendChunk (png, "IDAT", compressed);
    appendChunk (png, "IEND", {});
    return png;
}
} // namespace PngEncoder
