/*
 * Lays out the hi-hat page and, through a shared protected constructor, the cymbal page. Each
 * public constructor fills a Variant with the drum type, page and chooser names, start text, grain
 * box height, whether a closed decay exists, the grain volume knob's y and its catalogue of
 * sources. The shared constructor then places knobs by parameter index, each shifted by the slot's
 * parameter offset. paintBackground draws the three boxes, taking only the grain box's height from
 * the variant.
 */
#include "HiHatPage.h"

#include "core/DrumType.h"
#include "voices/thump/ThumpCatalogue.h"

namespace
{
// The three boxes' left edges.
constexpr int kGrainX = 10, kAnalogX = 190, kNoiseX = 320;
constexpr int kBoxWidth = 120, kGrainBoxWidth = 170, kSmallBoxHeight = 200;

// The voices' parameters (the analog layer's "noise mix", 6, has no control).
constexpr int kOpenDecay = 0, kOpenDecayRandom = 1, kClosedDecay = 2, kClosedDecayRandom = 3, kGrainVolume = 4,
              kAnalogVolume = 5, kComplexity = 7, kNoise = 8, kColour = 9;
} // namespace

// Hi-hat variant: closed decay shown, grain box 375 high, grain volume knob at y 300, sources from
// the hi-hat catalogue.
HiHatPage::HiHatPage (VorlaPulsorAudioProcessorEditor& e, int slot)
    : HiHatPage (e, slot, { DrumType::kHiHat, "HihatPage", "hihat multichoice", "hihat", 375, true, 300, ThumpCatalogue::hihat() })
{
}

HiHatPage::HiHatPage (VorlaPulsorAudioProcessorEditor& e, int slot, const Variant& v)
    : GrainDrumPage (e, v.name, slot, v.drumType, v.chooserName, "grainWaveShower_hihat", v.sources),
      grainBoxHeight (v.grainBoxHeight)
{
    const auto offset = parameterOffset();

    // The single decay knob keeps index 0 on both pages; it is labelled "open decay" only when the
    // closed pair sits beside it.
    placeKnob (kGrainX + 32, 160, kOpenDecay, v.closedDecay ? "open decay" : "decay", 50, 0, offset);
    placeKnob (kGrainX + 102, 170, kOpenDecayRandom, "random", 30, 0, offset);

    // The cymbal skips parameters 2 and 3, so they have no control on its page.
    if (v.closedDecay)
    {
        placeKnob (kGrainX + 32, 230, kClosedDecay, "closed decay", 50, 0, offset);
        placeKnob (kGrainX + 102, 240, kClosedDecayRandom, "random", 30, 0, offset);
    }

    // The hi-hat puts grain volume at 300, below the closed pair at 230 and 240; the cymbal puts
    // it at 230, in the gap the missing pair leaves.
    placeKnob (kGrainX + 32, v.grainVolumeY, kGrainVolume, "volume", 50, 0, offset);
    placeKnob (kAnalogX + 32, 60, kAnalogVolume, "volume", 50, 0, offset);
    placeKnob (kAnalogX + 32, 130, kComplexity, "complexity", 50, 0, offset);
    placeKnob (kNoiseX + 32, 60, kNoise, "noise", 50, 0, offset);
    placeKnob (kNoiseX + 32, 130, kColour, "color", 50, 0, offset);
    addStereoChoice (offset);

    placeGrainControls (kGrainX + 10);
    finishPage (v.startText, { 120, 520, 220, 80 }, { kAnalogX, 225, 250, 20 });
}

HiHatPage::~HiHatPage()
{
    stopListening();
}

void HiHatPage::paintBackground (juce::Graphics& g)
{
    GuiPage::paintBackground (g);
    // The grain box is 375 high for the hi-hat and 300 for the cymbal, while the analog and noise
    // boxes stay 200 high.
    drawSectionBox (g, juce::Rectangle<int> (kGrainX, 10, kGrainBoxWidth, grainBoxHeight).toFloat(), 10.0f, "grain");
    drawSectionBox (g, juce::Rectangle<int> (kAnalogX, 10, kBoxWidth, kSmallBoxHeight).toFloat(), 10.0f, "analog");
    drawSectionBox (g, juce::Rectangle<int> (kNoiseX, 10, kBoxWidth, kSmallBoxHeight).toFloat(), 10.0f, "noise");
}

//==============================================================================
CymbalPage::CymbalPage (VorlaPulsorAudioProcessorEditor& e, int slot)
    : HiHatPage (e, slot, { DrumType::kCymbal, "CymbalPage", "hihat multichoice", "cymbal", 300, false, 230, ThumpCatalogue::cymbal() })
{
}
