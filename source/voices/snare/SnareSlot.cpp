/*
 * Builds and persists a snare slot. buildSnareSlot makes three grain buffers seeded 1 to 3, starts
 * each build on the model's worker, links every buffer to all three, and hands each to its own
 * snare voice, with the three voices sharing one work memory. State holds only the first buffer's
 * source name. release cancels builds and cuts links before the buffers are dropped.
 */
#include "SnareSlot.h"

#include "SnareVoice.h"
#include "core/DrumType.h"

namespace
{
constexpr int kSnareVoices = 3;
constexpr std::string_view kGrainSourceKey = "param_thump_name_snare_";
} // namespace

SnareSlotContents::SnareSlotContents() : SlotContents (DrumType::kSnare) {}

void SnareSlotContents::initDefaultParameters()
{
    SlotContents::initDefaultParameters();

    // This runs after the base call, so the voices' default source is already selected and only a
    // buffer that is still waiting builds.
    for (auto& buffer : grainBuffers)
        buffer->buildPendingSource();
}

void SnareSlotContents::release()
{
    SlotContents::release();

    for (auto& buffer : grainBuffers)
    {
        buffer->cancelBuilds();
        buffer->clearChildren();
    }

    grainBuffers.clear();
}

void SnareSlotContents::saveState (SlotStateWriter& state) const
{
    // There are no buffers after release, so nothing is written.
    if (auto* grain = getFirstGrainBuffer())
        state.addText (kGrainSourceKey, grain->getCurrentSourceName());
}

void SnareSlotContents::loadState (SlotStateReader& state)
{
    if (auto* grain = getFirstGrainBuffer())
        grain->selectSourceByName (state.text (kGrainSourceKey));
}

std::unique_ptr<SlotContents> buildSnareSlot (const SlotBuildContext& context)
{
    auto contents = std::make_unique<SnareSlotContents>();

    // The construction source is replaced at once by the default the voices select, so its
    // texture is only built if that selection finds nothing.
    // Seeds of their own keep the three voices' textures apart.
    for (int n = 0; n < kSnareVoices; ++n)
        contents->grainBuffers.push_back (std::make_shared<GranularBuffer> (
            context.model.aggregator, context.model.rates, ThumpData(), false, GranularBuffer::kSlotLength,
            GranularBuffer::kSlotPositionStep, GranularBuffer::InitialBuild::deferred, (uint32_t) n + 1));

    for (auto& buffer : contents->grainBuffers)
    {
        buffer->buildOn (context.model.worker);

        // Each buffer lists all three as children, which is how one selection reaches the others.
        for (auto& other : contents->grainBuffers)
            buffer->addChild (other);
    }

    const auto work = TomVoice::makeWorkMemory();

    for (auto& buffer : contents->grainBuffers)
        contents->voices.push_back (std::make_shared<SnareVoice> (context.model, context.slotIndex, "snare", buffer, work));

    return contents;
}
