#pragma once

/**
    The master strip's compressor, one per channel: an input gain of 1 + amount, a threshold that
    falls with the amount, an envelope that attacks and releases faster with more amount, and a
    12 Hz smoother on the applied gain. Coefficients are derived in setAmount; the loop only
    reads them.
*/
class StripCompressor
{
public:
    /** Derives the input gain, threshold and envelope coefficients. Audio thread (at the start of
        a block after a change). */
    void setAmount (float amount, double sampleRate) noexcept;

    /** Compresses count samples in place. While the envelope rests (recovered as far as float
        arithmetic lets it) and the level stays under the threshold, the gain is a constant and
        the samples up to the next loud one are scaled in one pass. Audio thread. */
    void process (float* samples, int count) noexcept;

    /** Both channels' compressors in one loop, so that their envelopes' latencies overlap; the
        same samples as process() on each. Audio thread. */
    static void processPair (StripCompressor& left, StripCompressor& right, float* l, float* r, int count) noexcept;

    /** Silence in leaves the state as it is and gives silence out. */
    bool isSettledForSilence() const noexcept { return target == 1.0f && isResting(); }

    float getInputGain() const noexcept { return inputGain; }
    float getThreshold() const noexcept { return threshold; }

private:
    bool isResting() const noexcept;
    float step (float x, float& env, float& smooth, float& tgt) const noexcept;
    int quietPrefix (const float* samples, int count) const noexcept;

    float inputGain = 1.0f, threshold = 1.0f;
    float attack = 0.0f, release = 0.0f, smoothing = 0.0f;
    float envelope = 1.0f, smoothed = 1.0f, target = 1.0f;
};
