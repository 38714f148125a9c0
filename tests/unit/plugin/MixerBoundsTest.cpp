/*
 * Stress tests that drive the mixer's group strips, send reverb and send echo, and then the whole
 * processor, with random parameter values, tempos, sample rates and block sizes. They check that
 * every sample stays finite and that the main pair never exceeds magnitude 1. randomParameterValue
 * and randomiseMixer write into the ParameterArray that the strips and sends read, and the strips
 * are refreshed after each re-randomisation. The first test mixes the buses by hand in the order
 * group strips, sends, master, output guard. The second feeds dense note-on MIDI through
 * processBlock, with a FixedTempoPlayHead supplying the tempo.
 */
#include "mixer/GroupStrip.h"
#include "mixer/MixerParameters.h"
#include "mixer/SendEcho.h"
#include "mixer/SendReverb.h"
#include "plugin/OutputGuard.h"
#include "plugin/VorlaPulsorAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace
{
using namespace ParamLayout;

/** Extreme and ordinary values a host or a state may hand over. */
double randomParameterValue (std::mt19937& rng)
{
    // Values inside 0..1, far outside it on both sides, and just past each end, so clamping paths
    // are reached as well as ordinary ranges.
    static constexpr double kSpecial[] = { 0.0, 1.0, 0.5, -1.0e5, 1.0e5, -0.001, 1.001, 0.02, 0.04 };
    std::uniform_real_distribution<double> unit (0.0, 1.0);

    // About 40 % of draws pick one of the special values; the rest are uniform in 0..1.
    if (unit (rng) < 0.4)
        return kSpecial[rng() % std::size (kSpecial)];

    return unit (rng);
}

void randomiseMixer (ParameterArray& params, std::mt19937& rng)
{
    // Every strip parameter from index 0 up to and including kVelocityDepth is written, in each of
    // the two send blocks, both group blocks and the master block.
    for (const auto block : { kReverbBlock, kEchoBlock, kGroup1Block, kGroup2Block, kMasterBlock })
        for (int p = 0; p <= StripParameters::kVelocityDepth; ++p)
            params.store (index (block, p), randomParameterValue (rng));
}

void expectFinite (const float* samples, int n, const char* what, int round)
{
    // ASSERT_TRUE returns from this helper only, not from the calling test, at the first
    // non-finite sample. The message names the stage, round and sample, so the fixed seed
    // reproduces the failure.
    for (int i = 0; i < n; ++i)
        ASSERT_TRUE (std::isfinite (samples[i])) << what << ", round " << round << ", sample " << i;
}

/** Reports a fixed tempo to the processor. */
struct FixedTempoPlayHead : juce::AudioPlayHead
{
    // Each call reports playback at bpm; only tempo and play state are set.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }

    double bpm = 120.0;
};

// Rounds index these modulo their sizes, so tempos and rates cycle independently: round 7 pairs
// tempo 0.1 (7 % 6 = 1) with 96000 Hz (7 % 5 = 2).
constexpr double kTempos[] = { 120.0, 0.1, 33.0, 174.0, 960.0, 5000.0 };
constexpr double kRates[] = { 44100.0, 48000.0, 96000.0, 32000.0, 22050.0 };
} // namespace

