/*
 * Renders a snare voice on TomVoice's traced body. startNote starts the body, clears the rattle,
 * picks random grain read positions and starts the clap train. Each block then draws and filters
 * noise, writes the body (or silence once the grain texture has run out) into output, adds the
 * claps, and runs the output filters, warm eq, distortion and guard per channel before mixing into
 * the host buffer. Later clap bursts are started from renderClaps through startClap. The note is
 * cleared only once the body has finished and the claps are spent.
 */
#include "SnareVoice.h"

#include "core/BlockLimits.h"
#include "dsp/VoiceMath.h"
#include "platform/ClassicRand.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kRattleDecayHz = 7.0;
constexpr int kFirstGrainPosition = 256;
constexpr float kNoiseScale = 1.0f / ClassicRand::kHalfMax;

/** The body's tone above this kicks the rattle by its excess. */
constexpr float kRattleThreshold = 0.75f;

/** A draw / this − 0.8 spreads a clap's length by up to ±0.8 of "clap l. random". */
constexpr double kClapLengthDrawScale = ClassicRand::kMax / 1.6;

/** π/2 to six places, as the clap filter's tuning is made with. */
constexpr double kClapHalfPi = 1.570796;

/** Uniform noise in [−1, 1] from the classic generator. */
float whiteNoise (ClassicRand::Stream& rng) noexcept
{
    return static_cast<float> (rng.next()) * kNoiseScale - 1.0f;
}

constexpr VoiceParameter kSnareDefaults[] = {
    { TomParameters::kDist, nullptr, 0.0 },
    { TomParameters::kDistType, nullptr, 0.0 }, // "dist 1"
    { TomParameters::kNoise, nullptr, 0.5 },
    { SnareParameters::kRattleNoise, nullptr, 0.4 },
    { TomParameters::kDecayRandom, nullptr, 0.25 },
    { TomParameters::kFmRandom, nullptr, 0.4 },
    { TomParameters::kTuneRandom, nullptr, 0.25 },
    { TomParameters::kTune, nullptr, 0.55 },
    { TomParameters::kFm, nullptr, 0.4 },
    { TomParameters::kDecay, nullptr, 0.25 },
    { SnareParameters::kBodyLevel, nullptr, 0.3 },
    { ParamLayout::kSlotStereo, nullptr, 0.01 },
    { SnareParameters::kClapSpacing, nullptr, 0.25 },
    { SnareParameters::kClapLength, nullptr, 0.65 },
    { SnareParameters::kClapVolume, nullptr, 0.3 },
    { SnareParameters::kClapLengthRandom, nullptr, 0.25 },
    { SnareParameters::kClapSpacingRandom, nullptr, 0.6 },
};
} // namespace

SnareVoice::SnareVoice (InstrumentModel& m, int slot, const juce::String& voiceName, std::shared_ptr<GranularBuffer> buffer,
                        std::shared_ptr<WorkMemory> work)
    : TomVoice (m, slot, voiceName, std::move (work)),
      grain (std::move (buffer))
{
    // Every other method dereferences grain without a check.
    jassert (grain != nullptr);

    for (auto& e : eq)
        e.init (sampleRate());
}

void SnareVoice::initDefaultParameters()
{
    writeDefaults (VoiceParameterTable::of (kSnareDefaults));
    grain->selectSourceByName (kDefaultGrainSource);
}

void SnareVoice::releaseSharedResources()
{
    grain->clearChildren();
}

void SnareVoice::computeDecay()
{
    using namespace TomParameters;
    const auto r = VoiceMath::randomUnit();
    const auto spread = param (kDecayRandom) * param (kDecayRandom);
    // kDecay moves the base rate from 14 (at 0) to 4.5 (at 1). The default gives 11.625, and a
    // squared decay random of 0.0625 scales it by 0.96875 at r = 0 and by 1.0625 at r = 1.
    decayFactor = VoiceMath::releaseFactorF ((14.0 - 9.5 * param (kDecay)) * (1.0 + spread * (1.5 * r - 0.5)), sampleRate());
}

void SnareVoice::setupFilters (float f)
{
    const auto sr = sampleRate();
    const auto clapTone = param (SnareParameters::kClapTone);

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        auto& c = channels[(size_t) ch];
        c.outFilter.reset();
        c.noiseFilter.reset();
        c.outFilter.setHighPassHz (1.4 * f, sr);
        c.noiseFilter.setHighPassHz (f, sr);
        // The noise band's top is capped at 20 kHz: f = 200 gives 200 Hz to 16 kHz, while f = 300
        // would ask for 24 kHz.
        c.noiseFilter.setLowPassHz (std::min (80.0 * f, 20000.0), sr);

        auto& clap = claps[ch].filter;
        clap.reset();
        // Clap tone 0 gives a 30 Hz to 1 kHz band, and clap tone 1 gives 70 Hz to 3 kHz.
        clap.setLowPassHz (1000.0 + 2000.0 * clapTone, sr);
        clap.setHighPassHz (30.0 + 40.0 * clapTone, sr);
    }
}

