/*
 * Bridges a benchmark thread and JUCE's message loop. The main thread runs the loop while a second
 * thread runs the benchmark, which hands message-thread work over through onMessageThread.
 * SteadyPlayHead reports a fixed tempo and a position that is always playing.
 */
#include "HostThreads.h"

#include "Scenarios.h"

#include <juce_events/juce_events.h>

#include <thread>

namespace
{
void* callStored (void* userData)
{
    (*static_cast<const std::function<void()>*> (userData))();
    return nullptr;
}
} // namespace

void onMessageThread (const std::function<void()>& fn)
{
    // callFunctionOnMessageThread blocks until the call returns and takes a void pointer, hence
    // the const_cast. callStored only invokes the function.
    juce::MessageManager::getInstance()->callFunctionOnMessageThread (callStored, const_cast<std::function<void()>*> (&fn));
}

int runBesideMessageLoop (const std::function<int()>& run)
{
    int result = 0;

    std::thread runner ([&]
    {
        result = run();
        // Stopping the loop lets runDispatchLoop return on the main thread, which then joins this
        // runner before reading result.
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    runner.join();
    return result;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SteadyPlayHead::getPosition() const
{
    using namespace Scenarios;

    PositionInfo info;
    info.setBpm (kTempo);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    info.setTimeInSamples (position);
    info.setTimeInSeconds ((double) position / kSampleRate);
    // Quarter notes are seconds × bpm / 60. At 48 kHz and 120 bpm, sample 96000 is 2 s and ppq 4.
    info.setPpqPosition ((double) position / kSampleRate * kTempo / 60.0);
    info.setIsPlaying (true);
    return info;
}
