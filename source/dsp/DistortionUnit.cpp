/*
 * Holds the distortion effect's waveshapers. setDrive derives each shape's constants from one
 * drive value and passes the same value to two TubeStage objects. process() picks the shape from a
 * stored choice and runs it in place over a block. The tube and quad-tube shapes keep adaptive
 * state; isSettledForSilence checks it by running a copy on one silent sample. processTubes runs
 * the tube shape of up to four units at once in Float4 lanes. A drive of −1 marks a unit never
 * set, which process() and isSettledForSilence treat as doing nothing.
 */
#include "DistortionUnit.h"

#include "Float4.h"
#include "VoiceMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double kTubeBiasHz = 200.0;
constexpr double kStageBiasHz = 180.0;
constexpr double kStageSplitHz = 250.0;
} // namespace

namespace DistortionType
{
const char* name (int type) noexcept
{
    switch (type)
    {
        case kDist1: return "dist 1";
        case kDist2: return "dist 2";
        case kTube: return "tube";
        case kCrush: return "crush";
        default: return "quad tube";
    }
}

int fromValue (double typeValue) noexcept
{
    // The choice is stored as index / 100: 0.03 becomes 3 after float rounding and +0.5
    // truncation. Any result outside kDist1..kCrush, negative ones included, selects quad tube.
    const auto type = static_cast<int> (static_cast<float> (typeValue * 100.0) + 0.5f);
    return type >= kDist1 && type <= kCrush ? type : kQuadTube;
}
} // namespace DistortionType

//==============================================================================
void TubeStage::setDrive (float x, double sampleRate) noexcept
{
    drive = x;
    bias = 0.4f * x;

    // biasRate is fixed by the first rate seen; later calls update split but keep it.
    if (! biasRateSet)
    {
        biasRate = VoiceMath::onePoleCoefficientF (kStageBiasHz, sampleRate);
        biasRateSet = true;
    }

    // split drives the two cascaded one-pole low-passes in processSample; the high band is
    // whatever they remove.
    split = VoiceMath::onePoleCoefficientF (kStageSplitHz, sampleRate);
    inputGain = 1.0f + 0.6f * x;
    knee = 0.9f - 0.5f * x;
    outerKnee = 0.9f - 0.2f * x;
    outputGain = 1.0f + 0.2f * x * x;
    highGain = 1.0f - 0.2f * x;
}

float TubeStage::shape (float v) noexcept
{
    // Gain falls as bias rises. Above the knee, bias climbs by excess·(1 − bias)²·rate. Below it,
    // bias falls by shortfall·(bias + 0.6·drive)·rate, a fall that slows as bias nears −0.6·drive.
    auto t = inputGain * (1.0f - bias) * v;
    const auto level = std::abs (t);

    if (level > knee)
        bias += (level - knee) * (1.0f - bias) * (1.0f - bias) * biasRate;
    else
        bias -= (knee - level) * biasRate * (bias + 0.6f * drive);

    return softKnee (t * outputGain, outerKnee);
}

bool TubeStage::sameState (const TubeStage& other) const noexcept
{
    const float mine[] = { bias, vPrev, l1, l2, l1Prev };
    const float theirs[] = { other.bias, other.vPrev, other.l1, other.l2, other.l1Prev };
    // memcmp compares bit patterns, so only a state that is exactly identical counts as the same.
    return std::memcmp (mine, theirs, sizeof (mine)) == 0;
}

float TubeStage::processSample (float v) noexcept
{
    const auto h = split / 2.0f;
    // Each pass averages the current and previous input, giving two equal one-pole sections; l2 is
    // the second-order low band.
    l1 = (v + vPrev) * h + (1.0f - split) * l1;
    vPrev = v;
    l2 = (l1 + l1Prev) * h + (1.0f - split) * l2;
    l1Prev = l1;

    const auto low = l2;
    const auto high = (v - low) * highGain;

    const auto shapedLow = shape (low);
    const auto shapedHigh = shape (high); // the bias adapts twice per sample
    return shapedHigh + shapedLow;
}

