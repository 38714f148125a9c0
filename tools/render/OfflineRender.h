#pragma once

#include "MidiFileReader.h"
#include "RenderOptions.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

/**
    The play head of an offline render: a steady tempo in 4/4, the position of the block being
    rendered and whether the transport plays. Set and read on the render thread.
*/
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    RenderPlayHead (double sampleRate, double tempo);

    /** Render thread, before each block. */
    void setPosition (juce::int64 samplePosition, bool isPlaying) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    const double sampleRate;
    const double tempo;
    juce::int64 position = 0;
    bool playing = false;
};

/**
    Renders into a WAV file the way a host plays the instrument. The caller's thread is the
    message thread and runs JUCE's message loop for the length of the render; the audio runs on
    a render thread of its own, so timers, queued events and background work run as in a DAW.

    Before the first note the instrument plays kPrerollSeconds of silence, paced in real time
    and not written: that lets the work a first block starts (prepared buffers, delayed calls,
    queued events) settle before the music starts.
*/
class OfflineRender
{
public:
    static constexpr double kPrerollSeconds = 1.0;

    /** What the render needs besides the options: the MIDI file's contents (for --midi) and the
        state document to load (empty for none). */
    struct Inputs
    {
        MidiFileContents midi;
        juce::MemoryBlock state;
    };

    OfflineRender (const RenderOptions& options, Inputs inputs);

    /** Renders and writes the outputs; returns the one-line problem, or an empty string. The
        WAV file (and the saved state) appear only when everything succeeded. Message thread,
        once per process (JUCE's message loop runs once). */
    juce::String run();

    /** Asks a running render to stop; it then fails with "interrupted" and writes nothing. Any
        thread, also a signal handler. */
    static void requestStop() noexcept;

    /** The tempo the play head reports: --tempo, else the MIDI file's first tempo, else 120. */
    static double playHeadTempo (const RenderOptions& options, const MidiFileContents& midi);

    /** Samples to render when no length is given: the MIDI plus the tail, or for a pattern four
        passes of it. */
    static juce::int64 defaultLength (const RenderOptions& options, double eventsEndSeconds, double tempo);

private:
    const RenderOptions options;
    Inputs inputs;
};
