#pragma once

/** Length of every internal audio buffer, per channel; longer host blocks are rendered in
    pieces. */
constexpr int kMaxBlockSamples = 8096;