//==============================================================================
void DistortionUnit::setDrive (float x, double sampleRate) noexcept
{
    // A value of −1 recomputes the constants from the stored drive at the given rate; on a unit
    // never set it does nothing.
    if (x == -1.0f)
    {
        if (drive == -1.0f)
            return;

        x = drive;
    }

    drive = x;
    headroom = 1.0f - 0.4f * x;
    headroomCeiling = 1.0f + 0.6f * x;
    tubeRate = VoiceMath::onePoleCoefficientF (kTubeBiasHz, sampleRate);
    // At x = 0, k = 0.05 and g = 20, so dist1's small-signal gain g·k is 1. At x = 1, k = 1.75 and
    // g ≈ 1.42, giving a small-signal gain of about 2.49.
    k = 1.7f * x + 0.05f;
    g = 0.85f * std::pow (x, 0.2f) + 1.0f / k;
    inputGain = 1.0f + 0.6f * x;
    knee = 0.9f - 0.5f * x;
    outerKnee = 0.9f - 0.2f * x;
    tubeOutputGain = 1.0f + 0.2f * x * x;
    // The level count is 1023 at x = 0, 63 at x = 0.25 and 3 at x = 1.
    crushLevels = std::pow (2.0f, 10.0f - 8.0f * std::sqrt (x)) - 1.0f;

    stageA.setDrive (x, sampleRate);
    stageB.setDrive (x, sampleRate);
}

float DistortionUnit::dist1 (float v) const noexcept
{
    const auto kv = k * v;
    return kv / (std::abs (kv) + 1.0f) * g;
}

float DistortionUnit::dist2 (float v) const noexcept
{
    return softKnee (softKnee (inputGain * v, knee), outerKnee);
}

float DistortionUnit::tube (float v) noexcept
{
    // Above the knee the bias rises by excess·(1 − bias)²·rate, below it falls by
    // shortfall·(0.6·drive + bias)·rate. Written on 1 − bias, one sample waits for the last
    // through three products and two sums only.
    const auto y = inputGain * v * headroom;
    const auto excess = std::abs (y) - knee;
    // headroom plays the part of 1 − bias in TubeStage's rule. Above the knee, headroom² mirrors
    // (1 − bias)². Below it, ceiling − headroom mirrors bias + 0.6·drive, and the negative excess
    // makes headroom rise.
    const auto weight = excess > 0.0f ? headroom * headroom * tubeRate : (headroomCeiling - headroom) * tubeRate;
    headroom -= excess * weight;
    return softKnee (y * tubeOutputGain, outerKnee);
}

float DistortionUnit::crush (float v) const noexcept
{
    // The sample is rounded to the nearest of crushLevels steps per unit of amplitude.
    return std::round (v * crushLevels) / crushLevels;
}

void DistortionUnit::process (float* samples, int count, double typeValue) noexcept
{
    if (drive == -1.0f || isBypassed())
        return;

    switch (DistortionType::fromValue (typeValue))
    {
        case DistortionType::kDist1:
            for (int i = 0; i < count; ++i)
                samples[i] = dist1 (samples[i]);
            break;

        case DistortionType::kDist2:
            for (int i = 0; i < count; ++i)
                samples[i] = dist2 (samples[i]);
            break;

        case DistortionType::kTube:
            for (int i = 0; i < count; ++i)
                samples[i] = tube (samples[i]);
            break;

        case DistortionType::kCrush:
            for (int i = 0; i < count; ++i)
                samples[i] = crush (samples[i]);
            break;

        default:
            // Stage A runs over the whole block before stage B. Each stage keeps only its own
            // state, so this equals running them sample by sample.
            for (int i = 0; i < count; ++i)
                samples[i] = stageA.processSample (samples[i]);
            for (int i = 0; i < count; ++i)
                samples[i] = stageB.processSample (samples[i]);
            break;
    }
}

bool DistortionUnit::isSettledForSilence (double typeValue) const noexcept
{
    if (drive == -1.0f || isBypassed())
        return true;

    // The copy processes one zero sample. Zero output with unchanged state means more silence
    // would change nothing.
    auto copy = *this;
    float x = 0.0f;
    copy.process (&x, 1, typeValue);
    // For the unit's own shapes, only headroom is compared: dist1, dist2 and crush are const, and
    // tube changes only headroom.
    return x == 0.0f && std::memcmp (&copy.headroom, &headroom, sizeof (headroom)) == 0 && copy.stageA.sameState (stageA)
           && copy.stageB.sameState (stageB);
}

