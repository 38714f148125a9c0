/*
 * Reads a Standard MIDI File into MidiFileContents: it parses the file with JUCE, keeps the first
 * tempo, converts ticks to seconds and rescales them when the file has no tempo events. It then
 * merges the non-meta events of every track into one sorted sequence while tracking the latest
 * time of any event. A problem comes back as a one-line message; the result is reset before any
 * check.
 */
#include "MidiFileReader.h"

namespace
{
/** What JUCE assumes for a file that states no tempo. */
constexpr double kSmfDefaultTempo = 120.0;
} // namespace

juce::String readMidiFile (const juce::File& file, double fallbackTempo, MidiFileContents& result)
{
    result = {};

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
        return "cannot open MIDI file " + file.getFullPathName() + ": " + stream.getStatus().getErrorMessage();

    juce::MidiFile midi;

    if (! midi.readFrom (stream, true))
        return "MIDI file " + file.getFullPathName() + " is not a readable Standard MIDI File";

    // With a time format of zero, ticks cannot be turned into time.
    if (midi.getTimeFormat() == 0)
        return "MIDI file " + file.getFullPathName() + " has no time division";

    juce::MidiMessageSequence tempoEvents;
    midi.findAllTempoEvents (tempoEvents);

    if (tempoEvents.getNumEvents() > 0)
    {
        // Only the first tempo event sets firstTempo; later changes still place events through the
        // conversion below.
        const auto secondsPerQuarter = tempoEvents.getEventPointer (0)->message.getTempoSecondsPerQuarterNote();

        // A zero or negative duration leaves firstTempo empty.
        if (secondsPerQuarter > 0.0)
            result.firstTempo = 60.0 / secondsPerQuarter;
    }

    midi.convertTimestampTicksToSeconds();

    // Without tempo events the ticks were read at the MIDI default of 120 bpm.
    const auto stretch = tempoEvents.getNumEvents() == 0 && midi.getTimeFormat() > 0
                             ? kSmfDefaultTempo / fallbackTempo
                             : 1.0;

    for (int t = 0; t < midi.getNumTracks(); ++t)
    {
        const auto& track = *midi.getTrack (t);

        for (int i = 0; i < track.getNumEvents(); ++i)
        {
            auto message = track.getEventPointer (i)->message;
            // For a file without tempo events and fallbackTempo 60 the stretch is 2, so an event
            // read at 1 s lands at 2 s.
            const auto seconds = message.getTimeStamp() * stretch;

            if (! std::isfinite (seconds) || seconds < 0.0)
                return "MIDI file " + file.getFullPathName() + " has an event at an impossible time";

            // Counted before meta events are skipped, so end-of-track sets the end too.
            result.endSeconds = juce::jmax (result.endSeconds, seconds);

            if (message.isMetaEvent())
                continue;

            message.setTimeStamp (seconds);
            result.events.addEvent (message);
        }
    }

    // Merged tracks arrive one after another; sorting puts them in time order.
    result.events.sort();
    return {};
}
