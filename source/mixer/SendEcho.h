#pragma once

#include "core/EngineRates.h"
#include "core/ParameterArray.h"
#include "core/PopulatedArray.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/**
    The tempo-synced echo on the second send bus: two delay lines of 8 s at 44.1 kHz sharing one
    position, delays of up to two beats of the host tempo spread apart by the stereo setting,
    feedback through a one-pole colour filter whose setting glides. The returned bus holds only
    the repeats. A tail detector keeps the echo running after its sends went to 0 until the
    repeats have died away.
*/
class SendEcho
{
public:
    static constexpr int kLineLength = 352800;

    /** Allocates the lines. Message thread. */
    SendEcho (const ParameterArray& params, const EngineRates& rates);

    /** Reads feedback, time, stereo and colour and the instance's tempo. Audio thread, before
        each block it processes. */
    void updateFromParameters() noexcept;

    /** Turns the send bus into the repeats, in place. Audio thread. */
    void process (juce::AudioBuffer<float>& bus, int start, int numSamples) noexcept;

    /** Repeats were still audible recently: keep running with the sends at 0. Audio thread. */
    bool isTailActive() const noexcept { return tailCounter > 0; }

    /** The delays in samples and the feedback the last update derived. Audio thread. */
    int getDelayL() const noexcept { return delaySamples[0]; }
    int getDelayR() const noexcept { return delaySamples[1]; }
    double getFeedback() const noexcept { return feedback; }

private:
    void processLine (int line, float* samples, int numSamples) noexcept;
    void detectTail (int numSamples) noexcept;

    const ParameterBlock block;
    const EngineRates& rates;

    // The repeats are stored in single precision: half the memory a new instance has to clear,
    // with the filter and feedback still worked out in double.
    std::array<PopulatedArray<float>, 2> lines;
    std::array<double, 2> filterState {};
    std::array<int, 2> delaySamples {};
    int position = 0;

    double feedback = 0.5;
    double color = 0.5, colorTarget = 0.5;

    int tailCounter = 0;
    int tailScanPhase = 0; // per instance, so instances on different threads never share it
};
