#include "KitRecipe.h"

#include "core/ParameterArray.h"
#include "voices/hihat/HiHatParameters.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/snare/SnareParameters.h"
#include "voices/tom/TomParameters.h"

// Each preset is voiced from what its parameters do in the voice (the same mappings as the
// kits): a kick glides from 100 + 2400·v² Hz down to 24 + 46·v Hz at "pitch speed", rings up to
// 1.4 s at "time" 1; a tom or snare body sits at 32 + 265·v² Hz; hi-hat and cymbal decays grow
// with their values; a Morpha drum lasts 0.01 + 1.99·v s, its pitch shape scaling a top pitch of
// 100 + 19900·v³ Hz and its amp shape the level (the top of a shape is full pitch or level).
// Levels are set so that the presets of a type sound about as loud as each other.

namespace
{
namespace K = ThudraParameters;
namespace T = TomParameters;
namespace S = SnareParameters;
namespace H = HiHatParameters;
namespace C = CymbalParameters;
namespace M = MorphaParameters;

using Params = std::vector<std::pair<int, double>>;
using Point = KitRecipe::ShapePoint;
using Shape = std::vector<Point>;

constexpr double choice (int index) { return ParamLayout::encodeChoice (index); }

/** The distortion types, as the pages list them. */
constexpr int kDist1 = 0, kDist2 = 1, kDist3 = 2, kTube = 3, kQuadTube = 4;

DrumPresetRecipe preset (const char* name, int type, Params params, juce::String part = {}, double volume = 0.5)
{
    DrumPresetRecipe recipe;
    recipe.name = name;
    recipe.slot.type = type;
    recipe.slot.params = std::move (params);
    recipe.slot.volume = volume;

    if (type == DrumType::kKick)
        recipe.slot.thump = std::move (part);
    else
        recipe.slot.grain = std::move (part);

    return recipe;
}

DrumPresetRecipe morpha (const char* name, Params params, Shape amp, Shape pitch, double volume = 0.5)
{
    auto recipe = preset (name, DrumType::kMorpha, std::move (params), {}, volume);
    recipe.slot.ampShape = std::move (amp);
    recipe.slot.pitchShape = std::move (pitch);
    return recipe;
}

/** A cubic segment to (x, y) through two control points. */
Point curve (double x, double y, double c1x, double c1y, double c2x, double c2y)
{
    return { x, y, true, c1x, c1y, c2x, c2y };
}

//==============================================================================
void addKicks (std::vector<DrumPresetRecipe>& out)
{
    const auto kick = [&out] (const char* name, Params params, const char* thump, double volume)
    { out.push_back (preset (name, DrumType::kKick, std::move (params), thump, volume)); };

    // Starts low and glides slowly onto 33 Hz, then rings for over a second.
    kick ("Long Boom",
          { { K::kStartPitch, 0.2 }, { K::kEndPitch, 0.2 }, { K::kPitchSpeed, 0.15 }, { K::kTime, 0.95 }, { K::kDist, 0.05 }, { K::kNoiseVol, 0.0 },
            { K::kClick, 0.1 }, { K::kThumpVol, 0.06 }, { K::kLowEq, 0.6 }, { K::kPitchShape, 0.3 } },
          "kick_10", 0.55);

    // A fast sweep from 830 Hz, a short body and a hard thump: cuts through a busy mix.
    kick ("Tight Punch",
          { { K::kStartPitch, 0.55 }, { K::kEndPitch, 0.4 }, { K::kPitchSpeed, 0.7 }, { K::kTime, 0.35 }, { K::kDist, 0.25 }, { K::kNoiseVol, 0.1 },
            { K::kNoiseColor, 0.35 }, { K::kClick, 0.5 }, { K::kThumpVol, 0.4 } },
          "kick_7", 0.55);

    // A felt beater on a loose head: low, short, the beater's thump doing the work.
    kick ("Felt Beater",
          { { K::kStartPitch, 0.28 }, { K::kEndPitch, 0.45 }, { K::kPitchSpeed, 0.5 }, { K::kTime, 0.45 }, { K::kDist, 0.0 }, { K::kNoiseVol, 0.2 },
            { K::kNoiseColor, 0.25 }, { K::kClick, 0.2 }, { K::kThumpVol, 0.5 }, { K::kHighEq, 0.35 } },
          "kick_3", 0.55);

    // The body pushed into the tube: thick, with overtones the small speakers hear.
    kick ("Driven Thud",
          { { K::kStartPitch, 0.4 }, { K::kEndPitch, 0.3 }, { K::kPitchSpeed, 0.45 }, { K::kTime, 0.55 }, { K::kDist, 0.65 }, { K::kDistType, choice (kTube) },
            { K::kClick, 0.3 }, { K::kThumpVol, 0.3 }, { K::kLowEq, 0.55 } },
          "kick_15", 0.5);

    // Almost no attack: a pure low sine that sits under everything.
    kick ("Deep Sub",
          { { K::kStartPitch, 0.16 }, { K::kEndPitch, 0.28 }, { K::kPitchSpeed, 0.12 }, { K::kTime, 0.9 }, { K::kDist, 0.0 }, { K::kNoiseVol, 0.0 },
            { K::kClick, 0.0 }, { K::kThumpVol, 0.0 }, { K::kLowEq, 0.7 }, { K::kHighEq, 0.4 } },
          "kick_6", 0.6);

    // High start, very fast sweep, a crest-phase start and bright noise: all click, little boom.
    kick ("Snappy Click",
          { { K::kStartPitch, 0.75 }, { K::kEndPitch, 0.5 }, { K::kPitchSpeed, 0.85 }, { K::kTime, 0.2 }, { K::kDist, 0.15 }, { K::kNoiseVol, 0.3 },
            { K::kNoiseLength, 0.1 }, { K::kNoiseColor, 0.6 }, { K::kClick, 1.0 }, { K::kThumpVol, 0.5 }, { K::kHighEq, 0.65 } },
          "kick_14", 0.5);

    // The second oscillator modulates the body's phase and fades out: a hollow, woody knock.
    kick ("Hollow Knock",
          { { K::kStartPitch, 0.5 }, { K::kEndPitch, 0.6 }, { K::kPitchSpeed, 0.6 }, { K::kTime, 0.3 }, { K::kDist, 0.1 }, { K::kBodyType, choice (1) },
            { K::kPm, 0.5 }, { K::kTune, 0.5 }, { K::kEnv, 0.8 }, { K::kThumpVol, 0.3 }, { K::kMidEq, 0.6 } },
          "kick_13", 0.5);

    // Dull top, a long dark noise tail and a quad tube: a kick off a worn tape.
    kick ("Dusty Tape",
          { { K::kStartPitch, 0.3 }, { K::kEndPitch, 0.35 }, { K::kPitchSpeed, 0.35 }, { K::kTime, 0.5 }, { K::kDist, 0.4 }, { K::kDistType, choice (kQuadTube) },
            { K::kNoiseVol, 0.3 }, { K::kNoiseLength, 0.7 }, { K::kNoiseColor, 0.15 }, { K::kThumpVol, 0.25 }, { K::kHighEq, 0.2 } },
          "kick_12", 0.55);

    // Locked to the note above its end pitch and ringing long, with a sub an octave down mixed
    // in: a bass line you play with the kick.
    kick ("Tuned Glide",
          { { K::kStartPitch, 0.4 }, { K::kEndPitch, 0.5 }, { K::kPitchSpeed, 0.2 }, { K::kTime, 0.85 }, { K::kDist, 0.1 }, { K::kLockToNote, choice (1) },
            { K::kBodyType, choice (1) }, { K::kSubMix, 0.5 }, { K::kTune, 1.0 }, { K::kPitchShape, 0.8 }, { K::kThumpVol, 0.1 } },
          "kick_16", 0.5);
}

void addSnares (std::vector<DrumPresetRecipe>& out)
{
    const auto snare = [&out] (const char* name, Params params, const char* grain, double volume)
    { out.push_back (preset (name, DrumType::kSnare, std::move (params), grain, volume)); };

    // A round body at 98 Hz under a full rattle: the backbeat of a rock kit.
    snare ("Fat Backbeat",
           { { T::kTune, 0.5 }, { T::kDecay, 0.45 }, { T::kNoise, 0.45 }, { S::kBodyLevel, 0.55 }, { S::kRattleNoise, 0.45 }, { S::kGrainLevel, 0.5 },
             { S::kClapVolume, 0.0 }, { S::kLowEq, 0.6 } },
           "snare3", 0.55);

    // High and short with a bright top: a tight crack.
    snare ("Tight Crack",
           { { T::kTune, 0.7 }, { T::kDecay, 0.2 }, { T::kNoise, 0.7 }, { S::kBodyLevel, 0.35 }, { S::kRattleNoise, 0.5 }, { S::kGrainLevel, 0.4 },
             { S::kClapVolume, 0.0 }, { S::kHighEq, 0.7 } },
           "snare4", 0.5);

    // Claps only, spread apart with a little randomness: many hands.
    snare ("Wide Handclap",
           { { T::kNoise, 0.1 }, { S::kBodyLevel, 0.05 }, { S::kRattleNoise, 0.1 }, { S::kGrainLevel, 0.0 }, { S::kClapVolume, 0.9 }, { S::kNrOfClaps, 0.6 },
             { S::kClapSpacing, 0.45 }, { S::kClapLength, 0.5 }, { S::kClapTone, 0.6 }, { S::kClapSpacingRandom, 0.3 }, { S::kClapLengthRandom, 0.3 } },
           "snare1", 0.5);

    // Claps fast and close over a thin body: the electro clap.
    snare ("Electro Clap",
           { { T::kTune, 0.7 }, { T::kDecay, 0.2 }, { T::kNoise, 0.3 }, { S::kBodyLevel, 0.15 }, { S::kClapVolume, 0.8 }, { S::kNrOfClaps, 0.6 },
             { S::kClapSpacing, 0.3 }, { S::kClapLength, 0.6 }, { S::kClapTone, 0.4 }, { S::kGrainLevel, 0.0 } },
           "snare1", 0.5);

    // Mostly the grain texture with a slow envelope, little body: brushes on a skin.
    snare ("Brushed Skin",
           { { T::kTune, 0.55 }, { T::kDecay, 0.5 }, { T::kNoise, 0.2 }, { S::kBodyLevel, 0.2 }, { S::kRattleNoise, 0.7 }, { S::kGrainLevel, 0.8 },
             { S::kGrainEnv, 0.7 }, { S::kClapVolume, 0.0 }, { S::kHighEq, 0.4 } },
           "snare6", 0.6);

    // Loud noise through the distortion with a few claps: an aggressive, crunchy hit.
    snare ("Gated Crunch",
           { { T::kTune, 0.6 }, { T::kDecay, 0.35 }, { T::kNoise, 0.8 }, { T::kDist, 0.5 }, { T::kDistType, choice (kDist2) }, { S::kBodyLevel, 0.4 },
             { S::kRattleNoise, 0.6 }, { S::kClapVolume, 0.3 }, { S::kGrainLevel, 0.3 } },
           "snare2", 0.45);

    // Tuned down to 70 Hz with some FM and a long ring: a deep, loose thwack.
    snare ("Low Thwack",
           { { T::kTune, 0.38 }, { T::kDecay, 0.6 }, { T::kFm, 0.3 }, { T::kNoise, 0.35 }, { S::kBodyLevel, 0.6 }, { S::kRattleNoise, 0.3 },
             { S::kGrainLevel, 0.3 }, { S::kClapVolume, 0.0 }, { S::kLowEq, 0.65 } },
           "snare5", 0.55);

    // High and ringing: a small drum tuned up to 220 Hz.
    snare ("Piccolo Ring",
           { { T::kTune, 0.85 }, { T::kDecay, 0.55 }, { T::kFm, 0.1 }, { T::kNoise, 0.5 }, { S::kBodyLevel, 0.5 }, { S::kRattleNoise, 0.3 },
             { S::kGrainLevel, 0.2 }, { S::kClapVolume, 0.0 }, { S::kHighEq, 0.6 } },
           "snare7", 0.5);
}

void addToms (std::vector<DrumPresetRecipe>& out)
{
    const auto tom = [&out] (const char* name, Params params, double volume)
    { out.push_back (preset (name, DrumType::kTom, std::move (params), {}, volume)); };

    tom ("Floor Thunder", { { T::kTune, 0.3 }, { T::kDecay, 0.85 }, { T::kFm, 0.15 }, { T::kNoise, 0.1 }, { T::kTuneRandom, 0.03 } }, 0.55);
    tom ("Rack Tom", { { T::kTune, 0.5 }, { T::kDecay, 0.65 }, { T::kFm, 0.15 }, { T::kNoise, 0.1 }, { T::kTuneRandom, 0.05 } }, 0.5);

    // Short and high, with a slap of noise: a hand drum.
    tom ("Hand Drum", { { T::kTune, 0.75 }, { T::kDecay, 0.35 }, { T::kFm, 0.05 }, { T::kNoise, 0.25 } }, 0.5);

    // Strong FM and no noise: the synthetic zap of an electro tom.
    tom ("Electro Zap", { { T::kTune, 0.55 }, { T::kDecay, 0.55 }, { T::kFm, 0.8 }, { T::kFmRandom, 0.1 }, { T::kNoise, 0.0 } }, 0.45);

    // Random tuning and decay: no two hits alike, like a loosely tuned skin.
    tom ("Loose Skin",
         { { T::kTune, 0.45 }, { T::kDecay, 0.8 }, { T::kFm, 0.25 }, { T::kNoise, 0.3 }, { T::kTuneRandom, 0.3 }, { T::kDecayRandom, 0.4 } }, 0.5);

    tom ("Driven Tom", { { T::kTune, 0.42 }, { T::kDecay, 0.6 }, { T::kFm, 0.3 }, { T::kDist, 0.6 }, { T::kDistType, choice (kTube) }, { T::kNoise, 0.15 } }, 0.45);

    // Very short with noise and FM: a wood block more than a drum.
    tom ("Short Knock", { { T::kTune, 0.62 }, { T::kDecay, 0.15 }, { T::kFm, 0.4 }, { T::kNoise, 0.4 } }, 0.55);

    // Low, long and locked to the note: plays in tune with a bass line.
    tom ("Deep Timpani", { { T::kTune, 0.25 }, { T::kDecay, 1.0 }, { T::kFm, 0.05 }, { T::kNoise, 0.05 }, { T::kPitch, choice (1) } }, 0.55);
}

void addHiHats (std::vector<DrumPresetRecipe>& out)
{
    const auto hat = [&out] (const char* name, Params params, const char* grain, double volume)
    { out.push_back (preset (name, DrumType::kHiHat, std::move (params), grain, volume)); };

    // The analog layer almost alone: the metallic hat of the classic machines.
    hat ("Tight Analog",
         { { H::kClosedDecay, 0.2 }, { H::kOpenDecay, 0.45 }, { H::kAnalogMix, 0.9 }, { H::kGrainMix, 0.05 }, { H::kAnalogComplexity, 0.85 } }, "hat2", 0.45);

    hat ("Sizzle Open",
         { { H::kClosedDecay, 0.35 }, { H::kOpenDecay, 0.75 }, { H::kAnalogMix, 0.5 }, { H::kGrainMix, 0.5 }, { H::kNoiseColor, 0.85 } }, "hat4", 0.4);

    // The grain texture with random decays: a played, human hat.
    hat ("Dusty Grain",
         { { H::kClosedDecay, 0.35 }, { H::kOpenDecay, 0.7 }, { H::kGrainMix, 0.9 }, { H::kAnalogMix, 0.1 }, { H::kClosedDecayRandom, 0.4 },
           { H::kOpenDecayRandom, 0.4 } },
         "hat3", 0.45);

    hat ("Metal Chick",
         { { H::kClosedDecay, 0.1 }, { H::kOpenDecay, 0.35 }, { H::kAnalogMix, 1.0 }, { H::kGrainMix, 0.0 }, { H::kAnalogComplexity, 0.4 }, { H::kNoise, 0.4 } },
         "hat1", 0.45);

    // Mostly noise in a middle band: closer to a shaker than a cymbal.
    hat ("Noise Shaker",
         { { H::kClosedDecay, 0.3 }, { H::kOpenDecay, 0.55 }, { H::kNoiseMix, 0.8 }, { H::kNoise, 0.7 }, { H::kAnalogMix, 0.2 }, { H::kGrainMix, 0.2 },
           { H::kNoiseColor, 0.5 } },
         "hat5", 0.7);

    hat ("Dark Trash",
         { { H::kClosedDecay, 0.4 }, { H::kOpenDecay, 0.65 }, { H::kNoiseColor, 0.3 }, { H::kAnalogComplexity, 1.0 }, { H::kGrainMix, 0.5 }, { H::kAnalogMix, 0.5 } },
         "hat6", 0.45);

    // As short as a hat goes, all top: a tick for fast patterns.
    hat ("Crisp Tick",
         { { H::kClosedDecay, 0.05 }, { H::kOpenDecay, 0.3 }, { H::kNoiseColor, 0.95 }, { H::kAnalogMix, 0.6 }, { H::kGrainMix, 0.3 } }, "hat2", 0.5);

    hat ("Loose Pedal",
         { { H::kClosedDecay, 0.5 }, { H::kClosedDecayRandom, 0.3 }, { H::kOpenDecay, 0.8 }, { H::kGrainMix, 0.7 }, { H::kAnalogMix, 0.3 } }, "hat7", 0.4);
}

void addCymbals (std::vector<DrumPresetRecipe>& out)
{
    const auto cymbal = [&out] (const char* name, Params params, const char* grain, double volume)
    { out.push_back (preset (name, DrumType::kCymbal, std::move (params), grain, volume)); };

    cymbal ("Wide Crash", { { C::kDecay, 0.7 }, { H::kAnalogMix, 0.3 }, { H::kGrainMix, 0.8 } }, "cymbal1", 0.4);
    cymbal ("Dark Ride", { { C::kDecay, 0.85 }, { H::kNoiseColor, 0.4 }, { H::kAnalogMix, 0.5 }, { H::kGrainMix, 0.5 } }, "cymbal3", 0.5);
    cymbal ("Bright Splash", { { C::kDecay, 0.35 }, { H::kNoiseColor, 0.9 }, { H::kGrainMix, 0.7 }, { H::kAnalogMix, 0.3 } }, "cymbal7", 0.4);

    // The analog layer at its most complex, with noise: a harsh, metallic china.
    cymbal ("Metal China", { { C::kDecay, 0.6 }, { H::kAnalogMix, 1.0 }, { H::kAnalogComplexity, 1.0 }, { H::kNoise, 0.5 }, { H::kGrainMix, 0.2 } }, "cymbal4", 0.5);

    cymbal ("Analog Crash", { { C::kDecay, 0.7 }, { H::kAnalogMix, 0.9 }, { H::kGrainMix, 0.1 } }, "cymbal1", 0.55);
    cymbal ("Long Wash", { { C::kDecay, 1.0 }, { C::kDecayRandom, 0.2 }, { H::kGrainMix, 0.9 }, { H::kAnalogMix, 0.2 }, { H::kNoiseColor, 0.6 } }, "cymbal2", 0.4);
    cymbal ("Short Choke", { { C::kDecay, 0.2 }, { H::kGrainMix, 0.6 }, { H::kAnalogMix, 0.4 } }, "cymbal8", 0.45);
    cymbal ("Noise Crash", { { C::kDecay, 0.6 }, { H::kNoiseMix, 0.8 }, { H::kNoise, 0.6 }, { H::kNoiseColor, 0.7 }, { H::kGrainMix, 0.3 } }, "cymbal9", 0.55);
}

void addMorphas (std::vector<DrumPresetRecipe>& out)
{
    // Amp shapes: y = 0 is full level. Pitch shapes: y = 0 is the top pitch, 1 is 0 Hz.
    // The shapes start a little below full level, leaving the eq and distortion some room.
    const Shape fastDecay { { 0.0, 0.15 }, curve (1.0, 1.0, 0.05, 0.6, 0.3, 0.98) };
    const Shape fullThenFade { { 0.0, 0.15 }, { 0.3, 0.25 }, curve (1.0, 1.0, 0.5, 0.4, 0.8, 0.95) };
    const Shape linearFade { { 0.0, 0.15 }, { 1.0, 1.0 } };

    // A sine kick drawn by hand: 640 Hz falling to 50 Hz in the first tenth, then a long body.
    out.push_back (morpha ("Sine Kick", { { M::kPitch, 0.3 }, { M::kLength, 0.2 }, { M::kLowEq, 0.6 } }, fullThenFade,
            { { 0.0, 0.0 }, curve (0.15, 0.92, 0.03, 0.7, 0.08, 0.9), { 1.0, 0.95 } }, 0.55));

    // 4.4 kHz down to nothing in 170 ms: the laser of electro records.
    out.push_back (morpha ("Laser Zap", { { M::kPitch, 0.6 }, { M::kLength, 0.08 }, { M::kHighEq, 0.4 } }, linearFade,
            { { 0.0, 0.0 }, curve (1.0, 0.98, 0.1, 0.8, 0.4, 0.97) }, 0.4));

    // A short tone at a fixed pitch: a blip for melodic patterns.
    out.push_back (morpha ("Tone Blip", { { M::kPitch, 0.45 }, { M::kLength, 0.03 } }, fastDecay, { { 0.0, 0.5 }, { 1.0, 0.5 } }, 0.45));

    // Fades in while the pitch rises, then falls away: a swell that leads into the downbeat.
    out.push_back (morpha ("Rising Swell", { { M::kPitch, 0.35 }, { M::kLength, 0.5 } }, { { 0.0, 1.0 }, curve (0.7, 0.15, 0.3, 0.9, 0.6, 0.2), { 1.0, 1.0 } },
            { { 0.0, 0.85 }, curve (0.8, 0.25, 0.4, 0.8, 0.6, 0.3), { 1.0, 0.3 } }, 0.45));

    // The pitch swings up and down as it falls: a wobbling drop.
    out.push_back (morpha ("Wobble Drop", { { M::kPitch, 0.4 }, { M::kLength, 0.4 }, { M::kDist, 0.2 }, { M::kDistType, choice (kDist1) } }, fullThenFade,
            { { 0.0, 0.1 }, { 0.15, 0.5 }, { 0.3, 0.3 }, { 0.45, 0.7 }, { 0.6, 0.5 }, { 0.75, 0.85 }, { 1.0, 0.9 } }, 0.45));

    // Down, up and down again within a quarter second: a bouncing rubber tone.
    out.push_back (morpha ("Rubber Bounce", { { M::kPitch, 0.38 }, { M::kLength, 0.12 }, { M::kMidEq, 0.6 } }, fastDecay,
            { { 0.0, 0.3 }, curve (0.3, 0.8, 0.1, 0.6, 0.2, 0.8), curve (0.6, 0.4, 0.4, 0.8, 0.5, 0.4), curve (1.0, 0.9, 0.7, 0.4, 0.9, 0.9) }, 0.5));

    // A low drop into the tube for a fat, distorted sub.
    out.push_back (morpha ("Driven Sub Drop", { { M::kPitch, 0.25 }, { M::kLength, 0.35 }, { M::kDist, 0.7 }, { M::kDistType, choice (kTube) }, { M::kLowEq, 0.6 } },
            fullThenFade, { { 0.0, 0.0 }, curve (0.4, 0.88, 0.1, 0.6, 0.3, 0.85), { 1.0, 0.9 } }, 0.4));

    // A high steady ping that dies at once: struck glass.
    out.push_back (morpha ("Glass Ping", { { M::kPitch, 0.7 }, { M::kLength, 0.1 }, { M::kHighEq, 0.6 } }, fastDecay, { { 0.0, 0.55 }, { 1.0, 0.56 } }, 0.4));
}
} // namespace

std::vector<DrumPresetRecipe> factoryDrumPresetRecipes()
{
    std::vector<DrumPresetRecipe> presets;
    addKicks (presets);
    addSnares (presets);
    addToms (presets);
    addHiHats (presets);
    addCymbals (presets);
    addMorphas (presets);
    return presets;
}
