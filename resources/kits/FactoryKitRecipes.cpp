/*
 * Defines the twelve factory kits as data and returns them from factoryKitRecipes in a fixed
 * order. Each kit function fills a KitRecipe with a name, ten slots built by the kick, voice,
 * sample and empty helpers, a globals list of flat parameter index and value pairs for the mixer
 * strips, reverb and echo, and four patterns numbered 0 to 3; three kits also set a shuffle. The
 * block helpers turn a block and a per-block parameter id into the flat index that the globals
 * list uses. Nothing here renders sound: the recipes only hold values.
 */
#include "KitRecipe.h"

#include "core/ParameterArray.h"
#include "mixer/MixerParameters.h"
#include "voices/hihat/HiHatParameters.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/sample/SamplePlayerParameters.h"
#include "voices/snare/SnareParameters.h"
#include "voices/tom/TomParameters.h"

// The kits are voiced from what each parameter does in its voice: a kick's "start pitch" is
// 100 + 2400·v² Hz and its "end pitch" 24 + 46·v Hz, "time" near 1 rings for a second; a tom's
// "tune" is 32 + 265·v² Hz and a higher "decay" rings longer; a hi-hat's decays grow with their
// values; a Morpha drum lasts 0.01 + 1.99·v s with its top pitch at 100 + 19900·v³ Hz.

namespace
{
namespace K = ThudraParameters;
namespace T = TomParameters;
namespace S = SnareParameters;
namespace H = HiHatParameters;
namespace C = CymbalParameters;
namespace M = MorphaParameters;
namespace P = SamplePlayerParameters;
namespace Strip = StripParameters;
namespace Reverb = ReverbParameters;
namespace Echo = EchoParameters;

using Slot = KitRecipe::SlotRecipe;
using Pattern = KitRecipe::Pattern;

// Wraps ParamLayout::encodeChoice so a choice parameter is written by its position in its choice
// list; the encoded double goes into the same pair list as the continuous values.
constexpr double choice (int index) { return ParamLayout::encodeChoice (index); }

// Each helper passes its block and a parameter id from that block's own enum to
// ParamLayout::index, so one globals list can address, for example, the group 2 reverb send and
// the reverb size side by side.
int group1 (int p) { return ParamLayout::index (ParamLayout::kGroup1Block, p); }
int group2 (int p) { return ParamLayout::index (ParamLayout::kGroup2Block, p); }
int master (int p) { return ParamLayout::index (ParamLayout::kMasterBlock, p); }
int reverb (int p) { return ParamLayout::index (ParamLayout::kReverbBlock, p); }
int echo (int p) { return ParamLayout::index (ParamLayout::kEchoBlock, p); }

// Kick slots store their extra sound name in thump rather than grain and default to volume 0.6;
// pan and group keep the Slot defaults, since no kick here sets them.
Slot kick (std::vector<std::pair<int, double>> params, juce::String thump = {}, double volume = 0.6)
{
    Slot s;
    s.type = DrumType::kKick;
    s.params = std::move (params);
    s.thump = std::move (thump);
    s.volume = volume;
    return s;
}

// Builds any synth slot other than a kick. Toms pass an empty grain name. The defaults give half
// volume, pan 0.5 and group 0; the kits pass group 1 for every cymbal, for most Morpha drums and
// for a few toms and snares.
Slot voice (int type, std::vector<std::pair<int, double>> params, juce::String grain = {}, double volume = 0.5, double pan = 0.5, int group = 0)
{
    Slot s;
    s.type = type;
    s.params = std::move (params);
    s.grain = std::move (grain);
    s.volume = volume;
    s.pan = pan;
    s.group = group;
    return s;
}

// Sample-player slots name a resource in the form "kick_4_wav" and take their params from the
// sample player's own ids in P; neither grain nor thump is set.
Slot sample (const char* resource, std::vector<std::pair<int, double>> params, double volume = 0.5, double pan = 0.5, int group = 0)
{
    Slot s;
    s.type = DrumType::kSample;
    s.sample = resource;
    s.params = std::move (params);
    s.volume = volume;
    s.pan = pan;
    s.group = group;
    return s;
}

// Only the type is set. No pattern in these kits names the index of an empty slot, so filling one
// in later changes nothing that already plays.
Slot empty()
{
    Slot s;
    s.type = DrumType::kEmpty;
    return s;
}

//==============================================================================
// The usual layout: kicks 1 to 3, hi-hats 4 and 5, toms 6 to 8, snare 9, cymbal 10.

KitRecipe boomAnalog()
{
    KitRecipe kit;
    kit.name = "Boom Analog";
    // Slots follow the usual layout, so index 0 is the first kick and index 8 the snare; the
    // pattern tracks below use these zero-based indices. By the tom mapping in the note above,
    // tune 0.36, 0.46 and 0.58 give about 66, 88 and 121 Hz (32 + 265·v²), while the pans run 0.3,
    // 0.5 and 0.7, so pitch rises from one side to the other.
    kit.slots = {
        // A long sine boom that starts low and glides slowly: the classic analog bass drum.
        kick ({ { K::kStartPitch, 0.22 }, { K::kEndPitch, 0.22 }, { K::kPitchSpeed, 0.18 }, { K::kTime, 0.93 }, { K::kDist, 0.05 },
                { K::kNoiseVol, 0.02 }, { K::kClick, 0.15 }, { K::kThumpVol, 0.08 }, { K::kPitchShape, 0.3 } },
              "kick_6", 0.62),
        kick ({ { K::kStartPitch, 0.3 }, { K::kEndPitch, 0.35 }, { K::kPitchSpeed, 0.35 }, { K::kTime, 0.55 }, { K::kClick, 0.3 }, { K::kThumpVol, 0.15 } }, "kick_1", 0.5),
        kick ({ { K::kStartPitch, 0.18 }, { K::kEndPitch, 0.05 }, { K::kPitchSpeed, 0.1 }, { K::kTime, 1.0 }, { K::kDist, 0.2 }, { K::kThumpVol, 0.0 } }, "kick_6", 0.55),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.25 }, { H::kOpenDecay, 0.45 }, { H::kAnalogMix, 0.9 }, { H::kGrainMix, 0.05 }, { H::kAnalogComplexity, 0.85 } }, "hat2", 0.42, 0.6),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.35 }, { H::kOpenDecay, 0.6 }, { H::kAnalogMix, 0.8 }, { H::kGrainMix, 0.1 }, { H::kNoiseColor, 0.8 } }, "hat4", 0.38, 0.4),
        voice (DrumType::kTom, { { T::kTune, 0.36 }, { T::kDecay, 0.75 }, { T::kFm, 0.15 }, { T::kNoise, 0.05 }, { T::kTuneRandom, 0.05 } }, {}, 0.5, 0.3),
        voice (DrumType::kTom, { { T::kTune, 0.46 }, { T::kDecay, 0.7 }, { T::kFm, 0.15 }, { T::kNoise, 0.05 }, { T::kTuneRandom, 0.05 } }, {}, 0.5, 0.5),
        voice (DrumType::kTom, { { T::kTune, 0.58 }, { T::kDecay, 0.65 }, { T::kFm, 0.15 }, { T::kNoise, 0.05 }, { T::kTuneRandom, 0.05 } }, {}, 0.5, 0.7),
        // Two tuned bodies under a bright noise layer; a few claps give it the handclap edge.
        voice (DrumType::kSnare, { { T::kTune, 0.5 }, { T::kDecay, 0.35 }, { T::kNoise, 0.55 }, { S::kBodyLevel, 0.4 }, { S::kRattleNoise, 0.3 }, { S::kClapVolume, 0.2 } }, "snare2", 0.55),
        voice (DrumType::kCymbal, { { C::kDecay, 0.7 }, { HiHatParameters::kAnalogMix, 0.8 } }, "cymbal1", 0.35, 0.65, 1),
    };
    // Each global pairs a flat index with a value, and a kit sets only the parameters it lists:
    // here the reverb size and the group 2 reverb send.
    kit.globals = { { reverb (Reverb::kSize), 0.3 }, { group2 (Strip::kReverbSend), 0.2 } };
    // Each pattern pairs its number with a list of tracks, and each track pairs a zero-based slot
    // index with a step string. Pattern 0 marks slot 0 at characters 0, 6 and 10 and the snare,
    // slot 8, at 4 and 12.
    kit.patterns = {
        { 0, { { 0, "x.....x...x....." }, { 8, "....x.......x..." }, { 3, "x.x.x.x.x.x.x.o." }, { 9, "x..............." } } },
        { 1, { { 0, "x.....x.x.....x." }, { 8, "....x.......x..x" }, { 3, "xxx.xxx.xxx.xxo." }, { 5, "..............x." } } },
        { 2, { { 0, "x.......x......." }, { 8, "....x..x....x.xx" }, { 5, "........x.x....." }, { 6, "..........x.x..." }, { 7, "............x.xx" } } },
        { 3, { { 2, "x..........x...." }, { 4, "..o...o...o...o." }, { 8, "....x.......x..." } } },
    };
    return kit;
}

