#pragma once

#include "BenchHost.h"

/** What the instrument benchmarks play. Every schedule is at 48 kHz and 120 bpm. */
namespace Scenarios
{
/** The demo groove played passes times back to back; its length in samples goes to length. */
BenchHost::Schedule demoGroove (const SlotTable& table, int passes, juce::int64& length);

/** Six hits on every sixteenth: step k plays the slots 6k … 6k + 5 (mod 10), so every slot
    plays, hi-hats open on every fourth step, velocities varying. */
BenchHost::Schedule densePattern (const SlotTable& table, double seconds, juce::int64& length);

/** One note on slot 0 every interval seconds (a hi-hat plays its closed note). */
BenchHost::Schedule singleNotes (const SlotTable& table, double intervalSeconds, double seconds, juce::int64& length);

constexpr int kDenseHitsPerStep = 6;
} // namespace Scenarios
