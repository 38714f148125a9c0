/*
 * Draws a rounded button face from the colour table, with light and dark edges when shadows are
 * on, and a caption laid out across or stacked one character per line. A press acts at once: it
 * flips a toggle's state, marks the button pressed and hovered, then calls the listener and then
 * onClick. Release, enter, exit and move only change the pressed and hovered flags that paint
 * reads. A disabled button is dimmed and ignores presses.
 */
#include "VorlaTextButton.h"

namespace
{
constexpr float kCorner = 6.0f;
constexpr float kDisabledAlpha = 0.2f;
} // namespace

// A light rounded rectangle at the top left and a dark one offset by 2 px give a raised edge; each
// is 2 px smaller than the component.
void drawButtonEdges (juce::Graphics& g, float w, float h, float corner)
{
    g.setColour (juce::Colour (0x30FFFFFF));
    g.fillRoundedRectangle (0.0f, 0.0f, w - 2.0f, h - 2.0f, corner);
    g.setColour (juce::Colour (0x30000000));
    g.fillRoundedRectangle (2.0f, 2.0f, w - 2.0f, h - 2.0f, corner);
}

VorlaTextButton::VorlaTextButton (const juce::String& name, const juce::Font& captionFont, std::shared_ptr<EventAggregator> aggregator,
                                  VorlaTextButtonListener* buttonListener, bool toggle, bool showText, bool vertical)
    : Colorable (name, std::move (aggregator)),
      font (captionFont),
      listener (buttonListener),
      isToggle (toggle),
      drawText (showText),
      verticalText (vertical)
{
}

void VorlaTextButton::setToggleState (bool on)
{
    if (toggleState != on)
    {
        toggleState = on;
        repaint();
    }
}

void VorlaTextButton::paint (juce::Graphics& g)
{
    const auto& c = colours();
    const auto enabled = isEnabled();
    const auto w = (float) getWidth(), h = (float) getHeight();
    // A disabled button never looks pressed, even if pressed is still set.
    const auto shownPressed = pressed && enabled;

    if (drawsShadows())
        drawButtonEdges (g, w, h, kCorner);

    // A toggle looks on while pressed or while its state is on; a plain button looks on only while
    // pressed.
    const auto off = isToggle ? ! shownPressed && ! toggleState : ! shownPressed;
    auto face = off ? (hovered && enabled ? c.controlColour : c.buttonColour) : c.activeColour;
    // The on face is drawn half a pixel further in, so it looks pushed down.
    const auto inset = off ? 1.0f : 1.5f;

    if (! enabled)
        face = face.withMultipliedAlpha (kDisabledAlpha);

    g.setColour (face);
    g.fillRoundedRectangle (inset, inset, w - 2.0f, h - 2.0f, kCorner);

    if (drawsShadows())
    {
        g.setColour (juce::Colour (0x20000000));
        g.drawRoundedRectangle (inset + 0.7f, inset + 0.7f, w - 4.0f, h - 3.0f, kCorner, 0.4f);
        g.setColour (juce::Colour (0x20FFFFFF));
        g.drawRoundedRectangle (inset + 1.1f, inset + 1.1f, w - 4.0f, h - 3.0f, kCorner, 0.4f);
    }

    if (! drawText)
        return;

    auto caption = getName();

    if (verticalText)
    {
        juce::StringArray characters;

        // At most kMaxVerticalCharacters characters are stacked, each one on its own line.
        for (auto ch : caption.substring (0, kMaxVerticalCharacters))
            characters.add (juce::String::charToString (ch));

        caption = characters.joinIntoString ("\n");
    }

    g.setColour (enabled ? c.textColour : c.textColour.withMultipliedAlpha (kDisabledAlpha));
    g.setFont (font);
    const auto area = getLocalBounds().reduced (1);

    if (verticalText)
        g.drawFittedText (caption, area, juce::Justification::centred, kMaxVerticalCharacters, 1.0f);
    else
        g.drawText (caption, area, juce::Justification::centred, true);
}

void VorlaTextButton::mouseDown (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // A right click only repaints: the toggle does not flip and no one is notified.
    if (e.mods.isRightButtonDown())
    {
        repaint();
        return;
    }

    if (isToggle)
        toggleState = ! toggleState;

    pressed = hovered = true;
    repaint();

    // The click acts on press. Listeners may delete the button (a page switch).
    const SafePointer<VorlaTextButton> self (this);

    if (listener != nullptr)
        listener->textButtonClicked (*this);

    // onClick is skipped if the button no longer exists, and also when the callback is empty.
    if (self != nullptr && onClick)
        onClick (*this);
}

void VorlaTextButton::mouseUp (const juce::MouseEvent&)
{
    // Release only changes the look; the click was already reported in mouseDown.
    pressed = false;
    repaint();
}

void VorlaTextButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    // Entering always shows the unpressed hover face.
    pressed = false;
    repaint();
}

void VorlaTextButton::mouseExit (const juce::MouseEvent&)
{
    pressed = hovered = false;
    repaint();
}

void VorlaTextButton::mouseMove (const juce::MouseEvent&)
{
    // Repaints only when hovered was not already set.
    if (! hovered)
    {
        hovered = true;
        repaint();
    }
}
