/*
 * Plays a Morpha note as a sine and sends it through each channel's equaliser and distortion
 * before adding it to the output. The sine's per-sample phase step is the pitch curve times
 * topPitchHz / sampleRate, and its level is the amp curve times the velocity gain and a release
 * level. The curves are rendered from the slot's shared shapes on the message thread. A render
 * that starts is passed on to the linked voices by a keyed call 1 ms later, and a length change is
 * passed on directly; each voice returns early once it already holds the value. The timer runs due
 * calls and makes length and top pitch follow the parameters, and a note start takes finished
 * curves and reads both parameters again.
 */
#include "MorphaVoice.h"

#include "MorphaParameters.h"
#include "core/BlockLimits.h"
#include "dsp/VoiceMath.h"

#include <cmath>

using namespace MorphaParameters;

namespace
{
// Decay rates given to releaseFactorF for the first and second tail-off; a third tail-off ends the
// note at once.
constexpr double kReleaseHz = 30.0;
constexpr double kFastReleaseHz = 100.0;
// A releasing note ends once its smoothed release level is at or below kFadedLevel, if the amp
// curve at the block's start was above kAudibleLevel.
constexpr float kFadedLevel = 0.001f;
constexpr float kAudibleLevel = 0.05f;
// Delay of the keyed calls that pass curve renders on to the linked voices or run a later
// re-render.
constexpr int kScheduledUpdateDelayMs = 1;

/** The note length in samples, in single precision as it has always been counted (10 ms at
    44.1 kHz is 441 samples). */
int samplesFor (float sampleRate, float seconds) noexcept
{
    return static_cast<int> (sampleRate * seconds);
}
} // namespace

MorphaVoice::MorphaVoice (InstrumentModel& m, int slot, std::shared_ptr<SharedSplineShape> amp, std::shared_ptr<SharedSplineShape> pitch)
    : BaseVoice (m, slot),
      ampShape (std::move (amp)),
      pitchShape (std::move (pitch)),
      ampEnvelope (m.rates),
      pitchEnvelope (m.rates),
      work (2, kMaxBlockSamples)
{
    jassert (ampShape != nullptr && pitchShape != nullptr);

    const auto rate = sampleRate();
    // With the default 0.1 s at 44.1 kHz both counts start at 4410 samples; no curve is rendered
    // yet.
    curveSamples = samplesFor (model.rates.getSampleRateF(), lengthSeconds);
    lengthSamples = curveSamples;

    for (int ch = 0; ch < 2; ++ch)
    {
        eq[ch].init (rate);
        distortion[ch].setDrive (0.0f, rate);
    }

    work.clear();
    startTimer (kTimerPeriodMs);
}

MorphaVoice::~MorphaVoice()
{
    // Delayed calls capture this, so the timer stops first: processDueCalls runs only from
    // timerCallback.
    stopTimer();
    cancelAll();
}

void MorphaVoice::setLinkedVoices (std::vector<std::weak_ptr<MorphaVoice>> others)
{
    const juce::ScopedLock sl (voiceLock);
    linkedVoices = std::move (others);
}

std::vector<std::shared_ptr<MorphaVoice>> MorphaVoice::lockedLinkedVoices() const
{
    // Strong references are copied under the lock and expired voices are dropped, so callers can
    // call into the other voices without holding this voice's lock.
    const juce::ScopedLock sl (voiceLock);
    std::vector<std::shared_ptr<MorphaVoice>> result;

    for (auto& weak : linkedVoices)
        if (auto voice = weak.lock())
            result.push_back (std::move (voice));

    return result;
}

