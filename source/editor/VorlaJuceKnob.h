#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The program's rotary knob: 0..1 in steps of 0.001, no text box, turning from 1.2π to 2.8π
    (clockwise from twelve o'clock), drawn by the look and feel. A bipolar knob's value arc
    grows from the top. A double-click returns the default value (0.5 unless the owner changes
    it) as one gesture. A knob bound to a parameter writes it through a SliderParameterBinding;
    a callback knob tells its owner about mouse events instead. Message thread.
*/
class VorlaJuceKnob : public juce::Slider
{
public:
    using MouseCallback = std::function<void (VorlaJuceKnob&)>;

    static constexpr double kDefaultValue = 0.5;
    static constexpr double kInterval = 0.001;

    /** kind 0 = normal, non-zero = bipolar. */
    VorlaJuceKnob (const juce::String& name, int kind, MouseCallback onMouseEvent = {});

    bool isBipolar() const noexcept { return kind != 0; }
    int getKind() const noexcept { return kind; }

    /** The value a double-click sets. */
    void setDefaultValue (double value);
    double getDefaultValue() const noexcept { return getDoubleClickReturnValue(); }

    /** Drag style (4 circular, 5 left-right, 6 up-down, 7 both; other values keep the style)
        and JUCE's velocity-based dragging, as the settings give them. */
    void applyDragSettings (int sliderStyle, bool velocitySensitive);

    /** Called after mouse moves, presses, drags and double-clicks when set. */
    MouseCallback onMouseEvent;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void enablementChanged() override;

private:
    void notifyOwner();

    const int kind;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaJuceKnob)
};
