#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The twelve colours every pixel of the editor takes its colour from, loaded from one of the
    nine schemes of the settings menu, and three flags some schemes clear.
*/
struct ColourTable
{
    static constexpr int kNumColours = 12;
    static constexpr int kNumSchemes = 9;

    juce::Colour accentColour;     // knob pointer, slider thumb, routing lines, meter peaks, note labels
    juce::Colour controlColour;    // knob body, hover fills
    juce::Colour activeColour;     // knob arc, slider bar, pressed and "on" fills, selected segment
    juce::Colour backgroundColour; // page backgrounds
    juce::Colour buttonColour;     // idle fill of buttons and choices
    juce::Colour trackColour;      // linear slider track
    juce::Colour outlineColour;    // box and panel outlines, separators
    juce::Colour boxColour;        // section box fill
    juce::Colour panelColour;      // compact box and group panel fill
    juce::Colour spareColour;      // defined by every scheme, drawn by nothing
    juce::Colour shadowColour;     // every shadow of the 3d look
    juce::Colour textColour;       // every text

    bool pressedTextKeepsColour = true;     // a pressed standard button keeps textColour
    bool highlightOutlineKeepsColour = true; // a compact box keeps outlineColour
    bool accentThumb = true;                // a linear slider's thumb is accentColour

    int schemeIndex = 0;

    /** Colour by role index 0..11, in the order of the members above. */
    juce::Colour& operator[] (int role) noexcept;
    const juce::Colour& operator[] (int role) const noexcept;

    /** The table of scheme n (0..8). An index outside 0..8 wraps with the sign the remainder
        gives; a negative remainder means scheme 8. Schemes 3 and 4 are scheme 2 with each
        colour's channels turned once and twice (red, green, blue → green, blue, red). */
    static ColourTable scheme (int n);

    /** Scheme 0: the table of a component outside any CalderLookAndFeel. */
    static const ColourTable& builtIn();

    /** The names of the schemes as the settings menu lists them. */
    static const juce::StringArray& schemeNames();

    /** (r, g, b) → (g, b, r), alpha kept. */
    static juce::Colour rotateChannels (juce::Colour c) noexcept;
};