KitRecipe punchAnalog()
{
    KitRecipe kit;
    kit.name = "Punch Analog";
    // By the kick mapping in the note above, start pitch 0.55 gives 100 + 2400·0.3025 ≈ 826 Hz and
    // end pitch 0.35 gives 24 + 46·0.35 ≈ 40 Hz. The second kick starts higher, 0.6 → 964 Hz, with
    // a shorter time of 0.4.
    kit.slots = {
        // Short and hard: a fast sweep from high up, a clicky start and a thump on top.
        kick ({ { K::kStartPitch, 0.55 }, { K::kEndPitch, 0.35 }, { K::kPitchSpeed, 0.55 }, { K::kTime, 0.6 }, { K::kDist, 0.25 }, { K::kNoiseVol, 0.15 },
                { K::kNoiseColor, 0.35 }, { K::kClick, 0.5 }, { K::kThumpVol, 0.35 } },
              "kick_4", 0.62),
        kick ({ { K::kStartPitch, 0.6 }, { K::kEndPitch, 0.45 }, { K::kPitchSpeed, 0.7 }, { K::kTime, 0.4 }, { K::kDist, 0.4 }, { K::kThumpVol, 0.4 } }, "kick_2", 0.55),
        kick ({ { K::kStartPitch, 0.45 }, { K::kEndPitch, 0.3 }, { K::kPitchSpeed, 0.4 }, { K::kTime, 0.75 }, { K::kDist, 0.3 }, { K::kThumpVol, 0.25 } }, "kick_7", 0.55),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.2 }, { H::kOpenDecay, 0.55 }, { H::kGrainMix, 0.5 }, { H::kAnalogMix, 0.5 }, { H::kNoiseColor, 0.85 } }, "hat2", 0.45, 0.6),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.3 }, { H::kOpenDecay, 0.7 }, { H::kGrainMix, 0.6 }, { H::kAnalogMix, 0.3 } }, "hat5", 0.4, 0.4),
        voice (DrumType::kTom, { { T::kTune, 0.42 }, { T::kDecay, 0.55 }, { T::kFm, 0.35 }, { T::kNoise, 0.2 } }, {}, 0.5, 0.3),
        voice (DrumType::kTom, { { T::kTune, 0.52 }, { T::kDecay, 0.5 }, { T::kFm, 0.35 }, { T::kNoise, 0.2 } }, {}, 0.5, 0.5),
        voice (DrumType::kTom, { { T::kTune, 0.64 }, { T::kDecay, 0.45 }, { T::kFm, 0.35 }, { T::kNoise, 0.2 } }, {}, 0.5, 0.7),
        voice (DrumType::kSnare, { { T::kTune, 0.6 }, { T::kDecay, 0.3 }, { T::kNoise, 0.7 }, { S::kBodyLevel, 0.35 }, { S::kRattleNoise, 0.45 }, { T::kDist, 0.2 } }, "snare4", 0.55),
        voice (DrumType::kCymbal, { { C::kDecay, 0.5 } }, "cymbal6", 0.35, 0.65, 1),
    };
    // Distortion and drive are raised on the group 1 strip and compression on the master strip;
    // this kit sets no reverb or echo values.
    kit.globals = { { group1 (Strip::kDistortion), 0.55 }, { group1 (Strip::kDrive), 0.6 }, { master (Strip::kCompressor), 0.3 } };
    // Pattern 1 marks slot 3 on all sixteen characters and slot 4 with an 'o' on every fourth one.
    // Pattern 3 leads with the second kick, slot 1, instead of slot 0.
    kit.patterns = {
        { 0, { { 0, "x...x...x...x..." }, { 8, "....x.......x..." }, { 3, "..x...x...x...x." }, { 4, "..............o." }, { 9, "x..............." } } },
        { 1, { { 0, "x...x...x...x.x." }, { 8, "....x.......x..." }, { 3, "xxxxxxxxxxxxxxxx" }, { 4, "..o...o...o...o." } } },
        { 2, { { 0, "x...x...x...x..." }, { 8, "....x..x.x..xxxx" }, { 5, "........xx......" }, { 6, "..........xx...." }, { 7, "............xx.." } } },
        { 3, { { 1, "x..x..x...x..x.." }, { 9, "x.......x......." }, { 3, "..x...x...x...x." } } },
    };
    return kit;
}

