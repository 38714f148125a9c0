/*
 * Drives a Morpha drum slot through an EngineRig and checks what it renders. The checks cover note
 * length in samples across sample rates, the top pitch and the level set by the pitch and
 * amplitude shapes, the release stages, choking, both bus channels and repair of broken shapes
 * from a state. The fixture turns slot 0 into a Morpha slot, prepares at 44100 Hz and waits until
 * the slot reports its curves settled. Every change of rate or shape goes through settle() again
 * before any sound is measured. play() first renders silent blocks until no voice is active, then
 * renders the notes and collects slot 0's bus into a SlotOutput.
 */
#include "AudioMeasures.h"
#include "EngineRig.h"
#include "SplineTestShapes.h"
#include "voices/morpha/MorphaParameters.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/spline/SplineRenderer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using namespace MorphaParameters;

constexpr int kSlot = 0;
constexpr int kBlockSize = 512;

/** The drum bus of one slot over a whole render. */
struct SlotOutput
{
    std::vector<float> left, right;

    // Scans backwards over the left channel only and returns the index of the last non-zero
    // sample, or -1 when the whole render is silent; the length test adds 1 to compare it with a
    // sample count.
    int lastSoundingSample() const
    {
        for (int i = (int) left.size() - 1; i >= 0; --i)
            if (left[(size_t) i] != 0.0f)
                return i;

        return -1;
    }

    // Largest absolute left sample in [from, to), with both ends clamped to the buffer, so a
    // window that runs off either end still works; an empty range gives 0.
    float peak (int from, int to) const
    {
        float p = 0.0f;

        for (int i = std::max (from, 0); i < std::min (to, (int) left.size()); ++i)
            p = std::max (p, std::abs (left[(size_t) i]));

        return p;
    }
};

class MorphaVoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& model = instance.getModel();
        // Setting the type and publishing kSlotTypesChanged together is what builds the Morpha
        // contents that slot() casts to.
        model.slotTable.setType (kSlot, DrumType::kMorpha);
        model.aggregator->publish (EventIds::kSlotTypesChanged, kSlot, 1);
        prepare (44100.0);

        // The fixture hears the voice alone: full velocity.
        instance.setParameterValue (ParamLayout::kVelocityDepth, 0.0);
    }

    void prepare (double rate)
    {
        instance.prepare (rate);
        settle();
    }

    MorphaSlot& slot()
    {
        auto* contents = instance.getEngine().getSlot (kSlot).getContentsAs<MorphaSlot>();
        EXPECT_NE (contents, nullptr);
        return *contents;
    }

    void setParameter (int p, double v) { instance.setParameterValue (ParamLayout::index (kSlot, p), v); }

    void setShapes (const SplineShape& amp, const SplineShape& pitch)
    {
        slot().setAmpShape (amp);
        slot().setPitchShape (pitch);
        slot().shapesChanged();
        settle();
    }

    /** What the voices' timer does with parameter changes, without waiting for it. */
    void tickVoiceTimers()
    {
        for (int i = 0; i < MorphaSlot::kNumVoices; ++i)
            slot().getVoice (i)->timerCallback();

        settle();
    }

    // Polls every millisecond for up to 30 s until the slot's curves are settled. On failure the
    // ASSERT_TRUE ends only this helper, not the calling test, which then goes on with unsettled
    // curves.
    void settle()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);

        while (! slot().curvesSettled() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        ASSERT_TRUE (slot().curvesSettled());
    }

    bool anyVoiceActive()
    {
        for (auto& voice : slot().voices)
            if (voice->isVoiceActive())
                return true;

        return false;
    }

    /** Renders numSamples with a note (velocity 1) on the slot at each of noteTimes, after the
        notes of earlier calls have ended. */
    SlotOutput play (int numSamples, std::vector<int> noteTimes = { 0 })
    {
        // Drains notes from earlier calls with up to 1000 empty blocks, so every measured render
        // starts with all voices idle.
        for (int i = 0; i < 1000 && anyVoiceActive(); ++i)
            render (kBlockSize, {});

        EXPECT_FALSE (anyVoiceActive());
        return render (numSamples, noteTimes);
    }

    SlotOutput render (int numSamples, const std::vector<int>& noteTimes)
    {
        // Every note in a render is the same note number, 48 above the slot's first note, sent at
        // velocity 127.
        const auto note = instance.getModel().slotTable.firstNote (kSlot) + 48;
        const auto busLeft = EngineRig::slotBusLeft (kSlot);
        const auto busRight = busLeft + 1;

        SlotOutput out;
        juce::MidiBuffer midi;

        // Renders in blocks of at most kBlockSize and places each note time in the block that
        // holds it, at its offset inside that block: a note at 2000 lands in the block starting at
        // 1536, at offset 464.
        for (int start = 0; start < numSamples; start += kBlockSize)
        {
            const auto n = std::min (kBlockSize, numSamples - start);
            midi.clear();

            for (auto t : noteTimes)
                if (t >= start && t < start + n)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), t - start);

            const auto& buffer = instance.render (n, midi);
            // Copies just the n samples of this block from the slot's two bus channels, so the
            // output is exactly numSamples long.
            out.left.insert (out.left.end(), buffer.getReadPointer (busLeft), buffer.getReadPointer (busLeft) + n);
            out.right.insert (out.right.end(), buffer.getReadPointer (busRight), buffer.getReadPointer (busRight) + n);
        }

        return out;
    }

    EngineRig instance { 44100.0 };
};
} // namespace

