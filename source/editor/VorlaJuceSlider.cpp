/*
 * A horizontal 0..1 slider that paints by handing its full bounds and the thumb's pixel position
 * to the look and feel. It reruns resized whenever its parent or its look and feel changes.
 */
#include "VorlaJuceSlider.h"

#include "VorlaJuceKnob.h"

VorlaJuceSlider::VorlaJuceSlider (const juce::String& name, bool isCentred)
    : juce::Slider (name), centred (isCentred)
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, VorlaJuceKnob::kInterval);
    // A double-click returns to where the bar starts: the middle for a centred slider, the left
    // end otherwise.
    setDoubleClickReturnValue (true, centred ? 0.5 : 0.0);
    setSize (kWidth, kHeight);
}

void VorlaJuceSlider::paint (juce::Graphics& g)
{
    // The whole component is the track; the look and feel places the thumb from the value.
    const auto w = getWidth();
    // For example, width 100 and value 0.25 put the thumb at x 25; with the default linear skew on
    // 0..1 the proportion equals the value.
    const auto position = (float) (w * valueToProportionOfLength (getValue()));
    getLookAndFeel().drawLinearSlider (g, 0, 0, w, getHeight(), position, 0.0f, (float) w, getSliderStyle(), *this);
}

void VorlaJuceSlider::parentHierarchyChanged()
{
    juce::Slider::parentHierarchyChanged();
    resized();
}

void VorlaJuceSlider::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    resized();
}
