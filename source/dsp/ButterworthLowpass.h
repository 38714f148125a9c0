#pragma once

#include <array>

/**
    A fourth-order Butterworth low-pass: two second-order sections in direct form II, designed by
    the bilinear transform with the cut-off pre-warped. The first setup() takes effect at once;
    a later change of rate or cut-off glides the coefficients linearly over 16 samples. A glide
    between two stable sections stays stable, because the stable (a1, a2) region is convex.

    Cut-offs are kept between 1 Hz and just below half the sample rate, so any request gives a
    working filter.

    Threads: one owner at a time; setup() allocates nothing and may run on any thread.
*/
class ButterworthLowpass
{
public:
    static constexpr int kOrder = 4;
    static constexpr int kSmoothingSamples = 16;

    /** Sets the design for a cut-off at the given rate. */
    void setup (double sampleRate, double cutoffHz) noexcept;

    /** Clears the filter's memory, keeping the design. */
    void reset() noexcept;

    /** Filters count samples in place. */
    void process (float* samples, int count) noexcept;

    /** The cut-off of the latest setup after limiting. */
    double getCutoff() const noexcept { return cutoff; }

private:
    static constexpr int kSections = kOrder / 2;

    struct Section
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    using Design = std::array<Section, kSections>;

    static Design design (double sampleRate, double cutoffHz) noexcept;
    void processSteady (float* samples, int count) noexcept;
    void processGliding (float* samples, int count) noexcept;

    Design current {}, step {}, target {};
    std::array<double, kSections> w1 {}, w2 {};
    int glideRemaining = 0;
    bool designed = false;
    double cutoff = 0.0;
};
