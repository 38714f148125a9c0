#pragma once

// What the tests of the kit and drum preset libraries share: a prepared instrument and its state,
// a clean user data folder, and the spectral profile that tells two sounds apart.

#include "AudioMeasures.h"
#include "ScratchFolder.h"
#include "plugin/PluginState.h"
#include "plugin/VorlaPulsorAudioProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/** A processor prepared to play, its textures built. */
inline std::unique_ptr<VorlaPulsorAudioProcessor> makePreparedProcessor (double rate, int block)
{
    auto processor = std::make_unique<VorlaPulsorAudioProcessor>();
    processor->setRateAndBufferSizeDetails (rate, block);
    processor->prepareToPlay (rate, block);
    processor->waitForTextureBuilds();
    return processor;
}

inline juce::MemoryBlock stateOf (VorlaPulsorAudioProcessor& processor)
{
    juce::MemoryBlock state;
    PluginState::write (processor, state);
    return state;
}

/** Points the user data folder at a new empty folder for the test's lifetime: a clean HOME. */
class CleanHome
{
public:
    CleanHome() : previousHome (read ("HOME")), previousData (read ("XDG_DATA_HOME"))
    {
        setenv ("HOME", scratch.getFolder().getFullPathName().toRawUTF8(), 1);
        unsetenv ("XDG_DATA_HOME");
    }

    ~CleanHome()
    {
        restore ("HOME", previousHome);
        restore ("XDG_DATA_HOME", previousData);
    }

    const juce::File& folder() const { return scratch.getFolder(); }

private:
    static std::optional<std::string> read (const char* name)
    {
        const auto* value = getenv (name);
        return value != nullptr ? std::optional<std::string> (value) : std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value.has_value())
            setenv (name, value->c_str(), 1);
        else
            unsetenv (name);
    }

    ScratchFolder scratch { "pulsor-kits-home" };
    std::optional<std::string> previousHome, previousData;
};

/** Level in dB of each third-octave band from 40 Hz to 16 kHz, relative to the loudest band,
    from the power averaged over the whole render. */
inline std::vector<double> thirdOctaveProfile (const std::vector<float>& x, double rate)
{
    constexpr int kFrame = 4096;
    std::vector<double> power (kFrame / 2 + 1, 0.0);

    for (size_t start = 0; start + kFrame <= x.size(); start += kFrame)
    {
        const auto frame = AudioMeasures::powerSpectrum (x.data() + start, kFrame, kFrame);

        for (size_t k = 0; k < power.size(); ++k)
            power[k] += frame[k];
    }

    std::vector<double> bands;

    for (double centre = 40.0; centre <= 16000.0; centre *= std::pow (2.0, 1.0 / 3.0))
    {
        const auto lo = centre / std::pow (2.0, 1.0 / 6.0), hi = centre * std::pow (2.0, 1.0 / 6.0);
        double sum = 1.0e-12;

        for (size_t k = 1; k < power.size(); ++k)
        {
            const auto f = (double) k * rate / kFrame;

            if (f >= lo && f < hi)
                sum += power[k];
        }

        bands.push_back (10.0 * std::log10 (sum));
    }

    const auto loudest = *std::max_element (bands.begin(), bands.end());

    for (auto& b : bands)
        b = std::max (b - loudest, -80.0);

    return bands;
}

inline double profileDistance (const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;

    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);

    return std::sqrt (sum / (double) a.size());
}
