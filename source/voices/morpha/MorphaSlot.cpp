/*
 * Builds a Morpha slot from two shared shape holders and kNumVoices voices that all render from
 * them, each voice linked to the others. The slot spreads shape changes, settling checks and byte
 * counts over its voices, reports the position of the first voice that is playing, and saves and
 * loads both shapes under fixed keys.
 */
#include "MorphaSlot.h"

#include "core/DrumType.h"

namespace
{
constexpr std::string_view kAmpShapeKey = "ampSplineEnvelopeElement_";
constexpr std::string_view kPitchShapeKey = "pitchSplineEnvelopeElement_";
} // namespace

MorphaSlot::MorphaSlot (const SlotBuildContext& context)
    : SlotContents (DrumType::kMorpha),
      ampShape (std::make_shared<SharedSplineShape>()),
      pitchShape (std::make_shared<SharedSplineShape>())
{
    for (int i = 0; i < kNumVoices; ++i)
    {
        // Every voice shares both shape holders, so a shape set on the slot reaches all of them.
        auto voice = std::make_shared<MorphaVoice> (context.model, context.slotIndex, ampShape, pitchShape);
        morphaVoices.push_back (voice);
        voices.push_back (std::move (voice));
    }

    for (auto& voice : morphaVoices)
    {
        // Each voice lists the others as weak pointers, never itself, so the links keep no voice
        // alive.
        std::vector<std::weak_ptr<MorphaVoice>> others;

        for (auto& other : morphaVoices)
            if (other != voice)
                others.push_back (other);

        voice->setLinkedVoices (std::move (others));
    }
}

MorphaVoice* MorphaSlot::getLastVoice() const noexcept
{
    return morphaVoices.empty() ? nullptr : morphaVoices.back().get();
}

MorphaVoice* MorphaSlot::getVoice (int i) const noexcept
{
    // An index out of range gives nullptr.
    return juce::isPositiveAndBelow (i, (int) morphaVoices.size()) ? morphaVoices[(size_t) i].get() : nullptr;
}

void MorphaSlot::shapesChanged()
{
    for (auto& voice : morphaVoices)
    {
        voice->updateAmplitudeEnvelope();
        voice->updatePitchEnvelope();
    }
}

bool MorphaSlot::curvesSettled() const
{
    for (auto& voice : morphaVoices)
        if (! voice->curvesSettled())
            return false;

    return true;
}

size_t MorphaSlot::curveBytes() const noexcept
{
    size_t total = 0;

    for (auto& voice : morphaVoices)
        total += voice->curveBytes();

    return total;
}

float MorphaSlot::playPosition() const
{
    for (auto& voice : morphaVoices)
    {
        const auto position = voice->playPosition();

        // The first voice with a note playing wins; −1 means no voice plays.
        if (position >= 0.0f)
            return position;
    }

    return -1.0f;
}

void MorphaSlot::saveState (SlotStateWriter& state) const
{
    state.addShape (kAmpShapeKey, ampShape->get());
    state.addShape (kPitchShapeKey, pitchShape->get());
}

void MorphaSlot::loadState (SlotStateReader& state)
{
    auto amp = ampShape->get();
    auto pitch = pitchShape->get();
    // Only a shape the state held replaces the current one, and the voices render again only if at
    // least one was read.
    const auto ampRead = state.readShape (kAmpShapeKey, amp);
    const auto pitchRead = state.readShape (kPitchShapeKey, pitch);

    if (ampRead)
        ampShape->set (amp);

    if (pitchRead)
        pitchShape->set (pitch);

    if (ampRead || pitchRead)
        shapesChanged();
}

std::unique_ptr<SlotContents> buildMorphaSlot (const SlotBuildContext& context)
{
    return std::make_unique<MorphaSlot> (context);
}
