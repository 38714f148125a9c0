#pragma once

#include "core/SequencerSettings.h"
#include "core/SlotTable.h"

#include <array>
#include <cstdint>

/**
    What the sequencer page's grid shows of one pattern and what a click stores there: a model
    without pixels over the instance's patterns. It keeps no copy of the steps, only the pattern
    it displays and which lines are hi-hat lines, so the grid always shows what is stored (after
    a state load, too) and a click changes exactly the step clicked.

    A step value holds the trig byte low and the open byte high. A hi-hat line has two rows,
    "open" and "closed", of which at most one is on at a step; another line has one row and
    never an open byte (it would play the next slot's note). Message thread; every write is a
    pair of single-byte stores that the audio thread may read at any moment.
*/
class SequencerGrid
{
public:
    using StepValue = std::uint16_t;
    using Line = std::array<StepValue, SequencerSettings::kStepsPerPattern>;
    using Pattern = SequencerSettings::PatternSteps;

    static constexpr StepValue kTrig = 0x0001;
    static constexpr StepValue kOpenTrig = 0x0101;
    static constexpr int kOpenRow = 0;
    static constexpr int kClosedRow = 1;

    explicit SequencerGrid (SequencerSettings& settings);

    /** Takes the hi-hat lines from the slot types; true when they changed. */
    bool setLineKinds (const SlotTable& slots);

    bool isHiHatLine (int slot) const noexcept;
    int rowCount (int slot) const noexcept { return isHiHatLine (slot) ? 2 : 1; }
    int hiHatLinesBefore (int slot) const noexcept;
    int hiHatLineCount() const noexcept { return hiHatLinesBefore (kNumUserSlots); }

    int getDisplayedPattern() const noexcept { return displayedPattern; }
    void setDisplayedPattern (int pattern) noexcept;

    /** A stored step as a line shows it: on a hi-hat line kOpenTrig (open on), kTrig (closed on)
        or 0; on another line kTrig or 0. */
    static StepValue shown (StepValue stored, bool hiHat) noexcept;

    /** The displayed pattern's steps of a slot, as shown. */
    Line getLine (int slot) const;

    /** Stores a slot's steps into the displayed pattern, as its line would show them. */
    void setLine (int slot, const Line& values);

    /** Every line, at destination[step · 10 + slot]. */
    void writeGridTo (Pattern& destination) const;

    /** setLine for every slot from a pattern laid out as writeGridTo writes it. */
    void setGrid (const Pattern& source);

    bool isOn (int slot, int row, int step) const;

    /** The user's click on a step of a row: toggles it and stores it at once. Switching a
        hi-hat row on switches the same step of the other row off. */
    void toggle (int slot, int row, int step);

private:
    StepValue stored (int slot, int step) const;
    void store (int slot, int step, StepValue value);

    SequencerSettings& settings;
    std::array<bool, kNumUserSlots> hiHatLines {};
    int displayedPattern = 0;
};
