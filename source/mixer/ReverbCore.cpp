#include "ReverbCore.h"

#include <algorithm>
#include <cstring>

namespace
{
// Delay tables of the two lines: entries 2 to 17 are the eight allpass pairs; the first two
// entries are not part of the network.
constexpr int kTableL[18] = { 7, 108, 180, 361, 1, 372, 377, 568, 801, 1078, 377, 1457, 1888, 2355, 2384, 2437, 2450, 3559 };
constexpr int kTableR[18] = { 9, 116, 140, 333, 1, 346, 351, 574, 813, 1106, 351, 1503, 1900, 2363, 2400, 2471, 2448, 3599 };
constexpr int kFirstPairEntry = 2;

// A table value is three frames of two entries.
constexpr int kEntriesPerUnit = 6;

// The lines are tapped after the second, fifth and eighth pair.
constexpr bool kTapAfterPair[ReverbCore::kNumPairs] = { false, true, false, false, true, false, false, true };

// The feedback taps, in entries behind the frame's line L entry: 10851 frames back on line L,
// 11337 frames back on line R (an odd offset lands on the R line).
constexpr int kFeedbackTapL = 21702;
constexpr int kFeedbackTapR = ReverbCore::kReach;

constexpr float kAllpassGain = 0.4f;
constexpr float kTapGain = 0.5f;

// Frames rendered between checks that the window has room.
constexpr int kChunkFrames = 256;

inline void allpass (float& a, float& b) noexcept
{
    const auto x = a - kAllpassGain * b;
    a = x;
    b += kAllpassGain * x;
}

/** Pairs K … 7 of both lines, line L first in each pair, with the taps; r points at the frame's
    line L entry. */
template <int K>
inline void pairsFrom (float* r, float& tapL, float& tapR) noexcept
{
    if constexpr (K < ReverbCore::kNumPairs)
    {
        constexpr int aL = kEntriesPerUnit * kTableL[kFirstPairEntry + 2 * K];
        constexpr int bL = kEntriesPerUnit * kTableL[kFirstPairEntry + 2 * K + 1];
        constexpr int aR = kEntriesPerUnit * kTableR[kFirstPairEntry + 2 * K] - 1;
        constexpr int bR = kEntriesPerUnit * kTableR[kFirstPairEntry + 2 * K + 1] - 1;

        allpass (r[-aL], r[-bL]);

        if constexpr (kTapAfterPair[K])
            tapL += r[-bL - 2];

        allpass (r[-aR], r[-bR]);

        if constexpr (kTapAfterPair[K])
            tapR += r[-bR - 2];

        pairsFrom<K + 1> (r, tapL, tapR);
    }
}
} // namespace

ReverbCore::ReverbCore() : window ((size_t) kWindowSize, 0.0f), write (kHistory)
{
    static_assert (kFeedbackTapR >= kFeedbackTapL, "the farther tap sets the reach");
    setSizeAndColor (0.0f, 0.0f);
}

void ReverbCore::setSizeAndColor (float size, float color) noexcept
{
    feedbackGain = size * 0.6f + 0.2f;
    damping = color * color * 0.9f + 0.1f;
}

void ReverbCore::reset() noexcept
{
    std::fill (window.begin(), window.end(), 0.0f);
    write = kHistory;
    dampedL = dampedR = 0.0f;
    silent = true;
}

void ReverbCore::makeRoom (int frames) noexcept
{
    if (write + 2 * frames <= kWindowSize)
        return;

    std::memmove (window.data(), window.data() + write - kHistory, sizeof (float) * (size_t) kHistory);
    write = kHistory;
}

inline void ReverbCore::frame (float inL, float inR, float& outL, float& outR) noexcept
{
    auto* r = window.data() + write;
    float tapL = 0.0f, tapR = 0.0f;

    pairsFrom<0> (r, tapL, tapR);

    dampedL = damping * r[-kFeedbackTapL] + (1.0f - damping) * dampedL;
    dampedR = damping * r[-kFeedbackTapR] + (1.0f - damping) * dampedR;

    // Each line is fed by the other line's damped feedback.
    r[0] = feedbackGain * dampedR + inL;
    r[1] = feedbackGain * dampedL + inR;

    outL = kTapGain * tapR + dampedL;
    outR = kTapGain * tapL + dampedR;
    write += 2;
}

void ReverbCore::processSample (float inL, float inR, float& outL, float& outR) noexcept
{
    silent = false;
    makeRoom (1);
    frame (inL, inR, outL, outR);
}

void ReverbCore::process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept
{
    silent = false;

    for (int done = 0; done < n;)
    {
        const auto frames = std::min (kChunkFrames, n - done);
        makeRoom (frames);

        for (int i = done; i < done + frames; ++i)
            frame (inL[i], inR[i], outL[i], outR[i]);

        done += frames;
    }
}

void ReverbCore::lookForSilence() noexcept
{
    if (silent || dampedL != 0.0f || dampedR != 0.0f)
        return;

    const auto* first = window.data() + write - kHistory;
    silent = std::all_of (first, first + kHistory, [] (float x) { return x == 0.0f; });
}
