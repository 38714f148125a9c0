#include "HiHatSlot.h"

#include "CymbalVoice.h"
#include "HiHatVoice.h"
#include "core/DrumType.h"
#include "platform/ClassicRand.h"
#include "voices/thump/ThumpCatalogue.h"

namespace
{
constexpr int kVoicesPerSlot = 3;

/** Where the voices' random warm-ups of the shared bank come from. */
constexpr uint32_t kWarmUpSeed = 1;

constexpr const char* kHiHatGrainSource = "hat3";

/** A cymbal rings for seconds: its texture is twice a hi-hat's, so that a long decay at a high
    sample rate does not run out of it, with a finer source advance per grain. */
constexpr int kCymbalTextureLength = 2 * GranularBuffer::kSlotLength;
constexpr float kCymbalPositionStep = 0.2857143f;

std::shared_ptr<GranularBuffer> makeTexture (const SlotBuildContext& context, const ThumpData& record, int length, float positionStep)
{
    // Built once its real source is known: the slot or its voices select that at once.
    auto texture = std::make_shared<GranularBuffer> (context.model.aggregator,
                                                     context.model.rates,
                                                     record,
                                                     false,
                                                     length,
                                                     positionStep,
                                                     GranularBuffer::InitialBuild::deferred);
    texture->buildOn (context.model.worker);
    return texture;
}

template <typename Voice>
std::unique_ptr<SlotContents> buildSlot (const SlotBuildContext& context,
                                         int type,
                                         std::shared_ptr<GranularBuffer> grain,
                                         const juce::String& voiceName)
{
    auto bank = std::make_shared<AnalogHihatBuffer> (context.model.params, context.model.rates, context.slotIndex);
    auto contents = std::make_unique<HiHatSlotContents> (type, grain, bank);

    for (int n = 0; n < kVoicesPerSlot; ++n)
        contents->voices.push_back (std::make_shared<Voice> (context.model, context.slotIndex, voiceName, grain, bank));

    return contents;
}
} // namespace

HiHatSlotContents::HiHatSlotContents (int drumType, std::shared_ptr<GranularBuffer> g, std::shared_ptr<AnalogHihatBuffer> b)
    : SlotContents (drumType),
      grain (std::move (g)),
      bank (std::move (b))
{
}

void HiHatSlotContents::initDefaultParameters()
{
    SlotContents::initDefaultParameters();

    // The bank starts again from its initial state, warmed up with this type's defaults (not
    // with whatever the slot's parameters held before) and with draws that differ from voice to
    // voice but not from build to build: a slot built again, from a saved state, sounds as the
    // one saved. The contents are not live yet.
    if (bank != nullptr)
    {
        bank->reset();
        const ClassicRand::ScopedSequence warmUps (kWarmUpSeed);

        for (auto& voice : voices)
            if (auto* hat = dynamic_cast<HiHatVoice*> (voice.get()))
                hat->getAnalogVoice().warmUpBank();
    }

    if (grain != nullptr)
        grain->buildPendingSource();
}

void HiHatSlotContents::release()
{
    SlotContents::release();

    if (grain != nullptr)
    {
        grain->cancelBuilds();
        grain->clearChildren();
    }

    grain.reset();
    bank.reset();
}

std::string_view HiHatSlotContents::grainSourceKey() const noexcept
{
    return getType() == DrumType::kCymbal ? "param_thump_name_cymbal_" : "param_thump_name_hihat_";
}

void HiHatSlotContents::saveState (SlotStateWriter& state) const
{
    if (grain != nullptr)
        state.addText (grainSourceKey(), grain->getCurrentSourceName());
}

void HiHatSlotContents::loadState (SlotStateReader& state)
{
    if (grain != nullptr)
        grain->selectSourceByName (state.text (grainSourceKey()));
}

void HiHatSlotContents::noteStarted (juce::SynthesiserVoice& voice, bool secondPosition)
{
    if (auto* hat = dynamic_cast<HiHatVoice*> (&voice))
        hat->setOpen (secondPosition);
}

std::unique_ptr<SlotContents> buildHiHatSlot (const SlotBuildContext& context)
{
    auto grain = makeTexture (context, ThumpData(), GranularBuffer::kSlotLength, GranularBuffer::kSlotPositionStep);
    grain->selectSourceByName (kHiHatGrainSource);
    return buildSlot<HiHatVoice> (context, DrumType::kHiHat, grain, "hihatvoice_" + juce::String (context.slotIndex));
}

std::unique_ptr<SlotContents> buildCymbalSlot (const SlotBuildContext& context)
{
    const auto& cymbals = ThumpCatalogue::cymbal();
    const auto first = cymbals.empty() ? ThumpData() : cymbals.front();
    auto grain = makeTexture (context, first, kCymbalTextureLength, kCymbalPositionStep);
    return buildSlot<CymbalVoice> (context, DrumType::kCymbal, grain, "cymbalVoice_" + juce::String (context.slotIndex));
}
