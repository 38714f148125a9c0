/*
 * Draws and drives a row of selectable segments. paint lays the segments side by side across the
 * width: the selected one is in the active colour, the others in the button colour, with a divider
 * before each but the first and a caption from segmentCaption. mouseDown maps the press position
 * to a segment, stores it and calls onSelect; mouseUp and mouseExit only clear the pressed offset.
 * setSelected and setCount change the state and repaint without calling onSelect.
 */
#include "VorlaTextMultiButton.h"

#include "VorlaTextButton.h"

namespace
{
constexpr float kCorner = 6.0f;

/** A segment with optionally rounded left and right corners (control points at 0.45 of the
    radius, a softer curve than a circle). */
juce::Path segmentShape (juce::Rectangle<float> r, bool roundLeft, bool roundRight)
{
    // Radii are capped at half the segment's sides so that opposite corners never overlap: a 10 px
    // high segment gets ry = 5 even though kCorner is 6.
    const auto rx = juce::jmin (r.getWidth() / 2.0f, kCorner), ry = juce::jmin (r.getHeight() / 2.0f, kCorner);
    constexpr float k = 0.45f;
    const auto l = r.getX(), t = r.getY(), right = r.getRight(), b = r.getBottom();
    juce::Path p;

    if (roundLeft)
        p.startNewSubPath (l + rx, t);
    else
        p.startNewSubPath (l, t);

    if (roundRight)
    {
        p.lineTo (right - rx, t);
        p.cubicTo (right - rx * k, t, right, t + ry * k, right, t + ry);
        p.lineTo (right, b - ry);
        p.cubicTo (right, b - ry * k, right - rx * k, b, right - rx, b);
    }
    else
    {
        p.lineTo (right, t);
        p.lineTo (right, b);
    }

    // The path runs clockwise from the top left, so the left corners are drawn last and close back
    // on the start point.
    if (roundLeft)
    {
        p.lineTo (l + rx, b);
        p.cubicTo (l + rx * k, b, l, b - ry * k, l, b - ry);
        p.lineTo (l, t + ry);
        p.cubicTo (l, t + ry * k, l + rx * k, t, l + rx, t);
    }
    else
    {
        p.lineTo (l, b);
    }

    p.closeSubPath();
    return p;
}
} // namespace

VorlaTextMultiButton::VorlaTextMultiButton (const juce::String& name, const juce::Font& captionFont,
                                            std::shared_ptr<EventAggregator> aggregator,
                                            std::function<void (VorlaTextMultiButton&)> selectCallback)
    : Colorable (name, std::move (aggregator)), onSelect (std::move (selectCallback)), font (captionFont)
{
}

void VorlaTextMultiButton::setSelected (int index)
{
    if (selected != index)
    {
        selected = index;
        repaint();
    }
}

void VorlaTextMultiButton::setCount (int numSegments)
{
    count = juce::jmax (1, numSegments);
    repaint();
}

juce::String VorlaTextMultiButton::segmentCaption (int i)
{
    static const char* const kNoteNames[] = { "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b" };
    // The double modulo keeps negative indices in range: i = −1 gives "0" and "b", and i = 13
    // gives "14" and "c#".
    return juce::String (i + 1) + "\n\n" + kNoteNames[((i % 12) + 12) % 12];
}

void VorlaTextMultiButton::paint (juce::Graphics& g)
{
    const auto& c = colours();
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (drawsShadows())
        drawButtonEdges (g, w, h, kCorner);

    // A pressed button draws its segments half a pixel lower.
    const auto top = pressed ? 1.5f : 1.0f;
    const auto segmentWidth = w / (float) count;

    for (int i = 0; i < count; ++i)
    {
        const auto last = i == count - 1;
        // Segments start 1 px in and the last one is 2 px narrower, so the row ends 1 px short of
        // the right edge: with w = 90 and 3 segments they start at 1, 31 and 61, and the last one
        // ends at 89.
        const juce::Rectangle<float> segment ((float) i * segmentWidth + 1.0f, top, segmentWidth - (last ? 2.0f : 0.0f), h - 2.0f);
        g.setColour (i == selected ? c.activeColour : c.buttonColour);
        g.fillPath (segmentShape (segment, i == 0, last));

        if (i > 0)
        {
            g.setColour (c.outlineColour);
            g.drawVerticalLine ((int) segment.getX(), top, top + h - 2.0f);
        }

        g.setColour (c.textColour);
        g.setFont (font);
        g.drawFittedText (segmentCaption (i), juce::Rectangle<float> (segment.getX(), 1.0f, segmentWidth - 2.0f, h - 2.0f).toNearestInt(),
                          juce::Justification::centred, 3);
    }
}

void VorlaTextMultiButton::mouseDown (const juce::MouseEvent& e)
{
    // The zero-width check also keeps the division below from dividing by zero.
    if (! isEnabled() || getWidth() <= 0)
        return;

    pressed = true;
    // Integer division maps x to a segment: with width 90 and 3 segments, x = 45 gives 135 / 90 =
    // 1. jlimit keeps x = 90 or beyond on the last segment.
    selected = juce::jlimit (0, count - 1, count * e.x / getWidth());
    repaint();

    // onSelect runs on every press, including a press on the segment that is already selected.
    if (onSelect)
        onSelect (*this);
}

void VorlaTextMultiButton::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void VorlaTextMultiButton::mouseExit (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}