KitRecipe woodRoom()
{
    KitRecipe kit;
    kit.name = "Wood Room";
    // Slot 2 is empty, so this kit has only two kicks. Tune 0.4, 0.5 and 0.62 put the toms at
    // about 74, 98 and 134 Hz, and each tom adds 0.3 of tune randomness and 0.4 of decay
    // randomness.
    kit.slots = {
        // A felt beater on a loose head: low, short, with the beater's thump doing the work.
        kick ({ { K::kStartPitch, 0.28 }, { K::kEndPitch, 0.45 }, { K::kPitchSpeed, 0.5 }, { K::kTime, 0.45 }, { K::kNoiseVol, 0.2 }, { K::kNoiseColor, 0.25 },
                { K::kThumpVol, 0.5 }, { K::kHighEq, 0.35 } },
              "kick_3", 0.6),
        kick ({ { K::kStartPitch, 0.25 }, { K::kEndPitch, 0.4 }, { K::kPitchSpeed, 0.45 }, { K::kTime, 0.35 }, { K::kThumpVol, 0.55 } }, "kick_5", 0.5),
        empty(),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.35 }, { H::kOpenDecay, 0.7 }, { H::kGrainMix, 0.9 }, { H::kAnalogMix, 0.1 }, { H::kClosedDecayRandom, 0.4 }, { H::kOpenDecayRandom, 0.4 } }, "hat3", 0.45, 0.65),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.5 }, { H::kOpenDecay, 0.8 }, { H::kGrainMix, 0.9 }, { H::kAnalogMix, 0.05 } }, "hat7", 0.35, 0.35),
        // Skins: strong random tuning and decay so no two hits are alike.
        voice (DrumType::kTom, { { T::kTune, 0.4 }, { T::kDecay, 0.85 }, { T::kFm, 0.25 }, { T::kNoise, 0.3 }, { T::kTuneRandom, 0.3 }, { T::kDecayRandom, 0.4 }, { 39, choice (1) } }, {}, 0.5, 0.25),
        voice (DrumType::kTom, { { T::kTune, 0.5 }, { T::kDecay, 0.8 }, { T::kFm, 0.25 }, { T::kNoise, 0.3 }, { T::kTuneRandom, 0.3 }, { T::kDecayRandom, 0.4 } }, {}, 0.5, 0.5),
        voice (DrumType::kTom, { { T::kTune, 0.62 }, { T::kDecay, 0.75 }, { T::kFm, 0.25 }, { T::kNoise, 0.3 }, { T::kTuneRandom, 0.3 }, { T::kDecayRandom, 0.4 } }, {}, 0.5, 0.75),
        voice (DrumType::kSnare, { { T::kTune, 0.58 }, { T::kDecay, 0.45 }, { T::kNoise, 0.35 }, { S::kBodyLevel, 0.45 }, { S::kRattleNoise, 0.6 }, { S::kGrainLevel, 0.6 }, { S::kClapVolume, 0.0 } }, "snare5", 0.55),
        voice (DrumType::kCymbal, { { C::kDecay, 0.85 }, { C::kDecayRandom, 0.3 } }, "cymbal6", 0.35, 0.7, 1),
    };
    // Reverb size 0.45 and colour 0.3, with both group strips sending to it: group 2 at 0.3, more
    // than group 1 at 0.18.
    kit.globals = { { reverb (Reverb::kSize), 0.45 }, { reverb (Reverb::kColor), 0.3 }, { group1 (Strip::kReverbSend), 0.18 }, { group2 (Strip::kReverbSend), 0.3 },
                    { group1 (Strip::kDistortion), 0.1 } };
    kit.patterns = {
        { 0, { { 0, "x.......x.x....." }, { 8, "....x.......x..." }, { 3, "x.x.x.x.x.x.x.x." }, { 9, "x..............." } } },
        { 1, { { 0, "x..x....x.x..x.." }, { 8, "....x..x....x..." }, { 9, "x.x.x.x.x.x.x.x." }, { 4, "....o.......o..." } } },
        { 2, { { 0, "x..............." }, { 8, "x.xxx.x.x.xx...." }, { 5, "............x.x." }, { 6, "........x.x....." }, { 7, "....x.x........x" } } },
        { 3, { { 0, "x.....x........." }, { 3, "..x...x...x...x." }, { 8, "........x......." }, { 7, "..............xx" } } },
    };
    // Kits that never set shuffle keep the KitRecipe default. The three that do set it rise from
    // 0.15 here to 0.35 in Dust Tape and 0.55 in Broken Swing.
    kit.shuffle = 0.15f;
    return kit;
}

KitRecipe electroZap()
{
    KitRecipe kit;
    kit.name = "Electro Zap";
    // Slot 2 holds a Morpha drum where other kits put a third kick, and slot 7 holds another where
    // a third tom would go. By the Morpha mapping, length 0.12 lasts 0.01 + 1.99·0.12 ≈ 0.25 s and
    // pitch 0.6 tops out at 100 + 19900·0.216 ≈ 4398 Hz. The second kick takes a hi-hat name as
    // its thump.
    kit.slots = {
        kick ({ { K::kStartPitch, 0.75 }, { K::kEndPitch, 0.3 }, { K::kPitchSpeed, 0.3 }, { K::kTime, 0.7 }, { K::kDist, 0.3 }, { K::kClick, 0.6 }, { K::kThumpVol, 0.1 }, { K::kPitchShape, 0.8 } },
              "kick_8", 0.6),
        kick ({ { K::kStartPitch, 0.9 }, { K::kEndPitch, 0.6 }, { K::kPitchSpeed, 0.15 }, { K::kTime, 0.5 }, { K::kBodyType, choice (1) }, { K::kPm, 0.4 }, { K::kTune, 0.5 } }, "hihat_2", 0.45),
        // A Morpha drum for the zap: a high top pitch and a short life.
        voice (DrumType::kMorpha, { { M::kPitch, 0.6 }, { M::kLength, 0.12 }, { M::kDist, 0.3 }, { M::kHighEq, 0.6 } }, {}, 0.4, 0.35, 1),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.1 }, { H::kOpenDecay, 0.35 }, { H::kAnalogMix, 1.0 }, { H::kGrainMix, 0.0 }, { H::kAnalogComplexity, 0.4 }, { H::kNoise, 0.4 } }, "hat1", 0.45, 0.6),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.2 }, { H::kOpenDecay, 0.4 }, { H::kAnalogMix, 0.9 }, { H::kGrainMix, 0.0 }, { H::kAnalogComplexity, 0.2 } }, "hat1", 0.35, 0.4),
        voice (DrumType::kTom, { { T::kTune, 0.5 }, { T::kDecay, 0.6 }, { T::kFm, 0.8 }, { T::kFmRandom, 0.1 }, { T::kNoise, 0.0 } }, {}, 0.45, 0.3),
        voice (DrumType::kTom, { { T::kTune, 0.7 }, { T::kDecay, 0.55 }, { T::kFm, 0.8 }, { T::kFmRandom, 0.1 }, { T::kNoise, 0.0 } }, {}, 0.45, 0.7),
        voice (DrumType::kMorpha, { { M::kPitch, 0.35 }, { M::kLength, 0.2 }, { M::kLowEq, 0.6 } }, {}, 0.45, 0.5, 1),
        // The electro clap: many claps, quickly spaced, over a thin body.
        voice (DrumType::kSnare, { { T::kTune, 0.7 }, { T::kDecay, 0.2 }, { T::kNoise, 0.3 }, { S::kBodyLevel, 0.15 }, { S::kClapVolume, 0.8 }, { S::kNrOfClaps, 0.6 }, { S::kClapSpacing, 0.3 }, { S::kClapLength, 0.6 } }, "snare1", 0.55),
        voice (DrumType::kCymbal, { { C::kDecay, 0.4 }, { HiHatParameters::kAnalogMix, 1.0 } }, "cymbal7", 0.3, 0.65, 1),
    };
    // Echo time 0.375 and feedback 0.35, with group 2 sending 0.25 to the echo and distortion on
    // group 1; this kit sets no reverb values.
    kit.globals = { { echo (Echo::kTime), 0.375 }, { echo (Echo::kFeedback), 0.35 }, { group2 (Strip::kEchoSend), 0.25 }, { group1 (Strip::kDistortion), 0.35 } };
    // The zap in slot 2 plays in patterns 0 and 2, and the second Morpha drum in slot 7 plays in
    // pattern 1.
    kit.patterns = {
        { 0, { { 0, "x.....x...x..x.." }, { 8, "....x.......x..." }, { 3, "x.xxx.xxx.xxx.xx" }, { 2, "...........x...x" } } },
        { 1, { { 0, "x.....x...x..x.." }, { 8, "....x.......x.x." }, { 3, "xxxxxxxxxxxxxxxx" }, { 7, "..x.....x.....x." }, { 1, ".......x........" } } },
        { 2, { { 0, "x..x..x..x..x..." }, { 5, "x.x.x.x........." }, { 6, "........x.x.x.x." }, { 2, "x..x..x..x..x..x" } } },
        { 3, { { 0, "x.........x....." }, { 8, "....x.......x..." }, { 4, "..o...o...o...o." } } },
    };
    return kit;
}

