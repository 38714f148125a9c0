#include "DemoGroove.h"

#include <algorithm>
#include <cstdint>

namespace
{
enum class Drum
{
    kick,
    kickLow,
    kickAccent,
    snare,
    hat,
    hatOpen,
    pedalHat,
    tomHigh,
    tomMid,
    tomLow,
    crash
};

struct Pick
{
    int slot = -1;
    bool open = false;
};

/** The index-th slot of a type among the user slots, or -1. */
int nthSlotOfType (const SlotTable& table, int type, int index)
{
    for (int slot = 0; slot < kNumUserSlots; ++slot)
        if (table.type (slot) == type && index-- == 0)
            return slot;

    return -1;
}

/** A hi-hat slot has an open note unless it is the last slot, whose second position no slot
    owns. */
bool hasOpenNote (int slot)
{
    return slot >= 0 && slot < kNumUserSlots - 1;
}

Pick pick (const SlotTable& table, Drum drum)
{
    auto firstOr = [&] (int type, int index)
    {
        const auto slot = nthSlotOfType (table, type, index);
        return slot >= 0 ? slot : nthSlotOfType (table, type, 0);
    };

    switch (drum)
    {
        case Drum::kick: return { nthSlotOfType (table, DrumType::kKick, 0) };
        case Drum::kickLow: return { firstOr (DrumType::kKick, 1) };
        case Drum::kickAccent: return { firstOr (DrumType::kKick, 2) };
        case Drum::snare: return { nthSlotOfType (table, DrumType::kSnare, 0) };
        case Drum::hat: return { nthSlotOfType (table, DrumType::kHiHat, 0) };
        case Drum::pedalHat: return { firstOr (DrumType::kHiHat, 1) };
        case Drum::tomHigh: return { nthSlotOfType (table, DrumType::kTom, 0) };
        case Drum::tomMid: return { firstOr (DrumType::kTom, 1) };
        case Drum::tomLow: return { firstOr (DrumType::kTom, 2) };
        case Drum::crash: return { nthSlotOfType (table, DrumType::kCymbal, 0) };

        case Drum::hatOpen:
        {
            const auto slot = nthSlotOfType (table, DrumType::kHiHat, 0);
            return hasOpenNote (slot) ? Pick { slot, true } : Pick {};
        }
    }

    return {};
}

struct Note
{
    int bar;
    int step;
    Drum drum;
    float velocity;
};

/** The groove on a sixteenth grid. Bars 0 to 3 lay the beat down, bars 4 to 6 drive with
    sixteenth hats, bar 7 breaks into the tom fill, and the downbeat of bar 8 ends it. */
std::vector<Note> score()
{
    std::vector<Note> notes;
    auto add = [&] (int bar, int step, Drum drum, float velocity) { notes.push_back ({ bar, step, drum, velocity }); };

    for (int bar = 0; bar < DemoGroove::kBars; ++bar)
    {
        const bool fillBar = bar == DemoGroove::kBars - 1;
        const bool drive = bar >= 4 && ! fillBar;
        const bool openBar = bar % 2 == 1 && ! fillBar;

        // Kicks: one and three, with syncopations that change from bar to bar.
        add (bar, 0, Drum::kick, 1.0f);
        add (bar, 8, Drum::kick, 0.9f);

        if (bar % 2 == 1 && ! fillBar)
            add (bar, 10, Drum::kick, 0.75f);

        if (bar == 2 || bar == 6)
            add (bar, 6, Drum::kickLow, 0.7f);

        if (bar == 1 || bar == 5)
            add (bar, 14, Drum::kickLow, 0.6f);

        if (bar == 0 || bar == 4)
        {
            add (bar, 0, Drum::kickAccent, 0.95f);
            add (bar, 0, Drum::crash, bar == 0 ? 0.9f : 0.8f);
        }

        // Snare: backbeat, ghost notes in the busier bars.
        add (bar, 4, Drum::snare, 0.9f);

        if (! fillBar)
            add (bar, 12, Drum::snare, 0.95f);

        if (bar == 2 || bar == 3 || bar == 6)
        {
            add (bar, 7, Drum::snare, 0.3f);
            add (bar, 15, Drum::snare, 0.25f);
        }

        // Hats: eighths, then sixteenths; the open hat on the last "and" of odd bars.
        const int hatEnd = fillBar ? 8 : DemoGroove::kStepsPerBar;
        const int hatStride = drive ? 1 : 2;

        for (int step = 0; step < hatEnd; step += hatStride)
        {
            if (openBar && step == 14)
                continue;

            const bool onBeat = step % 4 == 0;
            const bool onEighth = step % 2 == 0;
            add (bar, step, Drum::hat, onBeat ? 0.85f : (onEighth ? 0.6f : 0.4f));
        }

        if (openBar)
            add (bar, 14, Drum::hatOpen, 0.8f);

        if (bar < 4)
        {
            add (bar, 4, Drum::pedalHat, 0.4f);
            add (bar, 12, Drum::pedalHat, 0.4f);
        }

        // The fill: toms down the kit over beats three and four, two snare hits into the end.
        if (fillBar)
        {
            const Drum toms[] = { Drum::tomHigh, Drum::tomHigh, Drum::tomMid, Drum::tomMid, Drum::tomLow, Drum::tomLow };
            const float tomVelocities[] = { 0.7f, 0.55f, 0.75f, 0.6f, 0.85f, 0.7f };

            for (int i = 0; i < 6; ++i)
                add (bar, 8 + i, toms[i], tomVelocities[i]);

            add (bar, 14, Drum::snare, 0.8f);
            add (bar, 15, Drum::snare, 0.95f);
        }
    }

    add (DemoGroove::kBars, 0, Drum::kick, 1.0f);
    add (DemoGroove::kBars, 0, Drum::kickAccent, 1.0f);
    add (DemoGroove::kBars, 0, Drum::crash, 1.0f);
    return notes;
}

/** A small fixed generator, so that the humanising is the same in every render. */
class Humaniser
{
public:
    float nudge (float velocity)
    {
        state = state * 1664525u + 1013904223u;
        const auto unit = static_cast<float> ((state >> 8) & 0xffff) / 65535.0f; // 0..1
        return juce::jlimit (0.05f, 1.0f, velocity + (unit - 0.5f) * 0.12f);
    }

private:
    uint32_t state = 0x5eedu;
};

double stepSeconds (double tempo)
{
    return 60.0 / tempo / 4.0;
}

/** Notes last half a step, so a note-off never shares a time with the next note-on. */
double noteSeconds (double tempo)
{
    return stepSeconds (tempo) / 2.0;
}
} // namespace

