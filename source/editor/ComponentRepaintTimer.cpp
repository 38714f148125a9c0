/*
 * Holds components through SafePointers, so a deleted component reads as null and is pruned after
 * the next frame. advanceFrame steps, repaints and drops components, and it stops the timer once
 * none is left.
 */
#include "ComponentRepaintTimer.h"

#include <algorithm>

void ComponentRepaintTimer::add (juce::Component* c)
{
    if (c == nullptr || contains (c))
        return;

    components.emplace_back (c);

    // A timer that is already running keeps its cadence; adding a component does not restart it.
    if (! isTimerRunning())
        startTimer (intervalMs);
}

void ComponentRepaintTimer::remove (juce::Component* c)
{
    components.erase (std::remove_if (components.begin(), components.end(), [c] (auto& p) { return p == c; }), components.end());
}

bool ComponentRepaintTimer::contains (const juce::Component* c) const
{
    return std::any_of (components.begin(), components.end(), [c] (auto& p) { return p == c; });
}

void ComponentRepaintTimer::advanceFrame()
{
    // A step may register or unregister components: walk a copy.
    const auto current = components;

    for (auto& c : current)
    {
        if (c == nullptr)
            continue;

        auto* animated = dynamic_cast<Animated*> (c.getComponent());
        // A component that is not Animated counts as still running, so it repaints every frame
        // until it is removed.
        const auto running = animated == nullptr || animated->advanceFrame();
        c->repaint();

        if (! running)
            remove (c);
    }

    components.erase (std::remove (components.begin(), components.end(), nullptr), components.end());

    if (components.empty())
        stopTimer();
}
