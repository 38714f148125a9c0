/*
 * Tests the sample drum voice: the offline step that retunes and shapes a raw sample, and the slot
 * that loads, converts, processes and plays it inside an engine rig. The fixture builds an
 * EngineRig, makes slot 0 a sample slot, publishes that change and prepares at 44.1 kHz. It then
 * waits for the slot's pending work to go idle. play() first renders empty blocks until every
 * voice of the slot has stopped, then renders with note-ons at the given times and collects the
 * slot's stereo bus. Processing can be deferred, so tests call settle() after any load, tune or
 * shape change whose result they measure.
 */
#include "AudioFileBytes.h"
#include "AudioMeasures.h"
#include "EngineRig.h"
#include "ScratchFolder.h"
#include "SplineTestShapes.h"
#include "voices/sample/SampleLoader.h"
#include "voices/sample/SamplePlayerParameters.h"
#include "voices/sample/SampleProcessing.h"
#include "voices/sample/SampleSlot.h"
#include "voices/spline/SplineRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace AudioFileBytes;
using namespace SamplePlayerParameters;

constexpr int kSlot = 0;
constexpr int kBlockSize = 512;
constexpr double kRate = 44100.0;
// Milliseconds that settle() lets the slot take to become idle before the assertion fails.
constexpr int kIdleTimeoutMs = 20000;

/** The default shape rendered for n samples. */
std::vector<float> defaultCurve (int n)
{
    SplineShape shape {};
    SplineFormat::writeDefault (shape);
    std::vector<float> curve ((size_t) n, 0.0f);
    // One curve value per sample, so a test can compare output sample i with the input times
    // curve[i].
    SplineRenderer::render (SplineFormat::toRecords (shape), n, curve.data());
    return curve;
}

// Bytes with empty first and third arguments; the third is where other tests pass a file path, so
// these samples carry no path.
ThumpData embedded (const juce::MemoryBlock& bytes) { return ThumpData::fromBytes ({}, bytes, {}); }

/** The drum bus of one slot over a render. */
struct SlotOutput
{
    std::vector<float> left, right;

    // Scans back from the end for the last sample that is non-zero on either channel and returns
    // one past it, or 0 for a silent render; a 20000-sample note in a 22048-sample render gives
    // 20000.
    int soundingLength() const
    {
        for (int i = (int) left.size() - 1; i >= 0; --i)
            if (left[(size_t) i] != 0.0f || right[(size_t) i] != 0.0f)
                return i + 1;

        return 0;
    }

    float peak (int from, int to) const
    {
        float p = 0.0f;

        // The range is clamped to the render, so callers may pass bounds outside it; an empty
        // range gives 0.
        for (int i = std::max (from, 0); i < std::min (to, (int) left.size()); ++i)
            p = std::max ({ p, std::abs (left[(size_t) i]), std::abs (right[(size_t) i]) });

        return p;
    }
};

class SamplePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp is also called again by a test, which replaces the unique_ptr and so destroys the
        // previous rig.
        instance = std::make_unique<EngineRig> (kRate);
        auto& model = instance->getModel();
        model.slotTable.setType (kSlot, DrumType::kSample);
        // The type is set and the change published before prepare, whose settle() already looks
        // the slot up as a SampleSlot.
        model.aggregator->publish (EventIds::kSlotTypesChanged, kSlot, 1);
        prepare (kRate);

        // The fixture hears the voice alone: full velocity.
        instance->setParameterValue (ParamLayout::kVelocityDepth, 0.0);
    }

    void prepare (double rate)
    {
        instance->prepare (rate);
        settle();
    }

    SampleSlot& slot()
    {
        // Looked up anew on every call rather than kept.
        auto* contents = instance->getEngine().getSlot (kSlot).getContentsAs<SampleSlot>();
        EXPECT_NE (contents, nullptr);
        return *contents;
    }

    // ASSERT_TRUE in a helper returns only from the helper; the calling test keeps running after a
    // timeout.
    void settle() { ASSERT_TRUE (slot().waitUntilIdle (kIdleTimeoutMs)); }

    // Maps the slot-local parameter to the engine's global index for slot kSlot.
    void setParameter (int p, double v) { instance->setParameterValue (ParamLayout::index (kSlot, p), (float) v); }

    /** Sets the tune as the page does: the value, then a processing request. */
    void setTune (double p)
    {
        setParameter (kTune, p);
        // Setting the value alone waits for the slot's timer to notice it; the explicit request
        // followed by settle makes the new length ready before the next note.
        slot().markForProcessing();
        settle();
    }

    bool anyVoiceActive()
    {
        for (auto& voice : slot().voices)
            if (voice->isVoiceActive())
                return true;

        return false;
    }

    /** Renders numSamples with a note (velocity 1) at each of noteTimes, after the notes of
        earlier calls have ended. */
    SlotOutput play (int numSamples, std::vector<int> noteTimes = { 0 })
    {
        // At most 10000 silent blocks of 512 samples, about 116 s at 44.1 kHz, so that each play
        // starts with no voice sounding.
        for (int i = 0; i < 10000 && anyVoiceActive(); ++i)
            render (kBlockSize, {});

        EXPECT_FALSE (anyVoiceActive());
        return render (numSamples, noteTimes);
    }

    SlotOutput render (int numSamples, const std::vector<int>& noteTimes)
    {
        // Every note-on uses this one key at velocity 127.
        const auto note = instance->getModel().slotTable.firstNote (kSlot) + 48;
        const auto busLeft = EngineRig::slotBusLeft (kSlot);
        const auto busRight = busLeft + 1;

        SlotOutput out;
        juce::MidiBuffer midi;

        // Each note time lands in the block containing it, at offset t − start; t = 2000 falls in
        // the block starting at 1536, at offset 464.
        for (int start = 0; start < numSamples; start += kBlockSize)
        {
            const auto n = std::min (kBlockSize, numSamples - start);
            midi.clear();

            for (auto t : noteTimes)
                if (t >= start && t < start + n)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), t - start);

            const auto& buffer = instance->render (n, midi);
            // Only the slot's two bus channels are kept, so other slots' output is never measured.
            out.left.insert (out.left.end(), buffer.getReadPointer (busLeft), buffer.getReadPointer (busLeft) + n);
            out.right.insert (out.right.end(), buffer.getReadPointer (busRight), buffer.getReadPointer (busRight) + n);
        }

        return out;
    }

    std::unique_ptr<EngineRig> instance;
};
} // namespace

//==============================================================================
TEST (SampleProcessing, TuneChangesLengthAndPitchByTheSpeedFactor)
{
    constexpr int n = 44100;
    RawSample raw;
    raw.buffer = sine (1, n, 441.0, kRate);
    raw.numChannels = 1;
    raw.length = n;
    raw.rate = kRate;

    struct Case
    {
        double tune;
        int length;
        double hz;
    };

    // The cases fit a speed of 2^(2·tune − 1): 0.5 keeps the sample, 0 doubles the length, and 1
    // halves it. At 0.25 the length is 44100·√2 ≈ 62366 samples and the pitch is 441/√2 ≈ 311.8
    // Hz.
    for (auto c : { Case { 0.5, n, 441.0 },
                    Case { 0.0, 2 * n, 220.5 },
                    Case { 1.0, n / 2, 882.0 },
                    Case { 0.25, (int) (n * std::sqrt (2.0)), 441.0 / std::sqrt (2.0) },
                    Case { 0.9, (int) (n / std::pow (2.0, 0.8)), 441.0 * std::pow (2.0, 0.8) } })
    {
        const auto processed = SampleProcessing::process (raw, nullptr, c.tune, kRate);
        ASSERT_NE (processed, nullptr);
        EXPECT_NEAR (processed->length, c.length, 1) << "tune " << c.tune;

        const auto* x = processed->buffer.getReadPointer (0);
        // Only the middle half is measured, away from the ends of the sample.
        const auto from = processed->length / 4, to = 3 * processed->length / 4;
        EXPECT_NEAR (AudioMeasures::zeroCrossingFrequency (x, from, to, kRate), c.hz, c.hz * 0.001) << "tune " << c.tune;
        // 0.5/√2 ≈ 0.354 is the RMS of a sine of peak 0.5, so the level must survive the retune.
        EXPECT_NEAR (processed->buffer.getRMSLevel (0, from, to - from), 0.5f / std::sqrt (2.0f), 0.01f) << "tune " << c.tune;
    }
}

