/*
 * Tests SequencerClock's static timing helpers and its sample-accurate stepping. ClockDriver plays
 * the engine loop's part: it splits each block at the sample where the next step falls, calls
 * stepIfDue before advance, and logs every playStep callback with the absolute sample, the rounded
 * clock position, the slot and the open flag. Tests compare logged times with ceil(k * stepLength)
 * and check shuffle, chance and end-of-pattern rules. The last test checks that an all-notes-off
 * stops the clock and clears autoplay.
 */
#include "engine/SequencerClock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
struct Hit
{
    long long sample;
    int step;
    int slot;
    bool open;
};

/** Drives the clock the way the engine's sequencer-mode loop does and records every hit with
    its absolute sample position. */
class ClockDriver : private SequencerClock::StepPlayer
{
public:
    explicit ClockDriver (SequencerSettings& s) : settings (s), clock (s) {}

    void start (int note, double stepLength)
    {
        // The note-on starts the clock, and the note number picks the pattern, as the last test
        // checks.
        clock.handleEvent (juce::MidiMessage::noteOn (1, note, 1.0f), stepLength);
    }

    void render (long long numSamples, int blockSize, double stepLength, bool hostPlaying = false)
    {
        while (numSamples > 0)
        {
            // The final block may be shorter than blockSize.
            auto block = (int) std::min<long long> (blockSize, numSamples);
            numSamples -= block;

            while (block > 0)
            {
                // Fires any step due at the current sample before measuring the gap to the next
                // one, so a step landing on a split point plays at that exact sample.
                clock.stepIfDue (false, stepLength, hostPlaying, *this);
                // The gap is bounded by what remains of the block. The inner loop only ends if
                // each gap is positive.
                const auto g = clock.samplesUntilNextStep (block);
                clock.advance (g, stepLength, hostPlaying);
                // Keeps the absolute sample count that playStep stamps on each hit.
                now += g;
                block -= g;
            }
        }
    }

    // Collapses hits that share a sample into one time, because each slot triggered by a step is
    // logged separately at the same sample.
    std::vector<long long> stepTimes() const
    {
        std::vector<long long> times;
        for (auto& h : hits)
            if (times.empty() || times.back() != h.sample)
                times.push_back (h.sample);
        return times;
    }

    SequencerSettings& settings;
    SequencerClock clock;
    std::vector<Hit> hits;
    long long now = 0;

private:
    void playStep (int slot, bool open) override
    {
        hits.push_back ({ now, (int) std::lround (clock.getPosition()), slot, open });
    }
};

// Sets a trig on every step of the pattern for one slot.
void setEveryStep (SequencerSettings& settings, int pattern, int slot)
{
    for (int step = 0; step < SequencerSettings::kStepsPerPattern; ++step)
        settings.setTrig (SequencerSettings::stepIndex (pattern, step, slot), true);
}
} // namespace

TEST (SequencerClock, StepLengthIsASixteenthAtTheTempo)
{
    // A sixteenth is a quarter beat: 44100 * 60 / 120 / 4 = 5512.5 and 48000 * 60 / 90 / 4 = 8000.
    EXPECT_DOUBLE_EQ (SequencerClock::stepLength (44100.0, 120.0), 5512.5);
    EXPECT_DOUBLE_EQ (SequencerClock::stepLength (48000.0, 90.0), 8000.0);

    // Zero, negative, huge and NaN tempos all fall back to the 120 bpm length.
    for (double absurd : { 0.0, -5.0, 1e9, std::nan ("") })
        EXPECT_DOUBLE_EQ (SequencerClock::stepLength (44100.0, absurd), 5512.5) << absurd;

    EXPECT_GE (SequencerClock::stepLength (10.0, 999.0), 1.0) << "never shorter than a sample";
}

TEST (SequencerClock, ShuffleOffset)
{
    // At 0.5 shuffle, 1528 samples are added to an even step: 5512.5 + 1528 = 7040.5, as the
    // shuffle test below uses.
    EXPECT_EQ (SequencerClock::shuffleOffsetFor (0.5f, 5512.5), 1528);
    EXPECT_EQ (SequencerClock::shuffleOffsetFor (2.0f, 5512.5), SequencerClock::shuffleOffsetFor (1.0f, 5512.5))
        << "shuffle is clamped to 0..1";
    EXPECT_EQ (SequencerClock::shuffleOffsetFor (-1.0f, 5512.5), 0);
}

TEST (SequencerClock, StepsLandOnTheTempoGridWithoutDrift)
{
    for (int blockSize : { 64, 512, 1000 })
    {
        SequencerSettings settings;
        settings.sequencerType = 1;
        setEveryStep (settings, 0, 2);

        ClockDriver driver (settings);
        const auto s = SequencerClock::stepLength (44100.0, 120.0);
        driver.start (0, s);
        // 16 bars of 16 steps is 256 steps. The extra 10 samples let the step at exactly 256 * s
        // fire too, giving 257 times.
        driver.render ((long long) (16 * 16 * s) + 10, blockSize, s); // 16 bars

        const auto times = driver.stepTimes();
        ASSERT_EQ (times.size(), 257u) << "block " << blockSize;

        for (size_t k = 0; k < times.size(); ++k)
            ASSERT_EQ (times[k], (long long) std::ceil ((double) k * s)) << "step " << k << " block " << blockSize;
    }
}

