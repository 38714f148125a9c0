/*
 * Times the sequencer in samples and plays each step's slots. The caller passes MIDI to
 * handleEvent, calls stepIfDue when a step is due, uses samplesUntilNextStep to split its block,
 * and calls advance with the samples rendered. position counts steps with a fraction, and
 * endPatternIfDue either wraps the counters at the pattern's end or stops there.
 */
#include "SequencerClock.h"

#include "platform/ClassicRand.h"

#include <cmath>

namespace
{
constexpr double kStepsPerPattern = SequencerSettings::kStepsPerPattern;
constexpr float kShuffleThreshold = 0.005f;

/** A chance of 1 fires on every draw but the highest, as the classic generator gives. */
bool chanceFires (float chance)
{
    // The draw is scaled to 0..1 by kMax, and a chance of 0 or less never fires.
    return chance > 0.0f && chance > static_cast<float> (ClassicRand::next()) / ClassicRand::kMax;
}
} // namespace

SequencerClock::SequencerClock (SequencerSettings& s) : settings (s) {}

double SequencerClock::stepLength (double sampleRate, double tempo) noexcept
{
    // A tempo that is NaN, infinite or out of range uses the fallback tempo.
    if (! std::isfinite (tempo) || tempo < kMinTempo || tempo > kMaxTempo)
        tempo = kFallbackTempo;

    // Steps are sixteenths, 4 per beat: at 48000 Hz and 120 bpm, a step is 48000 / 8 = 6000
    // samples. The max keeps it at 1 sample or more.
    return std::max (1.0, sampleRate / (tempo * 4.0 / 60.0));
}

int SequencerClock::shuffleOffsetFor (float shuffle, double stepLengthSamples) noexcept
{
    // Shuffles above 1 would make odd steps negative.
    const auto amount = juce::jlimit (0.0f, 1.0f, shuffle);
    // With shuffle 0.5 and 6000-sample steps, (0.4)^1.4 ≈ 0.277 gives about 1664 samples. At
    // shuffle 1 the offset is about 0.73 of a step, so the odd steps stay positive.
    return static_cast<int> (static_cast<double> (std::pow (amount * 0.8f, 1.4f)) * stepLengthSamples);
}

bool SequencerClock::isSequencerEvent (const juce::MidiMessage& m) noexcept
{
    return m.isNoteOn() || m.isAllNotesOff() || m.isAllSoundOff();
}

bool SequencerClock::isShuffleOn() const noexcept
{
    return settings.sequencerShuffle.load (std::memory_order_relaxed) > kShuffleThreshold;
}

void SequencerClock::recomputeShuffle (double stepLengthSamples) noexcept
{
    shuffleOffset = shuffleOffsetFor (settings.sequencerShuffle.load (std::memory_order_relaxed), stepLengthSamples);
}

bool SequencerClock::handleEvent (const juce::MidiMessage& m, double stepLengthSamples) noexcept
{
    if (m.isNoteOn())
    {
        position = 0.0;
        running = true;
        nextStep = 0;
        samplesToNextStep = 0.0;
        // The note number picks the pattern, wrapping modulo the number of patterns.
        currentPattern = m.getNoteNumber() % SequencerSettings::kNumPatterns;
        recomputeShuffle (stepLengthSamples);
        // The return is true only for the stop events, not for a note-on.
        return false;
    }

    if (m.isAllNotesOff() || m.isAllSoundOff())
    {
        position = 0.0;
        running = false;
        // Stopping also turns autoplay off.
        settings.autoplay = false;
        return true;
    }

    return false;
}

void SequencerClock::setCurrentPattern (int pattern) noexcept
{
    if (pattern >= 0 && pattern < SequencerSettings::kNumPatterns)
        currentPattern = pattern;
}

void SequencerClock::stop() noexcept
{
    position = 0.0;
    running = false;
}

void SequencerClock::endPatternIfDue (double s, bool hostIsPlaying) noexcept
{
    // Acts only when all the pattern's steps have been played and the last step's countdown has
    // run out.
    if (nextStep < SequencerSettings::kStepsPerPattern || samplesToNextStep > 0.0)
        return;

    const auto autoplay = settings.autoplay.load (std::memory_order_relaxed);

    // Autoplay without the host playing loops, recomputing the shuffle in case its setting
    // changed; sequencer type 1 also loops, and any other type stops.
    if (autoplay && ! hostIsPlaying)
    {
        recomputeShuffle (s);
    }
    else if (settings.sequencerType.load (std::memory_order_relaxed) != 1)
    {
        // A one-shot pattern ends where it stopped: at its end, not back at its start.
        running = false;
        position = kStepsPerPattern;
        return;
    }

    // Wrapping keeps the countdown's remainder and pulls the position back by one pattern.
    nextStep -= SequencerSettings::kStepsPerPattern;
    position = getPosition() - kStepsPerPattern;
}

void SequencerClock::updatePosition() noexcept
{
    // elapsed is the fraction of the current step played so far: with a 6000-sample step and 1500
    // samples left it is 0.75, giving position = (nextStep − 1) + 0.75.
    const auto elapsed = 1.0 - samplesToNextStep / currentStepLength;
    position = (nextStep - 1) + juce::jlimit (0.0, 1.0, elapsed);
}

void SequencerClock::stepIfDue (bool noteOnPending, double s, bool hostIsPlaying, StepPlayer& player)
{
    if (! isRunning() || samplesToNextStep > 0.0)
        return;

    endPatternIfDue (s, hostIsPlaying);

    // endPatternIfDue may have stopped the clock or wrapped the step, so both are checked again.
    if (! isRunning() || nextStep < 0 || nextStep >= SequencerSettings::kStepsPerPattern)
        return;

    const auto step = nextStep;
    position = static_cast<double> (step);
    const auto pattern = getCurrentPattern();

    for (int slot = 0; slot < kNumUserSlots; ++slot)
    {
        const auto forced = chanceFires (settings.extraChance[(size_t) slot].load (std::memory_order_relaxed));
        // The skip draw is made only when the extra draw did not fire, so a forced step is never
        // skipped.
        const auto skipped = ! forced && chanceFires (settings.skipChance[(size_t) slot].load (std::memory_order_relaxed));
        const auto k = SequencerSettings::stepIndex (pattern, step, slot);

        if (skipped || ! (settings.trig (k) || forced))
            continue;

        // A note-on at the end of this segment restarts the pattern: the old one stops here.
        if (noteOnPending && getPosition() > 0.5)
            break;

        // The break above also drops the slots after it in this step.
        player.playStep (slot, settings.open (k));
    }

    // The countdown keeps the remainder of the previous step (0 or a fraction of a sample
    // below), so the steps stay on the tempo's grid with and without shuffle.
    auto length = s;

    if (isShuffleOn())
        length += (step % 2 == 0) ? shuffleOffset : -shuffleOffset;

    currentStepLength = std::max (1.0, length);
    samplesToNextStep += currentStepLength;
    ++nextStep;
}

int SequencerClock::samplesUntilNextStep (int maximum) const noexcept
{
    if (! isRunning() || samplesToNextStep >= maximum)
        return maximum;

    // Rounding up keeps a fractional countdown from returning 0: 0.3 samples left gives 1.
    return std::max (1, static_cast<int> (std::ceil (samplesToNextStep)));
}

void SequencerClock::advance (int rendered, double s, bool hostIsPlaying) noexcept
{
    if (! isRunning())
        return;

    // The countdown may go below zero here; stepIfDue then adds the next step's length to it.
    samplesToNextStep -= rendered;
    updatePosition();
    endPatternIfDue (s, hostIsPlaying);
}
