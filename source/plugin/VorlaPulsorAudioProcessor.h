#pragma once

#include "EditHistory.h"
#include "OutputGuard.h"
#include "core/EventAggregator.h"
#include "core/InstrumentModel.h"
#include "engine/ThudraSynthesizer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

/**
    The processor the host talks to: sixteen stereo output buses, 2048 parameters, the state as
    one chunk. Each block goes to the engine; the output guard then keeps the main pair within
    full scale.
*/
class VorlaPulsorAudioProcessor : public juce::AudioProcessor,
                                  public EventListener,
                                  private juce::Timer,
                                  private juce::AsyncUpdater
{
public:
    using EditorFactory = std::function<juce::AudioProcessorEditor* (VorlaPulsorAudioProcessor&)>;

    VorlaPulsorAudioProcessor();
    ~VorlaPulsorAudioProcessor() override;

    /** The plug-in target installs the editor; without one the processor offers JUCE's generic
        editor. Call before creating processors. */
    static void setEditorFactory (EditorFactory factory);

    //==============================================================================
    const juce::String getName() const override { return "VorlaPulsor2"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    /** The kits a host lists as its programs; the processor has one unnamed program without
        them. Installed once per process, before processors are created. */
    class ProgramList
    {
    public:
        virtual ~ProgramList() = default;
        virtual int size() const = 0;
        virtual juce::String name (int index) const = 0;

        /** Loads kit index into the processor; false when it cannot. Message thread. */
        virtual bool load (VorlaPulsorAudioProcessor& processor, int index) const = 0;
    };

    static void setProgramList (std::shared_ptr<const ProgramList> programs);

    int getNumPrograms() override;

    /** The program named like the current kit, else 0: a function of the state alone, so that a
        host that sets the program it stored beside a state it restores changes nothing. */
    int getCurrentProgram() override;

    /** Loads the kit of another program; the current one is not loaded again (see above). */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    /** Stores a parameter and tells the engine and the editor. The path for host automation,
        the editor and the state. Any thread; never allocates. Out-of-range indices and values
        that are not finite are ignored. */
    void setParameterValue (int index, double value);

    /** float(value) of a parameter as stored; 0 outside the array. Any thread. */
    float getParameterValue (int index) const noexcept;

    /** The composed name of a parameter for the current slot types. */
    juce::String getParameterNameText (int index) const;

    /** A value of a parameter as the drum pages show it for the slot's current type (Hz, note
        names, choice names; the others as plain numbers); empty outside the array. */
    juce::String getParameterValueText (int index, double value) const;
    juce::String getParameterValueText (int index) const { return getParameterValueText (index, model.params.raw (index)); }

    /** The value (0..1) whose text reads as typed, the other way round; nothing when the text
        is none of the parameter's. */
    std::optional<double> getParameterValueForText (int index, const juce::String& text) const;

    /** Parameters 12, 13, 14 and 26 of slots 0 to 2 are not automatable. */
    static bool isParameterAutomatableAt (int index) noexcept;

    /** Tells the host that the slot types, and so the parameter names, texts and defaults,
        changed: at once on the message thread, from there when called on another. Any thread
        but the audio thread. */
    void parameterNamesChanged();

    /** Takes the sample rate the host has given (or else fallbackRate) when it differs from the
        instance's, and announces it. prepareToPlay does this; a state loaded or saved before the
        first prepareToPlay does it too, so that the slots it builds fit the host's rate.
        Message thread. */
    void adoptHostSampleRate (double fallbackRate = 0.0);

    /** Switches how MIDI notes choose slots and tells the pages. Message thread. */
    void setNoteMap (NoteMap::Kind map);

    void onEvent (int id, int value) override;

    /** Replaces the whole instrument by a state document between two blocks (see KitChangeGate):
        the audio thread fades out, renders nothing while the document is read, then fades in.
        False, changing nothing, for bytes the state reader refuses. Message thread. */
    bool switchKit (const void* data, int sizeInBytes);

    /** Gives user slot the sound a drum document holds (PluginState::writeSlot's: type,
        parameters, transient, grain source, sample, shapes) and calls it name. Only that slot
        changes: it fades out, is rebuilt as a type change rebuilds it, takes the document and
        plays again; the other slots and the audio thread never wait. The one way a slot's whole
        sound is replaced (drum presets, and taking one back). False, changing nothing, for
        bytes the reader refuses. Message thread. */
    bool replaceSlotSound (int slot, const void* data, size_t sizeInBytes, const juce::String& name);

    /** The sound of user slot as a drum document, for replaceSlotSound. Message thread. */
    juce::MemoryBlock getSlotSound (int slot);

    /** The name of the sound user slot was last given (a drum preset's); empty after a type
        change or a kit without one. Part of the state. Message thread. */
    juce::String getSlotSoundName (int slot) const;
    void setSlotSoundName (int slot, const juce::String& name);

    /** The name of the kit the instrument was last given; part of the state. Message thread. */
    const juce::String& getKitName() const noexcept { return kitName; }
    void setKitName (const juce::String& name);

    /** Waits until the grain textures asked for so far are built (starting them if the first
        prepareToPlay has not come yet), at most timeoutMs (-1: no limit); false on a time-out.
        Offline renders and tests that compare audio call it first, so that what they hear does
        not depend on timing. Any thread but the audio thread; an offline render's audio thread
        does it itself after a state load (processBlock). */
    bool waitForTextureBuilds (int timeoutMs = -1);

    /** The background work of the kit has finished (grain textures built, kick buffers
        replayed, curves and samples ready), so a render of given input is repeatable. Some of
        it needs blocks to be rendered and timers to run: renders that are compared play
        silence until this holds. Message thread. */
    bool isSettled();

    //==============================================================================
    InstrumentModel& getModel() noexcept { return model; }
    ThudraSynthesizer& getEngine() noexcept { return *engine; }
    OutputGuard& getOutputGuard() noexcept { return outputGuard; }

    /** The undo history of the edits made in the editor; a state the host loads clears it.
        Message thread. */
    EditHistory& getEditHistory() noexcept { return *editHistory; }

    /** Held while the processor is built and torn down and while an editor attaches. */
    juce::CriticalSection processorLock;

    /** Number of editors currently attached (teardown waits for none). */
    std::atomic<int> attachedEditors { 0 };

private:
    class HostParameter;

    void timerCallback() override {}
    void handleAsyncUpdate() override;
    void processorLayoutsChanged() override;
    using OutputIndices = std::array<int, ThudraSynthesizer::kNumOutputChannels>;

    /** The block's output channels and their indices in the host buffer (−1: none). */
    ThudraSynthesizer::OutputChannels outputChannelsFor (juce::AudioBuffer<float>& buffer, OutputIndices& indices) const;

    /** Clears every channel of the host buffer that no written bus went to. */
    static void clearUnwritten (juce::AudioBuffer<float>& buffer, const OutputIndices& indices, juce::uint32 writtenBuses) noexcept;
    void updateOutputMap();
    void readPlayHead();
    void announceSampleRate (double newRate);

    static BusesProperties makeBuses();

    InstrumentModel model;
    std::unique_ptr<ThudraSynthesizer> engine;
    OutputGuard outputGuard;

    juce::MidiBuffer pieceMidi;
    ThudraSynthesizer::BlockInfo blockInfo;

    // The host buffer's channel for each of the 32 outputs (−1: the layout has none), derived
    // from the bus layout whenever it changes so that no block has to.
    std::array<std::atomic<int>, ThudraSynthesizer::kNumOutputChannels> outputMap;

    // The background worker waits for the first prepareToPlay. Message thread.
    bool workerHeld = false;

    // A loaded state asked for textures that offline blocks have not waited for yet.
    std::atomic<bool> stateBuildsPending { false };

    juce::String kitName;
    std::array<juce::String, kNumUserSlots> slotSoundNames;

    std::unique_ptr<EditHistory> editHistory;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaPulsorAudioProcessor)
};
