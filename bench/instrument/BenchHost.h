#pragma once

#include "BlockStats.h"
#include "HostThreads.h"
#include "Scenarios.h"
#include "plugin/VorlaPulsorAudioProcessor.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

/**
    Drives one processor the way a host does: 48 kHz, 128-sample blocks, all sixteen stereo buses,
    a steady play head at 120 bpm, and MIDI events at their sample. The process's main thread runs
    JUCE's message loop (timers, queued events, the kick-buffer completions) while the
    benchmark's own thread plays the audio thread; message-thread work is handed over with
    onMessageThread().
*/
namespace BenchHost
{
using Scenarios::kBlockSize;
using Scenarios::kSampleRate;
using Scenarios::kTempo;
using Scenarios::Schedule;

using Scenarios::Kit;
using Scenarios::defaultKit;
using Scenarios::kitOfOne;
using Scenarios::kitOfAll;

/** Seconds of steady-clock time fn takes. */
double secondsOf (const std::function<void()>& fn);

/** One processor with its host-side buffers. Created and destroyed on the message thread. */
class Instance
{
public:
    /** Creates the processor with the kit's types and prepares it at 48 kHz / 128. Message thread. */
    explicit Instance (const Kit& kit);
    ~Instance();

    VorlaPulsorAudioProcessor& processor() noexcept { return *owned; }

    /** Renders silence, paced in real time, until the background work the kit started has
        settled (VorlaPulsorAudioProcessor::isSettled), at most maxSeconds. Audio thread.
        Returns the seconds it waited. */
    double settle (double maxSeconds = 15.0);

    /** True when no grain texture is being built. Any thread. */
    bool texturesBuilt() const;

    /** Renders numSamples from the schedule as fast as possible and returns the microseconds
        each block took. When sounding is given, only blocks for which it answers true are
        kept (asked after each block, with whether a note started in it). Audio thread. */
    std::vector<double> render (const Schedule& schedule,
                                juce::int64 numSamples,
                                const std::function<bool (bool noteStarted)>& keepBlock = {});

    /** Any voice of a user slot is active. Audio thread, between blocks. */
    bool slotSounds (int slot);

    /** CPU seconds the calling thread spent in the last render(), blocks kept or not: unlike
        the block times it leaves out the time other processes took the core. */
    double lastRenderCpuSeconds() const noexcept { return cpuSeconds; }

private:
    std::unique_ptr<VorlaPulsorAudioProcessor> owned;
    SteadyPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 playedSamples = 0;
    double cpuSeconds = 0.0;
};

} // namespace BenchHost
