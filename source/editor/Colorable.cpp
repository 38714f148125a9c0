/*
 * Finds the CalderLookAndFeel by dynamic_cast on every call, and without one falls back to scheme
 * 0 with both switches on. A repaint asked for off the message thread is kept in an atomic flag
 * until flushPendingRepaint, called on the message thread, carries it out.
 */
#include "Colorable.h"

#include "CalderLookAndFeel.h"

Colorable::Colorable (const juce::String& name, std::shared_ptr<EventAggregator> aggregator)
    : juce::Component (name), EventListener (std::move (aggregator), name)
{
    subscribeTo (EventIds::kRefreshDisplay);
}

Colorable::~Colorable()
{
    stopListening();
}

CalderLookAndFeel* Colorable::getCalderLookAndFeel() const
{
    return dynamic_cast<CalderLookAndFeel*> (&getLookAndFeel());
}

const ColourTable& Colorable::colours() const
{
    if (auto* calder = getCalderLookAndFeel())
        return calder->getColourTable();

    return ColourTable::builtIn();
}

bool Colorable::drawsShadows() const
{
    auto* calder = getCalderLookAndFeel();
    return calder == nullptr || calder->drawsShadows();
}

bool Colorable::drawsThinLineKnobs() const
{
    auto* calder = getCalderLookAndFeel();
    return calder == nullptr || calder->drawsThinLineKnobs();
}

void Colorable::requestRepaint()
{
    // Only a thread holding the message lock repaints at once; any other caller leaves the flag
    // set, and a later flushPendingRepaint performs the repaint.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        repaintPending = false;
        repaint();
    }
    else
    {
        repaintPending = true;
    }
}

void Colorable::flushPendingRepaint()
{
    if (repaintPending.load())
        requestRepaint();
}

void Colorable::onEvent (int id, int value)
{
    if (id == EventIds::kRefreshDisplay && value > 0)
        requestRepaint();
}
