// Writes finished sample data as a complete RIFF/WAVE file in memory.

#pragma once

#include "SynthBlocks.h"

#include <cstdint>
#include <vector>

namespace ResourceSynth
{
struct WavFormat
{
    int sampleRate;
    int bitsPerSample; // 16 or 24
    bool extensible;   // WAVE_FORMAT_EXTENSIBLE tag instead of plain PCM (24 bit only here)
};

/** Integer PCM, little-endian, interleaved; samples outside [-1, 1] are clipped. */
std::vector<unsigned char> encodeWav (const std::vector<Signal>& channels, const WavFormat& format);
} // namespace ResourceSynth
