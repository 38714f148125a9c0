// The editor's three textures, made from seeded noise so that every build has the same bytes.

#pragma once

#include <cstdint>
#include <vector>

namespace EditorTextures
{
struct GreyImage
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels; // row by row
};

/** 900 × 900: fine horizontal fibres over a soft mottle, for panels, boxes and knob bodies. */
GreyImage panel();

/** 1280 × 800: a calm, cloudy surface for page backgrounds. */
GreyImage background();

/** 24 × 24: fine grain for buttons, sliders and knob caps. */
GreyImage grain();
} // namespace EditorTextures
