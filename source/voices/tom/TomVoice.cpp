/*
 * Renders the tom in stereo. startBody draws each note's pitches, modulation depth and decay, and
 * sets filters and drive. renderNextBlock fills a block of filtered noise, then advances each
 * channel's recurrences in runs of kTraceLength samples through traceBodies and turns each run
 * into sound with tomBody. The result goes through the output high-pass, distortion and peak guard
 * before it is added to the host buffer. stopNote steps the TailOff, and envelopeFactor reads its
 * choice once per block.
 */
#include "TomVoice.h"

#include "dsp/VoiceMath.h"
#include "platform/ClassicRand.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kGlideHz = 5.0;
constexpr double kReleaseHz = 30.0;
constexpr double kSecondReleaseHz = 100.0;

constexpr VoiceParameter kTomDefaults[] = {
    { TomParameters::kDist, nullptr, 0.0 },
    { TomParameters::kDistType, nullptr, 0.02 }, // "tube"
    { TomParameters::kNoise, nullptr, 0.2 },
    { TomParameters::kDecayRandom, nullptr, 0.25 },
    { TomParameters::kFmRandom, nullptr, 0.4 },
    { TomParameters::kTuneRandom, nullptr, 0.2 },
    { TomParameters::kTune, nullptr, 0.4 },
    { TomParameters::kFm, nullptr, 0.4 },
    { ParamLayout::kSlotPan, nullptr, 0.5 },
    { ParamLayout::kSlotVolume, nullptr, 0.5 },
    { ParamLayout::kSlotStereo, nullptr, 0.01 },
};
} // namespace

std::shared_ptr<TomVoice::WorkMemory> TomVoice::makeWorkMemory()
{
    // Two buffers (output, then noise) of two channels of kMaxBlockSamples floats each.
    return std::make_shared<WorkMemory> (2 * kNumChannels * (size_t) kMaxBlockSamples);
}

// output and noise must be initialised after workMemory, which the class declares before them;
// they refer to its memory rather than owning samples.
TomVoice::TomVoice (InstrumentModel& m, int slot, const juce::String& voiceName, std::shared_ptr<WorkMemory> work)
    : BaseVoice (m, slot),
      name (voiceName),
      workMemory (std::move (work)),
      output (workChannels (0).data(), kNumChannels, kMaxBlockSamples),
      noise (workChannels (1).data(), kNumChannels, kMaxBlockSamples),
      releaseFactor1 (VoiceMath::releaseFactorF (kReleaseHz, sampleRate())),
      releaseFactor2 (VoiceMath::releaseFactorF (kSecondReleaseHz, sampleRate()))
{
    for (auto& c : channels)
        c.dist.setDrive (0.0f, sampleRate());
}

std::array<float*, TomVoice::kNumChannels> TomVoice::workChannels (int buffer) noexcept
{
    // Buffer 0 is output and buffer 1 is noise. Channel 1 starts kMaxBlockSamples after channel 0.
    auto* first = workMemory->data() + (size_t) buffer * kNumChannels * kMaxBlockSamples;
    return { first, first + kMaxBlockSamples };
}

void TomVoice::initDefaultParameters()
{
    // "decay" keeps its value.
    writeDefaults (VoiceParameterTable::of (kTomDefaults));
}

void TomVoice::sampleRateChanged()
{
    for (auto& c : channels)
        c.dist.setDrive (-1.0f, sampleRate());
}

void TomVoice::computeDecay()
{
    using namespace TomParameters;
    const auto r = VoiceMath::randomUnit();
    const auto spread = param (kDecayRandom) * param (kDecayRandom);
    // Release frequency (6 − 4.5·decay) scaled by 1 + decayRandom²·(1.5r − 0.5). Example: decay
    // 0.5 and decayRandom 0.25 give 3.75 Hz; r = 0 gives 3.63 Hz and r = 1 gives 3.98 Hz. A higher
    // "decay" lowers the frequency.
    decayFactor = VoiceMath::releaseFactorF ((6.0 - 4.5 * param (kDecay)) * (1.0 + spread * (1.5 * r - 0.5)), sampleRate());
}

void TomVoice::setupFilters (float f)
{
    const auto sr = sampleRate();

    for (auto& c : channels)
    {
        // Cleared first so no filter state carries over from the previous note.
        c.outFilter.reset();
        c.noiseFilter.reset();
        // Example: f = 100 Hz puts the output high-pass at 90.9 Hz and the noise band at 66.7 to
        // 250 Hz.
        c.outFilter.setHighPassHz (f / 1.1, sr);
        c.noiseFilter.setLowPassHz (2.5 * f, sr);
        c.noiseFilter.setHighPassHz (f / 1.5, sr);
    }
}

void TomVoice::startNote (int, float velocity, juce::SynthesiserSound*, int)
{
    startBody (velocity);
}

