#pragma once

#include "RawSample.h"

#include <functional>
#include <memory>

/**
    The work a sample slot does once per change rather than per note: the raw sample times the
    amplitude curve, then the speed change of the "tune" setting.

    Threads: a loading or processing thread, never the audio thread (allocates work buffers of
    about eight times the sample length).
*/
namespace SampleProcessing
{
/** Tune values give the speed factor k = 2^(2p − 1): 0.5 (an octave down) to 2 (up). */
double speedFactor (double tune) noexcept;

/** The processed length for a raw length at that tune: int(length · (1 / k)), the length itself at
    0.5. */
int processedLength (int rawLength, double tune) noexcept;

/** Answers true when the work should be abandoned (the slot is going away). */
using StopCheck = std::function<bool()>;

/** The raw sample times curve (curve holds raw.length values, or is null for none), then
    sped up or slowed down by the tune, with filters designed for sampleRate. Null when
    stopped. */
std::shared_ptr<const ProcessedSample> process (const RawSample& raw,
                                                const float* curve,
                                                double tune,
                                                double sampleRate,
                                                const StopCheck& shouldStop = {});

/**
    The speed change of one channel, x holding n samples, into out (processedLength values):
    upsampled by 4 with zeros, low-passed at 5 kHz and at int(5 kHz / k) (filters designed for
    sampleRate, so on the 4× signal they cut at four times that), read with linear
    interpolation at steps of k, low-passed at int(k · 5 kHz) and taken back down by 4 with a
    gain of 4. The work buffers are sized for the result and the read stops at its end.
*/
void changeSpeed (const float* x, int n, double tune, double sampleRate, float* out, const StopCheck& shouldStop = {});
} // namespace SampleProcessing
