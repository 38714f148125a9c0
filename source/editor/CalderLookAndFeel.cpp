/*
 * Draws the editor's knobs, linear sliders, text buttons and page surfaces from one colour table
 * and two switches, drawShadows and thinLineKnobs, which every drawing method reads at paint time.
 * The constructor loads the texture images and fonts and applies scheme 0. setColourScheme swaps
 * the table and pushes matching colours into JUCE's popup-menu, label and slider colour ids. A
 * knob is drawn as shadow, body, texture, value arc, nut, pointer and rim, each layer painted over
 * the earlier ones. The page surfaces build their outlines with roundedBox and share the shadow,
 * texture and bevel helpers.
 */
#include "CalderLookAndFeel.h"

#include "VorlaJuceKnob.h"
#include "VorlaJuceSlider.h"

namespace
{
constexpr float kPi = juce::MathConstants<float>::pi;

// Panel texture opacity over knobs, boxes and panels; the page background uses the stronger value
// below.
constexpr float kPanelTextureOpacity = 0.05f;
constexpr float kBackgroundTextureOpacity = 0.15f;

/** A point at radius r and angle a (clockwise from twelve o'clock) around c. */
juce::Point<float> onCircle (juce::Point<float> c, float r, float a)
{
    return { c.x + r * std::sin (a), c.y - r * std::cos (a) };
}

// An image fill with the given transform and opacity; a rotation transform makes the texture turn
// with a knob.
juce::FillType textureFill (const juce::Image& image, const juce::AffineTransform& transform, float opacity)
{
    juce::FillType fill (image, transform);
    fill.setOpacity (opacity);
    return fill;
}
} // namespace

CalderLookAndFeel::CalderLookAndFeel()
    : images (ImageSet::load()), fonts (EditorFonts::create())
{
    // Applying scheme 0 here also sets the JUCE widget colours, so menus and labels match before
    // any scheme change.
    setColourScheme (0);
}

void CalderLookAndFeel::setColourScheme (int n)
{
    table = ColourTable::scheme (n);

    // JUCE's own widgets the editor shows: popup menus and labels.
    setColour (juce::PopupMenu::backgroundColourId, table.boxColour);
    setColour (juce::PopupMenu::textColourId, table.textColour);
    setColour (juce::PopupMenu::headerTextColourId, table.textColour);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, table.activeColour);
    // contrasting keeps highlighted menu text readable on whatever active colour the scheme uses.
    setColour (juce::PopupMenu::highlightedTextColourId, table.activeColour.contrasting());
    setColour (juce::Label::textColourId, table.textColour);
    // Transparent, so drawLinearSlider's background fill lets the page show through unless a
    // slider overrides this colour.
    setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
}