TEST (SequencerClock, ShuffleLengthensEvenStepsAndShortensOddOnes)
{
    SequencerSettings settings;
    settings.sequencerType = 1;
    settings.sequencerShuffle = 0.5f;
    setEveryStep (settings, 0, 0);

    ClockDriver driver (settings);
    const auto s = SequencerClock::stepLength (44100.0, 120.0);
    driver.start (0, s);
    driver.render ((long long) (2 * 16 * s), 256, s);

    const auto times = driver.stepTimes();
    ASSERT_GE (times.size(), 32u);
    EXPECT_EQ (times[1] - times[0], 7041); // 7040.5, rounded up to the next sample
    // Step 2 still falls at ceil(2 * 5512.5) = 11025, so the odd step gets 11025 - 7041 = 3984
    // samples.
    EXPECT_EQ (times[2] - times[1], 3984);

    // Every pair of steps still lasts two sixteenths: no drift against the host.
    for (size_t k = 2; k < times.size(); k += 2)
        EXPECT_EQ (times[k], (long long) std::ceil ((double) k * s)) << "step " << k;
}

TEST (SequencerClock, ChancesForceAndSkip)
{
    SequencerSettings settings;
    settings.sequencerType = 1;
    // Slot 2 has no trigs, so any hits on it come from extraChance. Slot 3 has a trig on every
    // step, which skipChance removes.
    settings.extraChance[2] = 1.0f;
    settings.skipChance[3] = 1.0f;
    setEveryStep (settings, 0, 3);

    ClockDriver driver (settings);
    const auto s = 1000.0;
    driver.start (0, s);
    // 16000 samples at 1000 per step cover the sixteen steps of one pattern.
    driver.render (16000, 128, s);

    int slot2 = 0, slot3 = 0;
    for (auto& h : driver.hits)
    {
        slot2 += h.slot == 2;
        slot3 += h.slot == 3;
    }

    // A chance of 1 only fails on the generator's highest draw.
    EXPECT_GE (slot2, 15);
    EXPECT_LE (slot3, 1);
}

TEST (SequencerClock, EndOfPatternFollowsTypeAutoplayAndHost)
{
    struct Case
    {
        const char* what;
        int type;
        bool autoplay, hostPlaying;
        size_t expectedSteps;
    };

    const Case cases[] = {
        { "one shot stops after sixteen steps", 0, false, false, 16 },
        { "loop goes on", 1, false, false, 48 },
        { "autoplay loops a one shot while the host is stopped", 0, true, false, 48 },
        { "with the host playing the type decides", 0, true, true, 16 },
    };

    for (auto& c : cases)
    {
        SequencerSettings settings;
        settings.sequencerType = c.type;
        settings.autoplay = c.autoplay;
        setEveryStep (settings, 0, 1);

        ClockDriver driver (settings);
        driver.start (0, 100.0);
        // 4800 samples at 100 per step give 48 steps, three runs of sixteen, unless the pattern
        // stops.
        driver.render (4800, 64, 100.0, c.hostPlaying);

        EXPECT_EQ (driver.stepTimes().size(), c.expectedSteps) << c.what;

        // A pattern that stopped shows where it ended; one that goes on is inside its third run.
        const auto stopped = c.expectedSteps == 16;
        EXPECT_EQ (driver.clock.isRunning(), ! stopped) << c.what;

        // A stopped pattern rests at position 16, one past its last step.
        if (stopped)
            EXPECT_EQ (driver.clock.getPosition(), 16.0) << c.what;
        else
            EXPECT_LT (driver.clock.getPosition(), 16.0) << c.what;
    }
}

TEST (SequencerClock, NoteChoosesThePatternAndStopControllersStop)
{
    SequencerSettings settings;
    settings.sequencerType = 1;
    settings.autoplay = true;
    settings.setTrig (SequencerSettings::stepIndex (1, 0, 4), true);
    settings.setOpen (SequencerSettings::stepIndex (1, 0, 4), true);

    ClockDriver driver (settings);
    // Note 61 selects pattern 1, the one holding the open trig for slot 4.
    driver.start (61, 100.0);
    EXPECT_EQ (driver.clock.getCurrentPattern(), 1);

    driver.render (50, 64, 100.0);
    // 50 samples are shorter than one 100-sample step, so only step 0 fires, at sample 0.
    ASSERT_EQ (driver.hits.size(), 1u);
    EXPECT_EQ (driver.hits[0].sample, 0);
    EXPECT_EQ (driver.hits[0].slot, 4);
    EXPECT_TRUE (driver.hits[0].open);

    // All-notes-off is handled (returns true), stops the clock and also clears autoplay.
    EXPECT_TRUE (driver.clock.handleEvent (juce::MidiMessage::allNotesOff (1), 100.0));
    EXPECT_FALSE (driver.clock.isRunning());
    EXPECT_FALSE (settings.autoplay.load());
}