void TomVoice::startBody (float velocity)
{
    using namespace TomParameters;
    const auto sr = sampleRate();

    velGain = velocityGain (velocity);
    const auto stereo = param (ParamLayout::kSlotStereo) > 0.0;

    auto drawPitch = [this]
    {
        const auto r = VoiceMath::randomUnit();
        const auto spread = param (kTuneRandom) * param (kTuneRandom);
        // Example: tune 0.4 and tuneRandom 0.2 scale t by 1 ± 0.004 at most, around 32 + 265·0.16
        // = 74.4 Hz.
        return TomParameters::pitchHz (param (kTune) * (1.0 + spread * (0.2 * r - 0.1)));
    };

    const auto f0 = drawPitch();
    // Without "stereo" both channels share one pitch, and their noise bands and output filters
    // match too.
    const auto f1 = stereo ? drawPitch() : f0;

    tailOff.reset();

    for (auto& c : channels)
        c.env = c.envSmooth = 1.0f;

    const auto fm = param (kFm);
    const auto fmRandom = param (kFmRandom);

    if (stereo)
    {
        // In stereo each channel draws its own depth 2·fm·(1 + s·(0.6r − 0.3)). Example: fm 0.4
        // and fmRandom 0.4 give s = 0.5·0.4 = 0.2, so depths of 0.8 · (1 ± 0.06).
        const auto s = std::min (fmRandom + 0.1, 1.0) * fmRandom;

        for (auto& c : channels)
            c.modEnv = static_cast<float> (2.0 * fm * (1.0 + s * (0.6 * VoiceMath::randomUnit() - 0.3)));
    }
    else
    {
        // One draw, with spread fmRandom², shared by both channels.
        const auto m = 1.0 + fmRandom * fmRandom * (0.6 * VoiceMath::randomUnit() - 0.3);

        for (auto& c : channels)
            c.modEnv = static_cast<float> (2.0 * fm * m);
    }

    computeDecay();

    // With much "FM" and "decay random" the modulation decays more slowly.
    modDecay = VoiceMath::releaseFactorF (4.5 - 2.0 * fm - param (kDecayRandom), sr);
    glideCoef = VoiceMath::onePoleCoefficientF (kGlideHz, sr);

    const float pitches[kNumChannels] = { f0, f1 };

    for (int ch = 0; ch < kNumChannels; ++ch)
    {
        auto& c = channels[(size_t) ch];
        const auto inc = static_cast<float> (pitches[ch] / sr);
        // Each oscillator starts above the pitch and glides from there: oscillator 1 from 1.5
        // times the pitch to half of it, oscillator 2 from 1.8 times and oscillator 3 from 2.5
        // times to the pitch itself.
        c.phase1 = c.phase2 = c.phase3 = 0.0f;
        c.baseInc = inc;
        c.inc1 = 1.5f * inc;
        c.inc2 = 1.8f * inc;
        c.inc3 = 2.5f * inc;
    }

    // Filters follow the mean of the two channel pitches, so both channels get the same
    // coefficients.
    setupFilters ((f0 + f1) * 0.5f);

    const auto drive = paramF (kDist);

    for (auto& c : channels)
    {
        c.dist.setDrive (drive, sr);
        c.guard.reset();
    }
}

void TomVoice::stopNote (float velocity, bool allowTailOff)
{
    if (allowTailOff)
    {
        // request() reports when the tail-off has run out of steps, and the voice is then cut at
        // once.
        if (tailOff.request())
            stopNote (velocity, false);

        return;
    }

    for (auto& c : channels)
    {
        // The cut leaves the body at its start levels with no modulation, and frees the voice.
        c.env = c.envSmooth = 1.0f;
        c.modEnv = 0.0f;
    }

    clearCurrentNote();
}

void TomVoice::drawNoise (int count, float scale, float offset) noexcept
{
    // Channel 1's first draw comes count draws after channel 0's.
    auto& rng = ClassicRand::thisThread();
    auto state0 = rng.getState();
    // Each valueAfter advances its state, so channel 0's draws end where channel 1's began.
    auto state1 = ClassicRand::Stream::stateAfter (state0, static_cast<uint32_t> (count));
    auto* n0 = noise.getWritePointer (0);
    auto* n1 = noise.getWritePointer (1);

    for (int j = 0; j < count; ++j)
    {
        n0[j] = static_cast<float> (ClassicRand::Stream::valueAfter (state0)) * scale - offset;
        n1[j] = static_cast<float> (ClassicRand::Stream::valueAfter (state1)) * scale - offset;
    }

    // state1 is now 2·count draws past the start: the same point that drawing channel 0, then
    // channel 1, one after the other would reach.
    rng.seed (state1);
}

