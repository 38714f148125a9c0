#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace ParameterGesture
{
/** Writes value as one complete user gesture, so that a host records it as automation.
    Message thread. */
void write (juce::AudioProcessorParameter& parameter, float value);
} // namespace ParameterGesture

/**
    Binds a knob or slider to a host parameter, as JUCE's SliderParameterAttachment does:
    only the user's drag (or double-click, or wheel) writes, as one gesture that begins with the
    first change and ends with the drag; a press that does not move writes nothing. A value from
    the model is shown without notification, so showing never writes back. Message thread.
*/
class SliderParameterBinding : private juce::Slider::Listener
{
public:
    /** Shows the parameter's value at once. Both must outlive the binding. */
    SliderParameterBinding (juce::Slider& slider, juce::AudioProcessorParameter& parameter);
    ~SliderParameterBinding() override;

    /** Shows the parameter's current value. Call on a parameter change (event 1000). */
    void updateFromModel();

    juce::AudioProcessorParameter& getParameter() const noexcept { return parameter; }

    /** Called when the user starts a drag, and after each value the user's drag wrote. */
    std::function<void (double value)> onUserTouch;

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    juce::AudioProcessorParameter& parameter;
    bool dragging = false;
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE (SliderParameterBinding)
};
