/*
 * Shapes a raw sample by an amplitude curve and changes its speed by the tune setting. process
 * copies each channel and multiplies it by the curve when one is given. At tune 0.5 it keeps that
 * result as it is; at any other tune it passes each channel through changeSpeed into a cleared
 * buffer of processedLength samples. changeSpeed stuffs zeros, low-passes twice, reads at steps of
 * the speed factor, low-passes again and keeps every fourth sample. The StopCheck is polled
 * between filter passes and between channels, and process answers null once it fires.
 */
#include "SampleProcessing.h"

#include "dsp/ButterworthLowpass.h"

#include <cmath>
#include <vector>

namespace
{
// The zero-stuffing factor, which is also the gain that restores the level when every fourth
// sample is kept at the end.
constexpr int kOversampling = 4;
constexpr double kAntiAliasHz = 5000.0;

// An empty StopCheck counts as never stopping.
bool stopped (const SampleProcessing::StopCheck& shouldStop)
{
    return shouldStop && shouldStop();
}

void lowPass (std::vector<float>& samples, int count, double sampleRate, double cutoffHz)
{
    // A new filter object on each call, so no filter state carries over from one pass to the next.
    ButterworthLowpass filter;
    // Cut-offs are truncated to whole hertz, so a tune sounds as it always has.
    filter.setup (sampleRate, std::trunc (cutoffHz));
    filter.process (samples.data(), count);
}
} // namespace

namespace SampleProcessing
{
// Worked values: tune 0 gives 2^-1 = 0.5, tune 0.5 gives 1, tune 1 gives 2.
double speedFactor (double tune) noexcept
{
    return std::pow (2.0, 2.0 * tune - 1.0);
}

int processedLength (int rawLength, double tune) noexcept
{
    // Exact 0.5 skips the division, so an untuned sample keeps its length exactly.
    if (tune == 0.5)
        return rawLength;

    // Truncated toward zero: 1000 samples at tune 1 (k = 2) give 500, and at tune 0 (k = 0.5) give
    // 2000.
    return (int) ((double) rawLength * (1.0 / speedFactor (tune)));
}

void changeSpeed (const float* x, int n, double tune, double sampleRate, float* out, const StopCheck& shouldStop)
{
    const auto k = speedFactor (tune);
    const auto b = 1.0 / k;
    const auto newLength = processedLength (n, tune);

    // Returns without writing to out; process has already cleared that channel, so it stays
    // silent.
    if (n <= 0 || newLength <= 0)
        return;

    // Reads reach index int((4 · newLength − 1) · k) + 1 ≤ 4n, so 4n + 1 samples hold them all.
    std::vector<float> u ((size_t) (kOversampling * n + 1), 0.0f);

    // Each input sample lands on every fourth index and the indices between stay zero.
    for (int j = 0; j < n; ++j)
        u[(size_t) (kOversampling * j)] = x[j];

    lowPass (u, (int) u.size(), sampleRate, kAntiAliasHz);

    if (stopped (shouldStop))
        return;

    // When speeding up (k > 1, b < 1) this pass cuts below the first one; when slowing down it
    // cuts above it, so the first pass sets the band.
    lowPass (u, (int) u.size(), sampleRate, b * kAntiAliasHz);

    if (stopped (shouldStop))
        return;

    const auto vLength = kOversampling * newLength;
    std::vector<float> v ((size_t) vLength);
    // Capped at the second-to-last index so that i + 1 is still inside u.
    const auto lastIndex = (int) u.size() - 2;

    for (int j = 0; j < vLength; ++j)
    {
        // With k = 0.5, j = 3 gives position 1.5, so i = 1 and f = 0.5, an even mix of u[1] and
        // u[2]; with k = 2 the same j reads u[6] alone.
        const auto position = j * k;
        const auto i = juce::jmin ((int) position, lastIndex);
        const auto f = (float) (position - i);
        v[(size_t) j] = f * u[(size_t) i + 1] + (1.0f - f) * u[(size_t) i];
    }

    // Band-limits the resampled signal before every fourth sample is kept below.
    lowPass (v, vLength, sampleRate, k * kAntiAliasHz);

    for (int j = 0; j < newLength; ++j)
        out[j] = (float) kOversampling * v[(size_t) (kOversampling * j)];
}

std::shared_ptr<const ProcessedSample> process (const RawSample& raw,
                                                const float* curve,
                                                double tune,
                                                double sampleRate,
                                                const StopCheck& shouldStop)
{
    auto result = std::make_shared<ProcessedSample>();
    const auto channels = raw.numChannels;
    const auto length = raw.length;

    // An empty raw sample gives an empty ProcessedSample rather than null.
    if (channels <= 0 || length <= 0)
        return result;

    juce::AudioBuffer<float> shaped (channels, length);

    for (int ch = 0; ch < channels; ++ch)
    {
        // Works on a copy, so the raw sample stays unchanged for later reprocessing.
        shaped.copyFrom (ch, 0, raw.buffer, ch, 0, length);

        if (curve != nullptr)
            juce::FloatVectorOperations::multiply (shaped.getWritePointer (ch), curve, length);
    }

    if (tune == 0.5)
    {
        result->buffer = std::move (shaped);
    }
    else
    {
        const auto newLength = processedLength (length, tune);
        // jmax keeps the size at zero or above.
        result->buffer.setSize (channels, juce::jmax (newLength, 0));
        // Cleared so that a channel changeSpeed leaves unwritten plays as silence.
        result->buffer.clear();

        for (int ch = 0; ch < channels; ++ch)
        {
            if (stopped (shouldStop))
                return nullptr;

            changeSpeed (shaped.getReadPointer (ch), length, tune, sampleRate, result->buffer.getWritePointer (ch), shouldStop);
        }

        // changeSpeed returns quietly when stopped, so this check catches a stop during the last
        // channel.
        if (stopped (shouldStop))
            return nullptr;
    }

    result->numChannels = channels;
    result->length = result->buffer.getNumSamples();
    return result;
}
} // namespace SampleProcessing
