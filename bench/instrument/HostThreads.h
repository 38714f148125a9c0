#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

/**
    What the benchmarks' host does around the plug-in: the process's main thread runs JUCE's
    message loop (timers, queued events, background completions) while a thread of the
    benchmark's own plays the audio thread and hands message-thread work over.
*/

/** Runs fn on the message thread and waits for it. Any thread but the message thread. */
void onMessageThread (const std::function<void()>& fn);

/** Runs run on a thread of its own while this thread runs the message loop; returns what run
    returned. The main thread, with JUCE initialised. */
int runBesideMessageLoop (const std::function<int()>& run);

/** The play head of a render: steady tempo, 4/4, playing, at the block's position. */
class SteadyPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override;
    juce::int64 position = 0;
};