//==============================================================================
void MorphaVoice::startNote (int, float velocity, juce::SynthesiserSound*, int)
{
    const auto rate = sampleRate();
    const auto rateF = model.rates.getSampleRateF();

    velocityGainOfNote = velocityGain (velocity);
    // Read at every note: length 0.5 gives 1.005 s, or 44320 samples at 44.1 kHz, and pitch 0.5
    // gives 100 + 19900·0.125 = 2587.5 Hz. The length may differ from curveSamples until the timer
    // renders curves for it, and until then renderChannel holds each curve's last value.
    lengthSamples.store (samplesFor (rateF, lengthInSeconds (param (kLength))), std::memory_order_relaxed);
    topPitchHz.store (topPitchInHz (param (kPitch)), std::memory_order_relaxed);

    releaseFactors[kHolding] = 1.0f;
    // Indexed by releaseStage: holding multiplies by 1, and each tail-off stage decays faster.
    releaseFactors[kReleasing] = VoiceMath::releaseFactorF (kReleaseHz, rate);
    releaseFactors[kFastReleasing] = VoiceMath::releaseFactorF (kFastReleaseHz, rate);
    resetReleaseStates();
    phase[0] = phase[1] = 0.0f;
    position = 0;

    for (auto& unit : distortion)
        unit.setDrive (paramF (kDist), rate);

    // Shapes edited since the last note apply from this one.
    ampEnvelope.takeResult();
    pitchEnvelope.takeResult();

    publishedPosition.store (0, std::memory_order_relaxed);
}

void MorphaVoice::resetReleaseStates() noexcept
{
    releaseStage = kHolding;

    for (int ch = 0; ch < 2; ++ch)
        releaseLevel[ch] = releaseSmoother[ch] = 1.0f;
}

void MorphaVoice::stopNote (float, bool allowTailOff)
{
    // Each tail-off request moves one stage on (holding, 30 Hz, 100 Hz). A request past the fast
    // stage, or any stop without tail-off, ends the note now and publishes −1.
    if (allowTailOff && releaseStage < kFastReleasing)
    {
        ++releaseStage;
        return;
    }

    resetReleaseStates();
    publishedPosition.store (-1, std::memory_order_relaxed);
    clearCurrentNote();
}

// The holding variant skips the release arithmetic. Position is not advanced here, so every
// channel reads the same curve indices, and renderNextBlock advances it once.
template <bool releasing>
void MorphaVoice::renderChannel (int ch, int n, float g, float increment) noexcept
{
    const auto* pitchCurve = pitchEnvelope.curve();
    const auto* ampCurve = ampEnvelope.curve();

    // A curve still rendering for a new length is shorter than the note: it holds its last level.
    const auto pitchLast = pitchEnvelope.curveLength() - 1;
    const auto ampLast = ampEnvelope.curveLength() - 1;

    auto* out = work.getWritePointer (ch);
    auto ph = phase[ch];
    auto level = releaseLevel[ch];
    auto smoother = releaseSmoother[ch];
    const auto gain = velocityGainOfNote;
    const auto smootherInput = (1.0f - g) * g;

    for (int j = 0; j < n; ++j)
    {
        const auto i = position + j;

        // The pitch curve scales the phase step topPitchHz / sampleRate: a curve value of 1 with
        // 1000 Hz at 44.1 kHz adds about 0.0227 per sample, which is a 1000 Hz sine.
        ph += pitchCurve[std::min (i, pitchLast)] * increment;

        // Whole turns are dropped above 1, and one turn is added below 0.
        if (ph > 1.0f)
            ph -= std::floor (ph);

        if (ph < 0.0f)
            ph += 1.0f;

        const auto x = std::sin (VoiceMath::kTwoPiF * ph);

        if constexpr (releasing)
        {
            // The level decays by g each sample. The smoother follows the new level g·r through a
            // one-pole filter with the same coefficient; while holding, both stay at 1.
            const auto r = level;
            level = g * r;
            smoother = g * smoother + smootherInput * r;
        }

        // Release level times velocity gain times the amp curve at the same clamped index times
        // the sine.
        out[j] = smoother * gain * ampCurve[std::min (i, ampLast)] * x;
    }

    phase[ch] = ph;
    releaseLevel[ch] = level;
    releaseSmoother[ch] = smoother;
}

void MorphaVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! isVoiceActive() || numSamples <= 0 || output.getNumChannels() == 0)
        return;

    if (! ampEnvelope.isUsable() || ! pitchEnvelope.isUsable())
    {
        // No curve has reached this voice yet: nothing to play.
        stopNote (0.0f, false);
        return;
    }

    const auto length = lengthSamples.load (std::memory_order_relaxed);
    // At most kMaxBlockSamples, the size of work, are rendered per call.
    const auto m = std::min (numSamples, kMaxBlockSamples);
    const auto remaining = length - position;
    // With length 441, position 400 and m 128, n is 41 and the note ends. With exactly m left, the
    // block is full and the next call, with n = 0, ends the note.
    const auto n = juce::jlimit (0, m, remaining);
    auto ended = remaining < m;

    if (n > 0)
    {
        const auto g = releaseFactors[releaseStage];
        // Mono renders only channel 0 and copies it to both outputs; stereo renders each channel
        // with its own phase and release state.
        const auto stereo = param (ParamLayout::kSlotStereo) > 0.0;
        const auto channels = stereo ? 2 : 1;
        const auto increment = static_cast<float> (topPitchHz.load (std::memory_order_relaxed) / sampleRate());
        // The amp level at the block's first sample, taken before rendering, for the faded-release
        // check.
        const auto levelAtStart = velocityGainOfNote * ampEnvelope.curve()[std::min (position, ampEnvelope.curveLength() - 1)];

        for (int ch = 0; ch < channels; ++ch)
        {
            if (releaseStage == kHolding)
                renderChannel<false> (ch, n, g, increment);
            else
                renderChannel<true> (ch, n, g, increment);

            // A faded release ends the note, unless the shape itself is near silence here.
            if (releaseSmoother[ch] <= kFadedLevel && levelAtStart > kAudibleLevel)
                ended = true;
        }

        const auto low = paramF (kLowEq), mid = paramF (kMidEq), high = paramF (kHighEq);
        const auto distType = param (kDistType);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* samples = work.getWritePointer (ch);
            eq[ch].process (samples, n, low, mid, high);
            distortion[ch].process (samples, n, distType);
        }

        // addFrom mixes into the output rather than replacing it.
        output.addFrom (0, startSample, work, 0, 0, n);

        if (output.getNumChannels() > 1)
            output.addFrom (1, startSample, work, stereo ? 1 : 0, 0, n);

        position += n;
    }

    // Published every block so that playPosition can read it from other threads.
    publishedPosition.store (position, std::memory_order_relaxed);

    if (ended)
    {
        resetReleaseStates();
        publishedPosition.store (-1, std::memory_order_relaxed);
        clearCurrentNote();
    }
}

float MorphaVoice::playPosition() const noexcept
{
    const auto played = publishedPosition.load (std::memory_order_relaxed);
    const auto length = lengthSamples.load (std::memory_order_relaxed);

    if (played < 0 || length <= 0)
        return -1.0f;

    // For example, 22160 of 44320 samples gives 0.5.
    return static_cast<float> (played) / static_cast<float> (length);
}

//==============================================================================
void MorphaVoice::initDefaultParameters()
{
    writeDefaults (VoiceParameterTable::of (MorphaParameters::kTable));
    // Takes the length the defaults give (0.5 gives 1.005 s), which renders the curves if that
    // length differs from the current one.
    setLength (lengthInSeconds (param (kLength)));
}

void MorphaVoice::releaseSharedResources()
{
    stopTimer();
    cancelAll();

    const juce::ScopedLock sl (voiceLock);
    // With the links cleared, this voice passes nothing on to the others.
    linkedVoices.clear();
}

void MorphaVoice::sampleRateChanged()
{
    const auto rate = sampleRate();

    for (int ch = 0; ch < 2; ++ch)
    {
        distortion[ch].setDrive (-1.0f, rate);
        eq[ch].init (rate);
    }

    {
        const juce::ScopedLock sl (voiceLock);
        // Same length in seconds, new sample count for the new rate.
        curveSamples = samplesFor (model.rates.getSampleRateF(), lengthSeconds);
        lengthSamples = curveSamples;
    }

    // Every curve has rendered once by now, so these only start background renders.
    updatePitchEnvelope();
    updateAmplitudeEnvelope();
}

void MorphaVoice::parametersReloaded()
{
    // Length and pitch come first, so the curves take the reloaded length; the explicit updates
    // then cover a changed shape.
    followParameters();
    updatePitchEnvelope();
    updateAmplitudeEnvelope();
}

//==============================================================================
float MorphaVoice::getLengthSeconds() const
{
    const juce::ScopedLock sl (voiceLock);
    return lengthSeconds;
}

