/*
 * Starts a cymbal note from one decay setting: a hold of decay/10 seconds, a release rate spread
 * by a random draw, the shared bank switched to cymbal mode, start positions drawn close together,
 * and smoothed envelopes for both layers.
 */
#include "CymbalVoice.h"

#include "HiHatParameters.h"
#include "dsp/VoiceMath.h"
#include "platform/ClassicRand.h"

namespace
{
// Cymbal hits start between texture samples 256 and 512.
constexpr double kStartSpreadDivisor = 127.99609;
} // namespace

void CymbalVoice::initDefaultParameters()
{
    writeDefaults (VoiceParameterTable::of (CymbalParameters::kTable));
    grain->selectSourceByName (kDefaultGrainSource);
}

void CymbalVoice::startNote (int, float velocity, juce::SynthesiserSound*, int)
{
    using namespace CymbalParameters;

    const auto r = VoiceMath::randomUnit();
    const auto randomSpread = param (kDecayRandom) * param (kDecayRandom);
    hold = static_cast<int> (sampleRate() * param (kDecay) / 10.0);
    // The base rate runs from 2 Hz at decay 0 to 0.5 Hz at decay 1; the random factor spans 1 −
    // 0.7·spread at r = 0 to 1 + 1.8·spread at r = 1, with spread the squared random amount.
    factors.decay = decayFactorOf ((2.0 - 1.5 * param (kDecay)) * ((2.5 * r - 0.7) * randomSpread + 1.0));
    analog.setEnvelope (hold, factors.decay);
    bank->setCymbalMode();

    auto& rng = ClassicRand::thisThread();
    auto draw = [&] { return kFirstGrainPosition + static_cast<int> (rng.next() / kStartSpreadDivisor); };
    position[0] = position[1] = draw();

    // Only a stereo slot gives channel 1 its own start; otherwise both channels read the same
    // texture samples.
    if (param (ParamLayout::kSlotStereo) > 0.0)
        position[1] = draw();

    startLayers (velocity);

    smoothedOutput = true;
    analog.setSmoothedOutput (true);
}
