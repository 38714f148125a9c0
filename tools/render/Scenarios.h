#pragma once

#include "core/SlotTable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/**
    What the instrument benchmarks and the sound references play, as a host would send it: MIDI
    events at their sample, at 48 kHz and 120 bpm in blocks of 128 samples.
*/
namespace Scenarios
{
constexpr double kSampleRate = 48000.0;
constexpr double kTempo = 120.0;
constexpr int kBlockSize = 128;

/** A MIDI message at its sample from the start of a render. */
struct TimedEvent
{
    juce::int64 sample;
    juce::MidiMessage message;
};

/** Events in time order. */
using Schedule = std::vector<TimedEvent>;

/** The demo groove played passes times back to back; its length in samples goes to length. */
Schedule demoGroove (const SlotTable& table, int passes, juce::int64& length);

/** Six hits on every sixteenth: step k plays the slots 6k … 6k + 5 (mod 10), so every slot
    plays, hi-hats open on every fourth step, velocities varying. */
Schedule densePattern (const SlotTable& table, double seconds, juce::int64& length);

/** One note on slot 0 every interval seconds (a hi-hat plays its closed note). */
Schedule singleNotes (const SlotTable& table, double intervalSeconds, double seconds, juce::int64& length);

constexpr int kDenseHitsPerStep = 6;

/** The drum type of each user slot. */
using Kit = std::array<int, kNumUserSlots>;

Kit defaultKit();
Kit kitOfOne (int type); // slot 0 of the type, the other slots empty
Kit kitOfAll (int type); // every user slot of the type

/** Replaces midi by the events of the block that starts at position, taken from next on; next
    moves past them. */
void fillBlock (const Schedule& schedule, size_t& next, juce::int64 position, int numSamples, juce::MidiBuffer& midi);
} // namespace Scenarios
