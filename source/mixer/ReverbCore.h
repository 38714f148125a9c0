#pragma once

#include <vector>

/**
    The reverb's network: two lines interleaved in one ring of 65536 doubles (even entries line
    L, odd entries line R), each running eight allpass pairs in place on the ring, with taps
    after the second, fifth and eighth pair, and a damped feedback from far back in each line
    into the other line's input. One frame counter serves the whole network.

    Every access lies at most kReach entries behind the frame being written, and nothing older
    is ever read again, so the ring is kept as a sliding window: frames are written one after
    the other into a longer array whose last kReach entries move back to its start when it is
    full. Offsets from the write position are then compile-time constants with no wrapping,
    and the results are those of the ring, entry for entry.
*/
class ReverbCore
{
public:
    static constexpr int kRingSize = 65536;
    static constexpr int kNumPairs = 8;

    /** Allocates the window. Message thread. */
    ReverbCore();

    /** Size sets the feedback gain (0.2 to 0.8), colour the damping of the feedback. Audio
        thread. */
    void setSizeAndColor (float size, float color) noexcept;

    /** One stereo sample through the network. Audio thread. */
    void processSample (double inL, double inR, double& outL, double& outR) noexcept;

    /** n stereo samples: inputs (as the float products the reverb feeds in) to the outputs
        rounded to float. Audio thread. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    /** Every entry that can still be read is zero and so is the feedback: silence in gives
        silence out and leaves the network as it is. Found by looking (lookForSilence), lost by
        any processing. Audio thread. */
    bool isSilent() const noexcept { return silent; }

    /** Scans what can still be read for anything but zero. About 180 KB: call it rarely, after
        the input has been silent a while. Audio thread. */
    void lookForSilence() noexcept;

    /** Clears the network and the feedback states. Message thread. */
    void reset() noexcept;

    /** How far behind the write position the network reads: the farther feedback tap. */
    static constexpr int kReach = 22673;

private:
    static constexpr int kHistory = kReach + 1;
    static constexpr int kWindowSize = kRingSize + kRingSize / 2;

    /** Moves the history to the start of the window when the next n frames would not fit. */
    void makeRoom (int frames) noexcept;

    void frame (double inL, double inR, double& outL, double& outR) noexcept;

    std::vector<double> window;
    int write = 0; // entry of the next frame's line L value
    double feedbackGain = 0.0, damping = 0.0;
    double dampedL = 0.0, dampedR = 0.0;
    bool silent = true;
};
