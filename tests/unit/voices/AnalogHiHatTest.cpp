/*
 * Tests the analog hi-hat: its square oscillator table, the shared oscillator bank
 * (`AnalogHihatBuffer`), the held-step clock used above 44.1 kHz, and the voice that plays through
 * a bank. `AnalogRig` writes slot parameters into an `InstrumentModel` and builds banks from that
 * model, and helpers render a bank channel block by block or play a voice until it stops. Two
 * reference functions write out the bank's oscillator pairs, FM and state-variable high-pass
 * plainly, so the bank can be compared with them sample by sample. The voice tests check note
 * length against `DecayModel`, stereo, fade-in, velocity, and that voices sharing one bank read
 * consecutive stretches of it.
 */
#include "AudioMeasures.h"
#include "DecayModel.h"
#include "platform/ClassicRand.h"
#include "voices/hihat/AnalogHiHatVoice.h"
#include "voices/hihat/HeldStepClock.h"
#include "voices/hihat/HiHatParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

using namespace HiHatParameters;

namespace
{
// The one slot every rig writes and every bank and voice is built for, so they all read the same
// parameters.
constexpr int kSlot = 3;
constexpr double kPi = 3.14159265358979323846;

// A model preset for repeatable bank output; each test overrides only the parameters it is about.
struct AnalogRig
{
    explicit AnalogRig (double sampleRate = 44100.0)
    {
        // Set before any bank is built from `model.rates`.
        model.rates.setSampleRate (sampleRate);
        set (kAnalogMix, 0.75);
        set (kNoiseMix, 0.5);
        set (kAnalogComplexity, 0.8);
        // Noise off by default, so the bank gives only the oscillator pairs that the reference
        // functions model.
        set (kNoise, 0.0);
        set (kNoiseColor, 0.65);
        set (ParamLayout::kSlotStereo, 0.01);
        // Random decay is off, so voice lengths can be checked against `DecayModel`'s fixed
        // prediction.
        for (int p : { kOpenDecayRandom, kClosedDecayRandom })
            set (p, 0.0);
    }

    // Stores through `ParamLayout::index (kSlot, p)`, so `p` must be a per-slot parameter; global
    // ones such as `kVelocityDepth` are stored directly on the model.
    void set (int p, double v) { model.params.store (ParamLayout::index (kSlot, p), v); }

    std::shared_ptr<AnalogHihatBuffer> makeBank()
    {
        return std::make_shared<AnalogHihatBuffer> (model.params, model.rates, kSlot);
    }