//==============================================================================
void CalderLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    auto w = width, h = height;

    // Room for the shadow.
    if (drawShadows)
    {
        // Knobs narrower than 30 pixels lose one pixel each way; wider ones lose two.
        const auto shrink = w >= 30 ? 2 : 1;
        w -= shrink;
        h -= shrink;
    }

    // Leaves 2 pixels of margin: a 50 by 50 knob with shadows shrinks to 48 and gets radius 22.
    const auto r = juce::jmin (w / 2, h / 2) - 2;

    // A component too small for a positive radius draws nothing.
    if (r <= 0)
        return;

    const juce::Point<float> centre ((float) (x + w / 2), (float) (y + h / 2));
    const auto radius = (float) r;
    const auto knob = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    // With the standard travel of 1.2π to 2.8π, sliderPos 0.5 gives 2π, which is twelve o'clock
    // and equals middle.
    const auto angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const auto middle = 0.5f * (rotaryStartAngle + rotaryEndAngle);
    const auto* ourKnob = dynamic_cast<VorlaJuceKnob*> (&slider);
    const auto bipolar = ourKnob != nullptr && ourKnob->isBipolar();
    // The rotating panel texture and the nut appear only when both switches are on.
    const auto textured = drawShadows && thinLineKnobs;

    if (drawShadows)
    {
        // The shadow distance grows with size: w = 48 gives about 2.9 pixels.
        const auto offset = (float) w / 25.0f + 1.0f;
        g.setColour (table.shadowColour);
        g.fillEllipse (knob.translated (offset, offset));
    }

    g.setColour (table.controlColour);
    g.fillEllipse (knob);

    if (textured)
    {
        g.setFillType (textureFill (images.panel, juce::AffineTransform::rotation (angle, centre.x, centre.y), kPanelTextureOpacity));
        g.fillEllipse (knob);
    }

    // The value arc: a ring with the thin line, else a wedge; a bipolar knob's grows from the top.
    const auto from = bipolar ? middle : rotaryStartAngle;

    // No arc is drawn when the value sits at its start, or at the middle for a bipolar knob,
    // because the segment would be empty.
    if (std::abs (angle - from) > 1.0e-4f)
    {
        // This is the hollow fraction of the radius: 0 gives a full wedge. Thin-line knobs wider
        // than 39 pixels get 0.9, and narrower ones get a thicker ring; w = 30 gives 0.85.
        const auto hole = ! thinLineKnobs ? 0.0f : (w > 39 ? 0.9f : 0.9f - (float) (40 - w) / 200.0f);
        juce::Path arc;
        arc.addPieSegment (knob, from, angle, hole);

        if (drawShadows)
        {
            g.setColour (table.shadowColour);
            g.fillPath (arc, juce::AffineTransform::translation (1.0f, 1.0f));
        }

        g.setColour (table.activeColour);
        g.fillPath (arc);
    }

    if (textured)
        drawKnobNut (g, centre, radius, angle, (float) w);

    const auto tip = onCircle (centre, radius, angle);

    if (drawShadows)
    {
        g.setColour (table.shadowColour);
        // Two offset lines, wide then narrow, form the pointer's shadow before the pointer is
        // drawn over them.
        g.drawLine ({ centre.translated (1.0f, 1.0f), tip.translated (1.0f, 1.0f) }, 1.7f);
        g.drawLine ({ centre.translated (2.0f, 2.0f), tip.translated (2.0f, 2.0f) }, 1.0f);
    }

    juce::Path pointer;
    // The bar is 1.7 wide and runs from the origin up to the rim at twelve o'clock. Rotating it by
    // angle about the origin and then moving it to centre lays it along the value.
    pointer.addRectangle (-0.85f, -radius, 1.7f, radius);
    g.setColour (table.accentColour);
    g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre));

    // The rim goes last, so its crescents lie over the body, arc and pointer.
    if (drawShadows)
        drawKnobRim (g, { x, y, w, h }, centre, radius);
}

void CalderLookAndFeel::drawKnobNut (juce::Graphics& g, juce::Point<float> centre, float radius, float angle, float width) const
{
    struct Star
    {
        float inner, outer;
        juce::uint8 edgeAlpha;
    };

    // Three stars, from largest to smallest; inner and outer are fractions of the radius, and each
    // star is drawn over the previous one.
    static constexpr Star kStars[] = { { 0.78f, 0.88f, 20 }, { 0.68f, 0.8f, 15 }, { 0.55f, 0.7f, 10 } };
    // The relief offset: width 20 gives 0.5 pixels, and widths from 32 up are capped at 0.8.
    const auto edge = juce::jmin (width / 40.0f, 0.8f);

    for (const auto& star : kStars)
    {
        // Twelve corners: six main ones with the points of a six-pointed star between them.
        juce::Path nut;

        for (int k = 0; k < 6; ++k)
        {
            // Corners lie every 60 degrees starting at the knob's angle, so the nut turns with the
            // value. Each star point sits 30 degrees past its corner at the larger radius.
            const auto a = angle + (float) k * kPi / 3.0f;
            const auto corner = onCircle (centre, star.inner * radius, a);
            const auto point = onCircle (centre, star.outer * radius, a + kPi / 6.0f);

            if (k == 0)
                nut.startNewSubPath (corner);
            else
                nut.lineTo (corner);

            nut.lineTo (point);
        }

        nut.closeSubPath();

        // A light copy shifted up-left and a dark copy shifted down-right, covered by the face,
        // leave thin light and dark edges around it.
        g.setColour (juce::Colours::white.withAlpha (star.edgeAlpha));
        g.fillPath (nut, juce::AffineTransform::translation (-edge, -edge));
        g.setColour (juce::Colours::black.withAlpha (star.edgeAlpha));
        g.fillPath (nut, juce::AffineTransform::translation (edge, edge));
        g.setColour (table.controlColour);
        g.fillPath (nut);
        // The grain rotates with the knob like the face.
        g.setFillType (textureFill (images.grain, juce::AffineTransform::rotation (angle, centre.x, centre.y), 0.026f));
        g.fillPath (nut);
    }
}

