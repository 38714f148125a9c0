/*
 * Splits each sample into low, mid and high bands with two cascaded one-pole pairs, applies a gain
 * to each band and sums them back. Each setting is remapped first. combine then cuts a band
 * linearly below 0.5 or adds a soft-clipped boost above it. Filter state persists in the object
 * between calls, so init must run before processing and whenever the rate changes. A flat setting
 * skips split entirely and leaves that state as it was.
 */
#include "WarmEq.h"

#include "VoiceMath.h"

namespace
{
constexpr double kLowSplitHz = 300.0;
constexpr double kHighSplitHz = 800.0;

double softClip (double u) noexcept
{
    if (u < -1.0)
        return -1.0;
    if (u > 1.0)
        return 1.0;
    // This is an odd-symmetric parabola: 0.5 gives 0.75 and -0.5 gives -0.75. At ±1 it meets the
    // clamp with zero slope, so the curve has no kink.
    return u >= 0.0 ? 2.0 * u - u * u : u * u + 2.0 * u;
}
} // namespace

void WarmEq::init (double sampleRate) noexcept
{
    *this = WarmEq();
    cLow = VoiceMath::onePoleCoefficient (kLowSplitHz, sampleRate);
    cHigh = VoiceMath::onePoleCoefficient (kHighSplitHz, sampleRate);
}

float WarmEq::remap (float g) noexcept
{
    if (g <= 0.5f)
        return g;

    const auto excess = (g - 0.5f) * 2.0f;
    // Boosts are squashed toward 0.5: g = 0.75 gives 0.5 + 0.25 · 0.175 = 0.54375, and g = 1 gives
    // 0.675.
    return excess * excess * 0.35f * 0.5f + 0.5f;
}

WarmEq::Bands WarmEq::split (double x) noexcept
{
    const auto a = cLow, b = cHigh;

    y1 = (x + x1Prev) * a / 2 + (1 - a) * y1;
    x1Prev = x;
    y2 = (y1 + y1Prev) * a / 2 + (1 - a) * y2;
    y1Prev = y1;

    // low + mid + high = y2 + (r - y4) + y4 = y2 + r = x, so the bands always sum back to the
    // input exactly.
    const auto r = x - y2;
    y3 = (r + rPrev) * b / 2 + (1 - b) * y3;
    rPrev = r;
    y4 = (y3 + y3Prev) * b / 2 + (1 - b) * y4;
    y3Prev = y3;

    return { y2, y4, r - y4 };
}

double WarmEq::combine (double band, float g) noexcept
{
    // g = 0.5 passes the band unchanged and g = 0 removes it.
    if (g <= 0.5f)
        return band * 2.0 * g;

    // After remap g is at most 0.675, so the clip input is at most 2.1 · band and the boost adds
    // at most ±0.6 to the band.
    return band + 0.6 * softClip ((g - 0.5) * band * 12.0);
}

float WarmEq::processSample (float x, float low, float mid, float high) noexcept
{
    if (isFlat (low, mid, high))
        return x;

    const auto bands = split (x);
    return static_cast<float> (combine (bands.low, remap (low)) + combine (bands.mid, remap (mid))
                               + combine (bands.high, remap (high)));
}

void WarmEq::process (float* samples, int count, float low, float mid, float high) noexcept
{
    if (isFlat (low, mid, high))
        return;

    const auto gLow = remap (low), gMid = remap (mid), gHigh = remap (high);

    for (int i = 0; i < count; ++i)
    {
        const auto bands = split (samples[i]);
        samples[i] = static_cast<float> (combine (bands.low, gLow) + combine (bands.mid, gMid)
                                         + combine (bands.high, gHigh));
    }
}
