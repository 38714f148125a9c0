#pragma once

#include "Colorable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/**
    A choice stepped by clicks: the left half steps down, the right half steps up, both wrapping
    around; a right click opens the list of all choices below the control. The choice is stored
    as index / 100, the encoding of the choice parameters.

    A user's change writes the bound parameter (as one gesture), announces the change with
    event 1001 (kChoiceChanged) and calls onChange; a value from the model is only shown.
    Painting never changes the value: an index outside the items shows the caption when there
    is one, else the nearest item. With no items the control is a button that calls onClick.
    Message thread.
*/
class MultiChoice : public Colorable
{
public:
    /** parameterIndex is announced with event 1001 (−1: no announcement). */
    MultiChoice (const juce::String& name, const juce::Font& font, int parameterIndex, std::shared_ptr<EventAggregator> aggregator);

    /** The texts shown in the control and offered in the list, one per choice. */
    void setItems (const juce::StringArray& items);
    void setMenuItems (const juce::StringArray& menuItems);

    /** The parameter a user's change writes, or null. It must outlive the control. */
    void setParameter (juce::AudioProcessorParameter* parameter);

    /** Shows the bound parameter's value. Message thread. */
    void refreshFromModel();

    /** The stored value (index / 100), shown without notifying anyone. */
    void setValue (double value);
    double getValue() const noexcept { return value; }

    /** The index the value encodes; may lie outside the items. */
    int getIndex() const noexcept;

    /** The index shown: getIndex clamped to the items. */
    int getShownIndex() const noexcept;

    /** Sets the choice without notification; a negative index means the last item. */
    void setIndex (int index);

    /** The shown item's text; the caption when there are no items or the index lies outside
        them and the caption is not empty. */
    juce::String getSelectedText() const;
    void setCaption (const juce::String& text);

    void setFont (const juce::Font& newFont);

    int getItemCount() const noexcept { return items.size(); }
    const juce::StringArray& getItems() const noexcept { return items; }
    const juce::StringArray& getMenuItems() const noexcept { return menuItems; }
    int getParameterIndex() const noexcept { return parameterIndex; }

    /** A user's step down or up: wraps around, then notifyChanged. */
    void stepDown();
    void stepUp();

    /** The list a right click opens: one item per menu text, ids 1..N, the shown one ticked. */
    juce::PopupMenu createMenu() const;

    /** The list's answer: id k chooses item k − 1 and notifies; 0 (dismissed) changes nothing. */
    void chooseMenuItem (int id);

    std::function<void()> onClick;
    std::function<void (MultiChoice&)> onChange;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

protected:
    /** A user changed the choice: writes the parameter, posts 1001, calls onChange. */
    virtual void notifyChanged();

private:
    void step (int delta);

    juce::Font font;
    const int parameterIndex;
    juce::AudioProcessorParameter* parameter = nullptr;
    juce::StringArray items, menuItems;
    juce::String caption;
    double value = 0.0;
    bool hoverLeft = false, hoverRight = false, pressed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiChoice)
};
