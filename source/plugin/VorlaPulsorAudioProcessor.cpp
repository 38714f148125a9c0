#include "VorlaPulsorAudioProcessor.h"

#include "ParameterNames.h"
#include "PluginState.h"
#include "engine/DefaultParameters.h"
#include "voices/ParameterReadout.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <thread>
#include <utility>

namespace
{
constexpr int kProcessorTimerMs = 100;
constexpr int kMidiBytesReserved = 64 * 1024;
constexpr int kEditorCloseWaitMs = 2000;

VorlaPulsorAudioProcessor::EditorFactory& editorFactory()
{
    static VorlaPulsorAudioProcessor::EditorFactory factory;
    return factory;
}

std::shared_ptr<const VorlaPulsorAudioProcessor::ProgramList>& programList()
{
    static std::shared_ptr<const VorlaPulsorAudioProcessor::ProgramList> programs;
    return programs;
}

/** Replaces infinities and NaNs by 0. A pass over the bit patterns finds them without a branch
    per sample; the repair runs only when there are any. */
void zeroNonFinite (float* samples, int n) noexcept
{
    constexpr uint32_t kExponentBits = 0x7f800000u;
    uint32_t worst = 0;

    for (int i = 0; i < n; ++i)
    {
        uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        worst = std::max (worst, bits & 0x7fffffffu);
    }

    if (worst < kExponentBits)
        return;

    for (int i = 0; i < n; ++i)
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;
}
} // namespace

//==============================================================================
/** One of the 2048 parameters as the host sees it; the value lives in the parameter array.

    Its identifier is "param_" and the index. The plug-in wrappers read identifiers only from
    parameters with an ID and otherwise use the bare index, and an LV2 parameter's URI cannot
    start with a digit: bare indices would collapse "1" to "9" (and "10" … "99", …) into one URI.
*/
class VorlaPulsorAudioProcessor::HostParameter : public juce::AudioProcessorParameterWithID
{
public:
    HostParameter (VorlaPulsorAudioProcessor& p, int i)
        : juce::AudioProcessorParameterWithID ({ "param_" + juce::String (i), 1 },
                                               p.getParameterNameText (i),
                                               juce::AudioProcessorParameterWithIDAttributes().withAutomatable (isParameterAutomatableAt (i))),
          processor (p),
          index (i)
    {
    }

    float getValue() const override { return processor.getParameterValue (index); }
    void setValue (float newValue) override { processor.setParameterValue (index, newValue); }

    // Where a fresh slot of the current type starts.
    float getDefaultValue() const override { return static_cast<float> (processor.getModel().defaults.value (index)); }

    juce::String getName (int maximumLength) const override
    {
        return processor.getParameterNameText (index).substring (0, maximumLength);
    }

    // The value texts carry their units; a label would be shown after them.
    juce::String getLabel() const override { return {}; }

    juce::String getText (float value, int maximumLength) const override
    {
        return processor.getParameterValueText (index, value).substring (0, maximumLength);
    }

    juce::String getCurrentValueAsText() const override { return processor.getParameterValueText (index); }

    // A text that is none of the parameter's leaves the value as it is.
    float getValueForText (const juce::String& text) const override
    {
        return static_cast<float> (processor.getParameterValueForText (index, text).value_or (getValue()));
    }
    bool isAutomatable() const override { return isParameterAutomatableAt (index); }

private:
    VorlaPulsorAudioProcessor& processor;
    const int index;
};

//==============================================================================
VorlaPulsorAudioProcessor::BusesProperties VorlaPulsorAudioProcessor::makeBuses()
{
    BusesProperties buses;
    buses.addBus (false, "Main stereo bus", juce::AudioChannelSet::stereo(), true);
    buses.addBus (false, "group 1", juce::AudioChannelSet::stereo(), true);
    buses.addBus (false, "group 2", juce::AudioChannelSet::stereo(), true);

    for (int i = 1; i <= kNumUserSlots; ++i)
        buses.addBus (false, "drum " + juce::String (i), juce::AudioChannelSet::stereo(), true);

    // The buses of the engine's unreachable slots, and one more.
    for (int i = 1; i <= ThudraSynthesizer::kNumOutputBuses - ThudraSynthesizer::kFirstSlotBus - kNumUserSlots; ++i)
        buses.addBus (false, "disabled" + juce::String (i), juce::AudioChannelSet::stereo(), true);

    return buses;
}

