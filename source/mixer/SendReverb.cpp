/*
 * Runs the first send bus in place through an input limiter, the allpass network in ReverbCore, a
 * per-sample high-pass, ducking and gate, and output limiters. updateFromParameters must run
 * before each block: it follows sample-rate changes and recomputes coefficients only for values
 * that changed, and each change clears the settled flag. process works in chunks of kChunk frames.
 * With silent input it checks now and then whether the network has died out, and once every state
 * is a fixed point it returns true without touching the bus.
 */
#include "SendReverb.h"

#include "MixerParameters.h"
#include "dsp/VoiceMath.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace ReverbParameters;

// Applied to both channels before the network, so a full-scale send enters it at a quarter of its
// level.
constexpr float kInputScale = 0.25f;

// The high-pass (about 26 Hz) is set for rates from 40 kHz up; below that the reverb keeps the
// coefficient it had.
constexpr double kLowestHighPassRate = 40000.0;
// Above this rate the smaller high-pass coefficient is used; from kLowestHighPassRate up to and
// including this rate, the normal one is used.
constexpr double kHighRate = 80000.0;
constexpr float kHighPassNormal = 0.003644f;
constexpr float kHighPassHighRate = 0.002122f;

// The gate's hold lasts sampleRate / 30 frames, e.g. 1600 frames at 48 kHz.
constexpr int kGateHoldsPerSecond = 30;
constexpr float kGateOpeningSpeedUp = 10.0f;
// After a drop, duckGain moves 0.0002 of the remaining way back toward 1 on each sample.
constexpr float kDuckRecovery = 0.9998f;

constexpr int kLimiterHold = 50;
constexpr double kLimiterReleaseHz = 500.0;
} // namespace

SendReverb::SendReverb (const ParameterArray& params, const EngineRates& r)
    : block (params, ParamLayout::kReverbBlock), rates (r)
{
    // Builds the limiters and the gate hold for the rate at construction; appliedRate then
    // matches, so the first update redoes this only if the rate has moved.
    followSampleRate (rates.getSampleRate());
}

void SendReverb::followSampleRate (double sampleRate) noexcept
{
    const auto release = VoiceMath::onePoleCoefficientF (kLimiterReleaseHz, sampleRate);

    // Assigning fresh PeakGuards also drops whatever level the old ones held.
    for (auto* limiter : { &inputLimiter, &outputLimiterL, &outputLimiterR })
        *limiter = PeakGuard (kLimiterHold, release);

    gateHoldLength = static_cast<int> (sampleRate) / kGateHoldsPerSecond;
    appliedRate = sampleRate;
    // Forces the gate branch of the next updateFromParameters to recompute gateRate, whose
    // coefficient is derived from the sample rate.
    appliedGate = -1.0f; // the gate rate depends on the rate
}

void SendReverb::updateFromParameters() noexcept
{
    const auto sampleRate = rates.getSampleRate();

    if (sampleRate != appliedRate)
    {
        // Runs before the gate check below, so the reset appliedGate makes the gate coefficient
        // follow the new rate within this same call.
        followSampleRate (sampleRate);
        settledForSilence = false;
    }

    // Below 40 kHz neither branch runs and the coefficients keep their last values, which stay 0
    // if no higher rate was ever seen.
    if (sampleRate > kHighRate)
        highPassL = highPassR = kHighPassHighRate;
    else if (sampleRate >= kLowestHighPassRate)
        highPassL = highPassR = kHighPassNormal;

    const auto size = block.getFloat (kSize), color = block.getFloat (kColor);

    if (size != appliedSize || color != appliedColor)
    {
        core.setSizeAndColor (size, color);
        settledForSilence = false;
        appliedSize = size;
        appliedColor = color;
    }

    const auto gate = block.getFloat (kGate);

    if (gate != appliedGate)
    {
        // gate + 1 is the frequency passed to the one-pole coefficient; gateThreshold grows with
        // the cube of gate, e.g. gate 0.5 gives 0.125 * 0.25 = 0.03125.
        gateRate = VoiceMath::onePoleCoefficientF (gate + 1.0, sampleRate);
        gateThreshold = gate * gate * gate * 0.25f;
        settledForSilence = false;
        appliedGate = gate;
    }

    const auto ducking = block.getFloat (kDucking);

    if (ducking != appliedDucking)
    {
        // More ducking lowers the threshold and makes the dry send count for more: ducking 0 gives
        // threshold 0.6 and sensitivity 0, so only the wet level ducks; ducking 1 gives 0.15 and
        // 2.
        duckThreshold = 0.6f - 0.45f * ducking;
        duckSensitivity = 2.0f * ducking;
        settledForSilence = false;
        appliedDucking = ducking;
    }
}