KitRecipe factoryFloor()
{
    KitRecipe kit;
    kit.name = "Factory Floor";
    // Distortion types are given here as raw choice indices: 2 and 3 on the kicks, 4 on the first
    // tom and 3 on the Morpha drum. All three kicks take thump names from the misc set, and the
    // second runs dist at 1.0 with time 0.3, the shortest of the three.
    kit.slots = {
        // Driven into hard distortion: a kick that is more noise and grit than tone.
        kick ({ { K::kStartPitch, 0.5 }, { K::kEndPitch, 0.3 }, { K::kPitchSpeed, 0.5 }, { K::kTime, 0.7 }, { K::kDist, 0.85 }, { K::kDistType, choice (2) }, { K::kNoiseVol, 0.5 },
                { K::kNoiseLength, 0.6 }, { K::kNoiseColor, 0.5 }, { K::kThumpVol, 0.4 } },
              "misc_3", 0.5),
        kick ({ { K::kStartPitch, 0.7 }, { K::kEndPitch, 0.5 }, { K::kPitchSpeed, 0.8 }, { K::kTime, 0.3 }, { K::kDist, 1.0 }, { K::kDistType, choice (3) }, { K::kThumpVol, 0.6 } }, "misc_5", 0.45),
        kick ({ { K::kStartPitch, 0.3 }, { K::kEndPitch, 0.1 }, { K::kTime, 0.9 }, { K::kDist, 0.7 }, { K::kBodyType, choice (1) }, { K::kSubMix, 0.6 }, { K::kTune, 0.3 } }, "misc_1", 0.45),
        // Metal: analog bank at full complexity, dark noise.
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.3 }, { H::kOpenDecay, 0.9 }, { H::kAnalogMix, 1.0 }, { H::kGrainMix, 0.2 }, { H::kAnalogComplexity, 1.0 }, { H::kNoiseColor, 0.3 } }, "hat6", 0.4, 0.6),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.6 }, { H::kOpenDecay, 1.0 }, { H::kAnalogMix, 1.0 }, { H::kAnalogComplexity, 0.95 }, { H::kNoise, 0.6 } }, "hat6", 0.35, 0.4),
        // Clanging pipes: heavy FM, distorted.
        voice (DrumType::kTom, { { T::kTune, 0.55 }, { T::kDecay, 0.7 }, { T::kFm, 1.0 }, { T::kFmRandom, 0.6 }, { T::kDist, 0.6 }, { T::kDistType, choice (4) }, { T::kNoise, 0.3 } }, {}, 0.45, 0.3),
        voice (DrumType::kTom, { { T::kTune, 0.85 }, { T::kDecay, 0.9 }, { T::kFm, 0.9 }, { T::kDist, 0.5 }, { T::kNoise, 0.1 } }, {}, 0.4, 0.7),
        voice (DrumType::kMorpha, { { M::kPitch, 0.25 }, { M::kLength, 0.35 }, { M::kDist, 0.8 }, { M::kDistType, choice (3) } }, {}, 0.4, 0.5, 1),
        voice (DrumType::kSnare, { { T::kTune, 0.45 }, { T::kDecay, 0.5 }, { T::kNoise, 0.8 }, { T::kDist, 0.7 }, { S::kBodyLevel, 0.5 }, { S::kRattleNoise, 0.8 }, { S::kClapVolume, 0.3 } }, "snare6", 0.5),
        voice (DrumType::kCymbal, { { C::kDecay, 0.9 }, { HiHatParameters::kAnalogMix, 1.0 } }, "cymbal5", 0.3, 0.65, 1),
    };
    // Group 1 distortion of 0.8 is the highest of the twelve kits. It comes with drive 0.7 and
    // limiter 0.6 on group 1, distortion on group 2, master compression 0.5, and a group 2 send
    // into a reverb whose size and gate are both 0.6.
    kit.globals = { { group1 (Strip::kDistortion), 0.8 }, { group1 (Strip::kDrive), 0.7 }, { group1 (Strip::kLimiter), 0.6 }, { group2 (Strip::kDistortion), 0.6 },
                    { master (Strip::kCompressor), 0.5 }, { reverb (Reverb::kSize), 0.6 }, { reverb (Reverb::kGate), 0.6 }, { group2 (Strip::kReverbSend), 0.3 } };
    // Pattern 2 plays the third kick, slot 2, once at the start alongside slot 0, and slot 5 plays
    // in blocks of four marks.
    kit.patterns = {
        { 0, { { 0, "x...x...x...x..." }, { 8, "....x.......x..." }, { 5, "..x.....x.x...x." }, { 3, "xxx.xxx.xxx.xxx." }, { 7, ".......x.......x" } } },
        { 1, { { 0, "x.x.x...x.x.x..." }, { 1, "...x.......x...x" }, { 8, "....x.......x..." }, { 6, "x.....x.....x..." }, { 4, "..o...o...o...o." } } },
        { 2, { { 2, "x..............." }, { 0, "x...x...x...x.xx" }, { 8, "....x..x....xxxx" }, { 5, "xxxx....xxxx...." } } },
        { 3, { { 0, "x..x..x..x..x..." }, { 9, "x..............." }, { 7, "..x...x...x...x." } } },
    };
    return kit;
}