VorlaPulsorAudioProcessor::VorlaPulsorAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      EventListener (std::make_shared<EventAggregator> ("eventAggregator"), "VorlaPulsorAudioProcessor"),
      model (getAggregator())
{
    const juce::ScopedLock sl (processorLock);

    // Grain textures are built here, off the thread that creates slots: a kit is ready to play
    // at once and its textures fill in within moments.
    model.worker = std::make_shared<BackgroundWorker> ("textureBuilder");

    // It starts once the first prepareToPlay has built the kit, so that creating an instance
    // does not share its core with the work it hands over.
    model.worker->hold();
    workerHeld = true;

    writeDefaultParameters (model.params);
    writeDefaultParameters (model.defaults);
    engine = std::make_unique<ThudraSynthesizer> (model);

    for (int i = 0; i < ParamLayout::kNumParameters; ++i)
        addParameter (new HostParameter (*this, i));

    pieceMidi.ensureSize (kMidiBytesReserved);
    updateOutputMap();

    subscribeTo (EventIds::kSlotTypesChanged);
    model.slotTable.recomputeFirstNotes();
    editHistory = std::make_unique<EditHistory> (*this);
    startTimer (kProcessorTimerMs);
}

VorlaPulsorAudioProcessor::~VorlaPulsorAudioProcessor()
{
    stopListening();
    stopTimer();
    editHistory.reset();

    {
        const juce::ScopedLock sl (processorLock);
        engine.reset();
        model.aggregator->switchOff();
    }

    // The slots have cancelled their builds; the worker drops what is queued and is joined
    // before anything else the instance owns goes.
    model.worker.reset();

    // The host closes the editor before it destroys the processor; wait for that (outside the
    // lock the editor takes to detach), but never hang the host if it does not.
    for (int waited = 0; attachedEditors.load() > 0 && waited < kEditorCloseWaitMs; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

void VorlaPulsorAudioProcessor::setEditorFactory (EditorFactory factory)
{
    editorFactory() = std::move (factory);
}

juce::AudioProcessorEditor* VorlaPulsorAudioProcessor::createEditor()
{
    if (auto& factory = editorFactory())
        return factory (*this);

    return new juce::GenericAudioProcessorEditor (*this);
}

//==============================================================================
void VorlaPulsorAudioProcessor::prepareToPlay (double sampleRate, int)
{
    adoptHostSampleRate (sampleRate);

    if (sampleRate > 0.0)
        model.rates.setSampleRate (sampleRate);

    // Built after the rate is known, so what the voices derive at construction fits it.
    engine->rebuildSlotsIfNeeded();
    updateOutputMap();

    if (std::exchange (workerHeld, false))
        model.worker->release();
}

void VorlaPulsorAudioProcessor::processorLayoutsChanged()
{
    updateOutputMap();
}

void VorlaPulsorAudioProcessor::adoptHostSampleRate (double fallbackRate)
{
    const auto hostRate = getSampleRate() > 0.0 ? getSampleRate() : fallbackRate;

    if (hostRate > 0.0 && model.rates.getSampleRateF() != static_cast<float> (hostRate))
        announceSampleRate (hostRate);
}

void VorlaPulsorAudioProcessor::announceSampleRate (double newRate)
{
    // The rate is this instance's own: other instances keep their banks, kick buffers and
    // blocks. Their editors only redraw.
    model.rates.setSampleRate (newRate);
    model.aggregator->publish (EventIds::kSampleRateChanged, 0, 1);
    EventAggregator::broadcast (EventIds::kRefreshDisplay, 1);
}

bool VorlaPulsorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    for (auto& input : layout.inputBuses)
        if (input.size() > 0)
            return false;

    if (layout.outputBuses.isEmpty())
        return false;

    const auto mainChannels = layout.getMainOutputChannels();

    if (mainChannels == ThudraSynthesizer::kNumOutputChannels)
    {
        // A wide main bus carries every pair itself. Other buses beside it would ask for more
        // channels than the instrument has, and the VST2 wrapper's buffers hold only 32.
        for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
            if (layout.getNumChannels (false, bus) > 0)
                return false;

        return true;
    }

    return mainChannels == 2;
}

void VorlaPulsorAudioProcessor::readPlayHead()
{
    blockInfo.hostIsPlaying = false;

    if (auto* playHead = getPlayHead())
    {
        if (auto position = playHead->getPosition())
        {
            if (auto bpm = position->getBpm())
                if (std::isfinite (*bpm) && *bpm > 0.0)
                    model.rates.setTempo (*bpm);

            blockInfo.hostIsPlaying = position->getIsPlaying();
        }
    }
}

void VorlaPulsorAudioProcessor::updateOutputMap()
{
    auto* mainBus = getBus (false, 0);
    const auto mainChannels = mainBus != nullptr && mainBus->isEnabled() ? mainBus->getNumberOfChannels() : 0;

    for (int pair = 0; pair < ThudraSynthesizer::kNumOutputBuses; ++pair)
    {
        auto* bus = getBus (false, pair);
        const auto busChannels = bus != nullptr && bus->isEnabled() ? bus->getNumberOfChannels() : 0;

        for (int ch = 0; ch < 2; ++ch)
        {
            int index = -1;

            // A host that takes everything as one wide main bus gets the pairs in bus order.
            if (pair == 0 || mainChannels == ThudraSynthesizer::kNumOutputChannels)
                index = 2 * pair + ch < mainChannels ? getChannelIndexInProcessBlockBuffer (false, 0, 2 * pair + ch) : -1;
            else if (busChannels >= 2)
                index = getChannelIndexInProcessBlockBuffer (false, pair, ch);

            outputMap[(size_t) (2 * pair + ch)].store (index, std::memory_order_relaxed);
        }
    }
}

ThudraSynthesizer::OutputChannels VorlaPulsorAudioProcessor::outputChannelsFor (juce::AudioBuffer<float>& buffer, OutputIndices& indices) const
{
    ThudraSynthesizer::OutputChannels outputs;
    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (size_t k = 0; k < outputs.channels.size(); ++k)
    {
        const auto index = outputMap[k].load (std::memory_order_relaxed);
        indices[k] = index >= 0 && index < numChannels ? index : -1;
        outputs.channels[k] = indices[k] >= 0 ? channels[index] : nullptr;
    }

    return outputs;
}

void VorlaPulsorAudioProcessor::clearUnwritten (juce::AudioBuffer<float>& buffer, const OutputIndices& indices, juce::uint32 writtenBuses) noexcept
{
    std::uint64_t written = 0;

    for (size_t k = 0; k < indices.size(); ++k)
        if (indices[k] >= 0 && indices[k] < 64 && (writtenBuses & (1u << (k / 2))) != 0)
            written |= std::uint64_t { 1 } << indices[k];

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (ch >= 64 || (written & (std::uint64_t { 1 } << ch)) == 0)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (ch), buffer.getNumSamples());
}

void VorlaPulsorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0)
        return;

    // The engine overwrites what it plays; a block rendered in pieces starts from silence, as its
    // pieces may play different buses.
    const auto inPieces = numSamples > kMaxBlockSamples;

    if (inPieces)
        buffer.clear();

    // A bounce right after a project loads plays the grain layers the project has: offline the
    // host waits for us, so the block waits for the textures the load asked for. In real time
    // the block plays on and the layers fill in as they are built.
    if (isNonRealtime() && stateBuildsPending.exchange (false))
        waitForTextureBuilds();

    readPlayHead();
    blockInfo.hostSampleRate = getSampleRate();

    OutputIndices indices;
    const auto outputs = outputChannelsFor (buffer, indices);
    juce::uint32 writtenBuses = 0;

    if (! inPieces)
    {
        writtenBuses = engine->renderBlock (outputs, midi, numSamples, blockInfo);
    }
    else
    {
        // Offline bounces use long blocks: render them in pieces, each with its own MIDI.
        for (int start = 0; start < numSamples; start += kMaxBlockSamples)
        {
            const auto length = juce::jmin (kMaxBlockSamples, numSamples - start);
            pieceMidi.clear();

            for (const auto metadata : midi)
                if (metadata.samplePosition >= start && metadata.samplePosition < start + length)
                    pieceMidi.addEvent (metadata.data, metadata.numBytes, metadata.samplePosition - start);

            auto piece = outputs;

            for (auto& channel : piece.channels)
                if (channel != nullptr)
                    channel += start;

            writtenBuses |= engine->renderBlock (piece, pieceMidi, length, blockInfo);
        }
    }

    // What the engine did not write still holds what the host handed over.
    if (! inPieces)
        clearUnwritten (buffer, indices, writtenBuses);

    // Only what the engine wrote can hold anything but zeros.
    for (size_t k = 0; k < outputs.channels.size(); ++k)
        if (auto* channel = outputs.channels[k]; channel != nullptr && (writtenBuses & (1u << (k / 2))) != 0)
            zeroNonFinite (channel, numSamples);

    for (int ch = 0; ch < 2; ++ch)
        if (auto* main = outputs.channels[(size_t) ch])
            outputGuard.process (ch, main, numSamples, (writtenBuses & 1u) != 0);
}

