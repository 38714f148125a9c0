/*
 * Builds and runs one kick slot. The constructor creates the shared kick buffer, the main thump
 * player with one child player per synthesised voice, the buffer voices and the buffer maker, then
 * hands the buffer, the maker and the buffer voices to the update thread along with a completion
 * callback. A parameter change requests a render and marks the buffer dirty. prepareRender starts
 * the maker through the thread once no buffer voice is active, and chooseExtraVoice offers an idle
 * buffer voice only while the buffer is current and the usable-after time has passed. Saving and
 * loading carry the thump's name and path, plus one last-thump folder for the whole instance.
 */
#include "KickSlot.h"

#include "core/DrumType.h"

#include <algorithm>

namespace
{
juce::uint32 nowMs() noexcept
{
    return juce::Time::getMillisecondCounter();
}

// The signed difference keeps the test right across the wrap of the 32-bit millisecond counter:
// with time = 0xFFFFFF00 and now = 0x10, the difference is 0x110, which is positive, so the time
// has passed.
bool hasPassed (juce::uint32 time) noexcept
{
    return static_cast<juce::int32> (nowMs() - time) >= 0;
}

constexpr std::string_view kThumpNameKey = "param_thump_name_";
constexpr std::string_view kThumpPathKey = "param_thump_path_";
constexpr std::string_view kLastThumpKey = "lastOpenedThumpFileOrDir";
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

    // Every buffer voice reads the same kick buffer; bufferVoices owns them and extraVoices gets
    // plain pointers that stay valid while the vector holds them.
    for (int n = 0; n < kNumVoices; ++n)
    {
        bufferVoices.push_back (std::make_shared<ThudraBufferVoice> (model, kickBuffer, slotIndex));
        extraVoices.push_back (bufferVoices.back().get());
    }

    // ThudraVoice resets and renders its player on every note, so each synthesised voice gets a
    // player of its own.
    for (int n = 0; n < kNumVoices; ++n)
    {
        auto player = std::make_shared<ThumpPlayer> (model,
                                                     "non buffered thumpPlayer for voice " + slotName + " nr " + juce::String (n),
                                                     slotIndex);
        player->setMaster (thumpPlayer);
        thumpPlayer->addChild (player);
        voices.push_back (std::make_shared<ThudraVoice> (model, slotIndex, player, "kick voice " + slotName + "_" + juce::String (n)));
    }

    // The maker plays through the main player itself rather than through a child.
    bufferMaker = std::make_shared<ThudraVoice> (model, slotIndex, thumpPlayer, "bufferVoiceMaker");

    updateThread.setKickBuffer (kickBuffer);
    updateThread.setMaker (bufferMaker);
    updateThread.setBufferVoices (bufferVoices);
    // The callback captures this; the destructor joins the thread before any member is destroyed.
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
    // The thread is launched only here, so the renders requested in the constructor wait until the
    // slot is activated.
    updateThread.launch();
}

void KickSlotContents::release()
{
    // The thread is stopped before the maker drops its player and the player detaches its
    // children, so no render runs while they are being taken apart.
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
    // Either step alone makes isBufferCurrent false, so buffer voices stop being offered until the
    // new render completes.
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

    // The buffer is marked dirty even when the thread is not running, and the caller then skips
    // the trigger.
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

    // The delay is set here and set again in completeRender. For example, a trigger at 5000 ms
    // gives 6000; a render finishing at 5200 ms moves it to 6200.
    bufferUsableAfter.store (nowMs() + kUsableDelayMs, std::memory_order_relaxed);
    // The maker starts at velocity 1.0, so the stored buffer holds the full-velocity kick, which
    // the buffer voices then scale by their own velocity gain.
    updateThread.trigger ([&] { starter.startVoice (*bufferMaker, 1.0f); });
}

bool KickSlotContents::needsAttention() const noexcept
{
    return updateThread.isRenderRequested() || updateThread.isDeferredPending() || updateThread.isBusy();
}

bool KickSlotContents::isBufferCurrent() const noexcept
{
    // The rate test is an exact float match: a buffer rendered at 44100 stops being current once
    // the rate becomes 48000, even though nothing marked it dirty.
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
    // Null is also returned when all three buffer voices are busy.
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
bool KickSlotContents::playsUserFile() const
{
    // A thump counts as a user file when it has a non-empty path.
    return thumpPlayer->currentThump().getPath().isNotEmpty();
}

void KickSlotContents::saveState (SlotStateWriter& state) const
{
    const auto thump = thumpPlayer->currentThump();
    state.addText (kThumpNameKey, thump.getName());
    state.addText (kThumpPathKey, thump.getPath());

    const auto& kicks = state.slotsOfThisType();

    // Only the first kick slot writes the instance-wide value.
    if (kicks.front() != this)
        return;

    // One value for the instance, where the first kick slot puts it, written when some kick slot
    // plays a user file: a restore loads a slot's file only when this names something that still
    // exists. (Were it decided by one slot alone, a file in any other kick slot would be lost.)
    const auto anyUserFile = std::any_of (kicks.begin(), kicks.end(), [] (const SlotContents* kick)
                                          { return static_cast<const KickSlotContents*> (kick)->playsUserFile(); });

    // When no kick slot plays a user file, an empty string is written.
    state.addInstanceText (kLastThumpKey, anyUserFile ? model.lastOpenedThumpFileOrDir : juce::String());
}

void KickSlotContents::loadState (SlotStateReader& state)
{
    const auto name = state.text (kThumpNameKey);
    const auto path = SlotStateReader::fileAt (state.text (kThumpPathKey));
    const auto last = SlotStateReader::fileAt (state.instanceText (kLastThumpKey));
    // A folder that no longer exists leaves the model's last folder unchanged and turns off the
    // file override below.
    const auto lastExists = last != juce::File() && last.exists();

    if (lastExists)
        model.lastOpenedThumpFileOrDir = last.getFullPathName();

    // A stored name is tried first; the path is used only when no name was saved.
    if (name.isNotEmpty())
        thumpPlayer->selectThumpByName (name);
    else if (path != juce::File())
        thumpPlayer->loadThumpFile (path);

    state.refreshInstance();

    // A user file wins over a stored name of the same sample.
    if (path != juce::File() && lastExists)
        thumpPlayer->loadThumpFile (path);
}

//==============================================================================
std::unique_ptr<SlotContents> buildKickSlot (const SlotBuildContext& context)
{
    // The slot's thread is not started here; activate() starts it.
    return std::make_unique<KickSlotContents> (context);
}
