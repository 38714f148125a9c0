/*
 * The common voice base: views onto its slot's parameter block and the whole array, and the
 * writing of a drum type's default values.
 */
#include "BaseVoice.h"

#include <cmath>

BaseVoice::BaseVoice (InstrumentModel& m, int slot)
    : model (m),
      slotIndex (slot),
      slotParams (m.params, slot),
      allParams (m.params),
      debugName ("sectionNr " + juce::String (slot))
{
}

// With depth 0 the gain is always 1; with depth 0.5 a velocity of 0.2 gives 0.2·0.5 + 0.5 = 0.6.
float BaseVoice::velocityGain (float velocity) const noexcept
{
    const auto depth = allParams.value (ParamLayout::kVelocityDepth);
    return static_cast<float> (velocity * depth + (1.0 - depth));
}

void BaseVoice::writeDefaults (const VoiceParameterTable& table) noexcept
{
    // A NaN default leaves that parameter's current value untouched.
    for (auto& entry : table)
        if (! std::isnan (entry.defaultValue))
            writeParam (entry.offset, entry.defaultValue);
}

void BaseVoice::writeParam (int p, double v) noexcept
{
    // p counts from the slot block's first index, and the value goes into both the live array and
    // the defaults, so the two start out equal.
    model.params.store (slotParams.firstIndex() + p, ParamLayout::asHostValue (v));
    model.defaults.store (slotParams.firstIndex() + p, ParamLayout::asHostValue (v));
}
