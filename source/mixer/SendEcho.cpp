/*
 * Runs two echo lines that share one circular position and one colour. Each sample reads a line at
 * the position, adds that repeat times the feedback to the input, filters it, and writes the
 * result a delay ahead. updateFromParameters derives the two delays, the feedback and the colour
 * target from the tempo and the parameters. process runs both lines from the same start position
 * and colour, so both end in the same state. detectTail then scans part of one line and keeps a
 * one-second countdown alive while repeats stay above the tail level.
 */
#include "SendEcho.h"

#include "MixerParameters.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace EchoParameters;

constexpr double kLowestBeatsPerSecond = 0.01;
constexpr double kHighestBeatsPerSecond = 16.0;
constexpr double kFallbackBeatsPerSecond = 2.0; // 120 bpm
constexpr double kLongestTimeInBeats = 2.0;
constexpr double kStereoSpread = 0.05;
constexpr double kShortestDelayPerBeat = 64.0; // a 64th of a beat

// A feedback of exactly 1 would repeat for ever.
constexpr double kHighestFeedback = 0.99;

constexpr int kColorInterval = 8;
constexpr double kColorGlide = 0.005;

constexpr int kTailScanFraction = 10; // a tenth of each block is scanned, and counted down
constexpr double kTailLevel = 0.005;
constexpr int kTailScanPhases = 4; // lines 0 and 1 are scanned in phases 0 and 1
} // namespace

SendEcho::SendEcho (const ParameterArray& params, const EngineRates& r)
    : block (params, ParamLayout::kEchoBlock), rates (r)
{
    for (auto& line : lines)
        line = PopulatedArray<float> ((size_t) kLineLength);

    color = colorTarget = block[kColor];
    updateFromParameters();
}

void SendEcho::updateFromParameters() noexcept
{
    const double sampleRate = rates.getSampleRateF();
    auto beatsPerSecond = rates.getTempo() / 60.0;

    // Written as a negation so that a NaN tempo also falls back to 2 beats per second.
    if (! (beatsPerSecond >= kLowestBeatsPerSecond && beatsPerSecond <= kHighestBeatsPerSecond))
        beatsPerSecond = kFallbackBeatsPerSecond;

    // Example at 48 kHz and 120 bpm: time 0.5 gives 48000 samples and stereo 0.5 an offset of
    // 1200, so the delays are 46800 and 49200. Shortest is ceil(48000 / 128) = 375.
    const auto time = block[kTime] * kLongestTimeInBeats * sampleRate / beatsPerSecond;
    const auto offset = block[kStereo] * kStereoSpread * time;
    const auto shortest = std::ceil (sampleRate / (beatsPerSecond * kShortestDelayPerBeat));
    const double delays[2] = { time - offset, time + offset };

    for (size_t ch = 0; ch < 2; ++ch)
    {
        const auto rounded = std::floor (std::max (delays[ch], shortest) + 0.5);

        // Slow tempos at high rates ask for more than the line holds: the longest delay it
        // has stands in, rather than a wrapped, much shorter one.
        delaySamples[ch] = static_cast<int> (juce::jlimit (1.0, (double) (kLineLength - 1), rounded));
    }

    const auto f = block[kFeedback];
    // A feedback of 1 or more is held at 0.99.
    feedback = f >= 1.0 ? kHighestFeedback : f;
    colorTarget = block[kColor];
}

void SendEcho::processLine (int line, float* samples, int n) noexcept
{
    auto* data = lines[(size_t) line].data();
    const auto delay = delaySamples[(size_t) line];
    auto state = filterState[(size_t) line];
    auto pos = position;
    auto c = color;
    auto k1 = c * c;
    auto k2 = 0.75 * c + 0.25;

    for (int i = 0; i < n; ++i)
    {
        // Every 8 positions the colour moves 0.5 % of the way to its target, and both coefficients
        // follow.
        if (pos % kColorInterval == 0)
        {
            c = c * (1.0 - kColorGlide) + colorTarget * kColorGlide;
            k1 = c * c;
            k2 = 0.75 * c + 0.25;
        }

        // Advancing before the read means the value read was written delay samples ago.
        if (++pos == kLineLength)
            pos = 0;

        const auto x = data[pos] * feedback + samples[i];
        // A one-pole lowpass with coefficient k1, blended with the unfiltered sum by k2. Colour 1
        // gives k1 = k2 = 1, so the sum passes unfiltered.
        state = (1.0 - k1) * state + k1 * x;

        auto writePosition = pos + delay;

        if (writePosition >= kLineLength)
            writePosition -= kLineLength;

        data[writePosition] = static_cast<float> ((1.0 - k2) * state + k2 * x);
        // The bus gets only the read value, so the dry send is not in the output.
        samples[i] = data[pos];
    }

    filterState[(size_t) line] = state;
    position = pos;
    color = c;
}

void SendEcho::process (juce::AudioBuffer<float>& bus, int start, int n) noexcept
{
    if (n <= 0)
        return;

    // Both lines run from the same position and colour.
    const auto startPosition = position;
    const auto startColor = color;

    for (int line = 0; line < 2; ++line)
    {
        // Restored before each line so that the second line does not start where the first ended.
        position = startPosition;
        color = startColor;
        processLine (line, bus.getWritePointer (line, start), n);
    }

    detectTail (n);
}

void SendEcho::detectTail (int n) noexcept
{
    // Example: a block of 512 gives 51. The scan reads 52 entries, and only in phases 0 and 1, and
    // only if it stays inside the line.
    const auto scanLength = n / kTailScanFraction;

    if (tailScanPhase < 2 && position + scanLength < kLineLength)
    {
        const auto* data = lines[(size_t) tailScanPhase].data();

        if (std::any_of (data + position, data + position + scanLength + 1, [] (float v) { return v > kTailLevel; }))
            tailCounter = static_cast<int> (rates.getSampleRateF());
    }

    tailCounter = std::max (0, tailCounter - scanLength);
    tailScanPhase = (tailScanPhase + 1) % kTailScanPhases;
}
