#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    The signal processing that turns a short source sample into a long grain texture: source
    conditioning, grain cutting, overlap-adding with the texture's filter chain, and the final
    pass over a composite texture. Plain functions on float arrays so that a build can run on
    any thread that is not the audio thread; GranularBuffer drives them.
*/
namespace GrainTextureBuild
{
constexpr int kGrainLength = 383;
constexpr float kHop = 0.25f;
constexpr int kWindowSize = 4096;

/** Source samples a retried grain start moves on by. */
constexpr int kRetryStep = 150;

/** A grain or source is too quiet when its normalising gain would exceed this. */
constexpr float kMaxAcceptedGain = 150.0f;
constexpr float kMaxGain = 1000.0f;

/** The process-wide Hann table: w[k] = 0.5·(1 − cos(2π·k/4096)). Any thread. */
const float* hannWindow() noexcept;

/** Conditions channel 0 of a source in place: 300 Hz high-pass, normalising, the two gain
    stages with their guards. Returns the normalising gain, or 0 when the source is silent or
    quieter than 1/150 after the high-pass (the source is then unusable). */
float conditionSource (float* samples, int numSamples, double sampleRate) noexcept;

/** Where a grain was finally cut. */
struct GrainCut
{
    int start = 0;
    bool accepted = false; // false: a whole pass found no usable grain and the last one was kept
    int attempts = 0;
};

/** Cuts a windowed, normalised grain of kGrainLength samples starting at start (0 ≤ start <
    numSamples − kGrainLength). A silent or too quiet grain is cut again kRetryStep samples
    further on and high-passed at 100 Hz, for at most one pass over the source. */
GrainCut cutGrain (const float* source, int numSamples, int start, float* grain, double sampleRate);

/** What one granulation did. */
struct GranulateStats
{
    int grains = 0;
    int replacedGrains = 0;   // grains that needed at least one retry
    int unacceptedGrains = 0; // grains kept after a whole pass found nothing better
};

/** Called with n whenever texture[0, n) is final. */
using ProgressCallback = std::function<void (int)>;

/** Asked after every grain; true abandons the granulation (the texture is then incomplete). */
using StopCheck = std::function<bool()>;

/**
    Overlap-adds grains of the conditioned source (numSamples > kGrainLength) into texture
    (cleared here) and runs the texture's filter chain (450 Hz and 1000 Hz high-passes, the
    1500 Hz high-pass when extraHighPass, gain and guard) over each stretch as soon as no later
    grain reaches it, so that a reader may play the texture while it grows.
*/
GranulateStats granulate (const float* source, int numSamples, float* texture, int length, float positionStep,
                          double sampleRate, bool extraHighPass, const ProgressCallback& progress,
                          const StopCheck& shouldStop = nullptr);

/** The final pass over a full texture to which the partial textures were added: 200 Hz
    high-pass, the 1500 Hz high-pass when extraHighPass, a guard, and normalising to a peak of 1. */
void finishComposite (float* texture, int length, double sampleRate, bool extraHighPass) noexcept;

/** Names whose textures get the extra 1500 Hz high-pass. */
bool needsExtraHighPass (const juce::String& sourceName);
} // namespace GrainTextureBuild
