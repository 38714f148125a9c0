/*
 * Component that edits a spline shape of points and control handles with the mouse and writes it
 * back through a SplineShapeAccess. The editor works on its own SplinePointChain. Every change
 * goes through edited(), which writes the shape at once, arms an UpdateParamsFromPointsTimer for a
 * later write while the editor is visible, and repaints. Mouse handlers hit-test pixels into point
 * or handle targets, converting between pixels and unit shape coordinates over shapeArea. Edits
 * are bracketed in an edit-history gesture when the access has a history. Point and editor popup
 * menus run asynchronously and apply their results through the handle… methods.
 */
#include "SplineOscillatorEditor.h"

using Target = SplinePointChain::Target;
using Handle = SplinePointChain::Handle;

namespace
{
// Fills with almost no alpha, so the editor only tints the panel beneath it.
const juce::Colour kHoveredFill (0x08FFFFFF);
const juce::Colour kRestingFill (0x08000000);
const juce::Colour kGuideColour (0x80C8C8C8);
const juce::Colour kHoveredHandle (0xFFC8FFC8);

constexpr float kCurveThickness = 1.0f;
constexpr float kGuideThickness = 0.5f;
constexpr float kBorderThickness = 0.7f;
// Points are squares and control handles are circles. Each outline is slightly larger than its
// fill, so the black ring sits around the fill.
constexpr float kPointSize = 10.0f;
constexpr float kPointOutline = 11.0f;
constexpr float kControlSize = 8.0f;
constexpr float kControlOutline = 8.5f;
constexpr float kBarCorner = 3.0f;

// Value labels: offset from their point, and how far they step back from the right and bottom edges.
constexpr float kLabelOffset = 3.0f;
constexpr int kLabelWidth = 300;
constexpr int kLabelHeight = 20;
constexpr float kLabelRoomRight = 53.0f;
constexpr float kLabelRoomBelow = 23.0f;
constexpr float kLabelStepLeft = 50.0f;
constexpr float kLabelStepUp = 20.0f;
constexpr int kCornerLabelWidth = 200;
constexpr int kCornerLabelRoomRight = 16; // clear of an end point in the top-right corner

// Only vertical or horizontal modulation of a handle that exists gets a draggable range bar.
bool hasBar (const SplinePointChain::Point& p, Handle h)
{
    const auto mode = p.modulationOf (h).mode;
    return p.has (h) && (mode == SplinePointChain::kVerticalModulation || mode == SplinePointChain::kHorizontalModulation);
}
} // namespace

//==============================================================================
UpdateParamsFromPointsTimer::UpdateParamsFromPointsTimer (std::function<void()> f) : writeBack (std::move (f)) {}

// When the timer is idle, it starts with the first delay. When it is running, arm only sets
// pending, so any number of arms during one wait collapse into a single extra run.
void UpdateParamsFromPointsTimer::arm()
{
    if (isTimerRunning())
        pending = true;
    else
        startTimer (kFirstDelayMs);
}

// Stops the timer, then writes. If an arm came in meanwhile, it runs once more after
// kAgainDelayMs. So two arms during the first delay give two writes, not three.
void UpdateParamsFromPointsTimer::fire()
{
    stopTimer();
    writeBack();

    if (pending)
    {
        pending = false;
        startTimer (kAgainDelayMs);
    }
}

//==============================================================================
SplineOscillatorEditor::SplineOscillatorEditor (const juce::String& name, std::shared_ptr<EventAggregator> aggregator,
                                                SplineShapeAccess shapeAccess, const juce::Font& font)
    : Colorable (name, std::move (aggregator)),
      access (std::move (shapeAccess)),
      labelFont (font),
      writeBackTimer ([this] { writeBackIfVisible(); })
{
    // Both read and write are required: the constructor and every writeBack use them.
    jassert (access.read != nullptr && access.write != nullptr);

    // If the stored shape cannot be turned into a chain, the chain keeps its default, and
    // writeBack stores that default so the model matches what is drawn.
    if (auto stored = SplinePointChain::fromShape (access.read()))
        chain = *stored;
    else
        writeBack(); // the default shape, as the curve builders make it of an unusable one
}

SplineOscillatorEditor::~SplineOscillatorEditor()
{
    stopListening();
}

