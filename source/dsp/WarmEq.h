#pragma once

/**
    The three-band "warm eq": two cascaded one-pole splits at 300 Hz and 800 Hz; each band is
    cut linearly below 0.5 and boosted with a soft-clipped excess above. All settings at exactly
    0.5 leave the signal and the state untouched.
*/
class WarmEq
{
public:
    /** Clears the state and derives the split coefficients for the rate. */
    void init (double sampleRate) noexcept;

    /** Filters count samples in place. Audio thread. */
    void process (float* samples, int count, float low, float mid, float high) noexcept;

    /** Process one sample (for voices that run their chain per sample). */
    float processSample (float x, float low, float mid, float high) noexcept;

    static bool isFlat (float low, float mid, float high) noexcept
    {
        return low == 0.5f && mid == 0.5f && high == 0.5f;
    }

    /** Silence in leaves the state as it is and gives silence out. */
    bool isSettledForSilence (float low, float mid, float high) const noexcept
    {
        return isFlat (low, mid, high)
               || (y1 == 0 && x1Prev == 0 && y2 == 0 && y1Prev == 0 && y3 == 0 && rPrev == 0 && y4 == 0 && y3Prev == 0);
    }

    /** The setting a boost above 0.5 is remapped to (a full boost becomes 0.675). */
    static float remap (float g) noexcept;

private:
    struct Bands
    {
        double low, mid, high;
    };

    Bands split (double x) noexcept;
    static double combine (double band, float g) noexcept;

    double cLow = 0.0, cHigh = 0.0;
    double y1 = 0, x1Prev = 0, y2 = 0, y1Prev = 0, y3 = 0, rPrev = 0, y4 = 0, y3Prev = 0;
};