//==============================================================================
void VorlaPulsorAudioProcessor::setParameterValue (int index, double value)
{
    if (engine->setParameter (index, value))
        model.aggregator->publish (EventIds::kParamChanged, index, EventIds::kParamChangedNestingLimit);
}

float VorlaPulsorAudioProcessor::getParameterValue (int index) const noexcept
{
    return static_cast<float> (model.params.raw (index));
}

juce::String VorlaPulsorAudioProcessor::getParameterNameText (int index) const
{
    const auto block = index / ParamLayout::kParamsPerBlock;
    const auto type = block >= 0 && block < kNumEngineSlots ? model.slotTable.type (block) : DrumType::kEmpty;
    return parameterName (index, type);
}

juce::String VorlaPulsorAudioProcessor::getParameterValueText (int index, double value) const
{
    if (! ParamLayout::isValidIndex (index))
        return {};

    const auto slot = index / ParamLayout::kParamsPerBlock;

    if (slot >= kNumUserSlots)
        return ParameterReadout::plain (value);

    return ParameterReadout::text (model.slotTable.type (slot), index, value, ParameterBlock (model.params, slot));
}

std::optional<double> VorlaPulsorAudioProcessor::getParameterValueForText (int index, const juce::String& text) const
{
    if (! ParamLayout::isValidIndex (index))
        return {};

    const auto slot = index / ParamLayout::kParamsPerBlock;

    // Outside the drum slots every value reads as a plain number, as a drum without units does.
    const auto type = slot < kNumUserSlots ? model.slotTable.type (slot) : DrumType::kEmpty;
    return ParameterReadout::valueOf (type, index, text, ParameterBlock (model.params, juce::jmin (slot, kNumUserSlots - 1)));
}

bool VorlaPulsorAudioProcessor::isParameterAutomatableAt (int index) noexcept
{
    // Hosts are told these four values of the first three slots (the kicks of a new instance),
    // whatever the slots' types, are not for automation.
    constexpr int kFixedSlots = 3;
    constexpr int kFixedOffsets[] = { 12, 13, 14, 26 };

    const auto slot = index / ParamLayout::kParamsPerBlock;
    const auto p = index % ParamLayout::kParamsPerBlock;
    return ! (slot >= 0 && slot < kFixedSlots && std::find (std::begin (kFixedOffsets), std::end (kFixedOffsets), p) != std::end (kFixedOffsets));
}

