/*
 * Builds a snare slot's page on GrainDrumPage. The constructor places every control at a fixed
 * pixel position and offsets each parameter index by the slot's parameter offset, so the controls
 * address this slot's parameters. paintBackground draws the section boxes those controls sit in.
 */
#include "SnarePage.h"

#include "core/DrumType.h"
#include "voices/snare/SnareParameters.h"
#include "voices/thump/ThumpCatalogue.h"

using namespace TomParameters;
using namespace SnareParameters;

SnarePage::SnarePage (VorlaPulsorAudioProcessorEditor& e, int slot)
    : GrainDrumPage (e, "SnarePage", slot, DrumType::kSnare, "snaregrain multichoice", "grainWaveShower_snare",
                     ThumpCatalogue::snare())
{
    // Taken once and passed to every placeKnob call. kBodyLevel and the other indexes are local to
    // a slot, and the offset turns them into this slot's parameters.
    const auto offset = parameterOffset();

    placeKnob (42, 60, kBodyLevel, "level", 50, 0, offset);
    placeKnob (42, 130, kDecay, "decay", 50, 0, offset);
    // Each 30 px "random" knob sits 70 px right of and 10 px below the 50 px knob whose value it
    // varies.
    placeKnob (112, 140, kDecayRandom, "random", 30, 0, offset);
    placeKnob (42, 200, kFm, "FM", 50, 0, offset);
    placeKnob (112, 210, kFmRandom, "random", 30, 0, offset);
    placeKnob (42, 270, kTune, "tune", 50, 0, offset);
    placeKnob (112, 280, kTuneRandom, "random", 30, 0, offset);
    placeKnob (222, 160, kGrainLevel, "level", 50, 0, offset);
    placeKnob (222, 230, kGrainEnv, "gr. env", 50, 0, offset);
    placeKnob (352, 60, kNoise, "noise", 50, 0, offset);
    placeKnob (352, 130, kRattleNoise, "rattle", 50, 0, offset);
    addDistortion (352, 265, kDist, 351, 315, kDistType);
    addEqSliders (320, 230, kLowEq);

    // The clap row lies at y 420, with its random knobs at 480, inside the clap box drawn from y
    // 385.
    placeKnob (25, 420, kNrOfClaps, "nr", 50, 0, offset);
    placeKnob (85, 420, kClapLength, "length", 50, 0, offset);
    placeKnob (95, 480, kClapLengthRandom, "random", 30, 0, offset);
    placeKnob (145, 420, kClapSpacing, "spacing", 50, 0, offset);
    placeKnob (155, 480, kClapSpacingRandom, "random", 30, 0, offset);
    placeKnob (205, 420, kClapTone, "tune", 50, 0, offset);
    placeKnob (265, 420, kClapVolume, "volume", 50, 0, offset);
    addStereoChoice (offset);

    addToggle ("lock to note", { 25, 340, 85, 25 }, kPitch);
    placeGrainControls (200);
    finishPage ("snare", { 120, 520, 220, 80 }, { 335, 390, 115, 20 });
}

SnarePage::~SnarePage()
{
    // Stops listening before the page's members are destroyed.
    stopListening();
}

void SnarePage::paintBackground (juce::Graphics& g)
{
    GuiPage::paintBackground (g);
    // The boxes are drawn around the knob positions set in the constructor. For example, the body
    // box spans x 10–180 and holds the knobs at x 42 and 112.
    drawSectionBox (g, { 10.0f, 10.0f, 170.0f, 365.0f }, 10.0f, "body");
    drawSectionBox (g, { 190.0f, 10.0f, 120.0f, 300.0f }, 10.0f, "grain");
    drawSectionBox (g, { 320.0f, 10.0f, 120.0f, 200.0f }, 10.0f, "noise");
    drawSectionBox (g, { 10.0f, 385.0f, 320.0f, 140.0f }, 10.0f, "clap");
    drawEqCaptions (g, kLowEq);
}