void SnareVoice::startNote (int, float velocity, juce::SynthesiserSound*, int)
{
    startBody (velocity);

    const auto sr = sampleRate();
    rattle[0] = rattle[1] = 0.0f;
    rattleDecay = VoiceMath::releaseFactorF (kRattleDecayHz, sr);

    // A random start in the first half of the texture, at least 256 samples in.
    auto& rng = ClassicRand::thisThread();
    const auto halfLength = 0.5 * grain->getLength();

    for (auto& position : grainPos)
        position = kFirstGrainPosition + static_cast<int> (rng.next() * halfLength / ClassicRand::kMax);

    for (auto& e : eq)
        e.init (sr);

    // The value is truncated: kNrOfClaps 0 gives 1, 0.5 gives 3 and 1 gives 5. Each count is one
    // more burst after the first, since renderClaps restarts a clap while left is above zero.
    const auto clapCount = static_cast<int> (4.0 * param (SnareParameters::kNrOfClaps) + 1.0);

    for (auto& clap : claps)
    {
        // left is set before startClap, so its ring-longer branches see the full count here; with
        // a count of 1 the opening burst already gets the 0.9 factor.
        clap.left = clapCount;
        startClap (clap);
    }

    bodyFinished = false;
    textureExhausted = false;
}

void SnareVoice::startClap (ClapChannel& clap) noexcept
{
    using namespace SnareParameters;
    const auto sr = sampleRate();
    auto& rng = ClassicRand::thisThread();

    // At 48 kHz and the default spacing of 0.25, clapBase is 80 + 240 = 320 samples; it is
    // recomputed on every burst.
    clapBase = static_cast<int> (sr / 150.0 * param (kClapSpacing) + sr / 200.0);
    clap.gain = 1.0f;

    const auto u = (2.0 * rng.next() / ClassicRand::kMax - 1.0) * clapBase;
    // The gap is two bases plus up to ±0.9·spacing random of one base, which is 640 ± 172.8
    // samples with the defaults.
    clap.timer = static_cast<float> (2 * clapBase + u * 0.9 * param (kClapSpacingRandom));

    const auto v = rng.next() / kClapLengthDrawScale - 0.8;
    // The default length of 0.65 gives 17.25, spread by ±0.8·0.25 to 13.8–20.7; the result is
    // never below 5.
    auto rate = std::max ((40.0 - 35.0 * param (kClapLength)) * (1.0 + param (kClapLengthRandom) * v), 5.0);

    // The last two claps ring longer.
    if (clap.left == 1)
        rate *= 0.9;
    else if (clap.left == 0)
        rate *= 0.75;

    clap.decay = VoiceMath::onePoleCoefficientF (rate, sr);
}

void SnareVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int count)
{
    // Blocks over kMaxBlockSamples are dropped whole, not split.
    if (! isVoiceActive() || count <= 0 || count > kMaxBlockSamples)
        return;

    const auto stereo = param (ParamLayout::kSlotStereo) > 0.0;

    drawNoise (count, kNoiseScale, 1.0f);
    filterNoise (count);

    // The texture bounds the body: once a block would read past it, the body is over.
    const auto length = grain->getLength();

    // Both read positions are checked even in mono. With length 1000, position 900 and count 128,
    // only 100 samples remain, so the body ends before reading past the texture.
    if (length - grainPos[0] < count || length - grainPos[1] < count)
    {
        textureExhausted = true;
        bodyFinished = true;
    }

    const auto bodyChannels = stereo ? kNumChannels : 1;

    if (textureExhausted)
    {
        // These channels are cleared rather than skipped, because renderClaps adds into them.
        for (int ch = 0; ch < bodyChannels; ++ch)
            output.clear (ch, 0, count);
    }
    else
    {
        renderBodies (bodyChannels, count, grain->view());
    }

    renderClaps (count, stereo);

    // Without stereo both channels go through their own filter, eq, distortion and guard.
    if (! stereo)
        output.copyFrom (1, 0, output, 0, 0, count);

    using namespace SnareParameters;
    const auto low = paramF (kLowEq), mid = paramF (kMidEq), high = paramF (kHighEq);

    runOutputFilters (count);

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        eq[ch].process (output.getWritePointer (ch), count, low, mid, high);
        runDistortionAndGuard (ch, count);
    }

    addOutputTo (buffer, start, count);

    // bodyFinished only ever turns true during a note; the body keeps rendering until the claps
    // also finish.
    if (bodyFinished && clapsDone (stereo))
        clearCurrentNote();
}

namespace
{
/** The snare body's sines and saturations over a traced run of one channel: the tone t of the
    first two oscillators, the third oscillator and the saturated noise. */
PULSOR_WIDE_LOOP
void snareShapes (const TomVoice::BodyTrace& trace, const float* noise, int n, float* tone, float* third, float* saturatedNoise) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const auto p = TomVoice::partialsAt (trace, j);
        tone[j] = p.first + p.second;
        third[j] = p.third;
        saturatedNoise[j] = FastMath::softSaturate (noise[j]);
    }
}
} // namespace

