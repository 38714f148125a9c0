#pragma once

#include "core/NoteMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/**
    The built-in demo: an 8-bar groove in 4/4 with kicks, snare and ghost notes, closed and open
    hi-hats, a tom fill in the last bar and cymbal crashes, ending on a downbeat. Velocities vary
    (accents, ghost notes and a little deterministic humanising), so a render shows the
    instrument's dynamics.

    The groove finds its drums by type in the slot table and plays each slot at its own note
    position, so it follows any kit; a drum type the kit lacks is left out.
*/
namespace DemoGroove
{
constexpr int kBars = 8;
constexpr int kStepsPerBar = 16;

/** A multiple of the 24 note positions: the slot with first note k is played by note 48 + k. */
constexpr int kBaseNote = 48;

/** The General MIDI drum channel. */
constexpr int kMidiChannel = 10;

/** One hit of the groove. */
struct Hit
{
    double seconds = 0.0;
    int slot = 0;
    bool open = false; // the hi-hat's second note position
    float velocity = 1.0f;
};

/** The hits for the kit the table holds, in time order, at tempo (beats per minute). */
std::vector<Hit> hits (const SlotTable& table, double tempo);

/** The note that plays a slot in the classic map (its first note position, or the second for
    open), or in the General MIDI map (−1 for a slot that answers no note there). */
int noteFor (const SlotTable& table, int slot, bool open, NoteMap::Kind map = NoteMap::Kind::classic);

/** The groove as MIDI for the note map: a note-on per hit and its note-off half a sixteenth
    later, timestamps in seconds. Hits on slots the map gives no note are left out. */
juce::MidiMessageSequence makeSequence (const SlotTable& table, double tempo, NoteMap::Kind map = NoteMap::Kind::classic);

/** Seconds from the start to the last note-off. */
double lengthSeconds (double tempo);
} // namespace DemoGroove
