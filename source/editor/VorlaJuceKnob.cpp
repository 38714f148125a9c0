/*
 * Sets up a rotary slider on 0..1 with the look and feel's knob angles and a double-click default.
 * Settings can switch its drag style and velocity mode. After each mouse move, press, drag and
 * double-click, the slider handles the event first and then the owner's callback runs. A disabled
 * knob is drawn at half opacity.
 */
#include "VorlaJuceKnob.h"

#include "CalderLookAndFeel.h"

VorlaJuceKnob::VorlaJuceKnob (const juce::String& name, int knobKind, MouseCallback callback)
    : juce::Slider (name), onMouseEvent (std::move (callback)), kind (knobKind)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, kInterval);
    setRotaryParameters (CalderLookAndFeel::kKnobStartAngle, CalderLookAndFeel::kKnobEndAngle, false);
    // The first argument turns double-click return on; setDefaultValue later replaces only the
    // value.
    setDoubleClickReturnValue (true, kDefaultValue);
}

void VorlaJuceKnob::setDefaultValue (double value)
{
    setDoubleClickReturnValue (true, value);
}

void VorlaJuceKnob::applyDragSettings (int sliderStyle, bool velocitySensitive)
{
    // Only JUCE's four rotary styles pass this range check, so any other setting leaves the style
    // as it is, and an unchanged style is not set again.
    if (sliderStyle >= juce::Slider::Rotary && sliderStyle <= juce::Slider::RotaryHorizontalVerticalDrag
        && sliderStyle != (int) getSliderStyle())
        setSliderStyle ((juce::Slider::SliderStyle) sliderStyle);

    setVelocityBasedMode (velocitySensitive);
}

void VorlaJuceKnob::notifyOwner()
{
    // An empty std::function is skipped, since calling it would throw std::bad_function_call.
    if (onMouseEvent)
        onMouseEvent (*this);
}

void VorlaJuceKnob::mouseMove (const juce::MouseEvent& e)
{
    // The base class runs first, so the callback sees the value after this event.
    juce::Slider::mouseMove (e);
    notifyOwner();
}

void VorlaJuceKnob::mouseDown (const juce::MouseEvent& e)
{
    // A press alone changes nothing: the owner shows the value in its read-out when the drag
    // starts, and nothing is written until the knob moves.
    juce::Slider::mouseDown (e);
    notifyOwner();
}

void VorlaJuceKnob::mouseDrag (const juce::MouseEvent& e)
{
    juce::Slider::mouseDrag (e);
    notifyOwner();
}

void VorlaJuceKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    juce::Slider::mouseDoubleClick (e);
    notifyOwner();
}

void VorlaJuceKnob::enablementChanged()
{
    juce::Slider::enablementChanged();
    // Alpha dims the whole knob, arc included, by half while it is disabled.
    setAlpha (isEnabled() ? 1.0f : 0.5f);
}
