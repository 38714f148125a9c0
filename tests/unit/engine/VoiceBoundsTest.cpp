// Every drum type through the engine with its slot's parameters at 0, 1, far outside their
// range and random: stored values are never clamped, so every value a host may send must give
// finite sound within bounds, on the slot's bus and the main pair.

#include "AudioFileBytes.h"
#include "EngineRig.h"
#include "core/DrumType.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/sample/SampleSlot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <thread>

namespace
{
// Each drum type gets its own test instance on slot 0. One fill at a time (0, 1, 1e5, -1e5 or
// random) is written into every parameter of the slot's block and into the velocity depth, and the
// slot takes the values up. Then a fixed set of notes is rendered block by block, and every sample
// is checked on the main pair and on the slot's bus pair. SetUp must finish first: it sets the
// type, and for a sample slot it loads a sine so there is audio to play.
constexpr int kSlot = 0;
constexpr int kBlock = 512;
constexpr int kLength = 48 * kBlock; // half a second at 48 kHz
// Limit on each sample's magnitude; NaN and infinity fail too, since std::isfinite is checked
// first.
constexpr float kBound = 4.0f;
// Sample count, from the start of the first render, by which a tom's or snare's notes must have
// ended: 4 × 48000 = 192000.
constexpr int kEndWithin = 4 * 48000;

class VoiceBounds : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        auto& model = rig.getModel();
        // The type is changed in the model and then announced; the assert confirms the engine's
        // slot took the new type before anything renders.
        model.slotTable.setType (kSlot, GetParam());
        model.aggregator->publish (EventIds::kSlotTypesChanged, kSlot);
        ASSERT_EQ (rig.getEngine().getSlot (kSlot).getType(), GetParam());

        if (auto* sample = sampleSlot())
        {
            // Two channels, 9000 frames of a 150 Hz sine at full scale, encoded as WAV bytes so
            // the sample slot loads it like a file.
            const auto sound = AudioFileBytes::sine (2, 9000, 150.0, EngineRig::kDefaultRate, 1.0f);
            ASSERT_TRUE (sample->load (ThumpData::fromBytes ({}, AudioFileBytes::wav (sound, EngineRig::kDefaultRate), {})));
        }

        // Renders must not start before background texture builds finish.
        rig.waitForTextureBuilds();
    }

    SampleSlot* sampleSlot() { return rig.getEngine().getSlot (kSlot).getContentsAs<SampleSlot>(); }

    /** Lets the slot take up its parameters as the message thread would between notes. */
    void takeUpParameters()
    {
        auto& slot = rig.getEngine().getSlot (kSlot);

        if (auto* sample = sampleSlot())
        {
            // Marking the slot makes it process its audio again with the new values; the wait must
            // return true within its 30000 limit, or the test stops.
            sample->markForProcessing();
            ASSERT_TRUE (sample->waitUntilIdle (30000));
        }

        if (auto* morpha = slot.getContentsAs<MorphaSlot>())
        {
            // Each voice's timer callback is run by hand. The curves are then polled every
            // millisecond for up to 30 s; a timeout is not a failure by itself.
            for (int i = 0; i < MorphaSlot::kNumVoices; ++i)
                morpha->getVoice (i)->timerCallback();

            for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (30);
                 ! morpha->curvesSettled() && std::chrono::steady_clock::now() < end;)
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }

        rig.waitForTextureBuilds();
    }

    /** Notes on every position of the slot, then two more that choke the first. */
    juce::MidiBuffer notes() const
    {
        juce::MidiBuffer midi;
        // A hi-hat has two positions, chosen by the second argument of noteForSlot; every other
        // type has one.
        const auto positions = GetParam() == DrumType::kHiHat ? 2 : 1;

        // The second position comes 7 samples after the first. For a hi-hat the events land at 0,
        // 7, 3000, 3007, 3100 and 3107. 3000 falls in the block starting at 2560, and 3100 in the
        // block starting at 3072.
        for (int at : { 0, 3000, 3100 })
            for (int second = 0; second < positions; ++second)
                midi.addEvent (juce::MidiMessage::noteOn (1, rig.noteForSlot (kSlot, second == 1), 1.0f), at + 7 * second);

        return midi;
    }

    EngineRig rig;
};

TEST_P (VoiceBounds, AnyParameterValuesGiveFiniteBoundedSound)
{
    // Fixed seed, so a failing random fill repeats run after run.
    std::mt19937 random (7);
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    const std::pair<const char*, std::function<double()>> fills[] = {
        { "0", [] { return 0.0; } },
        { "1", [] { return 1.0; } },
        { "1e5", [] { return 1.0e5; } },
        { "-1e5", [] { return -1.0e5; } },
        { "random", [&] { return unit (random); } },
    };

    for (auto& [name, value] : fills)
    {
        // The fill is called again for each parameter, so the random fill gives each one its own
        // draw while the constant fills repeat their value.
        for (int p = 0; p < ParamLayout::kParamsPerBlock; ++p)
            rig.setParameterValue (ParamLayout::index (kSlot, p), value());

        // Velocity depth lies outside the slot's block, so it is stored in the model directly and
        // not through the rig's parameter path.
        rig.getModel().params.store (ParamLayout::kVelocityDepth, value());
        takeUpParameters();

        const auto bus = EngineRig::slotBusLeft (kSlot);
        const auto midi = notes();

        for (int start = 0; start < kLength; start += kBlock)
        {
            juce::MidiBuffer blockMidi;
            // Takes the events in [start, start + kBlock) and shifts them to block-relative
            // positions. The note at 3100 lands in the block at 3072 with offset 28.
            blockMidi.addEvents (midi, start, kBlock, -start);
            const auto& out = rig.render (kBlock, blockMidi);

            // Channels 0 and 1 are the main pair; bus and bus + 1 are the slot's own pair.
            for (int ch : { 0, 1, bus, bus + 1 })
            {
                for (int i = 0; i < kBlock; ++i)
                {
                    const auto x = out.getSample (ch, i);
                    // An ASSERT, so the test stops at the first bad sample and reports the fill,
                    // channel and absolute sample index.
                    ASSERT_TRUE (std::isfinite (x) && std::abs (x) <= kBound)
                        << name << ": channel " << ch << ", sample " << start + i << " is " << x;
                }
            }
        }

        // A tom's and a snare's notes end by themselves, whatever their settings.
        if (GetParam() == DrumType::kTom || GetParam() == DrumType::kSnare)
        {
            // Silent blocks from kLength up to kEndWithin, with no new notes, give the voices time
            // to end on their own.
            for (int start = kLength; start < kEndWithin; start += kBlock)
                rig.render (kBlock);

            // Every voice the slot holds must be inactive by then, whatever the fill did to its
            // decay.
            for (auto& voice : rig.getEngine().getSlot (kSlot).getContents()->voices)
                EXPECT_FALSE (voice->isVoiceActive()) << name << ": the note ends";
        }
    }
}

// Each instance is named by DrumType::name, so a failure shows which type broke.
INSTANTIATE_TEST_SUITE_P (EveryDrumType,
                          VoiceBounds,
                          ::testing::Values (DrumType::kKick, DrumType::kHiHat, DrumType::kTom, DrumType::kSnare,
                                             DrumType::kCymbal, DrumType::kSample, DrumType::kMorpha),
                          [] (const ::testing::TestParamInfo<int>& info) { return std::string (DrumType::name (info.param)); });
} // namespace
