#pragma once

#include <vector>

/**
    The reverb's network: two lines interleaved in one ring of 65536 floats (even entries line
    L, odd entries line R), each running eight allpass pairs in place on the ring, with taps
    after the second, fifth and eighth pair, and a damped feedback from far back in each line
    into the other line's input. One frame counter serves the whole network.

    Every access lies at most kReach entries behind the frame being written, and nothing older
    is ever read again, so each line is kept as a sliding window of its own: frames are written
    one after the other into a longer array whose last entries move back to its start when it
    is full. Offsets from the write position are then compile-time constants with no wrapping,
    and the results are those of the ring, entry for entry.

    Every delay of the network is a multiple of three frames, so the allpasses of three frames
    in a row never touch each other's entries: they run side by side, a lane each, and a tap,
    which reads what the frame before wrote, takes it from the lane before.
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
    void processSample (float inL, float inR, float& outL, float& outR) noexcept;

    /** n stereo samples. Audio thread. */
    void process (const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;

    /** Every entry that can still be read is zero and so is the feedback: silence in gives
        silence out and leaves the network as it is. Found by looking (lookForSilence), lost by
        any processing. Audio thread. */
    bool isSilent() const noexcept { return silent; }

    /** Scans what can still be read for anything but zero. About 90 KB: call it rarely, after
        the input has been silent a while. Audio thread. */
    void lookForSilence() noexcept;

    /** Clears the network and the feedback states. Message thread. */
    void reset() noexcept;

    /** How far behind the write position the network reads: the farther feedback tap. */
    static constexpr int kReach = 22673;

private:
    /** Frames of each line that can still be read: the farther feedback tap's, in frames. */
    static constexpr int kHistory = (kReach + 1) / 2 + 1;
    static constexpr int kWindowFrames = (kRingSize + kRingSize / 2) / 2;

    /** Moves the history to the start of the windows when the next n frames would not fit. */
    void makeRoom (int frames) noexcept;

    void frame (float inL, float inR, float& outL, float& outR) noexcept;
    void threeFrames (const float* inL, const float* inR, float* outL, float* outR) noexcept;
    void feedBack (float inL, float inR, float tapL, float tapR, float& outL, float& outR) noexcept;

    // Single precision throughout: the network's rounding stays far below what anyone hears,
    // and the windows that every frame walks through take half the cache.
    std::vector<float> lineL, lineR;
    int write = 0; // frame of the next values
    float feedbackGain = 0.0f, damping = 0.0f;
    float dampedL = 0.0f, dampedR = 0.0f;
    bool silent = true;
};
