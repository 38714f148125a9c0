/*
 * Plays the slot's processed sample for one voice. startNote resets the gain and release state and
 * tries to take the slot's current sample, which the voice then holds until endNote drops it.
 * renderNextBlock applies velocity gain and the release fade to each channel in the preallocated
 * work buffer, runs the equaliser and distortion on that channel, and adds it to the output.
 * stopNote advances the release stage. The position and length kept in atomics let playPosition
 * report progress on any thread.
 */
#include "SamplePlayerVoice.h"

#include "SamplePlayerParameters.h"
#include "SampleSlot.h"
#include "core/BlockLimits.h"
#include "dsp/VoiceMath.h"

using namespace SamplePlayerParameters;

namespace
{
constexpr double kReleaseHz = 30.0;
constexpr double kFastReleaseHz = 100.0;
// Level of the release smoother below which a fading note ends.
constexpr float kFadedLevel = 0.001f;
constexpr int kNumOutputChannels = 2;
} // namespace

SamplePlayerVoice::SamplePlayerVoice (InstrumentModel& m, int slotIndexToUse, SampleSlot& owner)
    : BaseVoice (m, slotIndexToUse),
      slot (owner),
      work (kNumOutputChannels, kMaxBlockSamples)
{
    const auto rate = sampleRate();

    for (int ch = 0; ch < kNumOutputChannels; ++ch)
    {
        eq[ch].init (rate);
        distortion[ch].setDrive (0.0f, rate);
    }

    work.clear();
}

//==============================================================================
void SamplePlayerVoice::startNote (int, float velocity, juce::SynthesiserSound*, int)
{
    const auto rate = sampleRate();

    velocityGainOfNote = velocityGain (velocity);
    releaseFactors[kHolding] = 1.0f;
    // Factors are taken at the current rate, so each note fades correctly after a rate change.
    releaseFactors[kReleasing] = VoiceMath::releaseFactorF (kReleaseHz, rate);
    releaseFactors[kFastReleasing] = VoiceMath::releaseFactorF (kFastReleaseHz, rate);
    resetReleaseStates();
    position = 0;

    for (int ch = 0; ch < kNumOutputChannels; ++ch)
    {
        distortion[ch].setDrive (paramF (kDist), rate);
        eq[ch].init (rate);
    }

    // What is ready now: a sample being prepared reaches the next note. If a new sample is being
    // swapped in at this very instant, this note plays the one it had.
    slot.getHandoff().tryAcquire (playing);

    // If the try-lock fails, playing keeps what it held: the previous note's sample if one still
    // played, else null, which renderNextBlock turns into silence. A length of 0 makes
    // playPosition report −1.
    publishedLength.store (playing != nullptr ? playing->length : 0, std::memory_order_relaxed);
    publishedPosition.store (0, std::memory_order_relaxed);
}

void SamplePlayerVoice::resetReleaseStates() noexcept
{
    releaseStage = kHolding;

    for (int ch = 0; ch < kNumOutputChannels; ++ch)
        releaseLevel[ch] = releaseSmoother[ch] = 1.0f;
}

void SamplePlayerVoice::endNote() noexcept
{
    // Only lets go: the slot keeps every sample a voice may hold until the voice has dropped it.
    playing.reset();
    resetReleaseStates();
    publishedPosition.store (-1, std::memory_order_relaxed);
    clearCurrentNote();
}

void SamplePlayerVoice::stopNote (float, bool allowTailOff)
{
    // Each tail-off stop steps the fade: holding becomes releasing, releasing becomes fast
    // releasing, and a third stop (or a stop without tail-off) ends the note at once.
    if (allowTailOff && releaseStage < kFastReleasing)
    {
        ++releaseStage;
        return;
    }

    endNote();
}