void SplineOscillatorEditor::setValueLabels (bool on)
{
    valueLabels = on;
    repaint();
}

juce::String SplineOscillatorEditor::getCornerLabel() const
{
    // Empty when no label function has been set.
    return labelText != nullptr ? labelText() : juce::String();
}

juce::String SplineOscillatorEditor::getValueLabel (int point) const
{
    // Empty when labels are off, no formatter is set, or the point index is out of range.
    if (! valueLabels || valueText == nullptr || ! juce::isPositiveAndBelow (point, chain.size()))
        return {};

    return valueText (chain[point].y);
}

void SplineOscillatorEditor::setValueTextFunction (std::function<juce::String (double)> f) { valueText = std::move (f); }
void SplineOscillatorEditor::setLabelFunction (std::function<juce::String()> f) { labelText = std::move (f); }
void SplineOscillatorEditor::setChangeFunction (std::function<void()> f) { onChange = std::move (f); }

//==============================================================================
juce::Rectangle<float> SplineOscillatorEditor::shapeArea() const noexcept
{
    // Shape coordinates 0–1 map onto the component's bounds shrunk by kInsetPx on every side.
    return getLocalBounds().toFloat().reduced (kInsetPx);
}

juce::Point<float> SplineOscillatorEditor::toPixels (double x, double y) const noexcept
{
    const auto area = shapeArea();
    // With an area at x 5 and 100 px wide, the shape x 0.5 maps to pixel 55.
    return { area.getX() + (float) (x * area.getWidth()), area.getY() + (float) (y * area.getHeight()) };
}

juce::Point<double> SplineOscillatorEditor::toShape (juce::Point<float> p) const noexcept
{
    const auto area = shapeArea();
    // The inverse of toPixels. A zero-sized axis gives 0 instead of dividing by zero. A pixel
    // outside the area gives a value outside 0–1, and that value is passed on unchanged.
    return { area.getWidth() > 0.0f ? (double) (p.x - area.getX()) / area.getWidth() : 0.0,
             area.getHeight() > 0.0f ? (double) (p.y - area.getY()) / area.getHeight() : 0.0 };
}

std::optional<Target> SplineOscillatorEditor::hitTest (juce::Point<float> pixels) const
{
    const auto area = shapeArea();

    // An empty area has nothing to hit.
    if (area.isEmpty())
        return {};

    const auto at = toShape (pixels);
    // The pixel reach is turned into shape units per axis: 10 px over a 200 px wide area gives
    // 0.05 across.
    const auto reach = [area] (float px) { return SplinePointChain::Reach { px / area.getWidth(), px / area.getHeight() }; };
    return chain.hitTest (at.x, at.y, reach (kPointReachPx), reach (kControlReachPx));
}

juce::Rectangle<float> SplineOscillatorEditor::barOf (Target t) const
{
    const auto& p = chain[t.index];
    const auto& m = p.modulationOf (t.handle);
    const auto centre = toPixels (p.xOf (t.handle), p.yOf (t.handle));

    // A vertical bar is kBarThicknessPx wide and amount × area height tall, centred on the handle.
    // An amount of 0.5 over 200 px gives a 100 px bar reaching 50 px each way, which matches how
    // mouseDrag derives the amount.
    if (m.mode == SplinePointChain::kVerticalModulation)
        return juce::Rectangle<float> (kBarThicknessPx, (float) m.amount * shapeArea().getHeight()).withCentre (centre);

    return juce::Rectangle<float> ((float) m.amount * shapeArea().getWidth(), kBarThicknessPx).withCentre (centre);
}

//==============================================================================
void SplineOscillatorEditor::writeBack()
{
    // Values past the point records are not the editor's: they stay as stored.
    auto shape = access.read();
    chain.writeTo (shape);
    access.write (shape);

    // onChange is only called while the editor is showing on screen.
    if (isShowing() && onChange != nullptr)
        onChange();
}

void SplineOscillatorEditor::writeBackIfVisible()
{
    // A hidden editor skips the delayed write.
    if (isVisible())
        writeBack();
}

void SplineOscillatorEditor::beginGesture()
{
    // Only one gesture is opened at a time. Without a history, none is opened.
    if (access.history != nullptr && ! gesture.has_value())
        gesture.emplace (*access.history);
}

