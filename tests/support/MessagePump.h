#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own message dispatch step (the build does not permit modal loops, so
// MessageManager::runDispatchLoopUntil is not available).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

/** Runs the message loop of the test thread (the message thread) for about ms milliseconds:
    timers fire, queued events are delivered and other threads' MessageManagerLocks are granted. */
inline void pumpMessages (int ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
