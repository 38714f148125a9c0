#pragma once

#include "ComponentRepaintTimer.h"

#include <functional>

/**
    A value read-out that appears over a control while it is turned, then fades: the dark
    backing holds for 13 frames and then fades, the text holds at least 500 ms and then fades.
    It lets mouse events through to the control beneath. Message thread.
*/
class ParameterShower : public juce::Component,
                        public ComponentRepaintTimer::Animated
{
public:
    using Clock = std::function<juce::int64()>;

    static constexpr int kHoldFrames = 13;
    static constexpr int kHoldTextMs = 500;

    /** clock: milliseconds; the system's by default. */
    ParameterShower (const juce::String& name, const juce::Font& font, Clock clock = {});

    /** Shows text at full strength and restarts both holds. Register the read-out with the
        page's repaint timer to let it fade. */
    void show (const juce::String& text);

    bool isActive() const noexcept { return active; }
    double getBackgroundAlpha() const noexcept { return backgroundAlpha; }
    double getTextAlpha() const noexcept { return textAlpha; }
    const juce::String& getText() const noexcept { return text; }

    bool advanceFrame() override;
    void paint (juce::Graphics&) override;

private:
    juce::Font font;
    juce::String text;
    Clock clock;
    bool active = false;
    int countdown = 0;
    juce::int64 holdUntil = 0;
    double backgroundAlpha = 0.0, textAlpha = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterShower)
};
