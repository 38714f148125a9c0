#include "KickSlot.h"

#include "core/DrumType.h"

namespace
{
juce::uint32 nowMs() noexcept
{
    return juce::Time::getMillisecondCounter();
}

bool hasPassed (juce::uint32 time) noexcept
{
    return static_cast<juce::int32> (nowMs() - time) >= 0;
}
} // namespace

KickSlotContents::KickSlotContents (const SlotBuildContext& context)
    : SlotContents (DrumType::kKick),
      model (context.model),
      slotIndex (context.slotIndex),
      updateThread (context.model.rates)
{
    const auto slotName = juce::String (slotIndex);

    kickBuffer = std::make_shared<KickBuffer> (model.aggregator);
    thumpPlayer = std::make_shared<ThumpPlayer> (model, "main thumpPlayer for slot " + slotName, slotIndex);

    for (int n = 0; n < kNumVoices; ++n)
    {
        bufferVoices.push_back (std::make_shared<ThudraBufferVoice> (model, kickBuffer, slotIndex));
        extraVoices.push_back (bufferVoices.back().get());
    }

    for (int n = 0; n < kNumVoices; ++n)
    {
        auto player = std::make_shared<ThumpPlayer> (model,
                                                     "non buffered thumpPlayer for voice " + slotName + " nr " + juce::String (n),
                                                     slotIndex);
        player->setMaster (thumpPlayer);
        thumpPlayer->addChild (player);
        voices.push_back (std::make_shared<ThudraVoice> (model, slotIndex, player, "kick voice " + slotName + "_" + juce::String (n)));
    }

    bufferMaker = std::make_shared<ThudraVoice> (model, slotIndex, thumpPlayer, "bufferVoiceMaker");

    updateThread.setKickBuffer (kickBuffer);
    updateThread.setMaker (bufferMaker);
    updateThread.setBufferVoices (bufferVoices);
    updateThread.setCompletion ([this] { completeRender(); });

    // A render now (the thread starts with one requested) and a deferred one after it.
    updateThread.scheduleDeferred();
}

KickSlotContents::~KickSlotContents()
{
    updateThread.stopAndJoin();
}

void KickSlotContents::initDefaultParameters()
{
    SlotContents::initDefaultParameters();
    bufferMaker->initDefaultParameters();
}

void KickSlotContents::activate()
{
    updateThread.launch();
}

void KickSlotContents::release()
{
    updateThread.stopAndJoin();

    SlotContents::release();
    bufferMaker->releaseSharedResources();
    thumpPlayer->detachAll();
}

void KickSlotContents::sampleRateChanged()
{
    SlotContents::sampleRateChanged();
    bufferMaker->sampleRateChanged();
}

void KickSlotContents::parametersReloaded()
{
    SlotContents::parametersReloaded();
    bufferMaker->parametersReloaded();
}

void KickSlotContents::parametersChanged()
{
    updateThread.requestRender();
    kickBuffer->markDirty();
}

//==============================================================================
bool KickSlotContents::regenerateKickBufferIfAllowed() noexcept
{
    // A render replaces what a buffer voice may be playing: wait until they are all done.
    for (auto& voice : bufferVoices)
        if (voice->isVoiceActive())
            return false;

    kickBuffer->markDirty();
    return updateThread.isThreadRunning();
}

void KickSlotContents::prepareRender (VoiceStarter& starter)
{
    // A pass in progress owns the dirty flag: marking the buffer dirty now, after the pass has
    // finished it, would leave it dirty with nothing left to render.
    if (updateThread.isBusy() || (! updateThread.isRenderRequested() && ! updateThread.isDeferredDue()))
        return;

    if (! regenerateKickBufferIfAllowed())
        return;

    bufferUsableAfter.store (nowMs() + kUsableDelayMs, std::memory_order_relaxed);
    updateThread.trigger ([&] { starter.startVoice (*bufferMaker, 1.0f); });
}

bool KickSlotContents::needsAttention() const noexcept
{
    return updateThread.isRenderRequested() || updateThread.isDeferredPending() || updateThread.isBusy();
}

bool KickSlotContents::isBufferCurrent() const noexcept
{
    return ! bufferVoices.empty() && ! kickBuffer->isDirty() && kickBuffer->getValidLength() > 0
           && kickBuffer->getRenderRate() == model.rates.getSampleRateF() && ! updateThread.isRenderRequested()
           && ! updateThread.isDeferredPending() && ! updateThread.isBusy();
}

bool KickSlotContents::canUseBufferVoices() const noexcept
{
    return isBufferCurrent() && hasPassed (bufferUsableAfter.load (std::memory_order_relaxed));
}

juce::SynthesiserVoice* KickSlotContents::chooseExtraVoice()
{
    if (! canUseBufferVoices())
        return nullptr;

    for (auto& voice : bufferVoices)
        if (! voice->isVoiceActive())
            return voice.get();

    return nullptr;
}

void KickSlotContents::completeRender()
{
    model.aggregator->publish (EventIds::kKickWaveChanged, 0);
    bufferUsableAfter.store (nowMs() + kUsableDelayMs, std::memory_order_relaxed);
}

//==============================================================================
std::unique_ptr<SlotContents> buildKickSlot (const SlotBuildContext& context)
{
    return std::make_unique<KickSlotContents> (context);
}
