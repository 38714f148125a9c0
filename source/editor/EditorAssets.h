#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's textures, decoded through JUCE's image cache (so every editor shares the
    pixels). Message thread. */
struct ImageSet
{
    juce::Image panel;      // 900 × 900: panel, section-box and knob-body texture
    juce::Image background; // 1280 × 800: page background texture
    juce::Image grain;      // 24 × 24: buttons, sliders and knob caps

    static ImageSet load();
};

/** The editor's fonts, all made from the one embedded display typeface, so that text looks the
    same on every machine. Message thread. */
struct EditorFonts
{
    static constexpr float kSmallHeight = 9.0f;
    static constexpr float kButtonHeight = 14.0f;
    static constexpr float kMediumHeight = 17.0f;
    static constexpr float kLargeHeight = 29.0f;

    juce::Font small, button, medium, large;

    /** The four heights of the display typeface, read from the compiled-in file. An editor
        makes its fonts once; other heights come from withHeight on one of them. */
    static EditorFonts create();
};
