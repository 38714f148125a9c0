#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The program's horizontal slider: 0..1 in steps of 0.001, no text box, drawn by the look and
    feel. A centred slider's bar grows from the middle and a double-click returns it to 0.5;
    otherwise the bar grows from the left and a double-click returns 0. Message thread.
*/
class VorlaJuceSlider : public juce::Slider
{
public:
    static constexpr int kWidth = 100;
    static constexpr int kHeight = 10;

    explicit VorlaJuceSlider (const juce::String& name, bool centred = true);

    bool isCentred() const noexcept { return centred; }

    void paint (juce::Graphics&) override;

    // The track the thumb follows comes from the look and feel, which a new parent may change
    // without a resize.
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;

private:
    const bool centred;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaJuceSlider)
};
