/*
 * Writes host parameters from user input. ParameterGesture::write wraps a single value in begin,
 * set and end calls. SliderParameterBinding listens to a slider: it opens a gesture on the first
 * value change during a drag and closes it when the drag ends or the binding is destroyed. Values
 * from the model are set with dontSendNotification, and changes outside a drag are ignored, so
 * showing a value never writes it back.
 */
#include "ParameterBinding.h"

void ParameterGesture::write (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (value);
    parameter.endChangeGesture();
}

SliderParameterBinding::SliderParameterBinding (juce::Slider& s, juce::AudioProcessorParameter& p)
    : slider (s), parameter (p)
{
    updateFromModel();
    slider.addListener (this);
}

SliderParameterBinding::~SliderParameterBinding()
{
    slider.removeListener (this);

    // A binding destroyed in the middle of a drag still closes its open gesture, so the host never
    // sees a begin without an end.
    if (gestureOpen)
        parameter.endChangeGesture();
}

void SliderParameterBinding::updateFromModel()
{
    slider.setValue (parameter.getValue(), juce::dontSendNotification);
}

void SliderParameterBinding::sliderDragStarted (juce::Slider*)
{
    dragging = true;

    if (onUserTouch)
        onUserTouch (slider.getValue());
}

void SliderParameterBinding::sliderValueChanged (juce::Slider*)
{
    // Changes outside a drag come from code, not the user.
    if (! dragging)
        return;

    if (! gestureOpen)
    {
        parameter.beginChangeGesture();
        gestureOpen = true;
    }

    parameter.setValueNotifyingHost ((float) slider.getValue());

    if (onUserTouch)
        onUserTouch (slider.getValue());
}

void SliderParameterBinding::sliderDragEnded (juce::Slider*)
{
    dragging = false;

    if (std::exchange (gestureOpen, false))
        parameter.endChangeGesture();
}
