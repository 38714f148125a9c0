/*
 * Translates between the model's per-step flags, a trig and an open flag for each pattern, step
 * and slot in SequencerSettings, and the buttons the page shows. Each slot's line kind, hi-hat or
 * not, is cached from the slot table. stored() combines the two flags into a StepValue, shown()
 * reduces it to what a line of that kind displays, and store() writes it back in an order the
 * audio thread can read at any point. Whole lines and patterns pass through the same pair, indexed
 * step-major. Every read and write addresses the displayed pattern.
 */
#include "SequencerGrid.h"

#include <juce_core/juce_core.h>

namespace
{
constexpr int kSteps = SequencerSettings::kStepsPerPattern;
constexpr SequencerGrid::StepValue kOpenByte = 0x0100;
} // namespace

SequencerGrid::SequencerGrid (SequencerSettings& s) : settings (s) {}

bool SequencerGrid::setLineKinds (const SlotTable& slots)
{
    // The copy serves only for its type; each entry is overwritten below.
    auto kinds = hiHatLines;

    for (int i = 0; i < kNumUserSlots; ++i)
        kinds[(size_t) i] = slots.type (i) == DrumType::kHiHat;

    // False tells callers that nothing moved, so they skip the new layout.
    if (kinds == hiHatLines)
        return false;

    hiHatLines = kinds;
    return true;
}

bool SequencerGrid::isHiHatLine (int slot) const noexcept
{
    // An out-of-range slot counts as a plain line.
    return juce::isPositiveAndBelow (slot, kNumUserSlots) && hiHatLines[(size_t) slot];
}

int SequencerGrid::hiHatLinesBefore (int slot) const noexcept
{
    int count = 0;

    // A slot past the last one counts every hi-hat line, and a negative slot counts none.
    for (int i = 0; i < juce::jmin (slot, kNumUserSlots); ++i)
        count += hiHatLines[(size_t) i] ? 1 : 0;

    return count;
}

void SequencerGrid::setDisplayedPattern (int pattern) noexcept
{
    // E.g. -1 shows the first pattern and any number past the last shows the last one.
    displayedPattern = juce::jlimit (0, SequencerSettings::kNumPatterns - 1, pattern);
}

SequencerGrid::StepValue SequencerGrid::shown (StepValue value, bool hiHat) noexcept
{
    // Without a trig the step is off, whatever its open flag says.
    if ((value & kTrig) == 0)
        return 0;

    // The open flag shows only on hi-hat lines; a plain line shows any trig as kTrig.
    return hiHat && (value & kOpenByte) != 0 ? kOpenTrig : kTrig;
}

SequencerGrid::StepValue SequencerGrid::stored (int slot, int step) const
{
    // stepIndex maps pattern, step and slot to one index into the settings' flags.
    const auto k = SequencerSettings::stepIndex (displayedPattern, step, slot);
    return (StepValue) ((settings.trig (k) ? kTrig : 0) | (settings.open (k) ? kOpenByte : 0));
}

void SequencerGrid::store (int slot, int step, StepValue value)
{
    const auto k = SequencerSettings::stepIndex (displayedPattern, step, slot);
    const auto trig = (value & kTrig) != 0, open = (value & kOpenByte) != 0;

    // The audio thread may read between the two bytes: a trig is set after its open byte and
    // cleared before it, so no step ever plays the wrong note on the way.
    if (trig)
    {
        settings.setOpen (k, open);
        settings.setTrig (k, true);
    }
    else
    {
        settings.setTrig (k, false);
        settings.setOpen (k, open);
    }
}

SequencerGrid::Line SequencerGrid::getLine (int slot) const
{
    Line line {};

    for (int step = 0; step < kSteps; ++step)
        line[(size_t) step] = shown (stored (slot, step), isHiHatLine (slot));

    return line;
}

void SequencerGrid::setLine (int slot, const Line& values)
{
    // Each value passes through shown() for this line's kind before it is stored.
    for (int step = 0; step < kSteps; ++step)
        store (slot, step, shown (values[(size_t) step], isHiHatLine (slot)));
}

void SequencerGrid::writeGridTo (Pattern& destination) const
{
    for (int slot = 0; slot < kNumUserSlots; ++slot)
    {
        const auto line = getLine (slot);

        for (int step = 0; step < kSteps; ++step)
            destination[(size_t) (step * kNumUserSlots + slot)] = line[(size_t) step];
    }
}

void SequencerGrid::setGrid (const Pattern& source)
{
    for (int slot = 0; slot < kNumUserSlots; ++slot)
    {
        Line line {};

        for (int step = 0; step < kSteps; ++step)
            line[(size_t) step] = source[(size_t) (step * kNumUserSlots + slot)];

        setLine (slot, line);
    }
}

bool SequencerGrid::isOn (int slot, int row, int step) const
{
    // Out-of-range slots or steps read as off.
    if (! juce::isPositiveAndBelow (slot, kNumUserSlots) || ! juce::isPositiveAndBelow (step, kSteps))
        return false;

    const auto value = shown (stored (slot, step), isHiHatLine (slot));

    // On a plain line any trig lights the button, and the row is ignored.
    if (! isHiHatLine (slot))
        return value != 0;

    // On a hi-hat a trig lights only the row that matches its open state, so a step shows in at
    // most one row.
    return value == (row == kOpenRow ? kOpenTrig : kTrig);
}

void SequencerGrid::toggle (int slot, int row, int step)
{
    // A row past the line's row count, such as row 1 on a plain line, is ignored.
    if (! juce::isPositiveAndBelow (slot, kNumUserSlots) || ! juce::isPositiveAndBelow (step, kSteps)
        || ! juce::isPositiveAndBelow (row, rowCount (slot)))
        return;

    StepValue rowValue = kTrig;

    if (isHiHatLine (slot))
        rowValue = row == kOpenRow ? kOpenTrig : kTrig;

    // A lit row clears the whole step. Clicking the other row of a hi-hat replaces the step, e.g.
    // a closed hit becomes an open one and the closed row goes dark.
    store (slot, step, isOn (slot, row, step) ? 0 : rowValue);
}