KitRecipe dustTape()
{
    KitRecipe kit;
    kit.name = "Dust Tape";
    // Slot 2 stays empty, and slot 7 plays the misc_6_wav resource through the sample player in
    // group 1 where other kits have a third tom. The kicks and the snare set their high eq to 0.25
    // or less, and the globals do the same on the master.
    kit.slots = {
        // Everything through dark eq and tube warmth, as if bounced to a worn cassette.
        kick ({ { K::kStartPitch, 0.3 }, { K::kEndPitch, 0.3 }, { K::kPitchSpeed, 0.35 }, { K::kTime, 0.6 }, { K::kDist, 0.35 }, { K::kDistType, choice (2) }, { K::kHighEq, 0.2 },
                { K::kLowEq, 0.65 }, { K::kThumpVol, 0.3 } },
              "kick_3", 0.6),
        kick ({ { K::kStartPitch, 0.35 }, { K::kEndPitch, 0.4 }, { K::kTime, 0.45 }, { K::kHighEq, 0.15 }, { K::kThumpVol, 0.45 } }, "kick_5", 0.5),
        empty(),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.3 }, { H::kOpenDecay, 0.5 }, { H::kGrainMix, 0.8 }, { H::kAnalogMix, 0.2 }, { H::kNoiseColor, 0.35 } }, "hat4", 0.4, 0.6),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.4 }, { H::kOpenDecay, 0.6 }, { H::kGrainMix, 0.9 }, { H::kAnalogMix, 0.1 }, { H::kNoiseColor, 0.3 } }, "hat6", 0.35, 0.4),
        voice (DrumType::kTom, { { T::kTune, 0.45 }, { T::kDecay, 0.6 }, { T::kFm, 0.2 }, { T::kNoise, 0.35 }, { T::kDist, 0.3 } }, {}, 0.45, 0.35),
        voice (DrumType::kTom, { { T::kTune, 0.6 }, { T::kDecay, 0.55 }, { T::kFm, 0.2 }, { T::kNoise, 0.35 }, { T::kDist, 0.3 } }, {}, 0.45, 0.65),
        // A vinyl crackle of a hit: a sample of the misc set, slowed down.
        sample ("misc_6_wav", { { P::kTune, 0.35 }, { P::kHighEq, 0.3 }, { P::kDist, 0.3 } }, 0.4, 0.5, 1),
        voice (DrumType::kSnare, { { T::kTune, 0.5 }, { T::kDecay, 0.4 }, { T::kNoise, 0.45 }, { S::kBodyLevel, 0.45 }, { S::kGrainLevel, 0.7 }, { S::kHighEq, 0.25 }, { T::kDist, 0.25 } }, "snare3", 0.55),
        voice (DrumType::kCymbal, { { C::kDecay, 0.6 } }, "cymbal3", 0.3, 0.65, 1),
    };
    // Master distortion is set in this kit only, at 0.3, alongside a master low eq of 0.6.
    kit.globals = { { group1 (Strip::kDistortion), 0.5 }, { group1 (Strip::kDrive), 0.65 }, { master (Strip::kEqHigh), 0.3 }, { master (Strip::kEqLow), 0.6 },
                    { master (Strip::kDistortion), 0.3 }, { reverb (Reverb::kColor), 0.2 }, { group2 (Strip::kReverbSend), 0.25 } };
    kit.patterns = {
        { 0, { { 0, "x......x..x....." }, { 8, "....x.......x..." }, { 3, "x.x.x.x.x.x.x.x." }, { 7, "..............x." } } },
        { 1, { { 0, "x......x..x..x.." }, { 8, "....x.......x..x" }, { 3, "x.xxx.x.x.xxx.x." }, { 1, ".........x......" } } },
        { 2, { { 0, "x.........x....." }, { 8, "....x...x...x.xx" }, { 5, "..........x.x..." }, { 6, "........x......." } } },
        { 3, { { 0, "x......x........" }, { 4, "..o.......o....." }, { 7, "....x.......x..." } } },
    };
    kit.shuffle = 0.35f;
    return kit;
}

KitRecipe minimalTick()
{
    KitRecipe kit;
    kit.name = "Minimal Tick";
    // Slots 2, 4 and 9 are empty, so the kit has one hi-hat and no cymbal. The second kick starts
    // far up: start 0.8 gives 100 + 2400·0.64 = 1636 Hz, and it plays as a tick only in pattern 2.
    kit.slots = {
        // Small sounds with space between them; the echo fills the gaps.
        kick ({ { K::kStartPitch, 0.4 }, { K::kEndPitch, 0.4 }, { K::kPitchSpeed, 0.6 }, { K::kTime, 0.4 }, { K::kClick, 0.7 }, { K::kThumpVol, 0.1 } }, "kick_7", 0.6),
        kick ({ { K::kStartPitch, 0.8 }, { K::kEndPitch, 0.9 }, { K::kPitchSpeed, 0.9 }, { K::kTime, 0.1 }, { K::kClick, 0.9 }, { K::kThumpVol, 0.3 } }, "hihat_1", 0.4),
        empty(),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.05 }, { H::kOpenDecay, 0.25 }, { H::kAnalogMix, 0.7 }, { H::kGrainMix, 0.3 }, { H::kNoiseColor, 0.9 } }, "hat2", 0.4, 0.65),
        empty(),
        voice (DrumType::kTom, { { T::kTune, 0.75 }, { T::kDecay, 0.3 }, { T::kFm, 0.5 }, { T::kNoise, 0.0 }, { T::kTuneRandom, 0.0 } }, {}, 0.4, 0.3, 1),
        voice (DrumType::kTom, { { T::kTune, 0.9 }, { T::kDecay, 0.2 }, { T::kFm, 0.6 }, { T::kNoise, 0.0 }, { T::kTuneRandom, 0.0 } }, {}, 0.35, 0.7, 1),
        voice (DrumType::kMorpha, { { M::kPitch, 0.45 }, { M::kLength, 0.04 } }, {}, 0.35, 0.5, 1),
        voice (DrumType::kSnare, { { T::kTune, 0.75 }, { T::kDecay, 0.1 }, { T::kNoise, 0.25 }, { S::kBodyLevel, 0.2 }, { S::kRattleNoise, 0.1 }, { S::kClapVolume, 0.5 }, { S::kNrOfClaps, 0.3 } }, "snare1", 0.45),
        empty(),
    };
    // Echo time 0.5, feedback 0.55 and stereo 0.8, with group 2 sending 0.35 to the echo; group 1
    // distortion stays low at 0.1.
    kit.globals = { { echo (Echo::kTime), 0.5 }, { echo (Echo::kFeedback), 0.55 }, { echo (Echo::kStereo), 0.8 }, { group2 (Strip::kEchoSend), 0.35 }, { group1 (Strip::kDistortion), 0.1 } };
    kit.patterns = {
        { 0, { { 0, "x...x...x...x..." }, { 3, "..x...x...x...x." }, { 5, "...x.......x...." }, { 7, "......x.......x." } } },
        { 1, { { 0, "x...x...x...x..." }, { 3, "..x...x..xx...x." }, { 8, "....x.......x..." }, { 6, ".x.....x..x....." } } },
        { 2, { { 0, "x...x...x...x..." }, { 1, "..x..x....x..x.." }, { 7, "x..x..x..x..x..x" } } },
        { 3, { { 0, "x.......x......." }, { 5, "...x......x....." }, { 3, "..x...x...x...x." } } },
    };
    return kit;
}

