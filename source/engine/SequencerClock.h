#pragma once

#include "core/SequencerSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    The step sequencer's clock inside the engine. In sequencer mode the engine cuts every block at
    sequencer events and step boundaries and calls stepIfDue() at the start of each sub-block; the
    clock plays the slots of a due step through the engine's note path.

    Steps are sixteenths at the host tempo. The countdown to the next step carries the remainder
    of the previous one (with and without shuffle), so steps land on the sample the tempo gives
    and never drift against the host over a long loop.

    Audio thread, under the engine lock; the page reads position, running and pattern.
*/
class SequencerClock
{
public:
    static constexpr double kFallbackTempo = 120.0;
    static constexpr double kMinTempo = 1.0;
    static constexpr double kMaxTempo = 1000.0;

    /** Plays one slot of a due step. */
    struct StepPlayer
    {
        virtual ~StepPlayer() = default;
        virtual void playStep (int slot, bool open) = 0;
    };

    explicit SequencerClock (SequencerSettings& settings);

    /** Sixteenth-note length in samples; a missing or absurd tempo counts as 120 bpm. */
    static double stepLength (double sampleRate, double tempo) noexcept;

    /** The shuffle offset in samples for a step length: int(powf(shuffle · 0.8, 1.4) · s). */
    static int shuffleOffsetFor (float shuffle, double stepLengthSamples) noexcept;

    /** True for a note-on with velocity, controller 123 (all notes off) or 120 (all sound off). */
    static bool isSequencerEvent (const juce::MidiMessage& message) noexcept;

    /** A note-on restarts the clock on pattern note mod 12; a stop controller stops it and
        switches autoplay off. Returns true when it stopped the clock. */
    bool handleEvent (const juce::MidiMessage& message, double stepLengthSamples) noexcept;

    /** Plays the current step if it is due, through player, for every slot that sounds. */
    void stepIfDue (bool noteOnPending, double stepLengthSamples, bool hostIsPlaying, StepPlayer& player);

    /** How many samples the engine may render before the next step is due. */
    int samplesUntilNextStep (int maximum) const noexcept;

    /** Moves the clock on by rendered samples; applies the end-of-pattern rule. */
    void advance (int renderedSamples, double stepLengthSamples, bool hostIsPlaying) noexcept;

    /** Recomputes the shuffle offset from the current shuffle amount. */
    void recomputeShuffle (double stepLengthSamples) noexcept;

    double getPosition() const noexcept { return position.load (std::memory_order_relaxed); }
    bool isRunning() const noexcept { return running.load (std::memory_order_relaxed); }
    int getCurrentPattern() const noexcept { return currentPattern.load (std::memory_order_relaxed); }
    double getSamplesToNextStep() const noexcept { return samplesToNextStep; }
    int getShuffleOffset() const noexcept { return shuffleOffset; }

    /** Moves the clock to another pattern at its current position (the page's pattern choice
        while autoplay runs); the shuffle offset stays. */
    void setCurrentPattern (int pattern) noexcept;

    /** Stops the clock at step 0 without touching autoplay (the page switched autoplay off). */
    void stop() noexcept;

private:
    void endPatternIfDue (double stepLengthSamples, bool hostIsPlaying) noexcept;
    void updatePosition() noexcept;
    bool isShuffleOn() const noexcept;

    SequencerSettings& settings;
    std::atomic<double> position { 0.0 };
    std::atomic<bool> running { false };
    std::atomic<int> currentPattern { 0 };
    double samplesToNextStep = 0.0;
    double currentStepLength = 1.0;
    int nextStep = 0;
    int shuffleOffset = 0;
};