void CalderLookAndFeel::drawKnobRim (juce::Graphics& g, juce::Rectangle<int> area, juce::Point<float> centre, float radius) const
{
    // A crescent between the knob's circle and a slightly larger one moved down and right: a
    // sliver along the upper-left rim.
    constexpr float kFrom = -1.57f, kTo = 0.785f, kStep = 0.05f;
    const auto shifted = centre.translated (1.25f, 1.25f);
    juce::Path crescent;
    // The outer edge runs along the knob's circle from nine o'clock clockwise to half past one.
    crescent.startNewSubPath (onCircle (centre, radius, kFrom));

    for (auto a = kFrom + kStep; a < kTo; a += kStep)
        crescent.lineTo (onCircle (centre, radius, a));

    // Steps of 0.05 do not land exactly on kTo, so the endpoint is added explicitly; the same
    // holds for kFrom below.
    crescent.lineTo (onCircle (centre, radius, kTo));

    // The path returns along the shifted, slightly larger circle, which nearly coincides with the
    // knob's circle toward the lower right.
    for (auto a = kTo; a > kFrom; a -= kStep)
        crescent.lineTo (onCircle (shifted, radius + 0.25f, a));

    crescent.lineTo (onCircle (shifted, radius + 0.25f, kFrom));
    crescent.closeSubPath();

    g.setColour (juce::Colour (0x30FAFAFA));
    g.fillPath (crescent);

    // The pivot is the area's centre, rounded up for odd sizes.
    const auto pivotX = (float) (area.getX() + (area.getWidth() + 1) / 2);
    const auto pivotY = (float) (area.getY() + (area.getHeight() + 1) / 2);
    g.setColour (juce::Colour (0x30000000));
    // Dark copies rotated about 135 and 180 degrees clockwise cover the rim from half past one
    // round through six to about half past seven.
    g.fillPath (crescent, juce::AffineTransform::rotation (2.355f, pivotX, pivotY));
    g.fillPath (crescent, juce::AffineTransform::rotation (3.14f, pivotX, pivotY));
}

void CalderLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float,
                                          float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto w = (float) width;
    // The position comes from the value itself rather than the sliderPos arguments, clamped to
    // 0..1.
    const auto v = (float) juce::jlimit (0.0, 1.0, slider.valueToProportionOfLength (slider.getValue()));
    const auto* ourSlider = dynamic_cast<VorlaJuceSlider*> (&slider);
    const auto centred = ourSlider != nullptr && ourSlider->isCentred();
    constexpr float kBarHeight = 8.0f;

    // Saving and restoring the state limits the origin shift to this slider.
    g.saveState();
    g.setOrigin (x, y);

    g.setColour (slider.findColour (juce::Slider::backgroundColourId));
    g.fillRect (0, 0, width, height);

    g.setColour (table.trackColour);
    // The track is an 8-pixel bar along the top of the area, whatever the height.
    g.fillRoundedRectangle (0.0f, 0.0f, w, kBarHeight, 5.0f);

    g.setColour (table.activeColour);

    if (! centred)
        g.fillRoundedRectangle (0.0f, 0.0f, 0.8f * w * v + 10.0f, kBarHeight, 4.0f);
    else if (v > 0.5f)
        g.fillRect (w / 2.0f, 0.0f, (v - 0.5f) * 0.8f * w, kBarHeight);
    else
    {
        // Below the middle, the fill runs from w · v, kept at least 12, to the middle; v = 0.5
        // exactly gives zero width.
        const auto left = juce::jmax (12.0f, w * v);
        g.fillRect (left, 0.0f, w / 2.0f - left, kBarHeight);
    }

    // The thumb is a fifth of the width and its left edge moves over the first four fifths, so at
    // v = 1 its right edge reaches w.
    const auto thumbX = 0.8f * w * v;

    if (drawShadows)
    {
        g.setColour (table.shadowColour);
        g.fillRoundedRectangle (thumbX + 3.0f, 3.0f, 0.2f * w, kBarHeight, 4.0f);
    }

    g.setColour (table.accentThumb ? table.accentColour : table.controlColour);
    // accentThumb chooses between the accent and the control colour for the thumb.
    g.fillRoundedRectangle (thumbX, 0.0f, 0.2f * w, kBarHeight, 4.0f);

    if (drawShadows)
    {
        g.setFillType (textureFill (images.grain, {}, 0.04f));
        g.fillRoundedRectangle (thumbX, 0.0f, 0.2f * w, kBarHeight, 4.0f);
    }

    g.restoreState();
}

juce::Slider::SliderLayout CalderLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // Sliders of any other type keep LookAndFeel_V3's layout.
    if (dynamic_cast<VorlaJuceSlider*> (&slider) == nullptr)
        return juce::LookAndFeel_V3::getSliderLayout (slider);

    juce::Slider::SliderLayout layout;
    const auto bounds = slider.getLocalBounds();
    // A tenth comes off each side: 200 wide gives a 160-pixel track from x = 20. Only sliderBounds
    // is set, so there is no text box area.
    layout.sliderBounds = bounds.reduced (bounds.getWidth() / 10, 0);
    return layout;
}

