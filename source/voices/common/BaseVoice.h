#pragma once

#include "VoiceParameter.h"
#include "core/InstrumentModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The base of every synthesised voice. A voice reads its slot's parameters from the shared array
    (clamped to 0..1): most at note start, a few per sample. The engine drives it through the JUCE
    voice interface plus the four operations below.

    Threads: constructed, given defaults and released on the message thread; started, stopped and
    rendered on the audio thread.
*/
class BaseVoice : public juce::SynthesiserVoice
{
public:
    BaseVoice (InstrumentModel& model, int slotIndex);

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    /** Writes the drum type's default values into the slot's block. Message thread. */
    virtual void initDefaultParameters() = 0;

    /** Lets go of shared players and timers before the voice is discarded. Message thread. */
    virtual void releaseSharedResources() {}

    /** Recomputes what depends on the sample rate. Message thread, under the engine lock. */
    virtual void sampleRateChanged() {}

    /** Re-derives data kept outside the parameter array after a state load. Message thread. */
    virtual void parametersReloaded() {}

    int getSlotIndex() const noexcept { return slotIndex; }

    /** velocity · d + (1 − d), d the master velocity depth. */
    float velocityGain (float velocity) const noexcept;

protected:
    /** The slot's parameter p, clamped to 0..1. */
    double param (int p) const noexcept { return slotParams[p]; }
    float paramF (int p) const noexcept { return slotParams.getFloat (p); }

    /** Writes every default of the table that is not kKeepValue. */
    void writeDefaults (const VoiceParameterTable& table) noexcept;

    /** Stores v as the slot's parameter p, as a type's defaults do: as the float a host holds. */
    void writeParam (int p, double v) noexcept;

    double sampleRate() const noexcept { return model.rates.getSampleRate(); }

    InstrumentModel& model;
    const int slotIndex;
    const ParameterBlock slotParams;
    const ParameterArray& allParams;
    const juce::String debugName;
};