void SplineOscillatorEditor::edited()
{
    // Writes now and arms the timer, so one more write follows after the delay.
    writeBack();
    writeBackTimer.arm();
    repaint();
}

//==============================================================================
juce::PopupMenu SplineOscillatorEditor::createPointMenu (Target t) const
{
    juce::PopupMenu menu;

    // "delete" is offered only when the chain allows removing this target.
    if (chain.canDelete (t))
        menu.addItem (kDelete, "delete");

    // Insert items are offered only for an in-range point that is not an end point and that the
    // chain allows inserting after.
    if (juce::isPositiveAndBelow (t.index, chain.size()) && ! chain.isEnd (t.index))
    {
        menu.addSeparator();

        if (chain.canInsertAfter (t.index))
        {
            menu.addItem (kAddLinear, "Add Linear after");
            menu.addItem (kAddQuadratic, "Add Quadratic after");
            menu.addItem (kAddCubic, "Add Cubic after");
        }
    }

    return menu;
}

void SplineOscillatorEditor::handlePointMenuResult (Target t, int id)
{
    // mouseDown opens no gesture for a popup click, so the menu result opens its own and closes it
    // below, making the change one edit.
    beginGesture();
    auto changed = false;

    switch (id)
    {
        case kDelete: changed = chain.remove (t); break;
        case kAddLinear: changed = chain.insertAfter (t.index, SplineFormat::PointType::kLinear, ClassicRand::thisThread()); break;
        case kAddQuadratic: changed = chain.insertAfter (t.index, SplineFormat::PointType::kQuadratic, ClassicRand::thisThread()); break;
        case kAddCubic: changed = chain.insertAfter (t.index, SplineFormat::PointType::kCubic, ClassicRand::thisThread()); break;
        default: break;
    }

    if (changed)
    {
        // Insertion and removal renumber the points, so the stored targets are dropped.
        hoveredHandle.reset();
        pressedHandle.reset();
        edited();
    }

    gesture.reset();
}

juce::PopupMenu SplineOscillatorEditor::createEditorMenu()
{
    juce::PopupMenu menu;
    menu.addItem (kNormalise, "normalize");
    menu.addItem (kRandomise, "randomize current points");
    return menu;
}

void SplineOscillatorEditor::handleEditorMenuResult (int id)
{
    beginGesture();

    if (id == kNormalise)
    {
        // normalise reports whether anything changed. randomise always counts as an edit.
        if (chain.normalise())
            edited();
    }
    else if (id == kRandomise)
    {
        chain.randomise (ClassicRand::thisThread());
        edited();
    }

    gesture.reset();
}

void SplineOscillatorEditor::showMenu (juce::PopupMenu menu, juce::Point<int> at, std::function<void (int)> onResult)
{
    // A result that arrives after the editor went is dropped.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                        [safe = SafePointer<SplineOscillatorEditor> (this), onResult] (int id)
                        {
                            // An id of 0 means the menu was dismissed without a choice. The
                            // SafePointer becomes null if the editor was deleted while the menu
                            // was open.
                            if (safe != nullptr && id != 0)
                                onResult (id);
                        });
}

//==============================================================================
void SplineOscillatorEditor::mouseMove (const juce::MouseEvent& e)
{
    hovered = true;
    hoveredHandle = hitTest (e.position);
    repaint();
}

void SplineOscillatorEditor::mouseEnter (const juce::MouseEvent& e) { mouseMove (e); }

void SplineOscillatorEditor::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    hoveredHandle.reset();
    repaint();
}

void SplineOscillatorEditor::mouseDown (const juce::MouseEvent& e)
{
    // Popup clicks open no gesture; their menu results open their own.
    if (! e.mods.isPopupMenu())
        beginGesture();

    hovered = true;
    hoveredHandle = hitTest (e.position);

    // Off the handles but on the bar of the handle pressed last: the bar's range is dragged.
    if (! hoveredHandle && pressedHandle && ! e.mods.isPopupMenu() && hasBar (chain[pressedHandle->index], pressedHandle->handle)
        && barOf (*pressedHandle).contains (e.position))
    {
        // The pressed handle stays the target, so the drag keeps working on that handle's bar
        // while the pointer is off the handle.
        barDrag = BarDrag { *pressedHandle };
        return;
    }

    // Pressing empty space clears the pressed handle, which hides it as a bar-drag target.
    pressedHandle = hoveredHandle;

    if (e.mods.isPopupMenu())
    {
        if (hoveredHandle)
            showMenu (createPointMenu (*hoveredHandle), e.getScreenPosition(),
                      [this, t = *hoveredHandle] (int id) { handlePointMenuResult (t, id); });
        else
            showMenu (createEditorMenu(), e.getScreenPosition(), [this] (int id) { handleEditorMenuResult (id); });
    }

    repaint();
}