KitRecipe trapSub()
{
    KitRecipe kit;
    kit.name = "Trap Sub";
    // The first kick has time 1.0 and start pitch 0.2, which the kick mapping puts at 100 +
    // 2400·0.04 = 196 Hz gliding down to 24 + 46·0.3 ≈ 38 Hz. Slot 7 plays the snare_7_wav
    // resource where other kits have a third tom, and the first hi-hat's closed decay is only
    // 0.08.
    kit.slots = {
        // A sub that rings for a second, locked to the note table so it sits in key.
        kick ({ { K::kStartPitch, 0.2 }, { K::kEndPitch, 0.3 }, { K::kPitchSpeed, 0.25 }, { K::kTime, 1.0 }, { K::kDist, 0.15 }, { K::kLockToNote, 1.0 }, { K::kClick, 0.25 },
                { K::kThumpVol, 0.2 }, { K::kBodyType, choice (1) }, { K::kSubMix, 0.3 } },
              "kick_12", 0.6),
        kick ({ { K::kStartPitch, 0.5 }, { K::kEndPitch, 0.4 }, { K::kPitchSpeed, 0.6 }, { K::kTime, 0.35 }, { K::kThumpVol, 0.5 } }, "kick_2", 0.5),
        empty(),
        // Tight closed hats for the rolls.
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.08 }, { H::kOpenDecay, 0.4 }, { H::kGrainMix, 0.3 }, { H::kAnalogMix, 0.8 }, { H::kNoiseColor, 0.9 } }, "hat2", 0.42, 0.55),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.15 }, { H::kOpenDecay, 0.55 }, { H::kGrainMix, 0.5 }, { H::kAnalogMix, 0.5 } }, "hat5", 0.35, 0.45),
        voice (DrumType::kTom, { { T::kTune, 0.5 }, { T::kDecay, 0.8 }, { T::kFm, 0.2 }, { T::kNoise, 0.05 } }, {}, 0.45, 0.35),
        voice (DrumType::kTom, { { T::kTune, 0.62 }, { T::kDecay, 0.75 }, { T::kFm, 0.2 }, { T::kNoise, 0.05 } }, {}, 0.45, 0.65),
        sample ("snare_7_wav", { { P::kTune, 0.5 } }, 0.4, 0.5, 1),
        // The clap snare: a wide, layered clap over a short body.
        voice (DrumType::kSnare, { { T::kTune, 0.6 }, { T::kDecay, 0.3 }, { T::kNoise, 0.4 }, { S::kBodyLevel, 0.25 }, { S::kClapVolume, 0.7 }, { S::kNrOfClaps, 0.4 }, { S::kClapSpacing, 0.5 }, { 39, choice (1) } }, "snare2", 0.55),
        voice (DrumType::kCymbal, { { C::kDecay, 0.75 } }, "cymbal8", 0.3, 0.65, 1),
    };
    // Compressor 0.35 and limiter 0.3 on the master, with a small reverb fed from group 2.
    kit.globals = { { master (Strip::kCompressor), 0.35 }, { master (Strip::kLimiter), 0.3 }, { reverb (Reverb::kSize), 0.35 }, { group2 (Strip::kReverbSend), 0.2 } };
    // Patterns 1 and 2 give slot 3 long runs of consecutive marks, and only pattern 3 uses the
    // cymbal, slot 9, with one mark at the start.
    kit.patterns = {
        { 0, { { 0, "x......x..x....." }, { 8, "........x......." }, { 3, "x.x.x.x.x.xxx.x." }, { 4, "..............o." } } },
        { 1, { { 0, "x......x..x.x..." }, { 8, "........x......." }, { 3, "xxxxx.x.xxxxxxxx" }, { 7, "...............x" } } },
        { 2, { { 0, "x.........x..x.." }, { 8, "........x......x" }, { 3, "x.x.xxxxx.x.xxxx" }, { 5, "............x.x." }, { 6, "..............x." } } },
        { 3, { { 0, "x..............." }, { 3, "x...x...x...x..." }, { 9, "x..............." } } },
    };
    return kit;
}