//==============================================================================
TEST_F (MorphaVoiceTest, TypeChangeBuildsThreeVoicesOnTheDefaultShapes)
{
    SplineShape expected {};
    SplineFormat::writeDefault (expected);
    SplineFormat::markAllPresent (expected); // as every rendered shape is stored
    EXPECT_EQ (slot().getAmpShape(), expected);
    EXPECT_EQ (slot().getPitchShape(), expected);
    EXPECT_EQ (slot().voices.size(), 3u);

    EXPECT_DOUBLE_EQ (instance.getModel().params.raw (ParamLayout::index (kSlot, kLength)), 0.5);
    EXPECT_FLOAT_EQ (slot().getLastVoice()->getLengthSeconds(), 1.005f);
    EXPECT_GT (play (4410).peak (0, 4410), 0.5f);
}

TEST_F (MorphaVoiceTest, LengthParameterGivesTheNoteLengthInSamples)
{
    struct Case
    {
        double rate, length;
        int samples;
    };

    // The expected counts fit 0.01 + 1.99 × length seconds times the rate, truncated: 0.25 at
    // 44100 Hz gives 0.5075 s, which is 22380.75 samples, so 22380. 0.5 at 96000 Hz gives 1.005 s,
    // which is 96480. Four extra blocks leave room to see the note end.
    for (auto c : { Case { 44100.0, 0.0, 441 }, Case { 44100.0, 0.25, 22380 }, Case { 44100.0, 1.0, 88200 },
                    Case { 48000.0, 0.0, 480 }, Case { 96000.0, 0.5, 96480 } })
    {
        prepare (c.rate);
        setParameter (kLength, c.length);
        const auto out = play (c.samples + 4 * kBlockSize);

        EXPECT_EQ (out.lastSoundingSample() + 1, c.samples) << c.rate << " Hz, length " << c.length;
        // Once the note has ended, the slot reports no play position, which is -1.
        EXPECT_EQ (slot().playPosition(), -1.0f);
    }
}

TEST_F (MorphaVoiceTest, FlatPitchShapePlaysTheTopPitch)
{
    setShapes (flatShape (0.0), flatShape (0.0));

    for (double p : { 0.2, 0.35, 0.5, 0.8 })
    {
        setParameter (kPitch, p);
        // The top pitch follows 100 + 19900 × p³ Hz: p = 0.5 gives 2587.5 Hz and p = 0.2 gives
        // 259.2 Hz. The frequency is read from samples 100 to 8000 and must be within 0.1 %.
        const auto expectedHz = 100.0 + 19900.0 * p * p * p;
        const auto out = play (8192);

        EXPECT_NEAR (AudioMeasures::zeroCrossingFrequency (out.left.data(), 100, 8000, 44100.0), expectedHz, expectedHz * 0.001) << "pitch " << p;
    }
}

TEST_F (MorphaVoiceTest, PitchShapeAtTheBottomIsSilent)
{
    // A pitch shape held at 1 gives no sound at all, while one held at 0 plays the top pitch.
    setShapes (flatShape (0.0), flatShape (1.0));
    EXPECT_EQ (play (4096).peak (0, 4096), 0.0f);
}

TEST_F (MorphaVoiceTest, LevelFollowsTheAmplitudeShape)
{
    // The default shape dips to about 0.55 at 73 % of the note; the curve must span the note at
    // every rate and length, including after a rate change and a length set by the host.
    struct Case
    {
        double rate, length;
    };

    // setShapes with an empty amplitude array must leave the slot on the default shape, and the
    // expected curve below is rendered from that shape.
    setShapes (SplineShape {}, flatShape (0.0)); // the fresh amplitude array becomes the default shape
    setParameter (kPitch, 0.5);

    for (auto c : { Case { 44100.0, 0.5 }, Case { 48000.0, 0.5 }, Case { 44100.0, 0.2 } })
    {
        prepare (c.rate);
        setParameter (kLength, c.length);
        // Runs the voices' timer work at once, so the new rate and length reach the voices before
        // the note is played.
        tickVoiceTimers();

        // The expected curve is the default shape rendered over exactly the note's length in
        // samples, so each checked point compares the same fraction of the note.
        const auto samples = (int) (static_cast<float> (c.rate) * lengthInSeconds (c.length));
        std::vector<float> curve ((size_t) samples);
        SplineShape expectedShape {};
        SplineFormat::writeDefault (expectedShape);
        SplineRenderer::render (SplineFormat::toRecords (expectedShape), samples, curve.data());

        const auto out = play (samples + kBlockSize);
        // 44 samples at 44100 Hz, centred on the checked point, so the peak over the window
        // measures the envelope there rather than a sample between crests.
        const auto window = (int) (c.rate / 1000.0); // two periods of the 2587.5 Hz top pitch and more

        for (double at : { 0.1, 0.5, 0.6, 0.73, 0.85, 0.97 })
        {
            const auto centre = (int) (at * samples);
            EXPECT_NEAR (out.peak (centre - window / 2, centre + window / 2), curve[(size_t) centre], 0.02)
                << c.rate << " Hz, length " << c.length << ", at " << at;
        }
    }
}

