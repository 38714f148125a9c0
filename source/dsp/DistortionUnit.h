#pragma once

/** The distortion type choice shared by voices, strips and pages. */
namespace DistortionType
{
constexpr int kDist1 = 0;
constexpr int kDist2 = 1;
constexpr int kTube = 2;
constexpr int kCrush = 3;
constexpr int kQuadTube = 4;

/** "dist 1", "dist 2", "tube", "crush", "quad tube". */
const char* name (int type) noexcept;

/** Decodes a stored choice value; anything above "crush" is "quad tube". */
int fromValue (double typeValue) noexcept;
} // namespace DistortionType

/** A tube-like stage that shapes the lows and highs of the signal separately, with an
    adaptive bias. Two of them in series make the "quad tube". */
class TubeStage
{
public:
    void setDrive (float x, double sampleRate) noexcept;
    float processSample (float v) noexcept;

    /** Same state, bit for bit. */
    bool sameState (const TubeStage& other) const noexcept;

private:
    float shape (float v) noexcept;

    float drive = 0.0f, bias = 0.0f;
    float biasRate = 0.0f, split = 0.0f;
    bool biasRateSet = false;
    float vPrev = 0.0f, l1 = 0.0f, l2 = 0.0f, l1Prev = 0.0f;

    // Derived from the drive in setDrive.
    float inputGain = 1.0f, knee = 0.9f, outerKnee = 0.9f, outputGain = 1.0f, highGain = 1.0f;
};

/**
    The five distortion types. Coefficients are derived in setDrive; a drive whose square times
    20 is at most 0.001 bypasses the unit.
*/
class DistortionUnit
{
public:
    /** Stores the drive and derives the coefficients; −1 re-derives them for the stored drive
        (after a sample-rate change). */
    void setDrive (float x, double sampleRate) noexcept;

    bool isBypassed() const noexcept { return drive * drive * 20.0f <= 0.001f; }

    /** Distorts count samples in place with the type stored as typeValue. Audio thread. */
    void process (float* samples, int count, double typeValue) noexcept;

    /** The tube type of up to four units at once, unit k on channel k, four samples at a time:
        exactly what process() gives each of them, with the four loops' latency overlapped.
        Audio thread. */
    static void processTubes (DistortionUnit* const* units, float* const* channels, int numUnits, int count) noexcept;

    /** A block of silence through the given type would leave the unit as it is and give
        silence: the block can be skipped. */
    bool isSettledForSilence (double typeValue) const noexcept;

    float getDrive() const noexcept { return drive; }

private:
    float dist1 (float v) const noexcept;
    float dist2 (float v) const noexcept;
    float tube (float v) noexcept;
    float crush (float v) const noexcept;

    float drive = -1.0f;
    float k = 0.05f, g = 1.0f, tubeRate = 0.0f;
    float inputGain = 1.0f, knee = 0.9f, outerKnee = 0.9f, tubeOutputGain = 1.0f, crushLevels = 1023.0f;

    // The tube's bias, kept as 1 − bias, and 1 + 0.6·drive (so that 0.6·drive + bias is
    // headroomCeiling − headroom).
    float headroom = 1.0f, headroomCeiling = 1.0f;
    TubeStage stageA, stageB;
};

/** The soft knee the distortions share: beyond ±o the excess is squashed by v/(|v|+1). */
inline float softKnee (float v, float o) noexcept
{
    if (v > o)
    {
        const auto e = v - o;
        return e / (e + 1.0f) + o;
    }

    if (v < -o)
    {
        const auto e = v + o;
        return e / (1.0f - e) - o;
    }

    return v;
}