TEST (SampleProcessing, MiddleTuneWithoutCurveIsTheRawSampleAndACurveMultiplies)
{
    RawSample raw;
    raw.buffer = sine (2, 3000, 1234.0, kRate);
    raw.numChannels = 2;
    raw.length = 3000;
    raw.rate = kRate;

    // With a null curve at tune 0.5 the output must be bit-identical to the input. With a curve,
    // each sample must be exactly input times curve, both checked with ASSERT_EQ and no tolerance.
    const auto plain = SampleProcessing::process (raw, nullptr, 0.5, kRate);
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->length, raw.length);

    const auto curve = defaultCurve (raw.length);
    const auto shaped = SampleProcessing::process (raw, curve.data(), 0.5, kRate);
    ASSERT_NE (shaped, nullptr);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < raw.length; ++i)
        {
            ASSERT_EQ (plain->buffer.getSample (ch, i), raw.buffer.getSample (ch, i));
            ASSERT_EQ (shaped->buffer.getSample (ch, i), raw.buffer.getSample (ch, i) * curve[(size_t) i]);
        }
    }
}

//==============================================================================
TEST_F (SamplePlayerTest, NoteBeforeAnySampleIsSilentAndFreesItsVoice)
{
    EXPECT_FALSE (slot().isLoaded());
    const auto out = play (4 * kBlockSize);

    EXPECT_EQ (out.peak (0, 4 * kBlockSize), 0.0f);
    EXPECT_FALSE (anyVoiceActive());
    // A play position of −1 is what the slot reports when nothing plays.
    EXPECT_EQ (slot().playPosition(), -1.0f);
}

TEST_F (SamplePlayerTest, DefaultShapeShapesTheLevelOfAMonoSampleOnBothChannels)
{
    constexpr int n = 20000;
    ASSERT_TRUE (slot().load (embedded (wav (makeFrames (1, n, [] (int, int) { return 0.5f; }), kRate))));
    settle();

    const auto out = play (n + 4 * kBlockSize);
    const auto curve = defaultCurve (n);

    EXPECT_EQ (out.soundingLength(), n);
    // The mono sample is copied to both channels.
    EXPECT_EQ (out.left, out.right);

    // Every 97th sample is checked against the curve to keep the loop short.
    for (int i = 0; i < n; i += 97)
        ASSERT_FLOAT_EQ (out.left[(size_t) i], 0.5f * curve[(size_t) i]) << "sample " << i;

    // Spot values of the default shape: about 0.55 at 73% of the length and about 0.95 at the
    // middle.
    EXPECT_NEAR (out.left[(size_t) (0.73 * n)], 0.5f * 0.55f, 0.02f);
    EXPECT_NEAR (out.left[n / 2], 0.5f * 0.95f, 0.01f);
}

TEST_F (SamplePlayerTest, WithoutTheEnvelopeTheRawStereoSamplePlays)
{
    constexpr int n = 5000;
    const auto frames = makeFrames (2, n, [] (int ch, int i) { return (ch == 0 ? 0.3f : -0.6f) * (float) std::sin (i * 0.01); });
    ASSERT_TRUE (slot().load (embedded (wav (frames, kRate))));
    // Set through the last voice only; the next assertion checks that voice 0 sees it too.
    slot().getLastVoice()->setUseEnvelope (false);
    settle();

    EXPECT_FALSE (slot().getVoice (0)->getUseEnvelope()) << "the voices share the setting";

    const auto out = play (n + kBlockSize);
    EXPECT_EQ (out.soundingLength(), n);

    for (int i = 0; i < n; ++i)
    {
        ASSERT_EQ (out.left[(size_t) i], frames.getSample (0, i)) << "sample " << i;
        ASSERT_EQ (out.right[(size_t) i], frames.getSample (1, i)) << "sample " << i;
    }
}

TEST_F (SamplePlayerTest, TuneMovesLengthAndPitchOnTheOutput)
{
    constexpr int n = 22050;
    ASSERT_TRUE (slot().load (embedded (wav (sine (1, n, 441.0, kRate), kRate))));

    struct Case
    {
        double tune;
        int length;
        double hz;
    };

    for (auto c : { Case { 0.5, n, 441.0 }, Case { 0.0, 2 * n, 220.5 }, Case { 1.0, n / 2, 882.0 } })
    {
        setTune (c.tune);
        const auto out = play (2 * n + 4 * kBlockSize);

        // Lengths may differ from the ideal by up to 2 samples of rounding.
        EXPECT_NEAR (out.soundingLength(), c.length, 2) << "tune " << c.tune;
        EXPECT_NEAR (AudioMeasures::zeroCrossingFrequency (out.left.data(), c.length / 8, c.length / 2, kRate), c.hz, c.hz * 0.002) << "tune " << c.tune;
    }
}

