/*
 * Builds the MIDI schedules that the benchmarks and references play, at the fixed rate and tempo,
 * and hands them out block by block. Each builder adds note events at sample positions rounded
 * from seconds. It stable-sorts them by sample and writes the render length through its out
 * parameter. fillBlock then walks a schedule with a cursor that the caller keeps between blocks.
 * The Kit helpers give the drum type of each user slot.
 */
#include "Scenarios.h"

#include "DemoGroove.h"
#include "core/DrumType.h"

#include <algorithm>
#include <cmath>

namespace Scenarios
{
namespace
{
constexpr int kMidiChannel = 10;
constexpr int kBaseNote = DemoGroove::kBaseNote;

juce::int64 toSample (double seconds)
{
    // Rounds to the nearest sample: at 48000 Hz, 0.0625 s gives 3000.
    return (juce::int64) std::llround (seconds * kSampleRate);
}

double sixteenthSeconds()
{
    // At 120 bpm a sixteenth is 0.125 s, or 6000 samples.
    return 60.0 / kTempo / 4.0;
}

/** A note-on and its note-off half a sixteenth later. */
void addNote (Schedule& schedule, double seconds, int note, float velocity)
{
    schedule.push_back ({ toSample (seconds), juce::MidiMessage::noteOn (kMidiChannel, note, velocity) });
    schedule.push_back ({ toSample (seconds + 0.5 * sixteenthSeconds()), juce::MidiMessage::noteOff (kMidiChannel, note) });
}

void sortByTime (Schedule& schedule)
{
    // stable_sort keeps events at the same sample in the order they were added, so a note-on stays
    // before a note-off at that sample. fillBlock needs the schedule in time order.
    std::stable_sort (schedule.begin(), schedule.end(), [] (auto& a, auto& b) { return a.sample < b.sample; });
}
} // namespace

Schedule demoGroove (const SlotTable& table, int passes, juce::int64& length)
{
    Schedule schedule;
    const auto passSeconds = DemoGroove::lengthSeconds (kTempo);
    const auto sequence = DemoGroove::makeSequence (table, kTempo);

    for (int pass = 0; pass < passes; ++pass)
        for (const auto* holder : sequence)
            schedule.push_back ({ toSample (holder->message.getTimeStamp() + pass * passSeconds), holder->message });

    sortByTime (schedule);
    // The length adds two seconds after the last pass.
    length = toSample (passes * passSeconds + 2.0);
    return schedule;
}

Schedule densePattern (const SlotTable& table, double seconds, juce::int64& length)
{
    Schedule schedule;
    // Truncated: 1.0 s gives 8 steps, and a partial sixteenth at the end plays nothing.
    const auto steps = (int) (seconds / sixteenthSeconds());

    for (int step = 0; step < steps; ++step)
    {
        for (int j = 0; j < kDenseHitsPerStep; ++j)
        {
            const auto slot = (kDenseHitsPerStep * step + j) % kNumUserSlots;
            // A hi-hat opens on steps 3, 7, 11 and so on by playing the note after its first note;
            // the last slot never opens.
            const bool open = table.type (slot) == DrumType::kHiHat && step % 4 == 3 && slot < kNumUserSlots - 1;
            const auto note = kBaseNote + table.firstNote (slot) + (open ? 1 : 0);
            // Velocity cycles from 0.6 to 1.0 in steps of 0.1: step 0, hit 1 gives (0 + 3) % 5 =
            // 3, so 0.9.
            const auto velocity = 0.6f + 0.1f * (float) ((step * 7 + j * 3) % 5);
            addNote (schedule, step * sixteenthSeconds(), note, velocity);
        }
    }

    sortByTime (schedule);
    length = toSample (seconds);
    return schedule;
}

Schedule singleNotes (const SlotTable& table, double intervalSeconds, double seconds, juce::int64& length)
{
    Schedule schedule;
    const auto note = kBaseNote + table.firstNote (0);

    for (double t = 0.0; t < seconds; t += intervalSeconds)
        addNote (schedule, t, note, 0.9f);

    sortByTime (schedule);
    length = toSample (seconds);
    return schedule;
}
void fillBlock (const Schedule& schedule, size_t& next, juce::int64 position, int numSamples, juce::MidiBuffer& midi)
{
    midi.clear();

    // Takes every event before the block's end. The caller asks for consecutive blocks from the
    // start, so next never points at an event before position, and offsets stay within 0 to
    // numSamples - 1.
    for (; next < schedule.size() && schedule[next].sample < position + numSamples; ++next)
        midi.addEvent (schedule[next].message, (int) (schedule[next].sample - position));
}
Kit defaultKit()
{
    Kit kit {};

    for (int i = 0; i < kNumUserSlots; ++i)
        kit[(size_t) i] = SlotTable::kDefaultTypes[(size_t) i];

    return kit;
}

Kit kitOfOne (int type)
{
    Kit kit {};
    // Every slot but slot 0 is set to empty.
    kit.fill (DrumType::kEmpty);
    kit[0] = type;
    return kit;
}

Kit kitOfAll (int type)
{
    Kit kit {};
    kit.fill (type);
    return kit;
}
} // namespace Scenarios
