// The note maps: which slot a MIDI note plays, classic and General MIDI.

#include "core/NoteMap.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using NoteMap::Target;

// One parameterised case: the type of each slot and the notes the General MIDI map must route,
// each to a slot and whether it plays the open variant.
struct GmKit
{
    const char* name;
    std::array<int, kNumUserSlots> types;
    std::map<int, Target> expected; // every other note plays nothing
};

// Lets gtest name a failing case by its kit instead of dumping its bytes.
void PrintTo (const GmKit& kit, std::ostream* os)
{
    *os << kit.name;
}

/** A slot table holding the types (it holds atomics: it cannot be copied). */
struct Kit
{
    // The types are set first and the first notes recomputed afterwards, so the maps see the
    // finished table.
    explicit Kit (const std::array<int, kNumUserSlots>& types)
    {
        for (int i = 0; i < kNumUserSlots; ++i)
            table.setType (i, types[(size_t) i]);

        table.recomputeFirstNotes();
    }

    SlotTable table;
};

// Short aliases so each kit row lines up as one column per slot.
constexpr int K = DrumType::kKick, H = DrumType::kHiHat, T = DrumType::kTom, S = DrumType::kSnare,
              C = DrumType::kCymbal, E = DrumType::kEmpty, M = DrumType::kMorpha;

// Notes not listed must map to nothing; a pair such as { 3, true } asks for the open variant of
// slot 3.
const GmKit kGmKits[] = {
    { "DefaultKit",
      { K, K, K, H, H, T, T, T, S, C },
      { { 36, { 0 } }, { 35, { 1 } },                                      // the third kick has none
        { 42, { 3 } }, { 44, { 3 } }, { 46, { 3, true } },                 // the second hi-hat has none
        { 41, { 5 } }, { 43, { 5 } }, { 45, { 6 } }, { 47, { 6 } }, { 48, { 7 } }, { 50, { 7 } },
        { 38, { 8 } }, { 40, { 8 } },
        { 49, { 9 } }, { 57, { 9 } }, { 51, { 9 } }, { 59, { 9 } } } },
    { "OneOfEachElseMore",
      { E, S, T, K, C, T, S, T, T, C },
      { { 36, { 3 } }, { 35, { 3 } },                                      // a lone kick takes both
        { 38, { 1 } }, { 40, { 6 } },
        { 41, { 2 } }, { 43, { 2 } }, { 45, { 5 } }, { 47, { 7 } }, { 48, { 7 } }, { 50, { 8 } },
        { 49, { 4 } }, { 57, { 4 } }, { 51, { 9 } }, { 59, { 9 } } } },
    { "NoGmTypes", { M, E, M, E, M, E, M, E, M, E }, {} },
};

class GeneralMidiMap : public testing::TestWithParam<GmKit>
{
};
} // namespace

TEST_P (GeneralMidiMap, EachSlotAnswersTheNotesOfItsType)
{
    const auto targets = NoteMap::generalMidiTargets (Kit (GetParam().types).table);

    for (int note = 0; note < NoteMap::kNumMidiNotes; ++note)
    {
        const auto found = GetParam().expected.find (note);
        // A default Target stands for a note that plays nothing.
        const auto expected = found != GetParam().expected.end() ? found->second : Target {};
        EXPECT_EQ (targets[(size_t) note].slot, expected.slot) << "note " << note;
        EXPECT_EQ (targets[(size_t) note].open, expected.open) << "note " << note;
    }
}

// The name generator labels each instance with its kit's name.
INSTANTIATE_TEST_SUITE_P (Kits, GeneralMidiMap, testing::ValuesIn (kGmKits),
                          [] (const testing::TestParamInfo<GmKit>& info) { return std::string (info.param.name); });

TEST (NoteMap, ClassicPositionsFollowTheFirstNotes)
{
    // Default kit: kicks at 0, 1, 2, hi-hats at 3-4 and 5-6, toms 7, 8, 9, snare 10, cymbal 11.
    const auto targets = NoteMap::classicTargets (Kit ({ K, K, K, H, H, T, T, T, S, C }).table);
    // Each hi-hat takes two positions in a row, the second marked open, so slots 3 and 4 fill
    // positions 3 to 6 and the toms start at 7.
    const Target expected[] = { { 0 }, { 1 }, { 2 }, { 3 }, { 3, true }, { 4 }, { 4, true }, { 5 }, { 6 }, { 7 }, { 8 }, { 9 } };

    for (int k = 0; k < kNotePositions; ++k)
    {
        // Positions past the twelfth must be empty.
        const auto want = k < 12 ? expected[k] : Target {};
        EXPECT_EQ (targets[(size_t) k].slot, want.slot) << "position " << k;
        EXPECT_EQ (targets[(size_t) k].open, want.open) << "position " << k;
    }

    // A hi-hat in the last slot has no open note.
    const auto lastHat = NoteMap::classicTargets (Kit ({ K, K, K, K, K, K, K, K, K, H }).table);
    // Nine kicks fill positions 0 to 8, so the hat's closed note takes 9 and position 10 stays
    // empty.
    EXPECT_EQ (lastHat[9].slot, 9);
    EXPECT_EQ (lastHat[10].slot, -1);
}

TEST (NoteMap, TheGeneralMidiNoteOfASlotIsItsFirstListed)
{
    const Kit kit ({ K, H, T, T, S, C, E, E, E, E });
    const auto& table = kit.table;

    EXPECT_EQ (NoteMap::generalMidiNoteOf (table, { 0 }), 36);
    EXPECT_EQ (NoteMap::generalMidiNoteOf (table, { 1 }), 42);
    EXPECT_EQ (NoteMap::generalMidiNoteOf (table, { 1, true }), 46);
    EXPECT_EQ (NoteMap::generalMidiNoteOf (table, { 3 }), 47);
    // A lookup with no matching note gives −1: a kick has no open variant and slot 6 is empty.
    EXPECT_EQ (NoteMap::generalMidiNoteOf (table, { 0, true }), -1);
    EXPECT_EQ (NoteMap::generalMidiNoteOf (table, { 6 }), -1);
}