namespace
{
/** The soft knee of four lanes, as softKnee() computes it on each. */
Float4 softKnee4 (Float4 v, Float4 o) noexcept
{
    const auto one = Float4::fill (1.0f);
    const auto above = v - o;
    const auto below = v + o;
    const auto upper = above / (above + one) + o;
    const auto lower = below / (one - below) - o;
    // Both sides are computed in every lane, and select picks above o, below −o, or v unchanged in
    // between.
    return select (greater (v, o), upper, select (less (v, -o), lower, v));
}
} // namespace

void DistortionUnit::processTubes (DistortionUnit* const* units, float* const* channels, int numUnits, int count) noexcept
{
    constexpr int kLanes = 4;
    // The unit count is clamped to 1..4 lanes, so units[0] is read even when numUnits is 0.
    numUnits = std::min (std::max (numUnits, 1), kLanes);

    // Missing lanes run a copy of the first unit on a scratch row; their results are dropped.
    DistortionUnit spare = *units[0];
    DistortionUnit* lane[kLanes];
    // scratch is all zeros, so spare lanes process silence.
    float scratch[kLanes] {};

    for (int k = 0; k < kLanes; ++k)
        lane[k] = k < numUnits ? units[k] : &spare;

    // Each parameter becomes one row across the lanes, so each Float4 holds one constant for all
    // four units.
    float params[6][kLanes];

    for (int k = 0; k < kLanes; ++k)
    {
        params[0][k] = lane[k]->inputGain;
        params[1][k] = lane[k]->knee;
        params[2][k] = lane[k]->outerKnee;
        params[3][k] = lane[k]->tubeOutputGain;
        params[4][k] = lane[k]->tubeRate;
        params[5][k] = lane[k]->headroomCeiling;
    }

    const auto inputGain = Float4::load (params[0]), knee = Float4::load (params[1]), outerKnee = Float4::load (params[2]);
    const auto outputGain = Float4::load (params[3]), rate = Float4::load (params[4]), ceiling = Float4::load (params[5]);
    const auto zero = Float4::fill (0.0f);

    float headrooms[kLanes];

    for (int k = 0; k < kLanes; ++k)
        headrooms[k] = lane[k]->headroom;

    auto headroom = Float4::load (headrooms);

    // One sample of every lane, in the order of tube(): both weights are ready before the
    // excess is, so the chain from one sample to the next is y, excess, product, sum.
    auto step = [&] (Float4 v)
    {
        const auto y = inputGain * v * headroom;
        const auto excess = y.abs() - knee;
        const auto raising = excess * (headroom * headroom * rate);
        const auto lowering = excess * ((ceiling - headroom) * rate);
        // This is the branch-free form of tube(): both weights are computed, and the sign of
        // excess selects one.
        headroom = headroom - select (greater (excess, zero), raising, lowering);
        return softKnee4 (y * outputGain, outerKnee);
    };

    int i = 0;

    for (; i + kLanes <= count; i += kLanes)
    {
        Float4 rows[kLanes];

        for (int k = 0; k < kLanes; ++k)
            rows[k] = Float4::load (k < numUnits ? channels[k] + i : scratch);

        // Each row starts as four time steps of one channel. Transposing makes each row one time
        // step across the four lanes, so stepping the rows in order runs the headroom recurrence
        // sample by sample.
        Float4::transpose (rows[0], rows[1], rows[2], rows[3]);

        for (auto& row : rows)
            row = step (row);

        Float4::transpose (rows[0], rows[1], rows[2], rows[3]);

        // Only real channels are stored; the spare lanes' results are dropped.
        for (int k = 0; k < numUnits; ++k)
            rows[k].store (channels[k] + i);
    }

    for (; i < count; ++i)
    {
        // For the tail of fewer than four samples, one step runs per sample, with unused lanes fed
        // zero.
        float in[kLanes] {}, out[kLanes];

        for (int k = 0; k < numUnits; ++k)
            in[k] = channels[k][i];

        step (Float4::load (in)).store (out);

        for (int k = 0; k < numUnits; ++k)
            channels[k][i] = out[k];
    }

    headroom.store (headrooms);

    // Only headroom is written back, and only to real units; the spare copy's state is dropped.
    for (int k = 0; k < numUnits; ++k)
        units[k]->headroom = headrooms[k];
}