KitRecipe brokenSwing()
{
    KitRecipe kit;
    kit.name = "Broken Swing";
    // Two snares: slot 7 is the rim and slot 8 the main snare. The rim's tune of 0.95 puts its
    // body at about 32 + 265·0.9025 ≈ 271 Hz with decay 0.05, and its rattle, clap and grain
    // levels are all zero.
    kit.slots = {
        kick ({ { K::kStartPitch, 0.35 }, { K::kEndPitch, 0.35 }, { K::kPitchSpeed, 0.45 }, { K::kTime, 0.55 }, { K::kNoiseVol, 0.1 }, { K::kThumpVol, 0.35 } }, "kick_10", 0.6),
        kick ({ { K::kStartPitch, 0.3 }, { K::kEndPitch, 0.5 }, { K::kTime, 0.3 }, { K::kThumpVol, 0.5 } }, "kick_5", 0.45),
        empty(),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.3 }, { H::kOpenDecay, 0.55 }, { H::kGrainMix, 0.7 }, { H::kAnalogMix, 0.3 }, { H::kClosedDecayRandom, 0.5 } }, "hat3", 0.4, 0.6),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.45 }, { H::kOpenDecay, 0.7 }, { H::kGrainMix, 0.8 }, { H::kAnalogMix, 0.2 } }, "hat7", 0.32, 0.4),
        voice (DrumType::kTom, { { T::kTune, 0.48 }, { T::kDecay, 0.65 }, { T::kFm, 0.3 }, { T::kNoise, 0.2 }, { T::kTuneRandom, 0.15 } }, {}, 0.45, 0.3),
        voice (DrumType::kTom, { { T::kTune, 0.6 }, { T::kDecay, 0.6 }, { T::kFm, 0.3 }, { T::kNoise, 0.2 }, { T::kTuneRandom, 0.15 } }, {}, 0.45, 0.7),
        // A rim: a very short, high snare body without noise.
        voice (DrumType::kSnare, { { T::kTune, 0.95 }, { T::kDecay, 0.05 }, { T::kNoise, 0.05 }, { S::kBodyLevel, 0.8 }, { S::kRattleNoise, 0.0 }, { S::kClapVolume, 0.0 }, { S::kGrainLevel, 0.0 } }, "snare1", 0.4, 0.55),
        voice (DrumType::kSnare, { { T::kTune, 0.55 }, { T::kDecay, 0.4 }, { T::kNoise, 0.55 }, { S::kBodyLevel, 0.35 }, { S::kRattleNoise, 0.5 }, { S::kGrainLevel, 0.5 } }, "snare5", 0.55),
        voice (DrumType::kCymbal, { { C::kDecay, 0.55 }, { C::kDecayRandom, 0.3 } }, "cymbal6", 0.3, 0.7, 1),
    };
    kit.globals = { { reverb (Reverb::kSize), 0.35 }, { group1 (Strip::kReverbSend), 0.1 }, { group2 (Strip::kReverbSend), 0.2 } };
    // The rim in slot 7 marks positions between the snare's marks, and pattern 1 moves the steady
    // marks from slot 3 to the cymbal, slot 9.
    kit.patterns = {
        { 0, { { 0, "x.....x..x......" }, { 8, "....x.......x..." }, { 7, "..x.....x.....x." }, { 3, "x.xxx.x.x.xxx.xx" } } },
        { 1, { { 0, "x..x.....x..x..." }, { 8, "....x..x....x..." }, { 7, "......x.......x." }, { 9, "x.x.x.x.x.x.x.x." } } },
        { 2, { { 0, "x.....x..x...x.." }, { 8, "....x...x..xx.xx" }, { 5, "..x.......x....." }, { 6, "x.....x.....x..." } } },
        { 3, { { 0, "x........x......" }, { 7, "...x..x....x..x." }, { 4, "..o.......o....." } } },
    };
    kit.shuffle = 0.55f;
    return kit;
}

KitRecipe morphaLab()
{
    KitRecipe kit;
    kit.name = "Morpha Lab";
    // Six of the ten slots (1, 2, 4, 5, 6 and 9) are Morpha drums. By the Morpha mapping their
    // lengths run from 0.01 + 1.99·0.02 ≈ 0.05 s for slot 6 to 0.01 + 1.99·0.9 ≈ 1.8 s for slot 9,
    // and slot 6, at pitch 0.85, tops out near 100 + 19900·0.614 ≈ 12.3 kHz.
    kit.slots = {
        kick ({ { K::kStartPitch, 0.45 }, { K::kEndPitch, 0.25 }, { K::kPitchSpeed, 0.3 }, { K::kTime, 0.65 }, { K::kBodyType, choice (1) }, { K::kPm, 0.6 }, { K::kTune, 0.7 }, { K::kEnv, 0.8 } },
              "misc_2", 0.55),
        // Drawn drums from a blip to a long falling tone.
        voice (DrumType::kMorpha, { { M::kPitch, 0.2 }, { M::kLength, 0.3 }, { M::kLowEq, 0.7 } }, {}, 0.5, 0.5),
        voice (DrumType::kMorpha, { { M::kPitch, 0.7 }, { M::kLength, 0.05 }, { M::kHighEq, 0.7 } }, {}, 0.35, 0.7, 1),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.15 }, { H::kOpenDecay, 0.5 }, { H::kAnalogMix, 1.0 }, { H::kGrainMix, 0.0 }, { H::kAnalogComplexity, 0.1 } }, "hat1", 0.38, 0.6),
        voice (DrumType::kMorpha, { { M::kPitch, 0.5 }, { M::kLength, 0.15 }, { M::kDist, 0.5 }, { M::kDistType, choice (1) } }, {}, 0.4, 0.3, 1),
        voice (DrumType::kMorpha, { { M::kPitch, 0.33 }, { M::kLength, 0.6 }, { M::kMidEq, 0.65 } }, {}, 0.35, 0.4, 1),
        voice (DrumType::kMorpha, { { M::kPitch, 0.85 }, { M::kLength, 0.02 } }, {}, 0.3, 0.8, 1),
        voice (DrumType::kTom, { { T::kTune, 0.8 }, { T::kDecay, 0.4 }, { T::kFm, 1.0 }, { T::kFmRandom, 0.8 }, { T::kDecayRandom, 0.8 }, { T::kNoise, 0.0 } }, {}, 0.4, 0.6, 1),
        voice (DrumType::kSnare, { { T::kTune, 0.65 }, { T::kDecay, 0.25 }, { T::kFm, 0.8 }, { T::kNoise, 0.4 }, { S::kBodyLevel, 0.4 }, { S::kClapVolume, 0.3 } }, "snare7", 0.5),
        voice (DrumType::kMorpha, { { M::kPitch, 0.6 }, { M::kLength, 0.9 }, { M::kHighEq, 0.4 } }, {}, 0.25, 0.5, 1),
    };
    // Group 2 sends to both the echo and the reverb here, into an echo with feedback 0.6 and
    // colour 0.7.
    kit.globals = { { echo (Echo::kTime), 0.3 }, { echo (Echo::kFeedback), 0.6 }, { echo (Echo::kColor), 0.7 }, { group2 (Strip::kEchoSend), 0.3 }, { group2 (Strip::kReverbSend), 0.25 },
                    { reverb (Reverb::kSize), 0.55 } };
    // Pattern 3 has no track for slot 0 and plays only the Morpha drums in slots 2, 5 and 9.
    kit.patterns = {
        { 0, { { 0, "x.....x...x....." }, { 8, "....x.......x..." }, { 1, "..x.......x....x" }, { 2, "x..x..x..x..x..x" }, { 3, "..x...x...x...x." } } },
        { 1, { { 0, "x.....x...x....." }, { 4, ".x..x..x.x..x..x" }, { 5, "x.......x......." }, { 6, "xxxx....xx..x.x." }, { 8, "....x.......x..." } } },
        { 2, { { 0, "x..x..x..x..x..." }, { 7, "........xxxxxxxx" }, { 1, "x.x.x.x.x.x.x.x." }, { 9, "x..............." } } },
        { 3, { { 5, "x.......x......." }, { 9, "....x.......x..." }, { 2, "..x..x....x..x.." } } },
    };
    return kit;
}

