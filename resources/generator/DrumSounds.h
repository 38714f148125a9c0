// The drum recipes behind the compiled-in samples. Each renderer makes one channel of dry sound
// at the given rate; tonal parts follow the recipe alone, noise follows the given generator, so
// two channels rendered with different noise generators form a stereo pair.

#pragma once

#include "SynthBlocks.h"

#include <cstdint>

namespace ResourceSynth
{
/** Beater click and thump of a kick. */
struct KickRecipe
{
    double startHz, endHz, sweepMs; // pitch drop of the body
    double decayMs;                 // body level time constant
    double clickLevel, clickHz, clickMs; // beater: band-passed noise burst
    double knockLevel, knockHz, knockMs; // beater: short ringing knock (wood, plastic, felt)
    double drive;                   // body saturation, 1 = clean
    double toneHz;                  // final low-pass, 0 = open
};

/** Stick crack, head body and wire buzz of a snare. */
struct SnareRecipe
{
    double headHz, headDecayMs, pitchDrop, headLevel;
    double wireLevel, wireDecayMs, wireLowHz, wireHighHz, buzzDepth;
    double crackLevel, crackHz, crackMs;
    double ringLevel, ringHz, ringMs; // rim or shell ring
    double drive;
};

/** A hi-hat: square-wave metal cluster, random high partials and hiss through the hat's resonance. */
struct HatRecipe
{
    double clusterHz;  // base of the six-square cluster
    double clusterLevel;
    double ringModLevel;
    double partialLevel, partialLowHz, partialHighHz, partialTauMs;
    double noiseLevel;
    double bandHz, bandQ, highPassHz, lowPassHz;
    double attackMs, decayMs;
    double tickLevel; // extra bright stick tick at the start
    std::uint32_t designSeed;
};

/** A cymbal: many inharmonic modes that bloom and decay at their own rates, plus a noise wash. */
struct CymbalRecipe
{
    int partialCount;
    double partialLowHz, partialHighHz;
    double focusHz;      // where the modes are loudest; they fall away slowly above, faster below
    double decaySeconds; // time constant of a 2 kHz mode
    double decaySlope;   // how much faster high modes die
    double bloomMs;      // largest mode onset delay (the swell after the stick)
    double washLevel, washLowHz, washHighHz, washDecaySeconds;
    double stickLevel;
    double trash;        // intermodulating saturation, 0 = clean
    double bellLevel, bellHz; // a few strong low modes near the cup
    double swellMs;      // overall soft onset: the smeared attack of a stretched cymbal
    std::uint32_t designSeed;
};

enum class MiscKind
{
    rimClick,
    clap,
    cowbell,
    woodBlock,
    shaker,
    tambourine,
    zap
};

Signal renderKick (const KickRecipe&, double sampleRate, double seconds, Random& noise);
Signal renderSnare (const SnareRecipe&, double sampleRate, double seconds, Random& noise);
Signal renderHat (const HatRecipe&, double sampleRate, double seconds, Random& noise);
Signal renderCymbal (const CymbalRecipe&, double sampleRate, double seconds, Random& noise);
Signal renderMisc (MiscKind, double sampleRate, double seconds, Random& noise);

/** Removes subsonic content and DC, fades the end out, and normalises the loudest channel to peakDb. */
void finishSound (std::vector<Signal>& channels, double sampleRate, double peakDb, double fadeSeconds);
} // namespace ResourceSynth
