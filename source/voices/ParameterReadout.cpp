/*
 * Turns a parameter's value (0..1) into the text the drum pages show for a slot's drum type, and
 * typed text back into a value. text tries the type's choice list first, then a per-type formatter
 * that may read other parameters of the same block, such as the lock-to-note flags that decide
 * whether a note name is added. valueOf inverts text: a choice by its name, a plain number as
 * typed, anything else by searching values for the shown text whose numbers lie closest to the
 * typed ones. TextForm splits texts into numbers and words for that comparison.
 */
#include "ParameterReadout.h"

#include "core/DrumType.h"
#include "dsp/DistortionUnit.h"
#include "dsp/VoiceMath.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/sample/SamplePlayerParameters.h"
#include "voices/snare/SnareParameters.h"
#include "voices/thump/ThumpPlayer.h"
#include "voices/tom/TomParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace ParameterReadout
{
namespace
{
/** "cut 0.500000", "boost 0.500000", or the word for the middle. */
juce::String bipolar (double v, const char* middle, const char* below, const char* above)
{
    // Only the exact midpoint gets the middle word; any other value is named by its side and its
    // distance from 0.5 scaled to 0..1.
    if (v == 0.5)
        return middle;

    // For example, v = 0.75 gives the above word and |0.25| * 2 = 0.5, as "boost 0.500000".
    return juce::String (v < 0.5 ? below : above) + " " + juce::String::formatted ("%f", std::abs (v - 0.5) * 2.0);
}

juce::String pitch (double hz, bool locked)
{
    return locked ? lockedFrequency (hz) : frequency (hz);
}

juce::String kickText (int index, double v, const ParameterBlock& block)
{
    using namespace ThudraParameters;

    switch (index)
    {
        case kStartPitch: return frequency (startPitchHz (v));
        // The end pitch gets a note name only while the lock-to-note parameter of the same block
        // is above zero.
        case kEndPitch: return pitch (endPitchHz (v), block[kLockToNote] > 0.0);
        case kThumpColor: return thumpColour (v);
        case kLowEq:
        case kMidEq:
        case kHighEq: return eqAmount (v);
        case kPm: return "phase mod - " + plain (v);
        case kTune: return subTune (v);
        case kEnv: return subEnvelope (v);
        default: return plain (v);
    }
}

/** The tom's and the snare's body: "tune" is the pitch, and "lock to note" (offset 10 as the
    page keeps it) names the note above it. */
juce::String bodyText (int index, double v, const ParameterBlock& block)
{
    // The lock flag is read at TomParameters::kPitch, so the snare's body is read with the tom's
    // indices too.
    if (index == TomParameters::kTune)
        return pitch (TomParameters::pitchHz (v), block[TomParameters::kPitch] > 0.0);

    return plain (v);
}

juce::String snareText (int index, double v, const ParameterBlock& block)
{
    using namespace SnareParameters;

    // The snare's EQ is handled here; every other snare index falls through to the tom's body
    // text.
    if (index == kLowEq || index == kMidEq || index == kHighEq)
        return eqAmount (v);

    return bodyText (index, v, block);
}

juce::String morphaText (int index, double v)
{
    using namespace MorphaParameters;

    switch (index)
    {
        case kLowEq:
        case kMidEq:
        case kHighEq: return eqAmount (v);
        case kLength: return noteLength (v);
        // A level of 0 shows the full top pitch.
        case kPitch: return shapePitch (0.0, v);
        default: return plain (v);
    }
}

juce::String sampleText (int index, double v, const ParameterBlock& block)
{
    using namespace SamplePlayerParameters;

    switch (index)
    {
        case kLowEq:
        case kMidEq:
        case kHighEq: return eqAmount (v);
        case kTune: return sampleTune (v, block[kTuneLockNote] > 0.0);
        default: return plain (v);
    }
}

/** A text taken apart into its numbers and the words around them ("77.8 hz - D#2": 77.8 and 2,
    "hz - d#"), so that a typed text can be matched against the shown ones. */
struct TextForm
{
    std::vector<double> numbers;
    juce::String words;

    static TextForm of (const juce::String& text)
    {
        TextForm form;
        auto* p = text.toRawUTF8();

        while (*p != 0)
        {
            // A number starts at a digit, or at a dot followed by a digit; a minus sign is kept
            // among the words.
            if (juce::CharacterFunctions::isDigit (*p) || (*p == '.' && juce::CharacterFunctions::isDigit (p[1])))
            {
                char* end = nullptr;
                // strtod reads the whole number, so "77.8 hz" yields 77.8 and p then points at "
                // hz".
                form.numbers.push_back (std::strtod (p, &end));
                p = end;
                // A blank stands in for each number, so the words on either side stay separate
                // tokens.
                form.words << " ";
            }
            else
            {
                form.words << juce::String::charToString ((juce::juce_wchar) (unsigned char) *p++);
            }
        }

        // Blanks around numbers and case do not count.
        auto words = juce::StringArray::fromTokens (form.words.toLowerCase(), false);
        words.removeEmptyStrings();
        form.words = words.joinIntoString (" ");
        return form;
    }

    /** How far a shown text is from this typed one: the numbers typed against the first ones
        shown; none for a text of other words. */
    std::optional<double> distanceTo (const TextForm& shown) const
    {
        // The typed words need only begin the shown ones, and typed numbers are compared only with
        // the first shown numbers, so "78 hz" matches "77.8 hz - D#2" at distance 0.2.
        if (! shown.words.startsWith (words) || shown.numbers.size() < numbers.size())
            return std::nullopt;

        double d = 0.0;

        for (size_t i = 0; i < numbers.size(); ++i)
            d += std::abs (numbers[i] - shown.numbers[i]);

        return d;
    }
};

/** Values tried when a text is looked for: every 1/kCoarseSteps, then finer around the best. */
constexpr int kCoarseSteps = 10000;
constexpr int kFineSteps = 200;
} // namespace

std::optional<double> valueOf (int drumType, int index, const juce::String& typed, const ParameterBlock& block)
{
    // A global parameter index is reduced to its offset within the slot's block.
    index %= ParamLayout::kParamsPerBlock;
    const auto wanted = typed.trim();

    if (wanted.isEmpty())
        return std::nullopt;

    const auto& items = choiceItems (drumType, index);

    if (! items.isEmpty())
    {
        // Choice names match case-insensitively; any other text for a choice parameter gives
        // nothing.
        const auto item = items.indexOf (wanted, true);
        return item >= 0 ? std::optional<double> (ParamLayout::encodeChoice (item)) : std::nullopt;
    }

    const auto form = TextForm::of (wanted);

    // A value shown as itself is taken as typed.
    if (text (drumType, index, 0.25, block) == plain (0.25) && text (drumType, index, 0.75, block) == plain (0.75))
    {
        if (form.numbers.size() != 1 || form.words.isNotEmpty())
            return std::nullopt;

        // A plain number outside 0..1 is clamped, so "1.5" gives 1.0.
        return juce::jlimit (0.0, 1.0, form.numbers.front());
    }

    std::optional<double> best;
    double bestDistance = 0.0;

    auto tryValue = [&] (double v)
    {
        const auto d = form.distanceTo (TextForm::of (text (drumType, index, v, block)));

        // With the strict comparison a tie keeps the lower value tried first.
        if (d && (! best || *d < bestDistance))
        {
            best = v;
            bestDistance = *d;
        }
    };

    // The coarse pass tries 10001 values, 0 and 1 included.
    for (int k = 0; k <= kCoarseSteps; ++k)
        tryValue ((double) k / kCoarseSteps);

    // Only an inexact best is refined: 401 values spanning one coarse step on each side,
    // 1/2,000,000 apart, clamped to 0..1.
    if (best && bestDistance > 0.0)
    {
        const auto centre = *best;
        const auto step = 1.0 / kCoarseSteps;

        for (int k = -kFineSteps; k <= kFineSteps; ++k)
            tryValue (juce::jlimit (0.0, 1.0, centre + step * k / kFineSteps));
    }

    // Nothing when no shown text had the typed words, or had fewer numbers than were typed.
    return best;
}

const juce::StringArray& choiceItems (int drumType, int index)
{
    // An empty list marks a parameter that is not a choice.
    static const juce::StringArray none;

    switch (drumType)
    {
        case DrumType::kKick:
            return index == ThudraParameters::kDistType ? distortionTypeNames() : none;

        case DrumType::kTom:
        case DrumType::kSnare:
            // The tom and the snare keep their distortion type at the same index.
            if (index == TomParameters::kDistType)
                return distortionTypeNames();

            return index == ParamLayout::kSlotStereo ? stereoChoiceNames() : none;

        case DrumType::kHiHat:
        case DrumType::kCymbal:
            return index == ParamLayout::kSlotStereo ? stereoChoiceNames() : none;

        case DrumType::kMorpha:
        case DrumType::kSample:
            // Both drawn drums keep their distortion type at the same index.
            static_assert ((int) MorphaParameters::kDistType == (int) SamplePlayerParameters::kDistType);

            if (index == MorphaParameters::kDistType)
                return distortionTypeNames();

            return index == ParamLayout::kSlotStereo ? stereoChoiceNames() : none;

        default:
            return none;
    }
}

// The count takes kQuadTube as the last distortion type.
constexpr int kNumDistortionTypes = DistortionType::kQuadTube + 1;

const juce::StringArray& stereoChoiceNames()
{
    static const juce::StringArray names { "mono", "stereo" };
    return names;
}

const juce::StringArray& distortionTypeNames()
{
    // The list is built once, on the first call.
    static const juce::StringArray names = []
    {
        juce::StringArray list;

        for (int t = 0; t < kNumDistortionTypes; ++t)
            list.add (DistortionType::name (t));

        return list;
    }();

    return names;
}

juce::String text (int drumType, int index, double value, const ParameterBlock& block)
{
    index %= ParamLayout::kParamsPerBlock;

    const auto& items = choiceItems (drumType, index);

    if (! items.isEmpty())
        return items[juce::jlimit (0, items.size() - 1, ParamLayout::decodeChoice (value))];

    switch (drumType)
    {
        case DrumType::kKick: return kickText (index, value, block);
        case DrumType::kTom: return bodyText (index, value, block);
        case DrumType::kSnare: return snareText (index, value, block);
        case DrumType::kMorpha: return morphaText (index, value);
        case DrumType::kSample: return sampleText (index, value, block);
        default: return plain (value);
    }
}

//==============================================================================
juce::String frequency (double hz)
{
    return juce::String::formatted ("%.1f hz", hz);
}

juce::String lockedFrequency (double hz)
{
    const auto note = VoiceMath::noteAbove (hz);
    // The text gives the frequency of the note above hz rather than hz itself.
    return juce::String::formatted ("%.1f hz - ", VoiceMath::noteFrequencies()[(size_t) note]) + noteName (note);
}

juce::String noteName (int note)
{
    constexpr int middleCOctave = 4;
    // Sharps are used, with octave numbers counted so that middle C is C4.
    return juce::MidiMessage::getMidiNoteName (note, true, true, middleCOctave);
}

juce::String eqAmount (double v)
{
    return bipolar (v, "+/- 0", "cut", "boost");
}

juce::String thumpColour (double v)
{
    const auto filter = ThumpPlayer::colourFilterFor (static_cast<float> (v));

    switch (filter.mode)
    {
        // The colour value is turned into the same filter ThumpPlayer uses, and its mode and
        // cutoff are shown.
        case ThumpPlayer::ColourMode::lowPass: return juce::String::formatted ("%.0f hz lowpass", filter.cutoffHz);
        case ThumpPlayer::ColourMode::highPass: return juce::String::formatted ("%.0f hz highpass", filter.cutoffHz);
        case ThumpPlayer::ColourMode::none: break;
    }

    return "no filter";
}

juce::String subTune (double v)
{
    // Only the two end values get words; between them the sub's frequency divisor is shown.
    if (v == 0.0)
        return "1 oct down";

    if (v == 1.0)
        return "in tune";

    return juce::String::formatted ("1/%.3f frequency", ThudraParameters::subDivisor (static_cast<float> (v)));
}

juce::String subEnvelope (double v)
{
    return bipolar (v, "no envelope", "fade in", "fade out");
}

juce::String noteLength (double v)
{
    // The length is rounded to whole milliseconds.
    return juce::String ((int) std::lround (MorphaParameters::lengthInSeconds (v) * 1000.0)) + " ms";
}

juce::String shapePitch (double level, double topPitch)
{
    // The top pitch is scaled down by the level and truncated to whole hertz.
    return juce::String ((int) ((1.0 - level) * MorphaParameters::topPitchInHz (topPitch))) + "Hz";
}

juce::String sampleTune (double v, bool lockedToNotes)
{
    if (v == 0.5)
        return "normal";

    // Speed is 2^(2v - 1): v = 0 gives 50%, v = 1 gives 200%, v = 0.75 gives 141%.
    const auto text = juce::String (std::lround (100.0 * std::pow (2.0, 2.0 * v - 1.0))) + "% speed";

    if (! lockedToNotes)
        return text;

    if (v <= 0.0)
        return text + ", 1 oct down";

    if (v >= 1.0)
        return text + ", 1 oct up";

    constexpr int octaveNotes = 12;
    // For example, v = 0.75 gives (int) 18.75 - 12 = 6, shown as "6 up".
    const auto semitones = (int) (25.0 * v) - octaveNotes;
    return text + ", " + juce::String (std::abs (semitones)) + (semitones > 0 ? " up" : " down");
}

juce::String plain (double v)
{
    // valueOf's plain probe compares against this exact format.
    return juce::String::formatted ("%.3f", v);
}
} // namespace ParameterReadout
