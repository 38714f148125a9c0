#pragma once

#include "GuiPage.h"
#include "KitBrowser.h"
#include "LogoComponent.h"
#include "VorlaTextButton.h"

#include <array>
#include <memory>

class MixerPage;

/**
    One slot's row of the mixer: the select button (captioned with the slot's type), the type
    chooser, the group chooser, volume and pan. The type chooser changes the slot's type through
    the engine's type-change path (event 1019) and selects the row; the group chooser sets the
    slot's routing. Neither writes any parameter. Message thread.
*/
class MixerSection : public SectionPage,
                     public VorlaTextButtonListener
{
public:
    /** The types a slot can be given, in the chooser's order ("kick" … "morpha"). */
    static const juce::StringArray& typeNames();

    static constexpr int kVolume = 47;
    static constexpr int kPan = 46;

    MixerSection (VorlaPulsorAudioProcessorEditor& editor, MixerPage& page, int slot);
    ~MixerSection() override;

    /** Selects or deselects the row; selecting deselects the other rows and, when notify is
        set, announces the slot (event 1005). */
    void setSelected (bool on, bool notify = true);
    bool isSelected() const noexcept { return selected; }

    VorlaTextButton& getSelectButton() noexcept { return selectButton; }
    MultiChoice& getTypeChooser() noexcept { return *typeChooser; }
    MultiChoice& getGroupChooser() noexcept { return *groupChooser; }

    /** Makes the slot a sample slot (through the type-change path) playing the audio file;
        false when the file cannot be loaded. */
    bool playSample (const juce::File& file);

    /** Type name, chooser positions and knobs from the model. */
    void refreshFromModel();

    void textButtonClicked (VorlaTextButton&) override;
    void onEvent (int id, int value) override;

private:
    void paintBackground (juce::Graphics&) override;
    void changeType (int type);
    void changeGroup (int group);

    MixerPage& page;
    VorlaTextButton selectButton;
    MultiChoice* typeChooser = nullptr;
    MultiChoice* groupChooser = nullptr;
    bool selected = false;
};

/**
    A panel of the mixer for one parameter block: group 1 (20), group 2 (21), the reverb (15),
    the echo (16) or the main strip (22). Message thread.
*/
class MixerGroup : public SectionPage
{
public:
    MixerGroup (VorlaPulsorAudioProcessorEditor& editor, const juce::String& title, int block);

    /** Creates the block's controls; a second call only moves them. */
    void buildControls();

    /** Only the eq's captions: the panel's frame lies in the mixer's background. */
    void paint (juce::Graphics&) override;

private:
    bool built = false;
};

/**
    The right column of the editor (540 × 600): a row per drum slot with its level meter and
    note names, the panels of the two groups, the sends and the main strip, the "sequencer mode"
    and "sequencer page" buttons, and the settings menu's corner (three dots, top right).
    Message thread.
*/
class MixerPage : public GuiPage,
                  public VorlaTextButtonListener
{
public:
    static constexpr int kWidth = 540;
    static constexpr int kHeight = 600;
    static constexpr int kNumRows = 10;
    static constexpr int kRowX = 75;
    static constexpr int kRowTop = 10;
    static constexpr int kRowPitch = 42;
    static constexpr int kPanelTop = 435;
    static constexpr int kFrameIntervalMs = 50;

    /** The note names of the 24 note positions, "C" … "B2". */
    static const juce::StringArray& notePositionNames();

    /** "F" for a slot whose first position is 5, "F, F#" for a hi-hat there. */
    static juce::String noteLabel (int firstPosition, bool hiHat);

    /** What plays a row's slot in the model's note map: its note positions in the classic map
        ("F, F#"), its MIDI note numbers in the General MIDI map ("42 44 46"), "-" for none. */
    static juce::String noteLabelOf (const InstrumentModel& model, int row);

    explicit MixerPage (VorlaPulsorAudioProcessorEditor& editor);
    ~MixerPage() override;

    //==============================================================================
    int rowCount() const noexcept { return kNumRows; }
    MixerSection& getRow (int i) noexcept { return *rows[(size_t) i]; }
    MixerGroup& getPanel (int i) noexcept { return *panels[(size_t) i]; }

    /** Selects row i as the editor's current slot, without announcing it again. */
    void selectRow (int i);

    /** The selected row, or −1. */
    int getSelectedRow() const noexcept;

    /** Deselects every row but except. */
    void deselectOthers (int except);

    KitBrowser& getKitBrowser() noexcept { return kitBrowser; }
    VorlaTextButton& getSaveKitButton() noexcept { return saveKitButton; }
    VorlaTextButton& getLoadKitButton() noexcept { return loadKitButton; }

    /** The row at a point of the page, or −1. */
    int rowAt (juce::Point<int> point) const noexcept;

    VorlaTextButton& getSequencerModeButton() noexcept { return sequencerModeButton; }
    VorlaTextButton& getSequencerPageButton() noexcept { return sequencerPageButton; }

    /** The level a row's meter shows (0..1) and how lit its note name is (rest level..1). */
    float getMeterLevel (int row) const noexcept { return meters[(size_t) row].displayed; }
    float getNoteFlash (int row) const noexcept { return noteFlash[(size_t) row]; }

    /** One meter frame: reads the slots' levels and fades the note labels. */
    void advanceMeters();

    void textButtonClicked (VorlaTextButton&) override;
    void onEvent (int id, int value) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paintOverChildren (juce::Graphics&) override;

    /** Where row i's meter and note label are drawn, in page coordinates. */
    static juce::Rectangle<int> meterArea (int row) noexcept;
    static juce::Rectangle<int> noteLabelArea (int row) noexcept;

private:
    struct LevelMeter
    {
        float displayed = 0.0f, peak = 0.0f;
        int hold = 0;

        void update (float level) noexcept;
    };

    class FrameTimer : public juce::Timer
    {
    public:
        explicit FrameTimer (MixerPage& p) : page (p) {}
        void timerCallback() override { page.advanceMeters(); }

    private:
        MixerPage& page;
    };

    void paintBackground (juce::Graphics&) override;
    void flash (int row);

    std::array<std::unique_ptr<MixerSection>, kNumRows> rows;
    std::array<std::unique_ptr<MixerGroup>, 5> panels;
    VorlaTextButton sequencerModeButton, sequencerPageButton;
    KitBrowser kitBrowser;
    VorlaTextButton saveKitButton, loadKitButton;
    LogoComponent::SlotOfTrigger slotOfTrigger;

    std::array<LevelMeter, kNumRows> meters;
    std::array<float, kNumRows> noteFlash {};
    FrameTimer frameTimer { *this };
};