TEST_F (SamplePlayerTest, TuneFollowsTheParameterWithoutThePage)
{
    constexpr int n = 8000;
    ASSERT_TRUE (slot().load (embedded (wav (sine (1, n, 441.0, kRate), kRate))));

    setParameter (kTune, 1.0);

    // The slot's timer notices the change on the message thread within a few ticks.
    for (int i = 0; i < 100 && slot().getProcessedSample()->length != n / 2; ++i)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        settle();
    }

    EXPECT_EQ (slot().getProcessedSample()->length, n / 2);
}

TEST_F (SamplePlayerTest, NoteWhileAChangeIsPendingPlaysWhatIsReady)
{
    constexpr int n = 6000;
    ASSERT_TRUE (slot().load (embedded (wav (sine (1, n, 441.0, kRate), kRate))));

    setParameter (kTune, 0.0);
    slot().markForProcessing(); // runs 100 ms from now
    // This note starts before the deferred processing has run, so it plays the untouched n-sample
    // version. After settle, the tune-0 version is twice as long.
    EXPECT_EQ (play (3 * n).soundingLength(), n);

    settle();
    EXPECT_EQ (play (3 * n).soundingLength(), 2 * n);
}

TEST_F (SamplePlayerTest, NewNoteMakesThePlayingOneFade)
{
    // One second of constant 0.5 without an envelope, so the level before the stop is flat and the
    // fade is easy to read.
    ASSERT_TRUE (slot().load (embedded (wav (makeFrames (1, 44100, [] (int, int) { return 0.5f; }), kRate))));
    slot().setUseEnvelope (false);
    settle();

    // Through the engine: the second note takes voice 1 and voice 0 has ended 60 ms later.
    play (2000 + 2646, { 0, 2000 });
    EXPECT_FALSE (slot().getVoice (0)->isVoiceActive());
    EXPECT_TRUE (slot().getVoice (1)->isVoiceActive());
    EXPECT_GE (slot().playPosition(), 0.0f);

    // One voice alone: the fade's time constant is about 5 ms (30 Hz).
    play (44100 + kBlockSize);
    auto* voice = slot().getVoice (2);
    // Voice 2 is started through the engine but rendered here by hand, so the stop sample is known
    // exactly.
    instance->getEngine().startVoice (*voice, 1.0f);

    constexpr int held = 1024;
    // at(5.3) = 1024 + 233 = 1257 and at(60) = 1024 + 2646 = 3670; the buffer is 64 samples longer
    // than that.
    const auto at = [] (double ms) { return held + (int) (ms * 44.1); };
    juce::AudioBuffer<float> out (2, at (60.0) + 64);
    out.clear();
    voice->renderNextBlock (out, 0, held);
    // Stopping with tail-off allowed starts the fade instead of cutting the voice.
    voice->stopNote (0.0f, true);

    int endedAt = -1;

    // Activity is checked every 32 samples, so endedAt is the first such boundary with the voice
    // found inactive, and stays −1 if the voice never ends inside the buffer.
    for (int start = held; start + 32 <= out.getNumSamples() && endedAt < 0; start += 32)
    {
        if (! voice->isVoiceActive())
            endedAt = start;
        else
            voice->renderNextBlock (out, start, 32);
    }

    EXPECT_NEAR (out.getSample (0, held - 1), 0.5f, 1e-6f);
    // The bounds are loose: with a 5.3 ms time constant an exponential fade would be near 0.37 and
    // 0.007 of the start at these points.
    EXPECT_LT (out.getSample (0, at (5.3)), 0.8f * 0.5f);
    EXPECT_LT (out.getSample (0, at (26.0)), 0.1f * 0.5f);
    EXPECT_GT (endedAt, at (26.0));
    EXPECT_LE (endedAt, at (60.0));
}