void TomVoice::filterNoise (int count) noexcept
{
    auto* n0 = noise.getWritePointer (0);
    auto* n1 = noise.getWritePointer (1);
    auto& f0 = channels[0].noiseFilter;
    auto& f1 = channels[1].noiseFilter;

    // The low-pass runs over the whole block before the high-pass, both channels side by side.
    OnePoleTpt::lowPassPair (f0, n0, f1, n1, count);
    OnePoleTpt::highPassPair (f0, n0, f1, n1, count);
}

void TomVoice::fillNoise (int count) noexcept
{
    const auto a = paramF (TomParameters::kNoise);
    // Gives a·(2·rand/kMax − 1), from −a to a. Example: "noise" 0.2 gives ±0.2.
    drawNoise (count, 2.0f * a / static_cast<float> (ClassicRand::kMax), a);
    filterNoise (count);
}

void TomVoice::traceBodies (float k, int numChannels, int n, BodyTrace* traces) noexcept
{
    auto record = [] (const Body& c, BodyTrace& t, int j)
    {
        t.phase1[j] = c.phase1;
        t.phase2[j] = c.phase2;
        t.phase3[j] = c.phase3;
        t.env[j] = c.env;
        t.envSmooth[j] = c.envSmooth;
    };

    // Local copies, so that the recorded stores cannot alias the state.
    Body c0 = channels[0];

    if (numChannels < 2)
    {
        for (int j = 0; j < n; ++j)
        {
            advanceBody (c0, k);
            record (c0, traces[0], j);
        }

        // Writes back only the Body part, leaving the filters, distortion and guard untouched.
        static_cast<Body&> (channels[0]) = c0;
        return;
    }

    // Two independent chains of steps: side by side they take the time of one.
    Body c1 = channels[1];

    for (int j = 0; j < n; ++j)
    {
        advanceBody (c0, k);
        advanceBody (c1, k);
        record (c0, traces[0], j);
        record (c1, traces[1], j);
    }

    static_cast<Body&> (channels[0]) = c0;
    static_cast<Body&> (channels[1]) = c1;
}

namespace
{
/** The tom's voice over a traced run of one channel. */
PULSOR_WIDE_LOOP
void tomBody (const TomVoice::BodyTrace& t, const float* noise, float gain, int n, float* out) noexcept
{
    for (int j = 0; j < n; ++j)
    {
        const auto p = TomVoice::partialsAt (t, j);
        // The noise is scaled by envSmooth·env² here and by envSmooth again below, so it fades
        // faster than the sines.
        const auto s = p.third + p.first + p.second + noise[j] * t.envSmooth[j] * t.env[j] * t.env[j];
        out[j] = s * gain * t.envSmooth[j];
    }
}
} // namespace

void TomVoice::renderNextBlock (juce::AudioBuffer<float>& buffer, int start, int count)
{
    // Blocks longer than kMaxBlockSamples are skipped; the work buffers hold no more.
    if (! isVoiceActive() || count <= 0 || count > kMaxBlockSamples)
        return;

    fillNoise (count);

    // Chosen once per block, so a stop request changes the envelope from the next block on.
    const auto k = envelopeFactor();
    const auto gain = velGain / 1.5f;
    BodyTrace traces[kNumChannels];

    // Example: count 150 runs as chunks of 64, 64 and 22.
    for (int done = 0; done < count; done += kTraceLength)
    {
        const auto n = std::min (kTraceLength, count - done);
        traceBodies (k, kNumChannels, n, traces);

        for (int ch = 0; ch < kNumChannels; ++ch)
            tomBody (traces[ch], noise.getReadPointer (ch, done), gain, n, output.getWritePointer (ch, done));
    }

    bool finished = false;

    // The note ends when either channel's envelope falls to the floor; that block is still
    // filtered and added first.
    for (auto& c : channels)
        finished = finished || c.envSmooth <= kFinishedLevel;

    runOutputFilters (count);

    for (int ch = 0; ch < kNumChannels; ++ch)
        runDistortionAndGuard (ch, count);

    addOutputTo (buffer, start, count);

    if (finished)
        clearCurrentNote();
}

void TomVoice::runOutputFilters (int count) noexcept
{
    OnePoleTpt::highPassPair (channels[0].outFilter, output.getWritePointer (0), channels[1].outFilter, output.getWritePointer (1), count);
}

void TomVoice::runDistortionAndGuard (int ch, int count) noexcept
{
    auto& c = channels[(size_t) ch];
    auto* out = output.getWritePointer (ch);

    // "dist type" is read on every block, so a change applies from the next block.
    c.dist.process (out, count, param (TomParameters::kDistType));
    c.guard.process (out, count);
}

void TomVoice::addOutputTo (juce::AudioBuffer<float>& buffer, int start, int count) const noexcept
{
    // A mono buffer receives channel 0 only.
    for (int ch = 0; ch < std::min (kNumChannels, buffer.getNumChannels()); ++ch)
        buffer.addFrom (ch, start, output, ch, 0, count);
}