template <bool releasing>
bool SamplePlayerVoice::renderChannel (int ch, const float* source, int n, float g) noexcept
{
    auto* out = work.getWritePointer (ch);
    const auto gain = velocityGainOfNote;

    if constexpr (! releasing)
    {
        // Holding: both release states stay at 1.
        juce::FloatVectorOperations::multiply (out, source, gain, n);
        return false;
    }
    else
    {
        auto level = releaseLevel[ch];
        auto smoother = releaseSmoother[ch];
        // The smoother follows the decaying level through a one-pole filter with the same factor,
        // so the fade starts without a step. With g = 0.9 the first frame gives level 0.9 and
        // smoother 0.9 + 0.09 = 0.99.
        const auto smootherInput = (1.0f - g) * g;

        for (int j = 0; j < n; ++j)
        {
            const auto r = level;
            level = g * r;
            smoother = g * smoother + smootherInput * r;
            out[j] = smoother * source[j] * gain;
        }

        releaseLevel[ch] = level;
        releaseSmoother[ch] = smoother;
        // True once the fade is inaudible, which ends the note.
        return smoother <= kFadedLevel;
    }
}

void SamplePlayerVoice::renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples)
{
    if (! isVoiceActive() || numSamples <= 0 || output.getNumChannels() == 0)
        return;

    const auto* sample = playing.get();

    if (sample == nullptr || sample->length <= 0 || sample->numChannels <= 0)
    {
        // Nothing loaded or ready when the note started: silence, and the voice is free again.
        endNote();
        return;
    }

    const auto drive = paramF (kDist);

    for (auto& unit : distortion)
        if (unit.getDrive() != drive)
            unit.setDrive (drive, sampleRate());

    const auto m = std::min (numSamples, kMaxBlockSamples);
    const auto remaining = sample->length - position;
    // Example: with length 1000, position 900 and m = 256, remaining is 100, so n is 100 and ended
    // is true.
    const auto n = juce::jlimit (0, m, remaining);
    auto ended = remaining < m;

    if (n > 0)
    {
        const auto channels = std::min (output.getNumChannels(), kNumOutputChannels);
        const auto g = releaseFactors[releaseStage];
        const auto low = paramF (kLowEq), mid = paramF (kMidEq), high = paramF (kHighEq);
        const auto distType = param (kDistType);

        for (int ch = 0; ch < channels; ++ch)
        {
            // A mono sample reads channel 0 for both outputs.
            const auto* source = sample->buffer.getReadPointer (ch < sample->numChannels ? ch : 0, position);
            const auto faded = releaseStage == kHolding ? renderChannel<false> (ch, source, n, g)
                                                        : renderChannel<true> (ch, source, n, g);
            ended = ended || faded;

            auto* samples = work.getWritePointer (ch);
            eq[ch].process (samples, n, low, mid, high);
            distortion[ch].process (samples, n, distType);
            output.addFrom (ch, startSample, work, ch, 0, n);
        }

        position += n;
    }

    // Relaxed order is enough here, since readers only display the value and it is published after
    // the block has been rendered.
    publishedPosition.store (position, std::memory_order_relaxed);

    if (ended)
        endNote();
}

float SamplePlayerVoice::playPosition() const noexcept
{
    const auto played = publishedPosition.load (std::memory_order_relaxed);
    const auto length = publishedLength.load (std::memory_order_relaxed);

    if (played < 0 || length <= 0)
        return -1.0f;

    // Example: 480 frames played of 960 gives 0.5.
    return static_cast<float> (played) / static_cast<float> (length);
}

//==============================================================================
void SamplePlayerVoice::initDefaultParameters()
{
    writeDefaults (VoiceParameterTable::of (kTable));
}

void SamplePlayerVoice::sampleRateChanged()
{
    const auto rate = sampleRate();

    for (int ch = 0; ch < kNumOutputChannels; ++ch)
    {
        // renderNextBlock sets the drive again, at the current rate, whenever getDrive differs
        // from the dist parameter.
        distortion[ch].setDrive (-1.0f, rate);
        eq[ch].init (rate);
    }
}

//==============================================================================
bool SamplePlayerVoice::load (const ThumpData& reference, bool force) { return slot.load (reference, force); }
// These operations act on the shared slot, so a change made through any of its voices reaches them
// all.
void SamplePlayerVoice::setUseEnvelope (bool on) { slot.setUseEnvelope (on); }
bool SamplePlayerVoice::getUseEnvelope() const { return slot.getUseEnvelope(); }
void SamplePlayerVoice::setTuneLockNote (bool on) { slot.setTuneLockNote (on); }
void SamplePlayerVoice::markForProcessing() { slot.markForProcessing(); }
ThumpData SamplePlayerVoice::getCurrentReference() const { return slot.getCurrentReference(); }
