/*
 * Decodes the compiled-in texture blobs through JUCE's image cache and builds four font heights
 * from the one embedded typeface.
 */
#include "EditorAssets.h"

#include "EditorResources.h"

namespace
{
juce::Image imageFrom (const EditorResources::Blob& blob)
{
    return juce::ImageCache::getFromMemory (blob.data, (int) blob.size);
}
} // namespace

ImageSet ImageSet::load()
{
    return { imageFrom (EditorResources::panelTexture()),
             imageFrom (EditorResources::backgroundTexture()),
             imageFrom (EditorResources::grainTexture()) };
}

EditorFonts EditorFonts::create()
{
    const auto blob = EditorResources::displayTypeface();
    // The four fonts share this typeface and differ only in height: 9, 14, 17 and 29.
    const juce::Font typeface (juce::Typeface::createSystemTypefaceFor (blob.data, blob.size));
    return { typeface.withHeight (kSmallHeight), typeface.withHeight (kButtonHeight),
             typeface.withHeight (kMediumHeight), typeface.withHeight (kLargeHeight) };
}
