#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    Drives the few animated controls of a page: every frame it moves each registered component
    one step on (when it is Animated) and repaints it; a component whose animation has finished
    is dropped. The timer runs only while something is registered. Message thread.
*/
class ComponentRepaintTimer : private juce::Timer
{
public:
    static constexpr int kFrameIntervalMs = 30;

    explicit ComponentRepaintTimer (int frameIntervalMs = kFrameIntervalMs) : intervalMs (frameIntervalMs) {}

    /** A component whose look changes from frame to frame. */
    class Animated
    {
    public:
        virtual ~Animated() = default;

        /** Moves one frame on; false once there is nothing left to animate. */
        virtual bool advanceFrame() = 0;
    };

    ~ComponentRepaintTimer() override { stopTimer(); }

    /** Registers c unless it is registered already, and starts the frames. */
    void add (juce::Component* c);

    /** Unregisters c. */
    void remove (juce::Component* c);

    bool contains (const juce::Component* c) const;
    bool isEmpty() const noexcept { return components.empty(); }

    /** One frame: what the timer runs. */
    void advanceFrame();

private:
    void timerCallback() override { advanceFrame(); }

    const int intervalMs;
    std::vector<juce::Component::SafePointer<juce::Component>> components;
};