KitRecipe sampleBox()
{
    KitRecipe kit;
    kit.name = "Sample Box";
    // Only slot 0 is a synth voice; the other nine are sample slots. Patterns 0 and 1 lead with
    // slot 1 and pattern 2 with slot 2, so slot 0 plays only in pattern 3.
    kit.slots = {
        // Every slot but the kick plays a compiled-in sample through the sample player.
        kick ({ { K::kStartPitch, 0.4 }, { K::kEndPitch, 0.3 }, { K::kPitchSpeed, 0.4 }, { K::kTime, 0.6 }, { K::kThumpVol, 0.3 } }, "kick_11", 0.55),
        sample ("kick_4_wav", { { P::kTune, 0.45 } }, 0.55),
        sample ("kick_17_wav", { { P::kTune, 0.5 }, { P::kDist, 0.2 } }, 0.5),
        sample ("hihat_2_wav", { { P::kTune, 0.55 } }, 0.35, 0.6),
        sample ("hihatthump_hat3_wav", { { P::kTune, 0.5 } }, 0.3, 0.4),
        sample ("misc_4_wav", { { P::kTune, 0.45 } }, 0.4, 0.3, 1),
        sample ("misc_7_wav", { { P::kTune, 0.55 } }, 0.4, 0.7, 1),
        sample ("snare_9_wav", { { P::kTune, 0.5 } }, 0.45, 0.45),
        sample ("snare_3_wav", { { P::kTune, 0.5 }, { P::kHighEq, 0.6 } }, 0.5),
        sample ("cymbalthump_cymbal8_wav", { { P::kTune, 0.5 } }, 0.3, 0.65, 1),
    };
    kit.globals = { { reverb (Reverb::kSize), 0.25 }, { group2 (Strip::kReverbSend), 0.2 } };
    kit.patterns = {
        { 0, { { 1, "x.......x.x....." }, { 8, "....x.......x..." }, { 3, "x.x.x.x.x.x.x.x." }, { 4, "......x.......x." } } },
        { 1, { { 1, "x..x....x.x..x.." }, { 8, "....x.......x..." }, { 7, "..x.......x....x" }, { 3, "xxx.xxx.xxx.xxx." }, { 5, ".........x......" } } },
        { 2, { { 2, "x.......x......." }, { 8, "....x..x.x..x.xx" }, { 5, "..x...x...x...x." }, { 6, "x.....x.....x..." } } },
        { 3, { { 0, "x...x...x...x..." }, { 9, "x..............." }, { 4, "..x...x...x...x." } } },
    };
    return kit;
}

KitRecipe dubChamber()
{
    KitRecipe kit;
    kit.name = "Dub Chamber";
    // Slot 7 is a rim like Broken Swing's: tune 0.9 gives about 32 + 265·0.81 ≈ 247 Hz, with decay
    // 0.08. The rim, the main snare, both toms and the cymbal are all put in group 1.
    kit.slots = {
        // Deep and round, with the snare and rim sent far into echo and a big room.
        kick ({ { K::kStartPitch, 0.3 }, { K::kEndPitch, 0.2 }, { K::kPitchSpeed, 0.3 }, { K::kTime, 0.8 }, { K::kLowEq, 0.65 }, { K::kThumpVol, 0.15 } }, "kick_9", 0.62),
        kick ({ { K::kStartPitch, 0.35 }, { K::kEndPitch, 0.3 }, { K::kTime, 0.5 }, { K::kThumpVol, 0.2 } }, "kick_1", 0.5),
        empty(),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.25 }, { H::kOpenDecay, 0.65 }, { H::kGrainMix, 0.4 }, { H::kAnalogMix, 0.6 }, { H::kNoiseColor, 0.6 } }, "hat4", 0.38, 0.65),
        voice (DrumType::kHiHat, { { H::kClosedDecay, 0.4 }, { H::kOpenDecay, 0.8 }, { H::kGrainMix, 0.5 }, { H::kAnalogMix, 0.5 } }, "hat6", 0.32, 0.35),
        voice (DrumType::kTom, { { T::kTune, 0.42 }, { T::kDecay, 0.9 }, { T::kFm, 0.1 }, { T::kNoise, 0.05 } }, {}, 0.45, 0.3, 1),
        voice (DrumType::kTom, { { T::kTune, 0.55 }, { T::kDecay, 0.85 }, { T::kFm, 0.1 }, { T::kNoise, 0.05 } }, {}, 0.45, 0.7, 1),
        voice (DrumType::kSnare, { { T::kTune, 0.9 }, { T::kDecay, 0.08 }, { T::kNoise, 0.1 }, { S::kBodyLevel, 0.7 }, { S::kClapVolume, 0.0 }, { S::kRattleNoise, 0.0 } }, "snare1", 0.4, 0.6, 1),
        voice (DrumType::kSnare, { { T::kTune, 0.5 }, { T::kDecay, 0.5 }, { T::kNoise, 0.5 }, { S::kBodyLevel, 0.4 }, { S::kRattleNoise, 0.4 } }, "snare6", 0.5, 0.5, 1),
        voice (DrumType::kCymbal, { { C::kDecay, 0.8 } }, "cymbal4", 0.28, 0.7, 1),
    };
    // Echo time 0.75, echo feedback 0.7 and reverb size 0.8 are each the largest of the twelve
    // kits. Group 2 sends 0.4 to the echo and 0.35 to the reverb.
    kit.globals = { { echo (Echo::kTime), 0.75 }, { echo (Echo::kFeedback), 0.7 }, { echo (Echo::kColor), 0.3 }, { group2 (Strip::kEchoSend), 0.4 }, { reverb (Reverb::kSize), 0.8 },
                    { group2 (Strip::kReverbSend), 0.35 }, { group1 (Strip::kReverbSend), 0.1 } };
    // In pattern 0 the kick has two marks and the snare slot a single mark at position 8.
    kit.patterns = {
        { 0, { { 0, "x.........x....." }, { 8, "........x......." }, { 7, "......x.......x." }, { 3, "..x...x...x...x." } } },
        { 1, { { 0, "x.....x...x....." }, { 8, "........x......." }, { 4, "..o...o...o...o." }, { 7, "...x......x..x.." } } },
        { 2, { { 0, "x.........x....." }, { 5, "x...x...x.x.x..." }, { 6, "..x...x....x.x.x" }, { 8, "........x..x..xx" } } },
        { 3, { { 0, "x..............." }, { 7, "......x......x.." }, { 9, "x..............." } } },
    };
    return kit;
}
} // namespace

std::vector<KitRecipe> factoryKitRecipes()
{
    // Every call builds each kit anew and returns them in this order. A new kit needs its own
    // function and an entry in this list.
    return { boomAnalog(), punchAnalog(), woodRoom(), electroZap(), factoryFloor(), dustTape(),
             minimalTick(), trapSub(), brokenSwing(), morphaLab(), sampleBox(), dubChamber() };
}