// Loud bursts into both groups, every mixer setting random, mixed the way the engine mixes: the
// output guard's result stays within full scale and nothing on the way is ever non-finite.
TEST (MixerBounds, StripsAndSendsStayFiniteAndTheGuardKeepsFullScale)
{
    // Fixed seed: every run draws the same settings, block sizes and noise.
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int round = 0; round < 24; ++round)
    {
        // Fresh parameters, rates and processors each round, so no filter or delay state carries
        // over between rounds.
        ParameterArray params;
        EngineRates rates;
        rates.setSampleRate (kRates[(size_t) round % std::size (kRates)]);
        rates.setTempo (kTempos[(size_t) round % std::size (kTempos)]);
        randomiseMixer (params, rng);

        GroupStrip group1 (params, rates, GroupStrip::kGroup1), group2 (params, rates, GroupStrip::kGroup2),
            master (params, rates, GroupStrip::kMaster);
        SendReverb reverb (params, rates);
        SendEcho echo (params, rates);
        OutputGuard guard;

        juce::AudioBuffer<float> g1 (2, kMaxBlockSamples), g2 (2, kMaxBlockSamples), reverbBus (2, kMaxBlockSamples),
            echoBus (2, kMaxBlockSamples), mix (2, kMaxBlockSamples);

        // Rounds 0, 3, 6 and so on burst at up to 20, far past full scale; the others reach 2.
        const auto amplitude = round % 3 == 0 ? 20.0f : 2.0f;
        int produced = 0;

        // One second of audio at the round's rate, for example 48000 samples at 48 kHz, in blocks
        // of 1 to kMaxBlockSamples samples.
        while (produced < (int) rates.getSampleRate())
        {
            const auto n = 1 + (int) (rng() % kMaxBlockSamples);

            // About one sample in five, per channel of both group buffers, carries a burst; the
            // rest are zero.
            for (auto* group : { &g1, &g2 })
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < n; ++i)
                        group->setSample (ch, i, (rng() % 5 == 0) ? amplitude * noise (rng) : 0.0f);

            // About one block in four re-randomises the whole mixer mid-stream. The strips get
            // refresh() here, while the sends call updateFromParameters every block below.
            if (rng() % 4 == 0)
                randomiseMixer (params, rng), group1.refresh(), group2.refresh(), master.refresh();

            // The strips process in place, so g1 and g2 then feed both the dry mix and the send
            // buses.
            group1.processGroup (g1, 0, n);
            group2.processGroup (g2, 0, n);

            // addFrom accumulates and n changes every block, so each bus is cleared first.
            mix.clear();
            reverbBus.clear();
            echoBus.clear();

            for (int ch = 0; ch < 2; ++ch)
            {
                mix.addFrom (ch, 0, g1, ch, 0, n);
                mix.addFrom (ch, 0, g2, ch, 0, n);
                // Send levels come straight from the parameters. These can be as large as 1.0e5,
                // so the send buses may be driven very hard.
                reverbBus.addFrom (ch, 0, g1, ch, 0, n, params.valueF (kGroup1Reverb));
                reverbBus.addFrom (ch, 0, g2, ch, 0, n, params.valueF (kGroup2Reverb));
                echoBus.addFrom (ch, 0, g1, ch, 0, n, params.valueF (kGroup1Echo));
                echoBus.addFrom (ch, 0, g2, ch, 0, n, params.valueF (kGroup2Echo));
            }

            reverb.updateFromParameters();
            reverb.process (reverbBus, 0, n);
            echo.updateFromParameters();
            echo.process (echoBus, 0, n);

            for (int ch = 0; ch < 2; ++ch)
            {
                expectFinite (g1.getReadPointer (ch), n, "group 1", round);
                expectFinite (g2.getReadPointer (ch), n, "group 2", round);
                expectFinite (reverbBus.getReadPointer (ch), n, "reverb", round);
                expectFinite (echoBus.getReadPointer (ch), n, "echo", round);
                // The send outputs are added to the dry mix only after they pass the finiteness
                // check. The master strip then processes the sum in place.
                mix.addFrom (ch, 0, reverbBus, ch, 0, n);
                mix.addFrom (ch, 0, echoBus, ch, 0, n);
            }

            master.processMaster (mix, 0, n);

            for (int ch = 0; ch < 2; ++ch)
            {
                expectFinite (mix.getReadPointer (ch), n, "master", round);
                // The guard works per channel, in place; the magnitude check that follows is the
                // bound the test asserts.
                guard.process (ch, mix.getWritePointer (ch), n);
                ASSERT_LE (mix.getMagnitude (ch, 0, n), 1.0f) << "round " << round;
            }

            produced += n;
        }
    }
}

// The whole processor with dense MIDI and random parameters everywhere: it exercises whatever
// drum types exist, and the main pair stays within full scale.
TEST (MixerBounds, ProcessorMainOutputStaysWithinFullScale)
{
    // Fixed seed, so the parameter draws, block sizes and MIDI repeat; six rounds use each tempo
    // once.
    std::mt19937 rng (99);

    for (int round = 0; round < 6; ++round)
    {
        // A new processor each round. The play head is a local, so it is detached at the end of
        // the iteration before it goes out of scope.
        VorlaPulsorAudioProcessor processor;
        FixedTempoPlayHead playHead;
        playHead.bpm = kTempos[(size_t) round % std::size (kTempos)];
        processor.setPlayHead (&playHead);

        const auto rate = kRates[(size_t) round % std::size (kRates)];
        // Prepared for 2048-sample blocks, while the loop below passes blocks of up to 10000
        // samples.
        processor.setRateAndBufferSizeDetails (rate, 2048);
        processor.prepareToPlay (rate, 2048);

        // About a third of all parameters get a random value, possibly far outside 0..1.
        for (int i = 0; i < kNumParameters; ++i)
            if (rng() % 3 == 0)
                processor.setParameterValue (i, randomParameterValue (rng));

        // At least two channels, so the main pair exists; any extra outputs are only checked for
        // finiteness.
        const auto channels = std::max (2, processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, 10000);
        juce::MidiBuffer midi;
        int produced = 0;

        while (produced < (int) rate * 2)
        {
            const auto n = 1 + (int) (rng() % 10000);
            // avoidReallocating keeps the 10000-sample allocation while the size shrinks to n. The
            // contents are neither kept nor cleared.
            buffer.setSize (channels, n, false, false, true);
            midi.clear();

            // 1 + n / 200 note-ons per block: a 10000-sample block gets 51 and a 1-sample block
            // gets 1. Notes are 0..47 and velocities 1..127, at random offsets inside the block.
            for (int k = 0; k < 1 + n / 200; ++k)
                midi.addEvent (juce::MidiMessage::noteOn (1, (int) (rng() % 48), (juce::uint8) (1 + rng() % 127)), (int) (rng() % (unsigned) n));

            // About one block in eight changes a single random parameter during playback.
            if (rng() % 8 == 0)
                processor.setParameterValue ((int) (rng() % kNumParameters), randomParameterValue (rng));

            processor.processBlock (buffer, midi);

            for (int ch = 0; ch < channels; ++ch)
                expectFinite (buffer.getReadPointer (ch), n, "processor output", round);

            // Only the main pair is held to full scale.
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_LE (buffer.getMagnitude (ch, 0, n), 1.0f) << "round " << round;

            produced += n;
        }

        // Detached before the local play head is destroyed.
        processor.setPlayHead (nullptr);
    }
}
