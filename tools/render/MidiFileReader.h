#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/** A Standard MIDI File made ready to play: every track merged, times in seconds. */
struct MidiFileContents
{
    /** Channel and system-exclusive messages, sorted, timestamps in seconds from the start. */
    juce::MidiMessageSequence events;

    /** The time of the file's last event of any kind (end-of-track included), in seconds. */
    double endSeconds = 0.0;

    /** The tempo of the file's first tempo event, in beats per minute. */
    std::optional<double> firstTempo;
};

/** Reads a Standard MIDI File. Its tempo map places the events; a file without tempo events is
    timed at fallbackTempo. Returns the one-line problem, or an empty string. */
juce::String readMidiFile (const juce::File& file, double fallbackTempo, MidiFileContents& result);
