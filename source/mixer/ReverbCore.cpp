#include "ReverbCore.h"

#include <algorithm>

namespace
{
// Delay tables of the two lines: entries 2 to 17 are the eight allpass pairs; the first two
// entries are not part of the network.
constexpr int kTableL[18] = { 7, 108, 180, 361, 1, 372, 377, 568, 801, 1078, 377, 1457, 1888, 2355, 2384, 2437, 2450, 3559 };
constexpr int kTableR[18] = { 9, 116, 140, 333, 1, 346, 351, 574, 813, 1106, 351, 1503, 1900, 2363, 2400, 2471, 2448, 3599 };
constexpr int kFirstPairEntry = 2;

// The lines are tapped after the second, fifth and eighth pair.
constexpr bool kTapAfterPair[ReverbCore::kNumPairs] = { false, true, false, false, true, false, false, true };

// Ring offsets ahead of the write position of the feedback taps: 10851 frames behind it on
// line L, 11337 frames behind it on line R (an odd offset lands on the R line).
constexpr unsigned kFeedbackTapL = 43834;
constexpr unsigned kFeedbackTapR = 42863;

constexpr double kAllpassGain = 0.4;
constexpr double kTapGain = 0.5;

inline void allpassPair (double* ring, unsigned i, unsigned j) noexcept
{
    const auto x = ring[i] - kAllpassGain * ring[j];
    ring[i] = x;
    ring[j] += kAllpassGain * x;
}
} // namespace

ReverbCore::ReverbCore() : ring ((size_t) kRingSize, 0.0), lineL (offsetsOf (kTableL)), lineR (offsetsOf (kTableR))
{
    setSizeAndColor (0.0f, 0.0f);
}

ReverbCore::LineOffsets ReverbCore::offsetsOf (const int (&table)[18]) noexcept
{
    LineOffsets offsets {};

    for (int k = 0; k < kNumPairs; ++k)
    {
        offsets.first[(size_t) k] = 6u * (unsigned) table[kFirstPairEntry + 2 * k];
        offsets.second[(size_t) k] = 6u * (unsigned) table[kFirstPairEntry + 2 * k + 1];
    }

    return offsets;
}

void ReverbCore::setSizeAndColor (float size, float color) noexcept
{
    feedbackGain = size * 0.6 + 0.2;
    damping = (double) color * color * 0.9 + 0.1;
}

void ReverbCore::reset() noexcept
{
    std::fill (ring.begin(), ring.end(), 0.0);
    position = 0;
    dampedL = dampedR = 0.0;
}

void ReverbCore::processSample (double inL, double inR, double& outL, double& outR) noexcept
{
    // Unsigned differences wrap modulo 2^32, a multiple of the ring size, so masking them gives
    // the true index behind the write position.
    position = (position + 1) & kFrameMask;
    const auto e = 2u * position;
    auto* r = ring.data();
    double tapL = 0.0, tapR = 0.0;

    for (int k = 0; k < kNumPairs; ++k)
    {
        const auto aL = lineL.first[(size_t) k], bL = lineL.second[(size_t) k];
        const auto aR = lineR.first[(size_t) k], bR = lineR.second[(size_t) k];

        allpassPair (r, (e - aL) & kRingMask, (e - bL) & kRingMask);

        if (kTapAfterPair[k])
            tapL += r[(e - bL - 2u) & kRingMask];

        allpassPair (r, (e + 1u - aR) & kRingMask, (e + 1u - bR) & kRingMask);

        if (kTapAfterPair[k])
            tapR += r[(e + 1u - bR - 2u) & kRingMask];
    }

    dampedL = damping * r[(e + kFeedbackTapL) & kRingMask] + (1.0 - damping) * dampedL;
    dampedR = damping * r[(e + kFeedbackTapR) & kRingMask] + (1.0 - damping) * dampedR;

    // Each line is fed by the other line's damped feedback.
    r[e] = feedbackGain * dampedR + inL;
    r[e + 1u] = feedbackGain * dampedL + inR;

    outL = kTapGain * tapR + dampedL;
    outR = kTapGain * tapL + dampedR;
}
