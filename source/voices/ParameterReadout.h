#pragma once

#include "core/ParameterArray.h"

#include <juce_core/juce_core.h>

#include <optional>

/**
    The values of the synthesised drums' parameters in words and units, as the drum pages show
    them while a control moves and as hosts show them as a parameter's value text: pitches in
    Hz with the note they lock to, filter corners, fades, eq cut or boost, note lengths, sample
    speeds, choice names. Each text comes from the mapping function the voice itself uses
    (ThudraParameters, TomParameters, ThumpPlayer, MorphaParameters), so what is shown is what
    is heard. Any thread; plain functions.
*/
namespace ParameterReadout
{
/** The text for parameter index (0..49; larger indices are taken mod 50) of a slot of drumType
    set to value. Parameters the text depends on besides its own (the "lock to note" switches)
    are read from block. A parameter without a unit reads as "%.3f" of value. */
juce::String text (int drumType, int index, double value, const ParameterBlock& block);

/** The value whose text reads as typed, the other way round from text(): a choice by its name
    (in any case), a plain value as the number typed, and a value in units or words by the text
    nearest to it of the same words ("80 hz", "80", "cut 0.3", "no filter"). The result is in
    0..1; nothing for a text that reads as none of the parameter's texts. Any thread; formats
    a few thousand texts. */
std::optional<double> valueOf (int drumType, int index, const juce::String& typed, const ParameterBlock& block);

/** The items of the choice at index for drumType ("dist 1" … "quad tube", "mono"/"stereo"),
    or none when the parameter is not a choice. Pages offer exactly these. */
const juce::StringArray& choiceItems (int drumType, int index);

/** "dist 1" … "quad tube": the items of every distortion-type choice, the mixer's too. */
const juce::StringArray& distortionTypeNames();

/** "mono", "stereo": the items of every drum page's stereo choice. */
const juce::StringArray& stereoChoiceNames();

//==============================================================================
/** "74.4 hz". */
juce::String frequency (double hz);

/** The first note above hz, as lockToNote snaps to it: "77.8 hz - D#2". */
juce::String lockedFrequency (double hz);

/** "C-1" … "G9" for notes 0 to 127, octaves counted with middle C (60) as C4. */
juce::String noteName (int note);

/** A "warm eq" setting: "+/- 0" at 0.5, else "cut x" or "boost x" with x = 2·|v − 0.5| as "%f". */
juce::String eqAmount (double v);

/** The kick's "thump color": "no filter", "2538 hz lowpass", "10000 hz highpass". */
juce::String thumpColour (double v);

/** The kick's "tune" (second oscillator): "1 oct down" at 0, "in tune" at 1, else
    "1/1.500 frequency". */
juce::String subTune (double v);

/** The kick's "env" (second oscillator's envelope): "no envelope" at 0.5, else "fade in x" or
    "fade out x" with x = 2·|v − 0.5| as "%f". */
juce::String subEnvelope (double v);

/** Morpha's "length": the note length in whole milliseconds, "1005 ms". */
juce::String noteLength (double v);

/** The frequency at a level of Morpha's pitch shape (0 top, 1 bottom) for a "pitch" (top
    pitch) value: "2587Hz". */
juce::String shapePitch (double level, double topPitch);

/** The sample player's "tune": "normal" at 0.5, else the speed in percent and, locked to
    notes, the octave or the semitones ("106% speed, 1 up"). */
juce::String sampleTune (double v, bool lockedToNotes);

/** A value without a unit: "%.3f". */
juce::String plain (double v);
} // namespace ParameterReadout