//==============================================================================
void CalderLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                              bool isHighlighted, bool isDown)
{
    // The backgroundColour argument is ignored; every colour comes from the table.
    const auto w = (float) button.getWidth(), h = (float) button.getHeight();
    constexpr float kCorner = 12.0f;

    // A pressed button has no shadow, and its outline shifts 1 pixel down and right.
    if (drawShadows && ! isDown)
    {
        g.setColour (table.shadowColour);
        g.fillRoundedRectangle (1.5f, 1.5f, w - 2.0f, h - 2.0f, kCorner);
    }

    g.setColour (button.isEnabled() ? table.outlineColour : table.outlineColour.withMultipliedAlpha (0.5f));
    g.fillRoundedRectangle (isDown ? 1.0f : 0.0f, isDown ? 1.0f : 0.0f, w - 2.0f, h - 2.0f, kCorner);

    // The face sits 2.2 pixels in, or 3.2 when pressed, and is 6.4 pixels smaller than the button
    // either way.
    const auto inset = isDown ? 3.2f : 2.2f;
    const juce::Rectangle<float> face (inset, inset, w - 6.4f, h - 6.4f);
    // Face colour by state: active when pressed, control when hovered, button colour otherwise.
    g.setColour (isDown ? table.activeColour : (isHighlighted ? table.controlColour : table.buttonColour));
    g.fillRoundedRectangle (face, kCorner);

    if (drawShadows)
    {
        g.setFillType (textureFill (images.grain, {}, 0.03f));
        g.fillRoundedRectangle (face, kCorner);
    }
}

juce::Font CalderLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return fonts.button;
}

void CalderLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    // Pressed text switches to the control colour unless the scheme's pressedTextKeepsColour is
    // set; disabled text is then made half transparent.
    auto colour = isDown && ! table.pressedTextKeepsColour ? table.controlColour : table.textColour;

    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);

    g.setColour (colour);
    g.setFont (fonts.button);
    // Drawn on one line, fitted inside a 4 by 2 pixel margin.
    g.drawFittedText (button.getButtonText(), button.getLocalBounds().reduced (4, 2), juce::Justification::centred, 1);
}

juce::Font CalderLookAndFeel::getPopupMenuFont()
{
    // Menus use the same font as the buttons.
    return fonts.button;
}

//==============================================================================
juce::Path CalderLookAndFeel::roundedBox (juce::Rectangle<float> b, float corner)
{
    // The corner is limited to half the shorter side so that opposite corners never overlap: a 40
    // by 20 box with corner 12 gets k = 10.
    const auto k = juce::jmin (corner, b.getWidth() / 2.0f, b.getHeight() / 2.0f);
    const auto l = b.getX(), t = b.getY(), r = b.getRight(), bottom = b.getBottom();
    juce::Path p;
    p.startNewSubPath (l + k, t);
    p.lineTo (r - k, t);
    p.quadraticTo (r, t, r, t + k);
    p.lineTo (r, bottom - k);
    p.quadraticTo (r, bottom, r - k, bottom);
    p.lineTo (l + k, bottom);
    p.quadraticTo (l, bottom, l, bottom - k);
    p.lineTo (l, t + k);
    p.quadraticTo (l, t, l + k, t);
    p.closeSubPath();
    return p;
}

void CalderLookAndFeel::drawPageBackground (juce::Graphics& g, juce::Rectangle<float> area) const
{
    g.setColour (table.backgroundColour);
    g.fillRect (area);

    if (drawShadows)
    {
        // Tiled from the graphics origin rather than from area's corner, at 0.15 opacity.
        g.setTiledImageFill (images.background, 0, 0, kBackgroundTextureOpacity);
        g.fillRect (area);
    }

    const auto w = area.getWidth(), h = area.getHeight();
    // A radial gradient centred a third of the way in from the upper left, fading from faint white
    // to faint black over a radius of a third of the width.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x20FFFFFF), area.getX() + w / 3.0f, area.getY() + h / 3.0f,
                                             juce::Colour (0x10000000), area.getX() + 2.0f * w / 3.0f, area.getY() + h / 3.0f,
                                             true));
    g.fillRect (area);
}

