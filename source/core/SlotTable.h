#pragma once

#include "DrumType.h"
#include "SlotCounts.h"

#include <array>
#include <atomic>
#include <cstddef>

/**
    The drum type of every engine slot and the first note position of every user slot. A hi-hat
    owns two consecutive positions (closed, open), every other type one. Any thread; the types
    are written on the message thread.
*/
class SlotTable
{
public:
    static constexpr std::array<int, kNumEngineSlots> kDefaultTypes {
        DrumType::kKick, DrumType::kKick, DrumType::kKick, DrumType::kHiHat,
        DrumType::kHiHat, DrumType::kTom, DrumType::kTom, DrumType::kTom,
        DrumType::kSnare, DrumType::kCymbal, DrumType::kTom, DrumType::kTom
    };

    SlotTable() { setDefaults(); }

    int type (int slot) const noexcept { return types[(size_t) slot].load (std::memory_order_relaxed); }
    void setType (int slot, int newType) noexcept { types[(size_t) slot].store (newType, std::memory_order_relaxed); }

    /** First note position of a user slot, 0 for the others. */
    int firstNote (int slot) const noexcept
    {
        return slot >= 0 && slot < kNotePositions ? firstNotes[(size_t) slot].load (std::memory_order_relaxed) : 0;
    }

    void setDefaults() noexcept
    {
        for (int i = 0; i < kNumEngineSlots; ++i)
            setType (i, kDefaultTypes[(size_t) i]);

        recomputeFirstNotes();
    }

    /** Derives the first notes from the types. */
    void recomputeFirstNotes() noexcept
    {
        int position = 0;

        for (int i = 0; i < kNumUserSlots; ++i)
        {
            firstNotes[(size_t) i].store (position % kNotePositions, std::memory_order_relaxed);
            position += type (i) == DrumType::kHiHat ? 2 : 1;
        }
    }

private:
    std::array<std::atomic<int>, kNumEngineSlots> types;
    std::array<std::atomic<int>, kNotePositions> firstNotes {};
};
