#pragma once

#include "Colorable.h"

#include <functional>

/**
    A row of segments of which one is selected, each captioned with its number and a note name
    ("1", "c"; "2", "c#"; …). Pressing a segment selects it and calls onSelect. Message thread.
*/
class VorlaTextMultiButton : public Colorable
{
public:
    VorlaTextMultiButton (const juce::String& name, const juce::Font& font, std::shared_ptr<EventAggregator> aggregator,
                          std::function<void (VorlaTextMultiButton&)> onSelect);

    int getSelected() const noexcept { return selected; }

    /** Shows segment index selected, as the model has it: onSelect is not called. */
    void setSelected (int index);

    int getCount() const noexcept { return count; }
    void setCount (int numSegments);

    /** "i + 1", an empty line, then the note name of i in lower case ("c", "c#" … "b"). */
    static juce::String segmentCaption (int i);

    std::function<void (VorlaTextMultiButton&)> onSelect;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    juce::Font font;
    int selected = 0;
    int count = 3;
    bool pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaTextMultiButton)
};