void VorlaPulsorAudioProcessor::parameterNamesChanged()
{
    // Hosts take changes of parameter names on their message thread only.
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void VorlaPulsorAudioProcessor::handleAsyncUpdate()
{
    cancelPendingUpdate();
    updateHostDisplay (ChangeDetails().withParameterInfoChanged (true));
}

void VorlaPulsorAudioProcessor::setNoteMap (NoteMap::Kind map)
{
    if (model.noteMap.exchange (map) != map)
        model.aggregator->publish (EventIds::kRefreshDisplay, 1);
}

void VorlaPulsorAudioProcessor::setProgramList (std::shared_ptr<const ProgramList> programs)
{
    programList() = std::move (programs);
}

int VorlaPulsorAudioProcessor::getNumPrograms()
{
    const auto& programs = programList();
    return programs != nullptr ? juce::jmax (1, programs->size()) : 1;
}

int VorlaPulsorAudioProcessor::getCurrentProgram()
{
    if (const auto& programs = programList())
        for (int i = 0; i < programs->size(); ++i)
            if (programs->name (i) == kitName)
                return i;

    return 0;
}

void VorlaPulsorAudioProcessor::setCurrentProgram (int index)
{
    const auto& programs = programList();

    if (programs == nullptr || index < 0 || index >= programs->size() || index == getCurrentProgram())
    {
        engine->refreshSlot (-1);
        return;
    }

    // The host chose another kit: the editor's steps were made on the one it replaced.
    if (programs->load (*this, index))
        editHistory->clear();
}

const juce::String VorlaPulsorAudioProcessor::getProgramName (int index)
{
    const auto& programs = programList();
    return programs != nullptr && index >= 0 && index < programs->size() ? programs->name (index) : juce::String();
}

bool VorlaPulsorAudioProcessor::switchKit (const void* data, int sizeInBytes)
{
    // The slots the kit rebuilds hand their textures over once all of them stand.
    const BackgroundWorker::ScopedHold hold (model.worker.get());
    auto& gate = engine->getKitGate();

    // A kit changes the sounds, not how the player's notes reach them.
    const auto noteMap = model.noteMap.load();

    gate.close();
    const auto loaded = PluginState::read (*this, data, sizeInBytes);
    gate.open();

    model.noteMap = noteMap;

    if (loaded)
    {
        stateBuildsPending = true;
        parameterNamesChanged();
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    }

    return loaded;
}

void VorlaPulsorAudioProcessor::setKitName (const juce::String& name)
{
    kitName = name;
}

bool VorlaPulsorAudioProcessor::replaceSlotSound (int slot, const void* data, size_t sizeInBytes, const juce::String& name)
{
    // One step of the edit history, name and all; the slot hands its textures over once it stands.
    const EditHistory::ScopedEdit edit (getEditHistory());
    const BackgroundWorker::ScopedHold hold (model.worker.get());

    if (! PluginState::readSlot (*this, slot, data, sizeInBytes))
        return false;

    setSlotSoundName (slot, name);
    stateBuildsPending = true;
    return true;
}

juce::MemoryBlock VorlaPulsorAudioProcessor::getSlotSound (int slot)
{
    juce::MemoryBlock document;
    PluginState::writeSlot (*this, slot, document);
    return document;
}

juce::String VorlaPulsorAudioProcessor::getSlotSoundName (int slot) const
{
    return juce::isPositiveAndBelow (slot, kNumUserSlots) ? slotSoundNames[(size_t) slot] : juce::String();
}

void VorlaPulsorAudioProcessor::setSlotSoundName (int slot, const juce::String& name)
{
    if (juce::isPositiveAndBelow (slot, kNumUserSlots))
        slotSoundNames[(size_t) slot] = name;
}

void VorlaPulsorAudioProcessor::onEvent (int id, int value)
{
    if (id == EventIds::kSlotTypesChanged)
    {
        // A new type starts from its defaults: the slot's sound no longer has a name.
        setSlotSoundName (value, {});
        model.slotTable.recomputeFirstNotes();
        parameterNamesChanged();
    }
}

//==============================================================================
void VorlaPulsorAudioProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    PluginState::write (*this, destination);
}

bool VorlaPulsorAudioProcessor::waitForTextureBuilds (int timeoutMs)
{
    return model.worker == nullptr || model.worker->waitUntilIdle (timeoutMs);
}

bool VorlaPulsorAudioProcessor::isSettled()
{
    return waitForTextureBuilds (0) && engine->slotsSettled();
}

void VorlaPulsorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The slots a state rebuilds hand their textures over once all of them stand.
    const BackgroundWorker::ScopedHold hold (model.worker.get());

    if (PluginState::read (*this, data, sizeInBytes))
    {
        stateBuildsPending = true;
        parameterNamesChanged();

        // The host replaced the instrument (a project opened, or the host's own undo): steps
        // made on the one before would undo into another project.
        editHistory->clear();
    }
}
