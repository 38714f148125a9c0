/*
 * Checks the texts shown for drum parameter values and the parsing of typed texts back into
 * values. Each check builds a fresh ParameterArray and a ParameterBlock for slot 3, sets any
 * note-lock switch a case names, and calls ParameterReadout's text, choiceItems, noteName,
 * lockedFrequency and valueOf directly. The case tables span the drum types, and a lock switch
 * turns a tune or pitch readout from plain hertz into hertz with a note name. The round trip
 * requires that a shown text parses to a value showing the same text, not to the original value.
 */
#include "core/DrumType.h"
#include "voices/ParameterReadout.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/sample/SamplePlayerParameters.h"
#include "voices/tom/TomParameters.h"

#include <gtest/gtest.h>

namespace
{
constexpr int kSlot = 3;
// Marks a case that names no lock switch.
constexpr int kNone = -1;

// One expected readout: the text that text() must give for value on parameter index of drumType.
struct ReadoutCase
{
    int drumType;
    int index;
    double value;
    int lockIndex; // the switch that names the note, set to lockValue; kNone leaves it at 0
    double lockValue;
    const char* expected;
};

// The texts the drum pages show while a control moves (the hosts show the same).
const ReadoutCase kCases[] = {
    // kick
    { DrumType::kKick, ThudraParameters::kTune, 0.0, kNone, 0, "1 oct down" },
    { DrumType::kKick, ThudraParameters::kTune, 1.0, kNone, 0, "in tune" },
    { DrumType::kKick, ThudraParameters::kTune, 0.5, kNone, 0, "1/1.500 frequency" },
    { DrumType::kKick, ThudraParameters::kThumpColor, 0.25, kNone, 0, "2538 hz lowpass" },
    { DrumType::kKick, ThudraParameters::kThumpColor, 0.5, kNone, 0, "no filter" },
    { DrumType::kKick, ThudraParameters::kThumpColor, 1.0, kNone, 0, "10000 hz highpass" },
    { DrumType::kKick, ThudraParameters::kEndPitch, 0.5, ThudraParameters::kLockToNote, 1.0, "49.0 hz - G1" },
    { DrumType::kKick, ThudraParameters::kEndPitch, 0.5, ThudraParameters::kLockToNote, 0.0, "47.0 hz" },
    // only the kick's own switch locks its end pitch
    { DrumType::kKick, ThudraParameters::kEndPitch, 0.5, TomParameters::kPitch, 1.0, "47.0 hz" },
    { DrumType::kKick, ThudraParameters::kStartPitch, 0.5, kNone, 0, "700.0 hz" },
    { DrumType::kKick, ThudraParameters::kLowEq, 0.75, kNone, 0, "boost 0.500000" },
    { DrumType::kKick, ThudraParameters::kMidEq, 0.25, kNone, 0, "cut 0.500000" },
    { DrumType::kKick, ThudraParameters::kHighEq, 0.5, kNone, 0, "+/- 0" },
    { DrumType::kKick, ThudraParameters::kEnv, 0.5, kNone, 0, "no envelope" },
    { DrumType::kKick, ThudraParameters::kEnv, 0.25, kNone, 0, "fade in 0.500000" },
    { DrumType::kKick, ThudraParameters::kEnv, 1.0, kNone, 0, "fade out 1.000000" },
    { DrumType::kKick, ThudraParameters::kPm, 0.25, kNone, 0, "phase mod - 0.250" },
    { DrumType::kKick, ThudraParameters::kDistType, 0.02, kNone, 0, "tube" },
    { DrumType::kKick, 50 + ThudraParameters::kDistType, 0.04, kNone, 0, "quad tube" }, // taken mod 50
    { DrumType::kKick, ThudraParameters::kNoiseColor, 0.1234, kNone, 0, "0.123" },
    { DrumType::kKick, ThudraParameters::kThumpLength, 1.0, kNone, 0, "1.000" },
    // snare: the body's tune, its own eq, the distortion and stereo choices
    { DrumType::kSnare, TomParameters::kTune, 0.4, TomParameters::kPitch, 0.0, "74.4 hz" },
    { DrumType::kSnare, TomParameters::kTune, 0.4, TomParameters::kPitch, 1.0, "77.8 hz - D#2" },
    { DrumType::kSnare, 35, 0.75, kNone, 0, "boost 0.500000" },
    { DrumType::kSnare, TomParameters::kDistType, 0.03, kNone, 0, "crush" },
    { DrumType::kSnare, ParamLayout::kSlotStereo, 0.01, kNone, 0, "stereo" },
    // tom
    { DrumType::kTom, TomParameters::kTune, 0.0, TomParameters::kPitch, 0.0, "32.0 hz" },
    { DrumType::kTom, TomParameters::kTune, 1.0, TomParameters::kPitch, 0.0, "297.0 hz" },
    { DrumType::kTom, TomParameters::kDistType, 0.0, kNone, 0, "dist 1" },
    { DrumType::kTom, 35, 0.75, kNone, 0, "0.750" }, // no eq on a tom
    // hi-hat and cymbal: choices and plain values only
    { DrumType::kHiHat, 0, 0.5, kNone, 0, "0.500" },
    { DrumType::kHiHat, ParamLayout::kSlotStereo, 0.0, kNone, 0, "mono" },
    { DrumType::kCymbal, 7, 0.125, kNone, 0, "0.125" },
    { DrumType::kCymbal, ParamLayout::kSlotStereo, 0.01, kNone, 0, "stereo" },
    // Morpha: length and top pitch in their units, the eq, the choices
    { DrumType::kMorpha, MorphaParameters::kLength, 0.0, kNone, 0, "10 ms" },
    { DrumType::kMorpha, MorphaParameters::kPitch, 0.5, kNone, 0, "2587Hz" },
    { DrumType::kMorpha, MorphaParameters::kMidEq, 0.75, kNone, 0, "boost 0.500000" },
    { DrumType::kMorpha, MorphaParameters::kDist, 0.25, kNone, 0, "0.250" },
    { DrumType::kMorpha, MorphaParameters::kDistType, 0.03, kNone, 0, "crush" },
    { DrumType::kMorpha, ParamLayout::kSlotStereo, 0.0, kNone, 0, "mono" },
    // sample player: the tune steps in semitones only while its lock is on
    { DrumType::kSample, SamplePlayerParameters::kTune, 13.0 / 24, SamplePlayerParameters::kTuneLockNote, 1.0, "106% speed, 1 up" },
    { DrumType::kSample, SamplePlayerParameters::kTune, 13.0 / 24, SamplePlayerParameters::kTuneLockNote, 0.0, "106% speed" },
    { DrumType::kSample, SamplePlayerParameters::kTune, 0.5, kNone, 0, "normal" },
    { DrumType::kSample, SamplePlayerParameters::kLowEq, 0.25, kNone, 0, "cut 0.500000" },
    { DrumType::kSample, SamplePlayerParameters::kDistType, 0.0, kNone, 0, "dist 1" },
    { DrumType::kSample, ParamLayout::kSlotStereo, 0.01, kNone, 0, "stereo" },
};

TEST (ParameterReadout, TextsOfEveryDrumPage)
{
    for (const auto& c : kCases)
    {
        // Each case gets its own ParameterArray, so no switch set by an earlier case leaks into
        // it.
        ParameterArray params;
        ParameterBlock block (params, kSlot);

        // Every switch off but the one the case names.
        for (auto p : { (int) ThudraParameters::kLockToNote, (int) TomParameters::kPitch, (int) SamplePlayerParameters::kTuneLockNote })
            params.store (ParamLayout::index (kSlot, p), 0.0);

        // The named switch is set after all three are cleared. A case that names another drum
        // type's switch, such as the kick with the tom's pitch switch, checks that the switch is
        // ignored.
        if (c.lockIndex != kNone)
            params.store (ParamLayout::index (kSlot, c.lockIndex), c.lockValue);

        // In the table, choice values step by 0.01 per item: 0.02 reads as the third distortion,
        // tube, and 0.01 as stereo. The eq cases fit a boost or cut of twice the distance from
        // 0.5, so 0.75 gives boost 0.5.
        EXPECT_EQ (ParameterReadout::text (c.drumType, c.index, c.value, block), juce::String (c.expected))
            << DrumType::name (c.drumType) << " parameter " << c.index << " at " << c.value;
    }
}

TEST (ParameterReadout, ChoiceOutOfRangeShowsTheNearestItem)
{
    ParameterArray params;
    ParameterBlock block (params, kSlot);

    // Values past the last item or below the first clamp to the nearest end: 0.99 would be item 99
    // of five and shows quad tube, and -1 shows dist 1.
    EXPECT_EQ (ParameterReadout::text (DrumType::kKick, ThudraParameters::kDistType, 0.99, block), "quad tube");
    EXPECT_EQ (ParameterReadout::text (DrumType::kKick, ThudraParameters::kDistType, -1.0, block), "dist 1");
    // 1.0 on the two stereo items also clamps, to the last one.
    EXPECT_EQ (ParameterReadout::text (DrumType::kHiHat, ParamLayout::kSlotStereo, 1.0, block), "stereo");
}

TEST (ParameterReadout, ChoicesPerDrumType)
{
    const juce::StringArray distortions { "dist 1", "dist 2", "tube", "crush", "quad tube" };
    const juce::StringArray stereo { "mono", "stereo" };

    // For a kick, only its own distortion index lists the five items; its stereo index and the
    // tom's distortion index give no choices.
    EXPECT_EQ (ParameterReadout::choiceItems (DrumType::kKick, ThudraParameters::kDistType), distortions);
    EXPECT_TRUE (ParameterReadout::choiceItems (DrumType::kKick, ParamLayout::kSlotStereo).isEmpty());
    EXPECT_TRUE (ParameterReadout::choiceItems (DrumType::kKick, TomParameters::kDistType).isEmpty());

    for (auto type : { DrumType::kTom, DrumType::kSnare })
    {
        // Snare and tom share the tom's distortion index, and both offer mono and stereo.
        EXPECT_EQ (ParameterReadout::choiceItems (type, TomParameters::kDistType), distortions);
        EXPECT_EQ (ParameterReadout::choiceItems (type, ParamLayout::kSlotStereo), stereo);
    }

    for (auto type : { DrumType::kMorpha, DrumType::kSample })
    {
        // Morpha and the sample player are both asked with Morpha's distortion index and must both
        // give the five distortions; Morpha's length index is no choice for either.
        EXPECT_EQ (ParameterReadout::choiceItems (type, MorphaParameters::kDistType), distortions);
        EXPECT_EQ (ParameterReadout::choiceItems (type, ParamLayout::kSlotStereo), stereo);
        EXPECT_TRUE (ParameterReadout::choiceItems (type, MorphaParameters::kLength).isEmpty());
    }

    for (auto type : { DrumType::kHiHat, DrumType::kCymbal })
    {
        // Hi-hat and cymbal offer only the stereo choice.
        EXPECT_TRUE (ParameterReadout::choiceItems (type, TomParameters::kDistType).isEmpty());
        EXPECT_EQ (ParameterReadout::choiceItems (type, ParamLayout::kSlotStereo), stereo);
    }

    // An empty slot type has no choices, not even stereo.
    EXPECT_TRUE (ParameterReadout::choiceItems (DrumType::kEmpty, ParamLayout::kSlotStereo).isEmpty());
}

TEST (ParameterReadout, NoteNamesCountMiddleCAsC4)
{
    // Octaves are numbered so that MIDI note 0 is C-1 and 60 is C4.
    EXPECT_EQ (ParameterReadout::noteName (0), "C-1");
    EXPECT_EQ (ParameterReadout::noteName (31), "G1");
    EXPECT_EQ (ParameterReadout::noteName (60), "C4");
    EXPECT_EQ (ParameterReadout::noteName (127), "G9");

    // The first note above, as the voice locks to it: never one below.
    EXPECT_EQ (ParameterReadout::lockedFrequency (445.0), "466.2 hz - A#4");
    // 435 Hz goes up to A4 at 440 Hz, and 445 Hz goes up to A#4 at 466.2 Hz even though 440 is
    // nearer.
    EXPECT_EQ (ParameterReadout::lockedFrequency (435.0), "440.0 hz - A4");
}

//==============================================================================
// The other way: a text typed into a host's field.

struct ParsedParameter
{
    int drumType;
    int index;
    // The lock switch turned on for the round trip; kNone leaves both the kick and the tom
    // switches off.
    int lockIndex;
};

// Parameters whose texts must parse back: pitches with and without a note lock, eq, filter,
// modulation, tune, envelope, a choice and plain values, across the drum types.
const ParsedParameter kParsed[] = {
    { DrumType::kKick, ThudraParameters::kStartPitch, kNone },
    { DrumType::kKick, ThudraParameters::kEndPitch, kNone },
    { DrumType::kKick, ThudraParameters::kEndPitch, ThudraParameters::kLockToNote },
    { DrumType::kKick, ThudraParameters::kThumpColor, kNone },
    { DrumType::kKick, ThudraParameters::kLowEq, kNone },
    { DrumType::kKick, ThudraParameters::kPm, kNone },
    { DrumType::kKick, ThudraParameters::kTune, kNone },
    { DrumType::kKick, ThudraParameters::kEnv, kNone },
    { DrumType::kKick, ThudraParameters::kDistType, kNone },
    { DrumType::kKick, ThudraParameters::kClick, kNone },
    { DrumType::kSnare, TomParameters::kTune, TomParameters::kPitch },
    { DrumType::kSnare, 36, kNone },
    { DrumType::kTom, TomParameters::kTune, kNone },
    { DrumType::kHiHat, ParamLayout::kSlotStereo, kNone },
    { DrumType::kMorpha, 5, kNone },
};

TEST (ParameterReadout, EveryTextReadsBackToAValueShowingTheSame)
{
    for (const auto& c : kParsed)
    {
        ParameterArray params;
        ParameterBlock block (params, kSlot);

        // Turns on only the switch the case names and clears the other of the two.
        for (auto p : { (int) ThudraParameters::kLockToNote, (int) TomParameters::kPitch })
            params.store (ParamLayout::index (kSlot, p), c.lockIndex == p ? 1.0 : 0.0);

        // A non-zero count means the parameter is a choice, so its test values must be the
        // choices' own values.
        const auto numChoices = ParameterReadout::choiceItems (c.drumType, c.index).size();

        for (double v : { 0.0, 0.01, 0.03, 0.1, 0.2537, 0.5, 0.77, 0.999, 1.0 })
        {
            if (numChoices > 0)
                v = std::round (v * (numChoices - 1)) / 100.0; // the choices' own values

            // The value comes back within the span of values that show the same text (wide
            // where a pitch snaps to a note or a squared mapping is flat).
            const auto shown = ParameterReadout::text (c.drumType, c.index, v, block);
            // valueOf must accept every text that text() produces; an empty optional stops this
            // case.
            const auto parsed = ParameterReadout::valueOf (c.drumType, c.index, shown, block);
            ASSERT_TRUE (parsed.has_value()) << shown;
            EXPECT_EQ (ParameterReadout::text (c.drumType, c.index, *parsed, block), shown)
                << DrumType::name (c.drumType) << " parameter " << c.index << " at " << v;
        }
    }
}

TEST (ParameterReadout, TypedTextsInUnitsWordsOrNumbers)
{
    ParameterArray params;
    ParameterBlock block (params, kSlot);
    // The tom pitch switch is off, so a typed frequency stays in hertz instead of snapping to a
    // note.
    params.store (ParamLayout::index (kSlot, TomParameters::kPitch), 0.0);

    struct Typed
    {
        int drumType;
        int index;
        const char* typed;
        const char* shown; // nullptr: not a text of the parameter
    };

    // Typed text is matched without regard to case or surrounding spaces, and a bare number takes
    // the parameter's unit. Values beyond the range clamp: 1000 hz on the tom becomes its top of
    // 297 hz, and 7 on a plain value becomes 1.
    const Typed cases[] = {
        { DrumType::kTom, TomParameters::kTune, "80 hz", "80.0 hz" },
        { DrumType::kTom, TomParameters::kTune, " 80 ", "80.0 hz" },
        { DrumType::kTom, TomParameters::kTune, "1000 hz", "297.0 hz" }, // the nearest there is
        { DrumType::kKick, ThudraParameters::kLowEq, "cut 0.3", "cut 0.300000" },
        { DrumType::kKick, ThudraParameters::kLowEq, "Boost 1", "boost 1.000000" },
        { DrumType::kKick, ThudraParameters::kThumpColor, "no filter", "no filter" },
        { DrumType::kKick, ThudraParameters::kThumpColor, "5000 hz highpass", "5000 hz highpass" },
        { DrumType::kKick, ThudraParameters::kDistType, "Quad Tube", "quad tube" },
        { DrumType::kKick, ThudraParameters::kClick, "0.3333", "0.333" },
        { DrumType::kKick, ThudraParameters::kClick, "7", "1.000" },
        { DrumType::kKick, ThudraParameters::kDistType, "fuzz", nullptr },
        { DrumType::kKick, ThudraParameters::kLowEq, "wobble 3", nullptr },
        { DrumType::kKick, ThudraParameters::kClick, "loud", nullptr },
        { DrumType::kKick, ThudraParameters::kClick, "", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto parsed = ParameterReadout::valueOf (c.drumType, c.index, c.typed, block);

        if (c.shown == nullptr)
        {
            EXPECT_FALSE (parsed.has_value()) << c.typed;
            continue;
        }

        ASSERT_TRUE (parsed.has_value()) << c.typed;
        // Every accepted value lies in the normalised range 0 to 1.
        EXPECT_GE (*parsed, 0.0);
        EXPECT_LE (*parsed, 1.0);
        EXPECT_EQ (ParameterReadout::text (c.drumType, c.index, *parsed, block), juce::String (c.shown)) << c.typed;
    }

    // A plain number comes back exactly as typed, not rounded to the three decimals the text
    // shows.
    EXPECT_EQ (ParameterReadout::valueOf (DrumType::kKick, ThudraParameters::kClick, "0.3333", block), 0.3333);
}
} // namespace