bool SendReverb::isSettledForSilence() const noexcept
{
    // With no input and a silent network every wet sample is 0: what remains are the states
    // of the high-pass, gate and ducking, and the limiters.
    const auto gateRateNow = gateTarget > 0.0f ? gateRate * kGateOpeningSpeedUp : gateRate;

    // Every state must be a fixed point under zero input. The gate and duck updates are tried once
    // and must leave their gains exactly unchanged in float arithmetic, and gateThreshold >= 0
    // keeps a level of 0 from reopening the gate.
    return core.isSilent() && highPassStateL == 0.0f && highPassStateR == 0.0f && gateHold <= 0
           && gateTarget == 0.0f && gateGain + (gateTarget - gateGain) * gateRateNow == gateGain
           && duckGain * kDuckRecovery + (1.0f - kDuckRecovery) == duckGain && inputLimiter.isSettled()
           && outputLimiterL.isSettled() && outputLimiterR.isSettled() && gateThreshold >= 0.0f;
}

void SendReverb::shape (float* left, float* right, const float* wetL, const float* wetR, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto dryL = left[i];

        // A one-pole low-pass of the wet signal; subtracting it below gives the high-passed
        // output.
        highPassStateL = (1.0f - highPassL) * highPassStateL + highPassL * wetL[i];
        highPassStateR = (1.0f - highPassR) * highPassStateR + highPassR * wetR[i];
        const auto outL = wetL[i] - highPassStateL;
        const auto outR = wetR[i] - highPassStateR;

        const auto level = std::abs (outL);
        // The dry left send, weighted by duckSensitivity, is added to the wet level, and the sum
        // is clamped to 0..1.
        const auto duckLevel = juce::jlimit (0.0f, 1.0f, std::abs (dryL) * duckSensitivity + level);

        // Drops duckGain at once to threshold / level and never raises it: threshold 0.15 and
        // level 0.6 give 0.25. The recovery step below then lifts it slightly within the same
        // sample.
        if (duckLevel > duckThreshold && duckGain > duckThreshold / duckLevel)
            duckGain = duckThreshold / duckLevel;

        if (gateHold > 0)
            --gateHold;

        // A loud sample opens the gate and restarts the hold; the target falls to 0 only once the
        // hold has counted down.
        if (level > gateThreshold)
        {
            gateTarget = 1.0f;
            gateHold = gateHoldLength;
        }
        else if (gateHold <= 0)
        {
            gateTarget = 0.0f;
        }

        duckGain = duckGain * kDuckRecovery + (1.0f - kDuckRecovery);

        // The gate opens ten times faster than it closes.
        const auto rate = gateTarget > 0.0f ? gateRate * kGateOpeningSpeedUp : gateRate;
        gateGain += (gateTarget - gateGain) * rate;

        left[i] = duckGain * gateGain * outL;
        right[i] = gateGain * duckGain * outR;
    }
}

bool SendReverb::process (juce::AudioBuffer<float>& bus, int start, int n, bool inputIsSilent) noexcept
{
    // An empty or negative count leaves the bus and every state alone.
    if (n <= 0)
        return false;

    auto* left = bus.getWritePointer (0, start);
    auto* right = bus.getWritePointer (1, start);

    if (inputIsSilent)
    {
        // Frames are counted across calls, and any non-silent block resets the count.
        silentInputFrames += n;

        // The tail dies away into exact zeros (denormals are flushed) within minutes; look for
        // that now and then rather than every block.
        if (silentInputFrames >= ReverbCore::kRingSize / 4)
        {
            // Runs once every kRingSize / 4 silent frames instead of on every block.
            core.lookForSilence();
            silentInputFrames = 0;
        }

        // The check is skipped once it has passed; every path that changes state clears the flag
        // again.
        if (! settledForSilence)
            settledForSilence = isSettledForSilence();

        // The bus keeps whatever it held, and the caller takes the output as silence.
        if (settledForSilence)
            return true;

        // Zeroes the bus, because with inputIsSilent its contents are not the input.
        juce::FloatVectorOperations::clear (left, n);
        juce::FloatVectorOperations::clear (right, n);
    }
    else
    {
        silentInputFrames = 0;
    }

    // The reverb runs from here on, so its states move and the settled check has to be made again.
    settledForSilence = false;

    // Only the left input is limited: the ducking detector listens to it.
    inputLimiter.process (left, n);

    float scaledL[kChunk], scaledR[kChunk], wetL[kChunk], wetR[kChunk];

    // The stack buffers hold kChunk frames, so longer blocks go in chunks: 600 frames run as 256,
    // 256 and 88.
    for (int done = 0; done < n; done += kChunk)
    {
        const auto m = std::min (kChunk, n - done);

        if (inputIsSilent && core.isSilent())
        {
            // Nothing in and nothing left in the network: it gives zeros, and stays as it is.
            std::fill (wetL, wetL + m, 0.0f);
            std::fill (wetR, wetR + m, 0.0f);
        }
        else
        {
            for (int i = 0; i < m; ++i)
            {
                scaledL[i] = left[done + i] * kInputScale;
                scaledR[i] = right[done + i] * kInputScale;
            }

            // The network reads the scaled input and writes this chunk's wet output; shape then
            // writes the result over the bus.
            core.process (scaledL, scaledR, wetL, wetR, m);
        }

        shape (left + done, right + done, wetL, wetR, m);
    }

    // Returns false because the bus now holds processed output, not settled silence.
    outputLimiterL.process (left, n);
    outputLimiterR.process (right, n);
    return false;
}
