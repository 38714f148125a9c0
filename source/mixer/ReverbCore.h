#pragma once

#include <array>
#include <vector>

/**
    The reverb's network: two lines interleaved in one ring of 65536 doubles (even entries line
    L, odd entries line R), each running eight allpass pairs in place on the ring, with taps
    after the second, fifth and eighth pair, and a damped feedback from far back in each line
    into the other line's input. One frame counter serves the whole network.

    Ring indices run behind the write position and are wrapped by masking, so they never go
    negative.
*/
class ReverbCore
{
public:
    static constexpr int kRingSize = 65536;
    static constexpr int kNumPairs = 8;

    /** Allocates the ring. Message thread. */
    ReverbCore();

    /** Size sets the feedback gain (0.2 to 0.8), colour the damping of the feedback. Audio
        thread. */
    void setSizeAndColor (float size, float color) noexcept;

    /** One stereo sample through the network. Audio thread. */
    void processSample (double inL, double inR, double& outL, double& outR) noexcept;

    /** Clears the ring and the feedback states. Message thread. */
    void reset() noexcept;

private:
    static constexpr unsigned kRingMask = kRingSize - 1;
    static constexpr unsigned kFrameMask = kRingSize / 2 - 1;

    /** Ring offsets of one line, each as 6 · the delay table value (three frames of two entries). */
    struct LineOffsets
    {
        std::array<unsigned, kNumPairs> first, second;
    };

    static LineOffsets offsetsOf (const int (&table)[18]) noexcept;

    std::vector<double> ring;
    unsigned position = 0;
    double feedbackGain = 0.0, damping = 0.0;
    double dampedL = 0.0, dampedR = 0.0;
    LineOffsets lineL, lineR;
};
