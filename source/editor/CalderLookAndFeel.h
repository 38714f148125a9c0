#pragma once

#include "ColourTable.h"
#include "EditorAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The editor's look and feel: the colour table of the chosen scheme, the "3d look" and "thin
    knob line" switches, the textures and the fonts. It draws JUCE's sliders, standard buttons
    and popup menus, and the surfaces pages are made of (page background, section boxes, group
    panels); the program's own controls draw themselves from the same table and switches.

    One per editor, set on the editor with setLookAndFeel and cleared in its destructor, so that
    two open editors never share a scheme or a switch. Message thread.
*/
class CalderLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** The knobs' travel, clockwise from twelve o'clock. */
    static constexpr float kKnobStartAngle = 1.2f * juce::MathConstants<float>::pi;
    static constexpr float kKnobEndAngle = 2.8f * juce::MathConstants<float>::pi;

    /** Scheme 0 with both switches on; loads the textures and makes the fonts. */
    CalderLookAndFeel();

    /** Loads scheme n (ColourTable::scheme) and the JUCE widget colours that follow from it.
        The caller then asks the views to repaint. */
    void setColourScheme (int n);
    const ColourTable& getColourTable() const noexcept { return table; }

    bool drawsShadows() const noexcept { return drawShadows; }
    void setDrawShadows (bool on) noexcept { drawShadows = on; }
    bool drawsThinLineKnobs() const noexcept { return thinLineKnobs; }
    void setThinLineKnobs (bool on) noexcept { thinLineKnobs = on; }

    const ImageSet& getImages() const noexcept { return images; }
    const EditorFonts& getFonts() const noexcept { return fonts; }

    //==============================================================================
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override { return 20; }

    /** A VorlaJuceSlider's thumb spans a fifth of its width: the track it follows the mouse on
        leaves a tenth at each end, so the thumb's centre stays under the pointer. */
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool isHighlighted, bool isDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    juce::Font getPopupMenuFont() override;

    //==============================================================================
    // The surfaces of a page, drawn by the pages' paint.

    /** Background colour, with the 3d look the background texture, then a soft light from the
        upper left. */
    void drawPageBackground (juce::Graphics&, juce::Rectangle<float> area) const;

    /** A section box: a large titled box, or a compact one in the panel colour. A box titled
        "o-scope" is filled in the button colour (it frames a waveform). */
    void drawSectionBox (juce::Graphics&, juce::Rectangle<float> box, float corner, const juce::String& title,
                         bool compact, float titleIndent) const;

    /** A group panel with its title on a tab along the left edge, reading upwards. */
    void drawGroupPanel (juce::Graphics&, juce::Rectangle<float> box, float corner, const juce::String& title) const;

    void drawTitleTab (juce::Graphics&, juce::Rectangle<float> box, float corner, const juce::String& title) const;

    /** Light upper-left and dark lower-right edges along the path. */
    void drawBevel (juce::Graphics&, const juce::Path&) const;
    void drawShadow (juce::Graphics&, const juce::Path&, float distance) const;
    void fillWithTexture (juce::Graphics&, const juce::Path&, float anchor) const;

    /** A rounded rectangle made of four quadratic corners of radius corner. */
    static juce::Path roundedBox (juce::Rectangle<float> box, float corner);

private:
    void drawKnobNut (juce::Graphics&, juce::Point<float> centre, float radius, float angle, float width) const;
    void drawKnobRim (juce::Graphics&, juce::Rectangle<int> area, juce::Point<float> centre, float radius) const;

    ColourTable table;
    bool drawShadows = true;
    bool thinLineKnobs = true;
    ImageSet images;
    EditorFonts fonts;

    JUCE_DECLARE_NON_COPYABLE (CalderLookAndFeel)
};
