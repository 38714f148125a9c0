#pragma once

#include <atomic>

/**
    The sample rate and tempo of one instance: written by its processor (and the engine when the
    host changes the rate between blocks), read by its voices and effects. Instances in one
    process keep their own rates. Any thread.
*/
class EngineRates
{
public:
    static constexpr double kReferenceRate = 44100.0;
    static constexpr double kDefaultTempo = 120.0;

    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    float getSampleRateF() const noexcept { return static_cast<float> (getSampleRate()); }

    /** Sample rate / 44100. */
    double getRatio() const noexcept { return getSampleRate() / kReferenceRate; }

    double getTempo() const noexcept { return tempo.load (std::memory_order_relaxed); }

    void setSampleRate (double newRate) noexcept { sampleRate.store (newRate, std::memory_order_relaxed); }
    void setTempo (double newTempo) noexcept { tempo.store (newTempo, std::memory_order_relaxed); }

private:
    std::atomic<double> sampleRate { kReferenceRate };
    std::atomic<double> tempo { kDefaultTempo };
};