    std::shared_ptr<EventAggregator> aggregator = std::make_shared<EventAggregator> ("analog test");
    InstrumentModel model { aggregator };
};

/** The bank's channel, rendered in blocks. */
std::vector<float> renderBankChannel (AnalogHihatBuffer& bank, int channel, int total, int block, int channels = 2)
{
    // Collects `total` samples in blocks of at most `block`; 5000 in blocks of 512 is nine full
    // blocks and one of 392. Every block renders all channels even though only one is kept, so
    // tests reset the bank before rendering another channel.
    std::vector<float> out;

    for (int done = 0; done < total; done += block)
    {
        const auto n = std::min (block, total - done);
        // `renderBank` returns false for zero or more than `kCapacity` samples; the expectation
        // records that and the loop goes on.
        EXPECT_TRUE (bank.renderBank (n, channels));
        out.insert (out.end(), bank.getOutput (channel), bank.getOutput (channel) + n);
    }

    return out;
}

/** Plays one analog voice to its end (or maxSamples); returns both channels and where it ended. */
struct VoiceRender
{
    std::vector<float> left, right;
    // Stays -1 when the voice is still active after `maxSamples`.
    int endedAt = -1;
};

// `stopsAtStart` sends that many tail-off stops before the first block, which is how the release
// cases are played.
VoiceRender playVoice (AnalogHiHatVoice& voice, int maxSamples, int block = 256, int stopsAtStart = 0)
{
    VoiceRender result;
    juce::AudioBuffer<float> buffer (2, block);

    for (int i = 0; i < stopsAtStart; ++i)
        voice.stopNote (0.0f, true);

    for (int done = 0; done < maxSamples; done += block)
    {
        // Activity is checked only between blocks, so `endedAt` is always a multiple of `block`
        // and the collected channels hold whole blocks.
        if (! voice.isVoiceActive())
        {
            result.endedAt = done;
            break;
        }

        // Cleared each block so the buffer holds only this block's output from the voice.
        buffer.clear();
        voice.renderNextBlock (buffer, 0, block);
        result.left.insert (result.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        result.right.insert (result.right.end(), buffer.getReadPointer (1), buffer.getReadPointer (1) + block);
    }

    return result;
}

/** The bank's oscillator pairs and high-pass written out plainly, at 44.1 kHz, without noise. */
std::vector<float> referenceBank (int numPairs, double pairAmplitude, bool cymbal, int channel, int n)
{
    // Harmonics 1, 3, 5 and 7 with weights 1, 1/3, 0.6/5 and 0.2/7, scaled by -4/π; each value is
    // rounded to float as it is stored.
    std::vector<float> table (1024); // floats, as the bank keeps them

    for (int k = 0; k < 1024; ++k)
    {
        const auto t = 2.0 * kPi * k / 1024.0;
        table[(size_t) k] = (float) (-4.0 / kPi * (std::sin (t) + std::sin (3 * t) / 3 + 0.6 * std::sin (5 * t) / 5 + 0.2 * std::sin (7 * t) / 7));
    }

    // Reads the entry at the floor of the phase, with no interpolation, so a phase landing exactly
    // on an index can pick either neighbour under different rounding.
    auto at = [&] (double phase) { return (double) table[(size_t) ((long) std::floor (phase) % 1024)]; };
    // Keeps a phase in [0, 1024).
    auto wrap = [] (double phase) { return phase - 1024.0 * std::floor (phase / 1024.0); };

    // Carrier and modulator frequencies in Hz for up to eight pairs; only the first `numPairs` are
    // used, and modulators are scaled by 3.5 below.
    const double carriers[] = { 2713, 3191, 3607, 4657, 5261, 5779, 6271, 3947 };
    const double modulators[] = { 1699, 2819, 821, 1151, 1283, 953, 1231, 1657 };
    // Cymbal mode lowers every carrier and modulator by the same factor.
    const double pitch = cymbal ? 0.522 : 1.0;
    std::vector<double> sum ((size_t) n, 0.0);

    for (int i = 0; i < numPairs; ++i)
    {
        // Start phases differ by channel: channel 0 has carriers at 0 and modulators at i, channel
        // 1 has 20·i and 1 + 31·i, so the two channels never match.
        double u = channel == 0 ? 0.0 : 20.0 * i;
        double v = channel == 0 ? i : 1.0 + 31.0 * i;
        // Phase increments in table entries per sample; for example 2713 Hz · 1024 / 44100 ≈ 63.0.
        const auto cs = carriers[i] * pitch * 1024.0 / 44100.0;
        const auto ms = modulators[i] * 3.5 * pitch * 1024.0 / 44100.0;

        for (int k = 0; k < n; ++k)
        {
            // The carrier moves by `cs` · (20·m + 1), where m is the modulator's value before its
            // own step; the output then reads the stepped modulator, so this order has to match
            // the bank's.
            u = wrap (u + (at (v) * 20.0 + 1.0) * cs);
            v = wrap (v + ms);
            // The modulator also sets the amplitude: m = 1 gives 3.5 and m = -1 gives -1.5, times
            // the carrier, the pair amplitude and 0.045.
            sum[(size_t) k] += ((at (v) + 1.0) * 2.5 - 1.5) * at (u) * pairAmplitude * 0.045;
        }
    }

    // Coefficient of the state-variable filter: 5000 Hz for the hi-hat and 3500 Hz for the cymbal,
    // at 44.1 kHz.
    const auto f = 1.0 - std::exp (-2.0 * kPi * (cymbal ? 3500.0 : 5000.0) / 44100.0);
    // Damping: 0.43 for the hi-hat and 0.715 for the cymbal.
    const auto q = cymbal ? 1.0 - 0.95 * 0.3 : 1.0 - 0.95 * 0.6;
    double low = 0.0, band = 0.0;
    std::vector<float> out ((size_t) n);

    for (int k = 0; k < n; ++k)
    {
        // `low` is updated from the previous `band` before `high` is formed, and `band` from the
        // new `high`; only the high-pass output is kept. State starts at zero, as after `reset`.
        low += f * band;
        const auto high = sum[(size_t) k] - low - q * band;
        band += f * high;
        out[(size_t) k] = (float) high;
    }

    return out;
}


/** The bank's stepping above 44.1 kHz written out plainly for both channels, block by block:
    the accumulator and the held value run on across pairs and channels. Returns the high-passed
    output of each channel. */
std::array<std::vector<float>, 2> referenceSteppedBank (int numPairs, double pairAmplitude, double rate, int block, int n)
{
    std::vector<float> table (1024);

    for (int k = 0; k < 1024; ++k)
    {
        const auto t = 2.0 * kPi * k / 1024.0;
        table[(size_t) k] = (float) (-4.0 / kPi * (std::sin (t) + std::sin (3 * t) / 3 + 0.6 * std::sin (5 * t) / 5 + 0.2 * std::sin (7 * t) / 7));
    }

    auto at = [&] (double phase) { return (double) table[(size_t) ((long) std::floor (phase) % 1024)]; };
    auto wrap = [] (double phase) { return phase - 1024.0 * std::floor (phase / 1024.0); };

    const double carriers[] = { 2713, 3191, 3607, 4657, 5261, 5779, 6271, 3947 };
    const double modulators[] = { 1699, 2819, 821, 1151, 1283, 953, 1231, 1657 };
    // All eight pairs get their start phases per channel, the same values as in `referenceBank`,
    // though only `numPairs` of them run.
    double u[2][8], v[2][8];

    for (int i = 0; i < 8; ++i)
    {
        u[0][i] = 0.0;
        v[0][i] = i;
        u[1][i] = 20.0 * i;
        v[1][i] = 1.0 + 31.0 * i;
    }

    // Less than 1 above 44.1 kHz: 0.91875 at 48 kHz and 0.5 at 88.2 kHz, so some output samples
    // are holds.
    const auto step = (float) (44100.0 / rate);
    const auto level = (float) (pairAmplitude * 0.045);
    float accumulator = 0.0f, held = 0.0f;
    std::array<std::vector<float>, 2> out { std::vector<float> ((size_t) n, 0.0f), std::vector<float> ((size_t) n, 0.0f) };

    // The loop order (block, then pair, then channel, then sample) sets the order in which the
    // single clock is consumed, so the result depends on `block` and must use the bank's own block
    // size.
    for (int start = 0; start < n; start += block)
        for (int i = 0; i < numPairs; ++i)
            for (int ch = 0; ch < 2; ++ch)
                for (int k = start; k < std::min (n, start + block); ++k)
                {
                    // The oscillators step only when the accumulator reaches 1, which gives 44.1
                    // kHz oscillator motion at any higher rate; there is no cymbal pitch here.
                    accumulator += step;
                    float y;

                    if (accumulator >= 1.0f)
                    {
                        accumulator -= 1.0f;
                        u[ch][i] = wrap (u[ch][i] + (at (v[ch][i]) * 20.0 + 1.0) * carriers[i] * 1024.0 / 44100.0);
                        v[ch][i] = wrap (v[ch][i] + modulators[i] * 3.5 * 1024.0 / 44100.0);
                        // Adds this pair's sample to the running sum that the earlier pairs left
                        // at sample k.
                        y = (float) (((at (v[ch][i]) + 1.0) * 2.5 - 1.5) * at (u[ch][i])) * level + out[(size_t) ch][(size_t) k];
                    }
                    else
                    {
                        // A hold repeats the last value written, which already holds the earlier
                        // pairs' sum at an earlier sample; at the start of a stretch it comes from
                        // the previous stretch.
                        y = held;
                    }

                    out[(size_t) ch][(size_t) k] = y;
                    held = y;
                }

    // The high-pass coefficient uses the actual rate, with the hi-hat's 5000 Hz cutoff and 0.43
    // damping.
    const auto f = 1.0 - std::exp (-2.0 * kPi * 5000.0 / rate);

    for (auto& channel : out)
    {
        // Each channel gets its own filter state, run after all pairs are summed.
        double low = 0.0, band = 0.0;

        for (auto& x : channel)
        {
            low += f * band;
            const auto high = x - low - 0.43 * band;
            band += f * high;
            x = (float) high;
        }
    }

    return out;
}
} // namespace

TEST (OscillatorTables, SquareHasOnlyTheTaperedOddHarmonics)
{
    const auto& table = OscillatorTables::square();

    for (int harmonic = 1; harmonic <= 9; ++harmonic)
    {
        // Projects the table onto one harmonic by a direct DFT; 2·|X|/N is that harmonic's
        // amplitude.
        double re = 0.0, im = 0.0;

        for (int k = 0; k < OscillatorTables::kSize; ++k)
        {
            re += table[(size_t) k] * std::cos (2.0 * kPi * harmonic * k / OscillatorTables::kSize);
            im += table[(size_t) k] * std::sin (2.0 * kPi * harmonic * k / OscillatorTables::kSize);
        }

        const auto amplitude = 2.0 * std::hypot (re, im) / OscillatorTables::kSize;
        // Indexed by harmonic, so entry 0 is never read; the even harmonics and the 9th must be
        // zero.
        const double expected[] = { 0, 1.0, 0, 1.0 / 3, 0, 0.6 / 5, 0, 0.2 / 7, 0, 0 };
        EXPECT_NEAR (amplitude, 4.0 / kPi * expected[harmonic], 1e-5) << "harmonic " << harmonic;
    }

    // A second call must return the same table object.
    EXPECT_EQ (&table, &OscillatorTables::square()) << "one table per process";
}

//==============================================================================
struct PairCase
{
    double complexity;
    int pairs;
    // Complexity 0, 0.5 and 1 run 1, 4 and 8 pairs in the cases below.
    double amplitudePerMix; // each pair's amplitude relative to "analog mix"
    bool cymbal;
};

class AnalogBankPairs : public ::testing::TestWithParam<PairCase>
{
};

TEST_P (AnalogBankPairs, MatchThePlainFormulaOnBothChannels)
{
    const auto c = GetParam();
    AnalogRig rig;
    rig.set (kAnalogComplexity, c.complexity);
    rig.set (kAnalogMix, 0.9);
    auto bank = rig.makeBank();

    // Cymbal mode is set and then the bank is reset.
    if (c.cymbal)
    {
        bank->setCymbalMode();
        bank->reset();
    }

    // Sample by sample while the phases agree: at step 1575 every hi-hat modulator lands exactly
    // on a table index, where two ways of rounding may read either neighbour and the FM then
    // goes its own way. Beyond that the level still has to match.
    constexpr int exact = 1500;
    constexpr int n = 16384;

    for (int ch = 0; ch < 2; ++ch)
    {
        // The bank is reset before each channel because rendering one channel advances both.
        bank->reset();
        const auto actual = renderBankChannel (*bank, ch, n, 512);
        const auto expected = referenceBank (c.pairs, c.amplitudePerMix * 0.9, c.cymbal, ch, n);
        // The tolerance is relative to the reference's level over the exact span; the assertion
        // keeps a near-silent reference from making it meaningless.
        const auto scale = AudioMeasures::rms (expected.data(), exact);
        ASSERT_GT (scale, 1e-3);

        double maxError = 0.0;

        for (int k = 0; k < exact; ++k)
            maxError = std::max (maxError, (double) std::abs (actual[(size_t) k] - expected[(size_t) k]));

        EXPECT_LT (maxError, 1e-3 * scale) << "channel " << ch;
        // Over the full 16384 samples, where the phases may have parted, only the RMS must agree,
        // within 5%.
        EXPECT_NEAR (AudioMeasures::rms (actual.data(), n) / AudioMeasures::rms (expected.data(), n), 1.0, 0.05)
            << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (Complexity,
                          AnalogBankPairs,
                          ::testing::Values (PairCase { 0.0, 1, 1.1, false },
                                             PairCase { 0.5, 4, 0.8, false },
                                             PairCase { 1.0, 8, 0.4, false },
                                             PairCase { 1.0, 8, 0.4 * 0.6, true }));

TEST (AnalogBank, NoiseAtTheThresholdAddsNone)
{
    struct Case
    {
        double noise;
        bool audible;
    };

    // The threshold lies between 0.001, which must give exact silence, and 0.0012, which must be
    // audible.
    for (auto c : { Case { 0.0, false }, Case { 0.001, false }, Case { 0.0012, true }, Case { 1.0, true } })
    {
        AnalogRig rig;
        // Analog mix at zero leaves only the noise.
        rig.set (kAnalogMix, 0.0);
        rig.set (kNoise, c.noise);
        auto bank = rig.makeBank();
        const auto out = renderBankChannel (*bank, 0, 4096, 512);
        const auto level = AudioMeasures::rms (out.data(), (int) out.size());

        if (c.audible)
            EXPECT_GT (level, 1e-6) << "noise " << c.noise;
        else
            EXPECT_EQ (level, 0.0) << "noise " << c.noise;
    }
}

TEST (AnalogBank, NoiseColourMovesTheNoiseBandUp)
{
    auto noiseOf = [] (double colour, bool cymbal)
    {
        AnalogRig rig;
        rig.set (kAnalogMix, 0.0);
        rig.set (kNoise, 1.0);
        rig.set (kNoiseColor, colour);
        auto bank = rig.makeBank();

        if (cymbal)
            bank->setCymbalMode();

        // Reset after `setCymbalMode`, as in the pair test.
        bank->reset();
        return renderBankChannel (*bank, 0, 32768, 4096);
    };

    // Both measures skip the first 8192 samples, letting the filters settle, and analyse 16384
    // samples.
    auto centroid = [] (const std::vector<float>& x) { return AudioMeasures::spectralCentroid (x.data() + 8192, 16384, 44100.0, 16384); };
    auto share = [] (const std::vector<float>& x, double lo, double hi)
    { return AudioMeasures::bandShare (x.data() + 8192, 16384, 44100.0, lo, hi, 16384); };

    // A hi-hat at colour 0: most of the noise between the 2500 Hz high-pass and the 5000 Hz
    // low-pass, hardly any below 1 kHz.
    const auto dark = noiseOf (0.0, false);
    EXPECT_GT (share (dark, 2500.0, 5000.0), share (dark, 5000.0, 8000.0));
    EXPECT_GT (share (dark, 2500.0, 5000.0), share (dark, 1000.0, 2500.0));
    EXPECT_LT (share (dark, 0.0, 1000.0), 0.02);

    const auto bright = noiseOf (1.0, false);
    // Full colour must raise the centroid by at least a quarter and put more energy above 5 kHz
    // than in the 2500–5000 Hz band.
    EXPECT_GT (centroid (bright), 1.25 * centroid (dark));
    EXPECT_GT (share (bright, 5000.0, 8000.0), share (bright, 2500.0, 5000.0));

    EXPECT_LT (centroid (noiseOf (0.0, true)), 0.8 * centroid (dark)) << "the cymbal's noise band is lower";
}

TEST (AnalogBank, CoefficientsFollowTheNoiseColourOnceTheProcessHasRendered)
{
    AnalogRig rig;
    rig.set (kAnalogMix, 0.0);
    rig.set (kNoise, 1.0);
    rig.set (kNoiseColor, 0.0);
    auto bank = rig.makeBank();

    // The counter is process-wide, so earlier tests may already have passed the limit; rendering
    // until it is exceeded makes this test start past the refresh point either way.
    while (AnalogHihatBuffer::renderedSamplesInProcess() <= AnalogHihatBuffer::kCoefficientRefreshAfter)
        bank->renderBank (4096, 1);

    // One channel only; the colour change is made between the two renders of the same bank.
    const auto before = renderBankChannel (*bank, 0, 8192, 4096, 1);
    rig.set (kNoiseColor, 1.0);
    const auto after = renderBankChannel (*bank, 0, 8192, 4096, 1);

    EXPECT_GT (AudioMeasures::spectralCentroid (after.data(), 8192, 44100.0),
               1.4 * AudioMeasures::spectralCentroid (before.data(), 8192, 44100.0));
}

TEST (AnalogBank, StepsAtTheReferenceRateWhateverTheSampleRate)
{
    // One oscillator pair's strongest spectral lines below 16 kHz, in Hz.
    auto strongestLines = [] (double rate, int count)
    {
        AnalogRig rig (rate);
        rig.set (kAnalogComplexity, 0.0);
        rig.set (kAnalogMix, 1.0);
        auto bank = rig.makeBank();
        const auto out = renderBankChannel (*bank, 0, 65536, 1024);
        constexpr int size = 32768;
        const auto power = AudioMeasures::powerSpectrum (out.data() + 16384, size, size);
        std::vector<std::pair<double, double>> lines;

        for (size_t k = 2; k + 1 < power.size() && k * rate / size < 16000.0; ++k)
            if (power[k] > power[k - 1] && power[k] >= power[k + 1])
                lines.emplace_back (power[k], k * rate / size);

        std::sort (lines.rbegin(), lines.rend());
        std::vector<double> frequencies;

        // Assumes at least `count` peaks below 16 kHz.
        for (int i = 0; i < count; ++i)
            frequencies.push_back (lines[(size_t) i].second);

        return frequencies;
    };

    // Five reference lines, so each of the three strongest at another rate has a match within 6
    // Hz.
    const auto reference = strongestLines (44100.0, 5);

    for (auto rate : { 48000.0, 88200.0, 96000.0 })
        for (auto f : strongestLines (rate, 3))
        {
            const auto nearest = *std::min_element (reference.begin(), reference.end(),
                                                    [f] (double a, double b) { return std::abs (a - f) < std::abs (b - f); });
            EXPECT_NEAR (f, nearest, 6.0) << rate << " Hz: a line moved";
        }
}

TEST (AnalogBank, AboveTheReferenceRateHoldsTheLastValueBetweenSteps)
{
    for (auto rate : { 48000.0, 88200.0 })
        for (auto [complexity, pairs, amplitude] : { std::tuple { 0.0, 1, 1.1 }, std::tuple { 1.0, 8, 0.4 } })
        {
            AnalogRig rig (rate);
            rig.set (kAnalogComplexity, complexity);
            rig.set (kAnalogMix, 1.0);
            auto bank = rig.makeBank();
            constexpr int n = 1500, block = 500; // before the phases may part (see above)
            // The reference gets the same block size the bank is rendered with, since that sets
            // the clock's order.
            const auto expected = referenceSteppedBank (pairs, amplitude, rate, block, n);

            for (int start = 0; start < n; start += block)
            {
                // Both channels are compared after each block of 500.
                ASSERT_TRUE (bank->renderBank (block, 2));

                for (int ch = 0; ch < 2; ++ch)
                    for (int k = 0; k < block; ++k)
                        ASSERT_NEAR (bank->getOutput (ch)[k], expected[(size_t) ch][(size_t) (start + k)], 1e-5f)
                            << rate << " Hz, " << pairs << " pairs, channel " << ch << ", sample " << start + k;
            }
        }
}

TEST (HeldStepClock, StepsAndHoldsExactlyAsTheFloatAccumulator)
{
    // Rates whose steps are odd and even numbers of 2^-24 in both residues, and 88.2 kHz's 0.5.
    for (auto rate : { 48000.0, 50000.0, 64000.0, 88200.0, 47999.0, 44101.0 })
    {
        const auto step = (float) (44100.0 / rate);
        // Seeded, so the stretch lengths repeat from run to run.
        juce::Random random (42);
        float accumulator = 0.0f;
        HeldStepClock clock;
        ASSERT_TRUE (clock.start (accumulator, step)) << rate;

        // Stretches of random length, as the pairs and channels of a block ask for them.
        for (int stretch = 0; stretch < 20000; ++stretch)
        {
            // Stretch lengths from 1 to 200 samples.
            const auto limit = 1 + random.nextInt (200);
            int k = 0;

            // `steps` gives a run of consecutive steps up to what is left; if the run ends before
            // the limit, the next sample must be a hold in the float loop too.
            while (k < limit)
            {
                const auto run = clock.steps (limit - k);

                for (int j = 0; j < run; ++j, ++k)
                {
                    accumulator += step;
                    ASSERT_GE (accumulator, 1.0f) << rate << " Hz: a step where the float holds";
                    accumulator -= 1.0f;
                }

                if (k < limit)
                {
                    accumulator += step;
                    ASSERT_LT (accumulator, 1.0f) << rate << " Hz: a hold where the float steps";
                    clock.hold();
                    ++k;
                }
            }

            // After every stretch the clock's accumulator must equal the float one bit for bit.
            ASSERT_EQ (clock.accumulator(), accumulator) << rate << " Hz, stretch " << stretch;

            // Now and then the clock takes over again, as at the start of the next pair.
            if (stretch % 7 == 0)
                ASSERT_TRUE (clock.start (accumulator, step));
        }
    }

    HeldStepClock clock;
    // At 96 kHz the step is about 0.459, below the 0.5 the clock accepts.
    EXPECT_FALSE (clock.start (0.0f, (float) (44100.0 / 96000.0))) << "steps below 0.5 are the float loop's";
    // 2^-25 with a step of 0.91875 is refused.
    EXPECT_FALSE (clock.start (std::ldexp (1.0f, -25), 0.91875f)) << "a value off the grid";
}

TEST (AnalogBank, StaysFiniteAndBoundedAtEveryRateAndSetting)
{
    // Rates from half to four times 44.1 kHz, with noise and oscillators both at full.
    for (auto rate : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        for (auto complexity : { 0.0, 0.3, 1.0 })
        {
            AnalogRig rig (rate);
            rig.set (kAnalogMix, 1.0);
            rig.set (kNoise, 1.0);
            rig.set (kNoiseColor, 1.0);
            rig.set (kAnalogComplexity, complexity);
            auto bank = rig.makeBank();
            float peak = 0.0f;

            for (int ch = 0; ch < 2; ++ch)
                for (auto x : renderBankChannel (*bank, ch, 3 * AnalogHihatBuffer::kCapacity, AnalogHihatBuffer::kCapacity))
                {
                    ASSERT_TRUE (std::isfinite (x));
                    peak = std::max (peak, std::abs (x));
                }

            // The peak must stay below 2 and still be audible.
            EXPECT_LT (peak, 2.0f) << rate << " Hz, complexity " << complexity;
            EXPECT_GT (peak, 0.01f);
        }
    }

    AnalogRig rig;
    auto bank = rig.makeBank();
    // One sample over capacity and zero samples are both refused.
    EXPECT_FALSE (bank->renderBank (AnalogHihatBuffer::kCapacity + 1, 2));
    EXPECT_FALSE (bank->renderBank (0, 2));
}

//==============================================================================
struct EnvelopeCase
{
    const char* name;
    bool open;
    double openDecay, closedDecay;
    // Number of tail-off stops sent before the first block; `holdSeconds` and `rateHz` are what
    // `DecayModel::smoothedEnd` predicts from.
    int stops;
    double holdSeconds, rateHz;
};

class AnalogVoiceLength : public ::testing::TestWithParam<EnvelopeCase>
{
};

TEST_P (AnalogVoiceLength, EndsWhenHoldAndRateSaySo)
{
    const auto c = GetParam();
    AnalogRig rig;
    rig.set (kOpenDecay, c.openDecay);
    rig.set (kClosedDecay, c.closedDecay);
    auto bank = rig.makeBank();
    AnalogHiHatVoice voice (rig.model, kSlot, "test", bank);

    voice.startNote (0, 1.0f, nullptr, 0);
    // Open or closed is set after `startNote`.
    voice.setOpen (c.open);
    // Five seconds at most, in 64-sample blocks, so an end can be found to within 64 samples.
    const auto render = playVoice (voice, 5 * 44100, 64, c.stops);

    ASSERT_GT (render.endedAt, 0) << c.name;
    // The predicted end, converted from seconds to samples.
    const auto expected = DecayModel::smoothedEnd (AnalogHiHatVoice::kSlowHz, c.holdSeconds, c.rateHz, AnalogHiHatVoice::kEndLevel) * 44100.0;
    // 1% plus one block, since `endedAt` is a multiple of the block size.
    EXPECT_NEAR (render.endedAt, expected, 0.01 * expected + 64) << c.name;

    // The sound itself falls by 60 dB before the voice ends.
    const auto audible = AudioMeasures::lengthToLevel (render.left.data(), (int) render.left.size());
    EXPECT_LE (audible, render.endedAt) << c.name;
    // The audible part must last at least half the predicted length, so the voice does not end on
    // a sound that is already silent early.
    EXPECT_GT (audible, 0.5 * expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P (OpenAndClosed,
                          AnalogVoiceLength,
                          ::testing::Values (EnvelopeCase { "closed, decay 1", false, 0.0, 1.0, 0, 0.0, 5.0 },
                                             EnvelopeCase { "closed, decay 0", false, 0.0, 0.0, 0, 0.0, 10.0 },
                                             EnvelopeCase { "open, decay 0", true, 0.0, 0.0, 0, 0.0, 3.5 },
                                             EnvelopeCase { "open, decay 1", true, 1.0, 0.0, 0, 0.1, 1.5 },
                                             EnvelopeCase { "open, decay 0.5", true, 0.5, 0.0, 0, 0.05, 2.5 },
                                             EnvelopeCase { "open, released", true, 1.0, 0.0, 1, 0.0, 30.0 },
                                             EnvelopeCase { "open, released twice", true, 1.0, 0.0, 2, 0.0, 100.0 },
                                             EnvelopeCase { "open, released thrice", true, 1.0, 0.0, 3, 0.0, 100.0 }),
                          [] (const auto& info)
                          {
                              juce::String n (info.param.name);
                              // Keeps only lowercase letters and digits for a valid test name:
                              // "open, decay 0.5" becomes "opendecay05".
                              return n.retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").toStdString();
                          });

TEST (AnalogVoice, MonoGivesIdenticalChannelsAndStereoDoesNot)
{
    for (auto stereo : { 0.0, 0.01 })
    {
        AnalogRig rig;
        rig.set (ParamLayout::kSlotStereo, stereo);
        rig.set (kNoise, 0.5);
        auto bank = rig.makeBank();
        AnalogHiHatVoice voice (rig.model, kSlot, "test", bank);
        voice.startNote (0, 1.0f, nullptr, 0);
        voice.setOpen (false);
        const auto render = playVoice (voice, 8192);

        ASSERT_GT (AudioMeasures::rms (render.left.data(), 8192), 1e-3);

        // Stereo 0 must give bit-identical channels.
        if (stereo == 0.0)
            EXPECT_EQ (render.left, render.right);
        else
            EXPECT_NE (render.left, render.right);
    }
}

TEST (AnalogVoice, FadesInOverEightSamplesAndFollowsVelocity)
{
    auto firstSamples = [] (float velocity)
    {
        // Reseeded on each call so both velocities get the same warm-up and so the same bank
        // signal.
        ClassicRand::thisThread().seed (1); // the same warm-up
        AnalogRig rig;
        rig.set (kNoise, 0.0);
        // Velocity depth is global, so it is stored without the slot index.
        rig.model.params.store (ParamLayout::kVelocityDepth, 1.0);
        auto bank = rig.makeBank();
        AnalogHiHatVoice voice (rig.model, kSlot, "test", bank);
        voice.startNote (0, velocity, nullptr, 0);
        voice.setOpen (true);
        const auto render = playVoice (voice, 64, 64);
        // Returns the voice's left channel together with the bank's channel 0 for that same
        // 64-sample block.
        return std::make_pair (render.left, std::vector<float> (bank->getOutput (0), bank->getOutput (0) + 64));
    };

    const auto [full, bankOut] = firstSamples (1.0f);
    const auto [half, unused] = firstSamples (0.5f);

    for (int j = 0; j < 8; ++j)
        EXPECT_NEAR (full[(size_t) j], bankOut[(size_t) j] * 0.125f * (j + 1), 3e-3f * std::abs (bankOut[(size_t) j]) + 1e-7f);

    for (int j = 0; j < 64; ++j)
        EXPECT_NEAR (half[(size_t) j], 0.5f * full[(size_t) j], 1e-6f);
}

TEST (AnalogVoice, SilentMixesNeverEndTheNoteUntilAHardStop)
{
    AnalogRig rig;
    rig.set (kAnalogMix, 0.0);
    // A noise mix this small gives exact silence, yet the voice stays active for all three
    // seconds.
    rig.set (kNoiseMix, 0.0005);
    rig.set (kNoise, 1.0);
    auto bank = rig.makeBank();
    AnalogHiHatVoice voice (rig.model, kSlot, "test", bank);
    voice.startNote (0, 1.0f, nullptr, 0);
    voice.setOpen (false);

    const auto render = playVoice (voice, 3 * 44100);
    EXPECT_EQ (render.endedAt, -1);
    EXPECT_EQ (AudioMeasures::rms (render.left.data(), (int) render.left.size()), 0.0);

    // A stop without tail-off ends the voice at once.
    voice.stopNote (0.0f, false);
    EXPECT_FALSE (voice.isVoiceActive());
}

TEST (AnalogVoice, OverlappingVoicesReadConsecutiveStretchesOfTheBank)
{
    // Two hats that ring together each advance the bank by their own block: the second plays
    // what follows the first's stretch, not the same signal again, so they do not sum coherently.
    // A twin bank, warmed up alike, rendered on its own gives the continuous signal they share.
    constexpr int kBlock = 128;
    constexpr int kBlocks = 4;
    constexpr std::uint32_t kSeed = 7;
    AnalogRig rig;

    auto makePair = [&rig]
    {
        // Both pairs are built under the same seed, so the twin bank's warm-up matches the shared
        // one.
        const ClassicRand::ScopedSequence warmUps (kSeed);
        auto bank = rig.makeBank();
        auto first = std::make_unique<AnalogHiHatVoice> (rig.model, kSlot, "a", bank);
        auto second = std::make_unique<AnalogHiHatVoice> (rig.model, kSlot, "b", bank);
        return std::make_tuple (bank, std::move (first), std::move (second));
    };

    auto [bank, first, second] = makePair();
    const auto twin = makePair();
    // Two bank blocks per voice block, since two voices each take one.
    const auto continuous = renderBankChannel (*std::get<0> (twin), 0, 2 * kBlock * kBlocks, kBlock);

    for (auto* v : { first.get(), second.get() })
    {
        v->startNote (0, 1.0f, nullptr, 0);
        v->setOpen (true);
    }

    juce::AudioBuffer<float> a (2, kBlock), b (2, kBlock);

    for (int block = 0; block < kBlocks; ++block)
    {
        a.clear();
        b.clear();
        first->renderNextBlock (a, 0, kBlock);
        // Copied, because the second voice's render overwrites the bank output.
        const std::vector<float> firstStretch (bank->getOutput (0), bank->getOutput (0) + kBlock);
        second->renderNextBlock (b, 0, kBlock);
        const auto* secondStretch = bank->getOutput (0);
        // In block b the first voice reads stretch 2b of the continuous signal and the second
        // reads stretch 2b + 1.
        const auto* expectedFirst = continuous.data() + 2 * block * kBlock;
        const auto* expectedSecond = expectedFirst + kBlock;

        for (int i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ (firstStretch[(size_t) i], expectedFirst[i]) << "block " << block << ", sample " << i;
            ASSERT_EQ (secondStretch[i], expectedSecond[i]) << "block " << block << ", sample " << i;
        }

        // The same envelope over different stretches: the two outputs are far apart.
        double difference = 0.0;

        for (int i = 0; i < kBlock; ++i)
            difference += std::abs (a.getSample (0, i) - b.getSample (0, i));

        // The summed absolute difference must exceed 30% of one output's RMS times the block
        // length.
        EXPECT_GT (difference, 0.3 * AudioMeasures::rms (a.getReadPointer (0), kBlock) * kBlock) << "block " << block;
    }
}