namespace DemoGroove
{
int noteFor (const SlotTable& table, int slot, bool open, NoteMap::Kind map)
{
    if (map == NoteMap::Kind::generalMidi)
        return NoteMap::generalMidiNoteOf (table, { slot, open });

    return kBaseNote + table.firstNote (slot) + (open ? 1 : 0);
}

std::vector<Hit> hits (const SlotTable& table, double tempo)
{
    std::vector<Hit> result;
    Humaniser humaniser;
    const auto step = stepSeconds (tempo);

    for (const auto& note : score())
    {
        const auto velocity = humaniser.nudge (note.velocity);
        const auto target = pick (table, note.drum);

        if (target.slot < 0)
            continue;

        const auto seconds = (note.bar * kStepsPerBar + note.step) * step;
        result.push_back ({ seconds, target.slot, target.open, velocity });
    }

    std::stable_sort (result.begin(), result.end(), [] (const Hit& a, const Hit& b) { return a.seconds < b.seconds; });

    // On a kit with fewer drums of a type, two parts can fall on one slot at once: keep the
    // louder hit, since the second would only choke the first.
    std::vector<Hit> merged;

    for (const auto& hit : result)
    {
        auto same = std::find_if (merged.begin(), merged.end(), [&] (const Hit& h)
                                  { return h.seconds == hit.seconds && h.slot == hit.slot && h.open == hit.open; });

        if (same == merged.end())
            merged.push_back (hit);
        else
            same->velocity = juce::jmax (same->velocity, hit.velocity);
    }

    return merged;
}

juce::MidiMessageSequence makeSequence (const SlotTable& table, double tempo, NoteMap::Kind map)
{
    juce::MidiMessageSequence sequence;
    const auto noteLength = noteSeconds (tempo);

    for (const auto& hit : hits (table, tempo))
    {
        const auto note = noteFor (table, hit.slot, hit.open, map);

        if (note < 0)
            continue;

        sequence.addEvent (juce::MidiMessage::noteOn (kMidiChannel, note, hit.velocity), hit.seconds);
        sequence.addEvent (juce::MidiMessage::noteOff (kMidiChannel, note), hit.seconds + noteLength);
    }

    sequence.updateMatchedPairs();
    return sequence;
}

double lengthSeconds (double tempo)
{
    return kBars * kStepsPerBar * stepSeconds (tempo) + noteSeconds (tempo);
}
} // namespace DemoGroove