void CalderLookAndFeel::drawSectionBox (juce::Graphics& g, juce::Rectangle<float> b, float corner, const juce::String& title,
                                        bool compact, float titleIndent) const
{
    const auto box = roundedBox (b, corner);

    // Compact boxes cast their shadow 2 pixels away, large ones 4.
    if (drawShadows)
        drawShadow (g, box, compact ? 2.0f : 4.0f);

    // The "o-scope" test comes first, so such a box gets the button colour whether compact or not.
    g.setColour (title == "o-scope" ? table.buttonColour : (compact ? table.panelColour : table.boxColour));
    g.fillPath (box);

    // The tile anchor shifts with the box's position: a large box at (40, 120) anchors at 2.
    if (drawShadows)
        fillWithTexture (g, box, (b.getX() + b.getY()) / (compact ? 40.0f : 80.0f));

    if (compact)
    {
        // highlightOutlineKeepsColour picks the outline colour over the control colour for compact
        // boxes.
        g.setColour (table.highlightOutlineKeepsColour ? table.outlineColour : table.controlColour);
        g.strokePath (box, juce::PathStrokeType (1.0f));
    }
    else
    {
        if (drawShadows)
            drawBevel (g, box);

        g.setColour (table.outlineColour);
        g.strokePath (box, juce::PathStrokeType (2.0f));
    }

    g.setColour (table.textColour);
    g.setFont (compact ? fonts.small : fonts.large);
    // The title is centred in a 30-pixel strip along the top, moved right by titleIndent.
    g.drawText (title, juce::Rectangle<float> (b.getX() + titleIndent, b.getY(), b.getWidth() - titleIndent, 30.0f),
                juce::Justification::centredTop, true);
}

void CalderLookAndFeel::drawGroupPanel (juce::Graphics& g, juce::Rectangle<float> b, float corner, const juce::String& title) const
{
    const auto box = roundedBox (b, corner);

    if (drawShadows)
        drawShadow (g, box, 4.0f);

    g.setColour (table.panelColour);
    g.fillPath (box);

    if (drawShadows)
        fillWithTexture (g, box, (b.getX() + b.getY()) / 80.0f);

    // An empty title draws no tab at all.
    if (title.isNotEmpty())
        drawTitleTab (g, b, corner, title);

    // Bevel and outline come after the tab, so they are drawn over its edge.
    if (drawShadows)
        drawBevel (g, box);

    g.setColour (table.outlineColour);
    g.strokePath (box, juce::PathStrokeType (2.0f));
}

void CalderLookAndFeel::drawTitleTab (juce::Graphics& g, juce::Rectangle<float> b, float corner, const juce::String& title) const
{
    constexpr float kTabWidth = 20.0f;
    juce::Path tab;
    // Only the left corners are rounded, matching the panel's left edge; the side facing the panel
    // body stays square.
    tab.addRoundedRectangle (b.getX(), b.getY(), kTabWidth, b.getHeight(), corner, corner, true, false, true, false);
    g.setColour (juce::Colour (0x40000000));
    g.fillPath (tab);

    // Read from bottom to top along the tab.
    const auto indent = title.length() < 6 ? 6.0f : 0.0f;
    // The saved state restores the transform when the function returns.
    juce::Graphics::ScopedSaveState state (g);
    // Rotating by -π/2 turns the text's x axis to point up. The origin moves to 5 pixels in from
    // the left edge and 3 above the bottom.
    g.addTransform (juce::AffineTransform::rotation (-kPi / 2.0f).translated (b.getX() + 5.0f, b.getBottom() - 3.0f));
    g.setColour (table.textColour);
    g.setFont (fonts.small);
    g.drawText (title, juce::Rectangle<float> (indent, 0.0f, 50.0f, 30.0f), juce::Justification::topLeft, false);
}

void CalderLookAndFeel::drawBevel (juce::Graphics& g, const juce::Path& path) const
{
    const juce::PathStrokeType stroke (0.7f);
    g.setColour (juce::Colour (0x96FFFFFF));
    // A 0.7-pixel light stroke shifted up-left and a dark one shifted down-right.
    g.strokePath (path, stroke, juce::AffineTransform::translation (-0.7f, -0.7f));
    g.setColour (juce::Colour (0x80000000));
    g.strokePath (path, stroke, juce::AffineTransform::translation (0.7f, 0.7f));
}

void CalderLookAndFeel::drawShadow (juce::Graphics& g, const juce::Path& path, float distance) const
{
    g.setColour (table.shadowColour);
    // Callers draw this before filling the path itself, so only the offset edge stays visible.
    g.fillPath (path, juce::AffineTransform::translation (distance, distance));
}

void CalderLookAndFeel::fillWithTexture (juce::Graphics& g, const juce::Path& path, float anchor) const
{
    // The anchor is truncated to whole pixels.
    g.setTiledImageFill (images.panel, (int) anchor, (int) anchor, kPanelTextureOpacity);
    g.fillPath (path);
}