void MorphaVoice::setLength (float seconds)
{
    {
        const juce::ScopedLock sl (voiceLock);

        // An unchanged length returns here, which ends the round trip. A sets 0.5 s and calls B, B
        // calls A back and A returns, then B sets C.
        if (seconds == lengthSeconds)
            return;

        lengthSeconds = seconds;
        curveSamples = samplesFor (model.rates.getSampleRateF(), seconds);
        lengthSamples = curveSamples;
    }

    // The lock is released before rendering and before calling other voices, which take their own
    // locks.
    updateAmplitudeEnvelope();
    updatePitchEnvelope();

    for (auto& voice : lockedLinkedVoices())
        voice->setLength (seconds);
}

void MorphaVoice::setTopPitch (double p)
{
    const auto hz = topPitchInHz (p);

    // exchange stores the new frequency. An unchanged one stops here, which ends the
    // back-and-forth between linked voices as in setLength.
    if (topPitchHz.exchange (hz) == hz)
        return;

    for (auto& voice : lockedLinkedVoices())
        voice->setTopPitch (p);
}

void MorphaVoice::updateAmplitudeEnvelope()
{
    updateEnvelope (ampEnvelope, *ampShape, kAmplitudePropagationKey, true);
}

void MorphaVoice::updatePitchEnvelope()
{
    updateEnvelope (pitchEnvelope, *pitchShape, kPitchPropagationKey, false);
}

void MorphaVoice::updateEnvelope (SplineEnvelope& envelope, SharedSplineShape& shape, int propagationKey, bool amplitude)
{
    const juce::ScopedLock sl (voiceLock);

    // Nothing renders while curveSamples is 0, for example at a zero sample rate. A render that
    // starts is passed on 1 ms later under a key for each curve kind.
    if (curveSamples > 0 && shape.updateEnvelope (envelope, curveSamples))
        callAfterDelay ([this, amplitude] { propagateUpdate (amplitude); }, kScheduledUpdateDelayMs, propagationKey);
}

void MorphaVoice::scheduleAmplitudeUpdate()
{
    callAfterDelay ([this] { updateAmplitudeEnvelope(); }, kScheduledUpdateDelayMs, kAmplitudeUpdateKey);
}

void MorphaVoice::schedulePitchUpdate()
{
    callAfterDelay ([this] { updatePitchEnvelope(); }, kScheduledUpdateDelayMs, kPitchUpdateKey);
}

void MorphaVoice::propagateUpdate (bool amplitude)
{
    float seconds = 0.0f;
    int samples = 0;

    {
        // The length is copied under this voice's own lock, and that lock is released before any
        // linked voice's lock is taken.
        const juce::ScopedLock sl (voiceLock);
        seconds = lengthSeconds;
        samples = curveSamples;
    }

    for (auto& voice : lockedLinkedVoices())
    {
        const auto sameLength = [&]
        {
            const juce::ScopedLock sl (voice->voiceLock);
            return voice->curveSamples == samples;
        }();

        // A voice with a different sample count first adopts this length, which renders both of
        // its curves; otherwise only the changed curve kind renders.
        if (! sameLength)
            voice->adoptLength (seconds, samples);
        else if (amplitude)
            voice->updateAmplitudeEnvelope();
        else
            voice->updatePitchEnvelope();
    }
}

void MorphaVoice::adoptLength (float seconds, int samples)
{
    {
        const juce::ScopedLock sl (voiceLock);
        // Takes the sender's sample count as given instead of computing it again from seconds.
        lengthSeconds = seconds;
        curveSamples = samples;
        lengthSamples = samples;
    }

    updateAmplitudeEnvelope();
    updatePitchEnvelope();

    // Linked voices already at this length return at once from setLength.
    for (auto& voice : lockedLinkedVoices())
        voice->setLength (seconds);
}

void MorphaVoice::followParameters()
{
    setLength (lengthInSeconds (param (kLength)));
    setTopPitch (param (kPitch));
}

void MorphaVoice::timerCallback()
{
    // Due delayed calls run first, then length and pitch follow the parameters, so automation
    // reaches the curves within about one 200 ms period.
    processDueCalls();
    followParameters();
}

bool MorphaVoice::curvesSettled() const
{
    return ! ampEnvelope.isRenderingInBackground() && ! pitchEnvelope.isRenderingInBackground();
}

size_t MorphaVoice::curveBytes() const noexcept
{
    return ampEnvelope.allocatedBytes() + pitchEnvelope.allocatedBytes();
}
