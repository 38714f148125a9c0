/*
 * Builds the tom slot's page: knobs at fixed pixel positions, the distortion pair, the mono/stereo
 * choice and the "lock to note" toggle, then the page title and read-out areas. Painting draws a
 * framed "body" box over the shared background.
 */
#include "TomPage.h"

#include "core/DrumType.h"
#include "voices/tom/TomParameters.h"

using namespace TomParameters;

TomPage::TomPage (VorlaPulsorAudioProcessorEditor& e, int slot)
    : DrumPage (e, "TomPage", slot, DrumType::kTom)
{
    // Each knob's parameter index is shifted by this offset, so the same TomParameters constants
    // serve whichever slot the page shows.
    const auto offset = parameterOffset();

    placeKnob (42, 60, kDecay, "decay", 50, 0, offset);
    placeKnob (112, 70, kDecayRandom, "random", 30, 0, offset);
    placeKnob (42, 130, kFm, "FM", 50, 0, offset);
    placeKnob (112, 140, kFmRandom, "random", 30, 0, offset);
    placeKnob (42, 200, kTune, "pitch", 50, 0, offset);
    placeKnob (112, 210, kTuneRandom, "random", 30, 0, offset);
    placeKnob (42, 305, kNoise, "noise", 50, 0, offset);
    addDistortion (65, 395, kDist, 63, 445, kDistType);
    addStereoChoice (offset);

    addToggle ("lock to note", { 25, 270, 85, 25 }, kPitch);
    finishPage ("tom", { 120, 520, 220, 80 }, { 200, 10, 250, 20 });
}

TomPage::~TomPage()
{
    stopListening();
}

void TomPage::paintBackground (juce::Graphics& g)
{
    GuiPage::paintBackground (g);
    drawSectionBox (g, { 10.0f, 10.0f, 170.0f, 370.0f }, 10.0f, "body");
}
