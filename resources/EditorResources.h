#pragma once

#include <cstddef>

/** The editor's compiled-in textures and typeface, generated at build time by
    resources/generator (the textures) and copied from the system's font package (the typeface). */
namespace EditorResources
{
struct Blob
{
    const void* data = nullptr;
    size_t size = 0;
};

/** PNG, 900 × 900: panel, section-box and knob texture. Any thread. */
Blob panelTexture();

/** PNG, 1280 × 800: page background texture. Any thread. */
Blob backgroundTexture();

/** PNG, 24 × 24: fine grain for buttons, sliders and knob caps. Any thread. */
Blob grainTexture();

/** The display typeface as an OpenType file. Any thread. */
Blob displayTypeface();
} // namespace EditorResources
