/*
 * Builds the two note maps from the slot table. For the General MIDI map, forEachGeneralMidiNote
 * walks each drum type's slots in slot order and hands them that type's note groups. The three
 * General MIDI lookups all share this walk, so they always agree. The classic map instead scans
 * the slots' first note positions for each of the 24 positions.
 */
#include "NoteMap.h"

#include <algorithm>

namespace NoteMap
{
namespace
{
struct GmNote
{
    int note;
    bool open;
};

/** The General MIDI notes of a type, in the groups its slots share out, lowest drum first. */
std::vector<std::vector<GmNote>> generalMidiGroups (int type)
{
    switch (type)
    {
        case DrumType::kKick: return { { { 36, false } }, { { 35, false } } };
        case DrumType::kSnare: return { { { 38, false } }, { { 40, false } } };
        case DrumType::kHiHat: return { { { 42, false }, { 44, false }, { 46, true } } };
        case DrumType::kTom:
            return { { { 41, false } }, { { 43, false } }, { { 45, false } },
                     { { 47, false } }, { { 48, false } }, { { 50, false } } };
        case DrumType::kCymbal: return { { { 49, false }, { 57, false } }, { { 51, false }, { 59, false } } };
        default: return {};
    }
}


/** Calls visit (note, target) for each General MIDI note a slot of the table answers, each
    type's notes in the order they are listed. */
template <typename Visit>
void forEachGeneralMidiNote (const SlotTable& table, Visit&& visit)
{
    for (int type = 0; type < DrumType::kNumTypes; ++type)
    {
        std::vector<int> slots;

        for (int i = 0; i < kNumUserSlots; ++i)
            if (table.type (i) == type)
                slots.push_back (i);

        const auto groups = generalMidiGroups (type);
        const auto numGroups = (int) groups.size();
        // With more slots than groups, the extra slots get no notes. With no slot of the type,
        // used is 0 and the loop never runs.
        const auto used = std::min ((int) slots.size(), numGroups);

        for (int g = 0; g < numGroups && used > 0; ++g)
            for (auto [note, open] : groups[(size_t) g])
                visit (note, Target { slots[(size_t) (g * used / numGroups)], open });
    }
}
} // namespace

std::array<Target, kNumMidiNotes> generalMidiTargets (const SlotTable& table)
{
    std::array<Target, kNumMidiNotes> targets {};
    // Notes that no slot answers keep the default Target, slot −1. Each note appears in one type's
    // list only, so no note is written twice.
    forEachGeneralMidiNote (table, [&] (int note, Target target) { targets[(size_t) note] = target; });
    return targets;
}

int generalMidiNoteOf (const SlotTable& table, Target target)
{
    int found = -1;
    // The found < 0 test keeps the first match in visiting order, so a lone kick gives 36 rather
    // than 35.
    forEachGeneralMidiNote (table, [&] (int note, Target t) { if (found < 0 && t == target) found = note; });
    return found;
}

std::vector<int> generalMidiNotesOf (const SlotTable& table, int slot)
{
    std::vector<int> notes;
    forEachGeneralMidiNote (table, [&] (int note, Target t) { if (t.slot == slot) notes.push_back (note); });
    return notes;
}

std::array<Target, kNotePositions> classicTargets (const SlotTable& table)
{
    std::array<Target, kNotePositions> targets {};

    for (int k = 0; k < kNotePositions; ++k)
    {
        // First positions rise with the slot index, because recomputeFirstNotes accumulates them.
        // So the scan can stop at the first slot at or above k.
        for (int i = 0; i < kNumUserSlots; ++i)
        {
            const auto first = table.firstNote (i);

            if (first == k)
            {
                targets[(size_t) k].slot = i;
                break;
            }

            // Here k lies inside the previous slot's range. With the default table, k = 4 meets
            // slot 4 at 5 and goes to slot 3, the hi-hat starting at 3. If no slot starts at or
            // above k, the slot stays −1.
            if (first > k)
            {
                targets[(size_t) k].slot = i - 1;
                break;
            }
        }

        // A position is open when the position before it went to the same slot, as k = 4 does
        // after k = 3. The slot ≥ 0 test keeps two unmapped positions from being marked open.
        targets[(size_t) k].open = k > 0 && targets[(size_t) k].slot >= 0 && targets[(size_t) (k - 1)].slot == targets[(size_t) k].slot;
    }

    return targets;
}

const char* keyOf (Kind kind) noexcept
{
    return kind == Kind::generalMidi ? "gm" : "classic";
}
} // namespace NoteMap
