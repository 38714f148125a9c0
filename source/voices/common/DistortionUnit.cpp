/*
 * Shapes a block in place with one of five distortions, picked on each call from a 0..1 type
 * value. setDrive derives every shaper's gains, knees and rates from one drive amount, and process
 * does nothing until it has run. The tube shaper and the two tube stages carry an adaptive bias
 * from sample to sample; the other shapers keep no state. The last type runs two stages in series,
 * each splitting its input into a low band and the rest and shaping both.
 */
#include "DistortionUnit.h"

#include "VoiceMath.h"

#include <cmath>

namespace
{
// Corner frequencies turned into one-pole coefficients: the tube shaper's bias speed, the stages'
// bias speed and the stages' low/rest split.
constexpr double kTubeBiasHz = 200.0;
constexpr double kStageBiasHz = 180.0;
constexpr double kStageSplitHz = 250.0;
} // namespace

namespace DistortionType
{
const char* name (int type) noexcept
{
    // Any number outside the four named types reads as "quad tube", as fromValue also falls back
    // to it.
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
    // The value is scaled by 100 and rounded, so 0.02 gives 2.5 and then 2; any result outside
    // kDist1..kCrush selects the two tube stages.
    const auto type = static_cast<int> (static_cast<float> (typeValue * 100.0) + 0.5f);
    return type >= kDist1 && type <= kCrush ? type : kQuadTube;
}
} // namespace DistortionType

//==============================================================================
void TubeStage::setDrive (float x, double sampleRate) noexcept
{
    drive = x;
    bias = 0.4f * x;

    // The bias rate keeps the coefficient from the first call, while split follows the sample rate
    // of every call.
    if (! biasRateSet)
    {
        biasRate = (float) VoiceMath::onePoleCoefficient (kStageBiasHz, sampleRate);
        biasRateSet = true;
    }

    split = (float) VoiceMath::onePoleCoefficient (kStageSplitHz, sampleRate);
    inputGain = 1.0f + 0.6f * x;
    knee = 0.9f - 0.5f * x;
    outerKnee = 0.9f - 0.2f * x;
    outputGain = 1.0f + 0.2f * x * x;
    highGain = 1.0f - 0.2f * x;
}

float TubeStage::shape (float v) noexcept
{
    auto t = inputGain * (1.0f - bias) * v;
    const auto level = std::abs (t);

    // Levels above the knee push the bias towards 1, which lowers the input gain through (1 −
    // bias); quieter levels draw it back towards −0.6·drive.
    if (level > knee)
        bias += (level - knee) * (1.0f - bias) * (1.0f - bias) * biasRate;
    else
        bias -= (knee - level) * biasRate * (bias + 0.6f * drive);

    return softKnee (t * outputGain, outerKnee);
}

float TubeStage::processSample (float v) noexcept
{
    const auto h = split / 2.0f;
    // Two cascaded one-pole low-passes; what they remove, scaled by highGain, is the high band.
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
    // A drive of −1 re-applies the stored drive at the new sample rate, and does nothing while no
    // drive has been set.
    if (x == -1.0f)
    {
        if (drive == -1.0f)
            return;

        x = drive;
    }

    drive = x;
    bias = 0.4f * x;
    tubeRate = (float) VoiceMath::onePoleCoefficient (kTubeBiasHz, sampleRate);
    // At x = 0, k = 0.05 and g = 20, so dist1 has a small-signal gain of about 1; at x = 1, k =
    // 1.75 and g ≈ 1.42, a gain of about 2.5.
    k = 1.7f * x + 0.05f;
    g = 0.85f * std::pow (x, 0.2f) + 1.0f / k;
    inputGain = 1.0f + 0.6f * x;
    knee = 0.9f - 0.5f * x;
    outerKnee = 0.9f - 0.2f * x;
    tubeOutputGain = 1.0f + 0.2f * x * x;
    // x = 0 gives 1023 steps per unit, x = 0.25 gives 63, x = 1 gives 3.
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
    auto y = inputGain * (1.0f - bias) * v;
    const auto level = std::abs (y);

    if (level > knee)
        bias += (level - knee) * (1.0f - bias) * (1.0f - bias) * tubeRate;
    else
        bias -= (knee - level) * tubeRate * (0.6f * drive + bias);

    return softKnee (y * tubeOutputGain, outerKnee);
}

float DistortionUnit::crush (float v) const noexcept
{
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
            for (int i = 0; i < count; ++i)
                samples[i] = stageA.processSample (samples[i]);
            // Stage B runs over the whole block after stage A.
            for (int i = 0; i < count; ++i)
                samples[i] = stageB.processSample (samples[i]);
            break;
    }
}
