/*
 * Shows a choice as a box split in halves: a click on the left half steps to the previous item and
 * a click on the right half to the next, wrapping at the ends, and a right click opens a menu of
 * menuItems under the box. The choice is held as an encoded double, and the index is decoded from
 * it on each read. setValue, setIndex and refreshFromModel only change what is shown. Every user
 * change goes through notifyChanged, which writes the bound parameter, publishes kChoiceChanged
 * when a parameter index is set, and then calls onChange. With no items the box acts as a plain
 * button that calls onClick.
 */
#include "MultiChoice.h"

#include "ParameterBinding.h"
#include "core/ParameterArray.h"

MultiChoice::MultiChoice (const juce::String& name, const juce::Font& captionFont, int index, std::shared_ptr<EventAggregator> aggregator)
    : Colorable (name, std::move (aggregator)), font (captionFont), parameterIndex (index)
{
}

void MultiChoice::setItems (const juce::StringArray& newItems)
{
    items = newItems;
    repaint();
}

void MultiChoice::setMenuItems (const juce::StringArray& newMenuItems)
{
    menuItems = newMenuItems;
}

void MultiChoice::setParameter (juce::AudioProcessorParameter* p)
{
    parameter = p;
    // The bound parameter's current value is shown at once.
    refreshFromModel();
}

void MultiChoice::refreshFromModel()
{
    // Without a parameter the shown value stays as it is.
    if (parameter != nullptr)
        setValue (parameter->getValue());
}

void MultiChoice::setValue (double newValue)
{
    if (value != newValue)
    {
        value = newValue;
        repaint();
    }
}

int MultiChoice::getIndex() const noexcept
{
    return ParamLayout::decodeChoice (value);
}

int MultiChoice::getShownIndex() const noexcept
{
    // Clamped into the items: index 7 with five items shows item 4, and empty items give 0.
    return juce::jlimit (0, juce::jmax (0, items.size() - 1), getIndex());
}

void MultiChoice::setIndex (int index)
{
    // A negative index means the last item; with no items, −1 becomes 0 through the jmax below.
    if (index < 0)
        index = items.size() - 1;

    setValue (ParamLayout::encodeChoice (juce::jmax (0, index)));
}

juce::String MultiChoice::getSelectedText() const
{
    const auto outside = ! juce::isPositiveAndBelow (getIndex(), items.size());
    // The caption shows when there are no items, or when the index lies outside them and a caption
    // is set; otherwise the clamped item shows.
    return items.isEmpty() || (outside && caption.isNotEmpty()) ? caption : items[getShownIndex()];
}

void MultiChoice::setFont (const juce::Font& newFont)
{
    font = newFont;
    repaint();
}

void MultiChoice::setCaption (const juce::String& text)
{
    caption = text;
    repaint();
}

void MultiChoice::step (int delta)
{
    const auto n = items.size();

    if (n == 0)
        return;

    // A value from outside (a state, the host) may encode any index: bring it into range first.
    const auto current = ((getIndex() % n) + n) % n;
    // With five items: index 7 becomes 2, and a step down gives (2 − 1 + 5) % 5 = 1; from 0, a
    // step down gives 4.
    setIndex ((current + delta + n) % n);
    notifyChanged();
}

void MultiChoice::stepDown() { step (-1); }
void MultiChoice::stepUp() { step (1); }

juce::PopupMenu MultiChoice::createMenu() const
{
    juce::PopupMenu menu;
    const auto shown = getSelectedText();

    for (int i = 0; i < menuItems.size(); ++i)
        menu.addItem (i + 1, menuItems[i], true, menuItems[i] == shown);

    return menu;
}

void MultiChoice::chooseMenuItem (int id)
{
    // Rejects 0, which the menu returns when it is dismissed, and any id outside menuItems.
    if (id < 1 || id > menuItems.size())
        return;

    setIndex (id - 1);
    notifyChanged();
}

void MultiChoice::notifyChanged()
{
    if (parameter != nullptr)
        ParameterGesture::write (*parameter, (float) value);

    if (parameterIndex != -1)
        if (auto& aggregator = getAggregator())
            aggregator->publish (EventIds::kChoiceChanged, parameterIndex);

    // onChange runs last, after the parameter is written, so a callback reading getShownIndex sees
    // the new choice.
    if (onChange)
        onChange (*this);
}

//==============================================================================
void MultiChoice::paint (juce::Graphics& g)
{
    const auto& c = colours();
    const auto bounds = getLocalBounds().toFloat();
    const auto left = bounds.withWidth (bounds.getWidth() / 2.0f);
    const auto right = bounds.withTrimmedLeft (bounds.getWidth() / 2.0f);

    g.setColour (c.buttonColour);
    g.fillRect (bounds);

    if (pressed || hoverLeft || hoverRight)
    {
        g.setColour (pressed ? c.activeColour : c.controlColour);
        g.fillRect (hoverLeft ? left : right);
    }

    g.setColour (c.textColour);
    g.setFont (font);
    g.drawText (getSelectedText(), getLocalBounds().reduced (1), juce::Justification::centred, true);

    if (drawsShadows())
    {
        const auto w = bounds.getWidth(), h = bounds.getHeight();
        g.setColour (juce::Colour (0x30FFFFFF));
        g.drawLine (0.0f, 0.5f, w, 0.5f);
        g.drawLine (0.5f, 0.0f, 0.5f, h);
        g.setColour (juce::Colour (0x30000000));
        g.drawLine (0.0f, h - 0.5f, w, h - 0.5f);
        g.drawLine (w - 0.5f, 0.0f, w - 0.5f, h);
    }
}

void MultiChoice::mouseDown (const juce::MouseEvent& e)
{
    // With no items, the box acts as a button and never steps.
    if (items.isEmpty())
    {
        if (onClick)
            onClick();

        return;
    }

    if (e.mods.isRightButtonDown())
    {
        // Under the control, as a combo box opens, so the list never hides what it changes.
        createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                    [safe = SafePointer<MultiChoice> (this)] (int id)
                                    {
                                        if (safe != nullptr)
                                            safe->chooseMenuItem (id);
                                    });
        return;
    }

    pressed = true;
    // x at or below half the width counts as the left half: for a width of 50, x 0 to 25.
    hoverLeft = e.x <= getWidth() / 2;
    hoverRight = ! hoverLeft;
    repaint();

    // The step and its notification happen on press, not on release.
    if (hoverLeft)
        stepDown();
    else
        stepUp();
}

void MultiChoice::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void MultiChoice::mouseMove (const juce::MouseEvent& e)
{
    hoverLeft = e.x <= getWidth() / 2;
    hoverRight = ! hoverLeft;
    repaint();
}

void MultiChoice::mouseExit (const juce::MouseEvent&)
{
    hoverLeft = hoverRight = pressed = false;
    repaint();
}