TEST_F (SamplePlayerTest, SameReferenceLoadsOnceExceptFromAState)
{
    const auto bytes = wav (sine (1, 1000, 441.0, kRate), kRate);
    ASSERT_TRUE (slot().load (embedded (bytes)));
    const auto first = slot().getRawSample();

    // The same content in another block is the same sample; a state load always loads.
    ASSERT_TRUE (slot().load (embedded (juce::MemoryBlock (bytes))));
    // Equal pointers show that no new raw sample was made.
    EXPECT_EQ (slot().getRawSample(), first);

    ASSERT_TRUE (slot().loadFromState (bytes, {}));
    EXPECT_NE (slot().getRawSample(), first);

    // The slot holds the embedded bytes once: its reference keeps the ones the state embeds.
    EXPECT_EQ (slot().getCurrentReference().getData(), slot().getStateBytes()->getData());

    // Files compare by name and path.
    const ScratchFolder folder;
    const auto file = folder.file ("a.wav");
    file.replaceWithData (bytes.getData(), bytes.getSize());

    ASSERT_TRUE (slot().load (ThumpData::fromFile (file)));
    const auto fromFile = slot().getRawSample();
    ASSERT_TRUE (slot().load (ThumpData::fromFile (file)));
    EXPECT_EQ (slot().getRawSample(), fromFile);
    // The second argument forces the reload even though the file is the same.
    ASSERT_TRUE (slot().load (ThumpData::fromFile (file), true));
    EXPECT_NE (slot().getRawSample(), fromFile);

    EXPECT_EQ (slot().getSamplePath(), file.getFullPathName());
    ASSERT_NE (slot().getStateBytes(), nullptr);
    // The slot keeps the file's path and also its bytes for the state.
    EXPECT_EQ (*slot().getStateBytes(), bytes);
}

TEST_F (SamplePlayerTest, SampleRateChangeConvertsTheSampleAgain)
{
    constexpr int n = 4410;
    ASSERT_TRUE (slot().load (embedded (wav (sine (2, n, 441.0, kRate), kRate))));

    for (auto rate : { 88200.0, 48000.0, 44100.0 })
    {
        prepare (rate);
        // The raw sample is resampled to each new rate: 4410 samples become 8820 at 88.2 kHz and
        // 4800 at 48 kHz, while the pitch stays at 441 Hz.
        const auto expected = (int) (n * rate / kRate);

        ASSERT_NE (slot().getRawSample(), nullptr);
        EXPECT_EQ (slot().getRawSample()->length, expected) << rate;
        EXPECT_EQ (slot().getRawSample()->rate, rate);

        const auto out = play (2 * expected);
        EXPECT_EQ (out.soundingLength(), expected) << rate;
        EXPECT_NEAR (AudioMeasures::zeroCrossingFrequency (out.left.data(), 0, expected, rate), 441.0, 441.0 * 0.01) << rate << ": the pitch stays";
    }
}

TEST_F (SamplePlayerTest, RefusedLoadKeepsThePreviousSample)
{
    constexpr int n = 3000;
    const auto good = ThumpData::fromBytes ({}, wav (sine (1, n, 441.0, kRate), kRate), "/somewhere/good.wav");
    ASSERT_TRUE (slot().load (good));
    const auto before = slot().getRawSample();

    // Neither text bytes nor a missing file replaces the loaded sample or its path.
    EXPECT_FALSE (slot().load (embedded (Bytes().text ("not audio").block())));
    EXPECT_FALSE (slot().load (ThumpData::fromFile (juce::File ("/no/such/file.wav"))));

    EXPECT_EQ (slot().getRawSample(), before);
    EXPECT_EQ (slot().getSamplePath(), "/somewhere/good.wav");
    EXPECT_EQ (play (2 * n).soundingLength(), n);
}

TEST_F (SamplePlayerTest, ShapeGivenBeforeTheSampleAppliesOnceItLoads)
{
    constexpr int n = 4000;
    slot().applySampleShape (flatShape (0.5)); // no sample yet: waits
    ASSERT_TRUE (slot().load (embedded (wav (makeFrames (1, n, [] (int, int) { return 0.8f; }), kRate))));
    // The slot's timer is driven once by hand, then settle waits until the pending shape is
    // applied.
    slot().slotTimerTick();
    settle();
    // A flat 0.5 shape on a constant 0.8 gives 0.4.
    EXPECT_FLOAT_EQ (play (n).left[(size_t) n / 2], 0.4f);

    slot().applySampleShape (flatShape (0.75));
    settle();
    // The flat 0.75 shape gives 0.2 from 0.8, a gain of 0.25.
    EXPECT_FLOAT_EQ (play (n).left[(size_t) n / 2], 0.2f);
    // The stored shape keeps the value that was given at the y of point 1, not the gain it
    // produced.
    EXPECT_EQ (slot().getSampleShape()[(size_t) SplineFormat::index (1, SplineFormat::kY)], 0.75);
}

