#pragma once

#include "SlotTable.h"

#include <array>
#include <vector>

/**
    How MIDI notes choose slots. The classic map repeats every 24 semitones over the slots' first
    note positions (SlotTable); the General MIDI map lets each slot answer the drum notes of its
    type, so that a General MIDI drum file plays the kit.
*/
namespace NoteMap
{
enum class Kind
{
    classic,
    generalMidi
};

constexpr int kNumMidiNotes = 128;

/** The slot a note plays and whether it is a hi-hat's open note; slot −1 for none. */
struct Target
{
    int slot = -1;
    bool open = false;

    bool operator== (const Target& other) const noexcept { return slot == other.slot && open == other.open; }
};

/** For every MIDI note, the slot of the user slots that answers it in the General MIDI map.
    Each type has its notes (kick 36 and 35, snare 38 and 40, hi-hat closed 42 and 44 and open
    46, toms 41 to 50, cymbal 49 and 57 with ride 51 and 59), in groups that the slots of the
    type share out in slot order: with as many slots as groups each takes one, with fewer the
    groups are spread over them from the first slot on (three toms: 41 and 43, 45 and 47, 48
    and 50), so every note sounds as long as the kit has a slot of its type. Any thread. */
std::array<Target, kNumMidiNotes> generalMidiTargets (const SlotTable& table);

/** The note that plays target in the General MIDI map (the first of its notes as listed above:
    36 rather than 35 for a lone kick), −1 when none does. Any thread. */
int generalMidiNoteOf (const SlotTable& table, Target target);

/** The notes that play a slot in the General MIDI map, as listed above (a lone kick: 36, 35);
    none for a slot of no General MIDI type. Any thread. */
std::vector<int> generalMidiNotesOf (const SlotTable& table, int slot);

/** For every note position (note mod 24), the slot that answers it in the classic map: the slot
    whose first position it is, or the slot before the first one that starts above it (so a
    hi-hat's second position is its open note); none above the last slot's first position. Any
    thread. */
std::array<Target, kNotePositions> classicTargets (const SlotTable& table);

/** The state's and pulsor-render's names of the maps: "classic", "gm". */
const char* keyOf (Kind kind) noexcept;
} // namespace NoteMap