TEST_F (MorphaVoiceTest, ReleaseStagesFadeFasterWithEachStop)
{
    setShapes (flatShape (0.0), flatShape (0.0));
    setParameter (kPitch, 0.5);

    struct Case
    {
        int stops;
        double quietAfterMs; // below a tenth of the held level by then
        double endedAfterMs;
    };

    // Each further stopNote moves the voice to a faster stage. With three stops the voice must end
    // within one 32-sample block of the stop, so its level is not checked.
    for (auto c : { Case { 1, 25.0, 60.0 }, Case { 2, 8.0, 20.0 }, Case { 3, 0.0, 0.0 } })
    {
        auto* voice = slot().getVoice (0);
        instance.getEngine().startVoice (*voice, 1.0f);

        constexpr int held = 1024;
        // Milliseconds become samples at 44.1 per ms: one stop, quiet after 25 ms, gives sample
        // 1024 + 1102 = 2126.
        const auto quietAt = held + (int) (c.quietAfterMs * 44.1);
        const auto endAt = held + (int) (c.endedAfterMs * 44.1);
        juce::AudioBuffer<float> out (2, endAt + 64);
        out.clear();

        voice->renderNextBlock (out, 0, held);

        for (int i = 0; i < c.stops; ++i)
            voice->stopNote (0.0f, true);

        int endedAt = -1;

        // Renders 32 samples at a time and records the first block start at which the voice is no
        // longer active.
        for (int start = held; start < out.getNumSamples() && endedAt < 0; start += 32)
        {
            if (! voice->isVoiceActive())
                endedAt = start;
            else
                voice->renderNextBlock (out, start, 32);
        }

        const auto heldPeak = out.getMagnitude (0, 0, held);
        EXPECT_GT (endedAt, -1) << c.stops << " stops";
        EXPECT_LE (endedAt, endAt + 32) << c.stops << " stops";

        if (c.stops < 3)
        {
            // The first 32 samples after the stop must still carry over half the held peak, so the
            // fade does not cut in abruptly.
            EXPECT_GT (out.getMagnitude (0, held, 32), 0.5f * heldPeak) << "the fade starts smoothly";
            EXPECT_LT (out.getMagnitude (0, quietAt, 64), 0.1f * heldPeak) << c.stops << " stops";
        }
    }
}

TEST_F (MorphaVoiceTest, NewNoteChokesThePlayingOne)
{
    // The second note goes to voice 1 and makes voice 0 fade: it has ended 60 ms later.
    play (2000 + 2646, { 0, 2000 });

    EXPECT_FALSE (slot().getVoice (0)->isVoiceActive());
    EXPECT_TRUE (slot().getVoice (1)->isVoiceActive());
    EXPECT_FALSE (slot().getVoice (2)->isVoiceActive());
    // The slot reports a play position while voice 1 still sounds.
    EXPECT_GE (slot().playPosition(), 0.0f);
}

TEST_F (MorphaVoiceTest, BothChannelsCarryTheDrumInMonoAndStereo)
{
    for (double stereo : { 0.0, 0.01, 1.0 })
    {
        // 0.01 already reads as the stereo choice; in every case left and right must be equal
        // sample for sample.
        instance.setParameterValue (ParamLayout::index (kSlot, ParamLayout::kSlotStereo), stereo);
        const auto out = play (4096);

        EXPECT_GT (out.peak (0, 4096), 0.5f) << "stereo " << stereo;
        EXPECT_EQ (out.left, out.right) << "stereo " << stereo;
    }
}

TEST_F (MorphaVoiceTest, BrokenShapesFromAStateBecomeTheDefault)
{
    auto amp = slot().getAmpShape();
    auto pitch = slot().getPitchShape();
    // Point 1 of the amplitude shape gets a NaN y and point 1 of the pitch shape an x of 0. Both
    // are written straight into the slot, and the kStateLoaded event must bring them back to valid
    // shapes.
    amp[SplineFormat::index (1, SplineFormat::kY)] = std::numeric_limits<double>::quiet_NaN();
    pitch[SplineFormat::index (1, SplineFormat::kX)] = 0.0;
    slot().setAmpShape (amp);
    slot().setPitchShape (pitch);

    instance.getModel().aggregator->publish (EventIds::kStateLoaded, 0, 1);
    settle();

    EXPECT_TRUE (SplineFormat::isValid (slot().getAmpShape()));
    EXPECT_TRUE (SplineFormat::isValid (slot().getPitchShape()));

    const auto out = play (4096);
    EXPECT_GT (out.peak (0, 4096), 0.5f);
}
