// A minimal PNG writer for the generated editor textures: 8-bit grey, no interlace.

#pragma once

#include <cstdint>
#include <vector>

namespace PngEncoder
{
/** PNG bytes of a grey image given row by row (width · height bytes); empty on failure.
    Each row is filtered with the PNG "up" filter, which suits the smooth textures. */
std::vector<unsigned char> encodeGrey (const std::vector<std::uint8_t>& pixels, int width, int height);
} // namespace PngEncoder