void SnareVoice::renderBodies (int numChannels, int count, const GranularBuffer::TextureView& texture) noexcept
{
    using namespace SnareParameters;

    const auto k = envelopeFactor();
    const auto bodyLevel = paramF (kBodyLevel);
    const auto rattleLevel = 2.0f * paramF (kRattleNoise);
    const auto noiseLevel = paramF (TomParameters::kNoise);
    const auto grainLevel = 1.25f * paramF (kGrainLevel);
    const auto grainEnv = paramF (kGrainEnv) * paramF (kGrainEnv);
    // A body level of 0.3 divides velGain by 1.395; a body level of 1 divides it by 1.5.
    const auto gain = velGain / (1.35f + 0.15f * bodyLevel);

    BodyTrace traces[kNumChannels];
    float tone[kTraceLength], third[kTraceLength], saturatedNoise[kTraceLength];

    // The scratch arrays hold kTraceLength samples, so blocks are traced and mixed in chunks of
    // that size.
    for (int done = 0; done < count; done += kTraceLength)
    {
        const auto n = std::min (kTraceLength, count - done);
        traceBodies (k, numChannels, n, traces);

        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto& trace = traces[ch];
            const auto* noiseIn = noise.getReadPointer (ch, done);
            auto* out = output.getWritePointer (ch, done);
            const auto position = grainPos[ch] + done;
            auto r = rattle[ch];

            snareShapes (trace, noiseIn, n, tone, third, saturatedNoise);

            for (int j = 0; j < n; ++j)
            {
                const auto q = trace.envSmooth[j];
                const auto q2 = q * q;
                const auto t = tone[j];
                // The rattle is a peak follower: it decays every sample and jumps to the tone's
                // excess over 0.75 when that is higher, so a tone of 1.0 lifts it to at least
                // 0.25.
                r *= rattleDecay;

                // The body's peaks kick the rattle.
                if (t > kRattleThreshold && t - kRattleThreshold > r)
                    r = t - kRattleThreshold;

                const auto body = (third[j] + t) * bodyLevel;
                // Plain noise scales as q³ overall. The grain term scales as q³ at grain env 0 and
                // as q at grain env 1, with the env parameter squared first.
                const auto s = body + saturatedNoise[j] * r * rattleLevel + noiseIn[j] * noiseLevel * q2
                               + grainLevel * texture[position + j] * ((1.0f - grainEnv) * q2 + grainEnv);
                out[j] = s * gain * q;
            }

            rattle[ch] = r;
        }
    }

    // Positions advance by the whole block after all chunks, and any body channel reaching
    // kFinishedLevel finishes the body.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        grainPos[ch] += count;
        bodyFinished = bodyFinished || channels[(size_t) ch].envSmooth <= kFinishedLevel;
    }
}

void SnareVoice::renderClaps (int count, bool stereo) noexcept
{
    using namespace SnareParameters;

    const auto tone = param (kClapTone);
    const auto sr = sampleRate();

    // The filter frequency needs sin and exp: only on a change of "clap tone" or rate.
    if (tone != clapToneValue || sr != clapSvfRate)
    {
        const auto k = VoiceMath::onePoleCoefficient (800.0 + 1200.0 * tone, sr);
        clapSvfFrequency = 2.0 * std::sin (k * 0.25 * kClapHalfPi);
        clapToneValue = tone;
        clapSvfRate = sr;
    }

    const auto f = clapSvfFrequency;
    const auto volume = paramF (kClapVolume) * 0.7f;
    auto& rng = ClassicRand::thisThread();

    for (int ch = 0; ch < (stereo ? kNumChannels : 1); ++ch)
    {
        auto& clap = claps[ch];
        auto* out = output.getWritePointer (ch);

        for (int j = 0; j < count; ++j)
        {
            if (clap.left > 0 && clap.timer <= 0.0f)
            {
                --clap.left;
                startClap (clap);
            }

            // The gain decays before the sample is written, so a new burst starts just under 1;
            // the timer counts down by one per sample toward the next restart.
            clap.gain *= 1.0f - clap.decay;
            clap.timer -= 1.0f;

            const auto x = whiteNoise (rng);
            // A state-variable filter with damping 0.2875 runs on fresh white noise per sample and
            // per channel, so stereo claps differ. Its high-pass output is mixed with the one-pole
            // band-passed noise.
            clap.low += f * clap.band;
            clap.high = x - clap.low - 0.2875 * clap.band;
            clap.band = f * clap.high + clap.band;
            clap.notch = clap.high + clap.low;

            const auto y = clap.filter.highPassSample (clap.filter.lowPassSample (x));
            out[j] += clap.gain * volume * (static_cast<float> (clap.high) + y);
        }
    }
}

bool SnareVoice::clapsDone (bool stereo) const noexcept
{
    return claps[0].left == 0 && (! stereo || claps[1].left == 0) && claps[0].gain <= kClapEndLevel;
}