TEST_F (SamplePlayerTest, StateBytesShapeAndSettingsRestoreTheSameSound)
{
    constexpr int n = 7000;
    // A 16-bit stereo file with a path, at a peak of 0.7, so the restore must carry bytes, path,
    // shape and tune alike.
    ASSERT_TRUE (slot().load (ThumpData::fromBytes ("", wav (sine (2, n, 300.0, kRate, 0.7f), kRate, 16), "/samples/kit/tom.wav")));
    slot().applySampleShape (flatShape (0.2));
    setTune (0.3);
    const auto original = play (2 * n);

    // What a state keeps, restored into a fresh instance the way the state reader does.
    const auto bytes = slot().getStateBytes();
    const auto path = slot().getSamplePath();
    const auto shape = slot().getSampleShape();
    ASSERT_NE (bytes, nullptr);

    SetUp();
    // The tune is set before loadFromState, as a state restore gives parameters before the sample.
    setParameter (kTune, 0.3);
    ASSERT_TRUE (slot().loadFromState (*bytes, path));
    slot().applySampleShape (shape);
    settle();

    EXPECT_EQ (slot().getSamplePath(), "/samples/kit/tom.wav");
    const auto restored = play (2 * n);
    // The restored render must match sample for sample, not just within a tolerance.
    EXPECT_EQ (restored.left, original.left);
    EXPECT_EQ (restored.right, original.right);
}

TEST_F (SamplePlayerTest, BuffersAreSizedToTheSample)
{
    constexpr int n = 1000;
    ASSERT_TRUE (slot().load (embedded (wav (sine (1, n, 441.0, kRate), kRate))));
    setTune (0.0);

    // Raw, processed (twice as long) and at most two curves of the raw length, where fixed
    // buffers for the longest sample would take 23 MB.
    EXPECT_GE (slot().sampleBytes(), (size_t) (n + 2 * n + n) * sizeof (float));
    EXPECT_LE (slot().sampleBytes(), (size_t) (n + 2 * n + 2 * n) * sizeof (float));
}

TEST_F (SamplePlayerTest, LoadsAndProcessingWhileTheAudioThreadPlays)
{
    // The audio thread renders notes throughout while this thread loads, retunes, reshapes and
    // changes the rate: every block stays finite and the sample in use is never torn.
    std::vector<juce::MemoryBlock> files;

    for (int i = 0; i < 4; ++i)
        files.push_back (wav (sine (1 + i % 2, 3000 + 2000 * i, 200.0 + 100 * i, kRate, 0.5f), kRate));

    // These flags and the counter are shared with the audio thread, hence atomic.
    std::atomic<bool> running { true }, finite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        int counter = 0;

        while (running)
        {
            juce::MidiBuffer midi;

            // A note at offset 17 in every third block, at velocity 100.
            if (++counter % 3 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, instance->getModel().slotTable.firstNote (kSlot) + 48, (juce::uint8) 100), 17);

            const auto& buffer = instance->render (256, midi);

            // All channels of the rig's buffer are checked, not only this slot's bus.
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite = false;

            ++blocks;
        }
    });

    for (int round = 0; round < 12; ++round)
    {
        // The forced reload makes every round load again, even when the file was loaded before.
        slot().load (embedded (files[(size_t) round % files.size()]), true);
        // Tune cycles through 0, 0.25, 0.5, 0.75 and 1.
        setParameter (kTune, (round % 5) / 4.0);
        slot().markForProcessing();
        slot().applySampleShape (flatShape ((round % 3) / 3.0));
        slot().setUseEnvelope (round % 2 == 0);

        // Rounds 3 and 11 announce 48 kHz; round 7 announces 44.1 kHz.
        if (round % 4 == 3)
        {
            // As a host's new rate is announced; the engine's next note puts the host's back.
            instance->getModel().rates.setSampleRate (round % 8 == 3 ? 48000.0 : kRate);
            instance->getModel().aggregator->publish (EventIds::kSampleRateChanged, 0, 1);
        }

        // 20 ms of message loop per round lets the slot's timer run while the audio thread keeps
        // rendering.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    // The slot is settled before the audio thread stops, so processing ends while notes still
    // play.
    settle();
    running = false;
    audio.join();

    EXPECT_TRUE (finite.load());
    // At least one block proves the audio thread really rendered during the changes.
    EXPECT_GT (blocks.load(), 0);
}
