#pragma once

#include "Colorable.h"

#include <functional>

class VorlaTextButton;

/** Receives the clicks of VorlaTextButtons. */
class VorlaTextButtonListener
{
public:
    virtual ~VorlaTextButtonListener() = default;

    /** Message thread, as the button is pressed. */
    virtual void textButtonClicked (VorlaTextButton& button) = 0;
};

/**
    The program's push or toggle button with its caption (the component name), drawn from the
    colour table. It acts on press, not release; a toggle flips first. A right click does
    nothing. Message thread.
*/
class VorlaTextButton : public Colorable
{
public:
    /** listener may be null; it must outlive the button. */
    VorlaTextButton (const juce::String& name, const juce::Font& font, std::shared_ptr<EventAggregator> aggregator,
                     VorlaTextButtonListener* listener, bool isToggle, bool drawText = true, bool verticalText = false);

    bool getToggleState() const noexcept { return toggleState; }

    /** Sets the state as the model has it: no listener is called. */
    void setToggleState (bool on);

    bool isPressed() const noexcept { return pressed; }
    bool isHovered() const noexcept { return hovered; }

    /** Called after the listener on every click. */
    std::function<void (VorlaTextButton&)> onClick;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;

    /** Most characters a vertical caption draws, one per line. */
    static constexpr int kMaxVerticalCharacters = 63;

private:
    juce::Font font;
    VorlaTextButtonListener* listener;
    const bool isToggle, drawText, verticalText;
    bool toggleState = false, pressed = false, hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaTextButton)
};

/** Draws the raised edges of the 3d look around a button or choice of size w × h. */
void drawButtonEdges (juce::Graphics& g, float w, float h, float corner);
