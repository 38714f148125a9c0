#include "ReverbCore.h"

#include "dsp/Float4.h"

#include <algorithm>
#include <cstring>

namespace
{
// Delay tables of the two lines: entries 2 to 17 are the eight allpass pairs; the first two
// entries are not part of the network.
constexpr int kTableL[18] = { 7, 108, 180, 361, 1, 372, 377, 568, 801, 1078, 377, 1457, 1888, 2355, 2384, 2437, 2450, 3559 };
constexpr int kTableR[18] = { 9, 116, 140, 333, 1, 346, 351, 574, 813, 1106, 351, 1503, 1900, 2363, 2400, 2471, 2448, 3599 };
constexpr int kFirstPairEntry = 2;

// A table value is three frames.
constexpr int kFramesPerUnit = 3;

// The lines are tapped after the second, fifth and eighth pair, one frame behind the pair's
// second delay.
constexpr bool kTapAfterPair[ReverbCore::kNumPairs] = { false, true, false, false, true, false, false, true };

// The feedback taps, in frames behind the frame being written: 10851 on line L, 11337 on line R.
constexpr int kFeedbackTapL = 10851;
constexpr int kFeedbackTapR = 11337;
static_assert (2 * kFeedbackTapR - 1 == ReverbCore::kReach, "the farther tap sets the reach");

constexpr float kAllpassGain = 0.4f;
constexpr float kTapGain = 0.5f;

// Frames rendered between checks that the windows have room.
constexpr int kChunkFrames = 255;

inline void allpass (float& a, float& b) noexcept
{
    const auto x = a - kAllpassGain * b;
    a = x;
    b += kAllpassGain * x;
}

inline void allpass (Float4& a, Float4& b) noexcept
{
    const auto gain = Float4::fill (kAllpassGain);
    const auto x = a - gain * b;
    a = x;
    b = b + gain * x;
}

template <int K>
constexpr int delayL (int second) { return kFramesPerUnit * kTableL[kFirstPairEntry + 2 * K + second]; }

template <int K>
constexpr int delayR (int second) { return kFramesPerUnit * kTableR[kFirstPairEntry + 2 * K + second]; }

/** Pairs K … 7 of both lines, with the taps; l and r point at the frame's entries. */
template <int K>
inline void pairsFrom (float* l, float* r, float& tapL, float& tapR) noexcept
{
    if constexpr (K < ReverbCore::kNumPairs)
    {
        allpass (l[-delayL<K> (0)], l[-delayL<K> (1)]);
        allpass (r[-delayR<K> (0)], r[-delayR<K> (1)]);

        if constexpr (kTapAfterPair[K])
        {
            tapL += l[-delayL<K> (1) - 1];
            tapR += r[-delayR<K> (1) - 1];
        }

        pairsFrom<K + 1> (l, r, tapL, tapR);
    }
}

/** One allpass of three frames side by side; returns the new values of the second delay. The
    fourth lane's entries are read but not written. */
inline Float4 allpassThree (float* a, float* b) noexcept
{
    auto x = Float4::load (a), y = Float4::load (b);
    allpass (x, y);
    x.storeThree (a);
    y.storeThree (b);
    return y;
}

/** pairsFrom() for three frames, one per lane. A frame's tap is the entry the frame before
    wrote as its second delay, so lanes 1 and 2 take it from the lane before. */
template <int K>
inline void pairsOfThreeFrom (float* l, float* r, Float4& tapL, Float4& tapR) noexcept
{
    if constexpr (K < ReverbCore::kNumPairs)
    {
        const auto secondL = allpassThree (l - delayL<K> (0), l - delayL<K> (1));
        const auto secondR = allpassThree (r - delayR<K> (0), r - delayR<K> (1));

        if constexpr (kTapAfterPair[K])
        {
            tapL = tapL + Float4::shiftIn (l[-delayL<K> (1) - 1], secondL);
            tapR = tapR + Float4::shiftIn (r[-delayR<K> (1) - 1], secondR);
        }

        pairsOfThreeFrom<K + 1> (l, r, tapL, tapR);
    }
}
} // namespace

ReverbCore::ReverbCore() : lineL ((size_t) kWindowFrames, 0.0f), lineR ((size_t) kWindowFrames, 0.0f), write (kHistory)
{
    setSizeAndColor (0.0f, 0.0f);
}

void ReverbCore::setSizeAndColor (float size, float color) noexcept
{
    feedbackGain = size * 0.6f + 0.2f;
    damping = color * color * 0.9f + 0.1f;
}

void ReverbCore::reset() noexcept
{
    std::fill (lineL.begin(), lineL.end(), 0.0f);
    std::fill (lineR.begin(), lineR.end(), 0.0f);
    write = kHistory;
    dampedL = dampedR = 0.0f;
    silent = true;
}

void ReverbCore::makeRoom (int frames) noexcept
{
    if (write + frames <= kWindowFrames)
        return;

    for (auto* line : { &lineL, &lineR })
        std::memmove (line->data(), line->data() + write - kHistory, sizeof (float) * (size_t) kHistory);

    write = kHistory;
}

inline void ReverbCore::feedBack (float inL, float inR, float tapL, float tapR, float& outL, float& outR) noexcept
{
    dampedL = damping * lineL[(size_t) (write - kFeedbackTapL)] + (1.0f - damping) * dampedL;
    dampedR = damping * lineR[(size_t) (write - kFeedbackTapR)] + (1.0f - damping) * dampedR;

    // Each line is fed by the other line's damped feedback.
    lineL[(size_t) write] = feedbackGain * dampedR + inL;
    lineR[(size_t) write] = feedbackGain * dampedL + inR;

    outL = kTapGain * tapR + dampedL;
    outR = kTapGain * tapL + dampedR;
    ++write;
}

inline void ReverbCore::frame (float inL, float inR, float& outL, float& outR) noexcept
{
    float tapL = 0.0f, tapR = 0.0f;
    pairsFrom<0> (lineL.data() + write, lineR.data() + write, tapL, tapR);
    feedBack (inL, inR, tapL, tapR, outL, outR);
}

inline void ReverbCore::threeFrames (const float* inL, const float* inR, float* outL, float* outR) noexcept
{
    auto tapL = Float4::fill (0.0f), tapR = Float4::fill (0.0f);
    pairsOfThreeFrom<0> (lineL.data() + write, lineR.data() + write, tapL, tapR);

    float tapsL[4], tapsR[4];
    tapL.store (tapsL);
    tapR.store (tapsR);

    for (int k = 0; k < 3; ++k)
        feedBack (inL[k], inR[k], tapsL[k], tapsR[k], outL[k], outR[k]);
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
        int i = done;

        for (; i + 3 <= done + frames; i += 3)
            threeFrames (inL + i, inR + i, outL + i, outR + i);

        for (; i < done + frames; ++i)
            frame (inL[i], inR[i], outL[i], outR[i]);

        done += frames;
    }
}

void ReverbCore::lookForSilence() noexcept
{
    if (silent || dampedL != 0.0f || dampedR != 0.0f)
        return;

    auto isZero = [] (float x) { return x == 0.0f; };
    const auto first = (size_t) (write - kHistory);
    silent = std::all_of (lineL.begin() + (long) first, lineL.begin() + write, isZero)
             && std::all_of (lineR.begin() + (long) first, lineR.begin() + write, isZero);
}