void SplineOscillatorEditor::mouseDrag (const juce::MouseEvent& e)
{
    // Dragging with the popup-menu button does nothing.
    if (e.mods.isPopupMenu())
        return;

    if (barDrag)
    {
        const auto t = barDrag->target;
        const auto& p = chain[t.index];
        const auto centre = toPixels (p.xOf (t.handle), p.yOf (t.handle));
        const auto vertical = p.modulationOf (t.handle).mode == SplinePointChain::kVerticalModulation;
        // The amount is twice the pointer's distance from the handle over the area's size, so the
        // bar's edge follows the pointer. A pointer 30 px above the handle in a 200 px tall area
        // gives 0.3, a 60 px bar.
        const auto amount = vertical ? 2.0 * std::abs (e.position.y - centre.y) / shapeArea().getHeight()
                                     : 2.0 * std::abs (e.position.x - centre.x) / shapeArea().getWidth();

        if (chain.setModulationAmount (t, amount))
            edited();

        return;
    }

    // Only the handle hit at mouseDown moves. hoveredHandle is not re-hit-tested while dragging,
    // so a fast drag does not lose the handle.
    if (! hoveredHandle)
        return;

    const auto at = toShape (e.position);

    // An unchanged position writes nothing.
    if (chain.moveHandle (*hoveredHandle, at.x, at.y))
        edited();
}

void SplineOscillatorEditor::mouseUp (const juce::MouseEvent& e)
{
    // Releasing the mouse ends the gesture, so a whole drag is one edit.
    gesture.reset();
    barDrag.reset();
    hovered = true;
    hoveredHandle = hitTest (e.position);
    repaint();
}

void SplineOscillatorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        return;

    const auto target = hitTest (e.position);
    const auto at = toShape (e.position);
    // A double click on a handle changes that handle; a double click on empty space acts at that
    // shape position.
    const auto changed = target ? chain.doubleClickHandle (*target) : chain.doubleClickSpace (at.x, at.y);

    if (changed)
    {
        // The chain's numbering may have moved under the handles.
        pressedHandle.reset();
        // The hit test is redone so that hover refers to the new numbering.
        hoveredHandle = hitTest (e.position);
        edited();
    }
}

//==============================================================================
void SplineOscillatorEditor::paint (juce::Graphics& g)
{
    const auto& table = colours();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (hovered ? kHoveredFill : kRestingFill);
    g.fillRect (bounds);

    if (hovered)
    {
        g.setColour (table.outlineColour);
        g.drawRect (bounds.reduced (0.5f), kBorderThickness);
    }

    // Drawing order is bars, then curve and guides, then handles, then labels, so the labels are
    // never covered.
    paintBars (g);
    paintCurve (g);
    paintHandles (g);
    paintLabels (g);
}

void SplineOscillatorEditor::paintBars (juce::Graphics& g) const
{
    const auto& table = colours();

    for (int i = 0; i < chain.size(); ++i)
    {
        for (auto h : { Handle::point, Handle::cp1, Handle::cp2 })
        {
            if (! hasBar (chain[i], h))
                continue;

            const auto pressed = pressedHandle == Target { i, h };
            const auto bar = barOf ({ i, h });
            g.setColour (pressed ? table.activeColour : table.controlColour);
            g.fillRoundedRectangle (bar, kBarCorner);
            g.setColour (pressed ? table.accentColour : table.panelColour);
            g.drawRoundedRectangle (bar, kBarCorner, 1.0f);
        }
    }
}

