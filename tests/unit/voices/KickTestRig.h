#pragma once

#include "AudioMeasures.h"
#include "EngineRig.h"
#include "voices/kick/KickSlot.h"
#include "voices/kick/ThudraParameters.h"

#include <cmath>
#include <vector>

/**
    An engine with the default kit, driven block by block like the processor drives it, with
    helpers to play a slot and read its raw output bus.
*/
class KickTestRig
{
public:
    static constexpr int kKickNote = 24; // note position 0: slot 0, a kick in the default kit
    static constexpr int kSlotBusLeft = 2 * ThudraSynthesizer::kFirstSlotBus;

    explicit KickTestRig (double sampleRate = 44100.0, int blockSize = 512)
        : rate (sampleRate), block (blockSize), instance (sampleRate)
    {
    }

    void setParam (int slot, int p, double v) { instance.setParameterValue (slot * ParamLayout::kParamsPerBlock + p, v); }

    /** A plain sine kick on slot 0: no noise, thump, click, distortion, eq or second oscillator. */
    void makePlainKick (int slot = 0)
    {
        using namespace ThudraParameters;

        for (auto [p, v] : { std::pair { kNoiseVol, 0.0 }, { kThumpVol, 0.0 }, { kClick, 0.0 }, { kDist, 0.0 },
                             { kLowEq, 0.5 }, { kMidEq, 0.5 }, { kHighEq, 0.5 }, { kInvertPhase, 0.0 },
                             { kLockToNote, 0.0 }, { kSubMix, 0.0 }, { kPm, 0.0 }, { kBodyType, 0.0 },
                             { kPitchShape, 0.0 } })
            setParam (slot, p, v);
    }

    /** Renders numSamples, a note-on at the very first sample when note ≥ 0, and returns the
        given output channel. */
    std::vector<float> play (int note, float velocity, int numSamples, int channel = kSlotBusLeft)
    {
        std::vector<float> out;
        out.reserve ((size_t) numSamples);

        for (int done = 0; done < numSamples; done += block)
        {
            const auto n = juce::jmin (block, numSamples - done);
            juce::MidiBuffer midi;

            if (done == 0 && note >= 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, velocity), 0);

            const auto& buffer = instance.render (n, midi);
            out.insert (out.end(), buffer.getReadPointer (channel), buffer.getReadPointer (channel) + n);
        }

        return out;
    }

    KickSlotContents& kick (int slot = 0)
    {
        return *instance.getEngine().getSlot (slot).getContentsAs<KickSlotContents>();
    }

    /** Plays silence and runs the message loop until slot's buffer voices may be used (or the
        time-out passes). */
    bool waitUntilBufferVoicesUsable (int slot = 0, int timeoutMs = 60000)
    {
        return waitFor ([&] { return kick (slot).canUseBufferVoices(); }, timeoutMs);
    }

    template <typename Condition>
    bool waitFor (Condition condition, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (juce::Time::getMillisecondCounterHiRes() < end)
        {
            if (condition())
                return true;

            play (-1, 0.0f, block);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return condition();
    }

    const double rate;
    const int block;
    EngineRig instance;
};

//==============================================================================
/** Measurements on rendered output. */
namespace Measure
{
/** Frequency from the rising zero crossings in [from, to), linearly interpolated. */
inline double zeroCrossingFrequency (const std::vector<float>& x, size_t from, size_t to, double rate)
{
    return AudioMeasures::zeroCrossingFrequency (x.data(), (int) from, (int) std::min (to, x.size()), rate);
}

/** Magnitude of frequency f in [from, to) through a Hann window (Goertzel). */
inline double magnitudeAt (const std::vector<float>& x, size_t from, size_t to, double f, double rate)
{
    const auto n = to - from;
    const auto w = 2.0 * juce::MathConstants<double>::pi * f / rate;
    double re = 0.0, im = 0.0;

    for (size_t i = 0; i < n; ++i)
    {
        const auto hann = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) (n - 1));
        re += x[from + i] * hann * std::cos (w * (double) i);
        im -= x[from + i] * hann * std::sin (w * (double) i);
    }

    return std::sqrt (re * re + im * im) / (double) n;
}

/** Index of the last sample whose magnitude exceeds threshold, or −1. */
inline int lastAbove (const std::vector<float>& x, float threshold)
{
    for (auto i = (int) x.size() - 1; i >= 0; --i)
        if (std::abs (x[(size_t) i]) > threshold)
            return i;

    return -1;
}

inline float peak (const std::vector<float>& x, size_t from = 0, size_t to = SIZE_MAX)
{
    float p = 0.0f;

    for (auto i = from; i < to && i < x.size(); ++i)
        p = juce::jmax (p, std::abs (x[i]));

    return p;
}
} // namespace Measure
