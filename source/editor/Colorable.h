#pragma once

#include "ColourTable.h"
#include "core/EventAggregator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class CalderLookAndFeel;

/**
    The base of the program's own controls and of every page: a component that draws with the
    colour table and switches of the CalderLookAndFeel it is shown with, and repaints when the
    display is refreshed (event 1010 with a value above 0).

    The table is looked up at every call, not cached: a control painted before it was added to
    the editor would otherwise keep scheme 0 for good. Outside any CalderLookAndFeel a component
    draws with scheme 0 and both switches on. Message thread.
*/
class Colorable : public juce::Component,
                  public EventListener
{
public:
    /** aggregator may be null (a control made outside an instance). */
    Colorable (const juce::String& name, std::shared_ptr<EventAggregator> aggregator);
    ~Colorable() override;

    // Enabled means the component's state; the listener's flag is EventListener::setEnabled.
    using juce::Component::isEnabled;
    using juce::Component::setEnabled;

    /** The editor's colour table, or scheme 0. */
    const ColourTable& colours() const;

    /** The editor's "3d look" switch, or on. */
    bool drawsShadows() const;

    /** The editor's "thin knob line" switch, or on. */
    bool drawsThinLineKnobs() const;

    /** The editor's look and feel, or null. */
    CalderLookAndFeel* getCalderLookAndFeel() const;

    /** Repaints now on the message thread; from another thread only marks the repaint, which
        flushPendingRepaint performs. Any thread. */
    virtual void requestRepaint();

    /** Performs a repaint marked from another thread. Message thread. */
    virtual void flushPendingRepaint();

    void onEvent (int id, int value) override;

private:
    std::atomic<bool> repaintPending { false };

    JUCE_DECLARE_NON_COPYABLE (Colorable)
};
