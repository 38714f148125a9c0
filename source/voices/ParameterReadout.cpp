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

namespace ParameterReadout
{
namespace
{
constexpr int kNumDistortionTypes = DistortionType::kQuadTube + 1;

const juce::StringArray& distortionTypes()
{
    static const juce::StringArray names = []
    {
        juce::StringArray list;

        for (int t = 0; t < kNumDistortionTypes; ++t)
            list.add (DistortionType::name (t));

        return list;
    }();

    return names;
}

const juce::StringArray& stereoChoice()
{
    static const juce::StringArray names { "mono", "stereo" };
    return names;
}

/** "cut 0.500000", "boost 0.500000", or the word for the middle. */
juce::String bipolar (double v, const char* middle, const char* below, const char* above)
{
    if (v == 0.5)
        return middle;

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
    if (index == TomParameters::kTune)
        return pitch (TomParameters::pitchHz (v), block[TomParameters::kPitch] > 0.0);

    return plain (v);
}

juce::String snareText (int index, double v, const ParameterBlock& block)
{
    using namespace SnareParameters;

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
} // namespace

const juce::StringArray& choiceItems (int drumType, int index)
{
    static const juce::StringArray none;

    switch (drumType)
    {
        case DrumType::kKick:
            return index == ThudraParameters::kDistType ? distortionTypes() : none;

        case DrumType::kTom:
        case DrumType::kSnare:
            if (index == TomParameters::kDistType)
                return distortionTypes();

            return index == ParamLayout::kSlotStereo ? stereoChoice() : none;

        case DrumType::kHiHat:
        case DrumType::kCymbal:
            return index == ParamLayout::kSlotStereo ? stereoChoice() : none;

        case DrumType::kMorpha:
        case DrumType::kSample:
            // Both drawn drums keep their distortion type at the same index.
            static_assert (MorphaParameters::kDistType == SamplePlayerParameters::kDistType);

            if (index == MorphaParameters::kDistType)
                return distortionTypes();

            return index == ParamLayout::kSlotStereo ? stereoChoice() : none;

        default:
            return none;
    }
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
    return juce::String::formatted ("%.1f hz - ", VoiceMath::noteFrequencies()[(size_t) note]) + noteName (note);
}

juce::String noteName (int note)
{
    constexpr int middleCOctave = 4;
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
        case ThumpPlayer::ColourMode::lowPass: return juce::String::formatted ("%.0f hz lowpass", filter.cutoffHz);
        case ThumpPlayer::ColourMode::highPass: return juce::String::formatted ("%.0f hz highpass", filter.cutoffHz);
        case ThumpPlayer::ColourMode::none: break;
    }

    return "no filter";
}

juce::String subTune (double v)
{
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
    return juce::String ((int) std::lround (MorphaParameters::lengthInSeconds (v) * 1000.0)) + " ms";
}

juce::String shapePitch (double level, double topPitch)
{
    return juce::String ((int) ((1.0 - level) * MorphaParameters::topPitchInHz (topPitch))) + "Hz";
}

juce::String sampleTune (double v, bool lockedToNotes)
{
    if (v == 0.5)
        return "normal";

    const auto text = juce::String (std::lround (100.0 * std::pow (2.0, 2.0 * v - 1.0))) + "% speed";

    if (! lockedToNotes)
        return text;

    if (v <= 0.0)
        return text + ", 1 oct down";

    if (v >= 1.0)
        return text + ", 1 oct up";

    constexpr int octaveNotes = 12;
    const auto semitones = (int) (25.0 * v) - octaveNotes;
    return text + ", " + juce::String (std::abs (semitones)) + (semitones > 0 ? " up" : " down");
}

juce::String plain (double v)
{
    return juce::String::formatted ("%.3f", v);
}
} // namespace ParameterReadout
