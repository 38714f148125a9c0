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

    /** Compresses count samples in place. Audio thread. */
    void process (float* samples, int count) noexcept;

    float getInputGain() const noexcept { return inputGain; }
    float getThreshold() const noexcept { return threshold; }

private:
    float inputGain = 1.0f, threshold = 1.0f;
    float attack = 0.0f, release = 0.0f, smoothing = 0.0f;
    float envelope = 1.0f, smoothed = 1.0f, target = 1.0f;
};