void SplineOscillatorEditor::paintCurve (juce::Graphics& g) const
{
    juce::Path curve;
    // Each point's type describes the segment from the previous point to it, so drawing starts at
    // the first point.
    curve.startNewSubPath (toPixels (chain[0].x, chain[0].y));

    for (int i = 1; i < chain.size(); ++i)
    {
        const auto& q = chain[i];
        const auto end = toPixels (q.x, q.y);

        if (q.type == SplineFormat::PointType::kQuadratic)
            curve.quadraticTo (toPixels (q.cp1x, q.cp1y), end);
        else if (q.type == SplineFormat::PointType::kCubic)
            curve.cubicTo (toPixels (q.cp1x, q.cp1y), toPixels (q.cp2x, q.cp2y), end);
        else
            curve.lineTo (end);
    }

    g.setColour (colours().accentColour);
    g.strokePath (curve, juce::PathStrokeType (kCurveThickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Guides from each curved segment's start through its control points to its end.
    g.setColour (kGuideColour);

    for (int i = 1; i < chain.size(); ++i)
    {
        const auto& q = chain[i];

        // Guides are drawn only for curved segments, marked by the point having a first control
        // handle.
        if (! q.hasCp1())
            continue;

        juce::Path guide;
        guide.startNewSubPath (toPixels (chain[i - 1].x, chain[i - 1].y));
        guide.lineTo (toPixels (q.cp1x, q.cp1y));

        if (q.hasCp2())
            guide.lineTo (toPixels (q.cp2x, q.cp2y));

        guide.lineTo (toPixels (q.x, q.y));
        g.strokePath (guide, juce::PathStrokeType (kGuideThickness));
    }
}

void SplineOscillatorEditor::paintHandles (juce::Graphics& g) const
{
    const auto& table = colours();
    // The hovered handle is filled light green; every other handle gets the active colour.
    const auto fillOf = [this, &table] (int i, Handle h) { return hoveredHandle == Target { i, h } ? kHoveredHandle : table.activeColour; };

    for (int i = 0; i < chain.size(); ++i)
    {
        const auto& p = chain[i];

        // Control handles are drawn first, so the point's square covers them where they overlap.
        for (auto h : { Handle::cp1, Handle::cp2 })
        {
            if (! p.has (h))
                continue;

            const auto centre = toPixels (p.xOf (h), p.yOf (h));
            g.setColour (fillOf (i, h));
            g.fillEllipse (juce::Rectangle<float> (kControlSize, kControlSize).withCentre (centre));
            g.setColour (juce::Colours::black);
            g.drawEllipse (juce::Rectangle<float> (kControlOutline, kControlOutline).withCentre (centre), 0.5f);
        }

        const auto centre = toPixels (p.x, p.y);
        g.setColour (fillOf (i, Handle::point));
        g.fillRect (juce::Rectangle<float> (kPointSize, kPointSize).withCentre (centre));
        g.setColour (juce::Colours::black);
        g.drawRect (juce::Rectangle<float> (kPointOutline, kPointOutline).withCentre (centre), 1.0f);
    }
}

void SplineOscillatorEditor::paintLabels (juce::Graphics& g) const
{
    // In the scheme's text colour: the editors lie on panels of every shade.
    g.setColour (colours().textColour);
    g.setFont (labelFont);

    if (valueLabels && valueText != nullptr)
    {
        for (const auto& p : chain.getPoints())
        {
            auto at = toPixels (p.x, p.y) + juce::Point<float> (kLabelOffset, kLabelOffset);

            // A label that would run past the right edge moves 50 px left. In a 300 px editor, a
            // point at x 260 puts the label at 263; 263 + 53 − 3 = 313 > 300, so it moves to 213.
            if (at.x + kLabelRoomRight - kLabelOffset > (float) getWidth())
                at.x -= kLabelStepLeft;

            // The same rule applies at the bottom edge, moving the label 20 px up.
            if (at.y + kLabelRoomBelow - kLabelOffset > (float) getHeight())
                at.y -= kLabelStepUp;

            g.drawText (valueText (p.y), juce::Rectangle<float> (at.x, at.y, (float) kLabelWidth, (float) kLabelHeight),
                        juce::Justification::topLeft, false);
        }
    }

    // The corner label is right-aligned at the top, 16 px in from the right edge.
    if (labelText != nullptr)
        g.drawText (getCornerLabel(), juce::Rectangle<int> (getWidth() - kCornerLabelWidth - kCornerLabelRoomRight, 0, kCornerLabelWidth, kLabelHeight),
                    juce::Justification::topRight, false);
}
