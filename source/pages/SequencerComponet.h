#pragma once

#include "SequencerGrid.h"
#include "editor/ComponentRepaintTimer.h"
#include "editor/GuiPage.h"

#include <array>
#include <functional>
#include <memory>

class SequencerComponet;

/**
    One slot's line of the sequencer grid: sixteen step buttons, or for a hi-hat two rows of
    them ("open" above "closed"). It draws the grid's model and a click toggles that step in
    the stored pattern. Message thread.
*/
class SequencerButtonLine : public Colorable
{
public:
    SequencerButtonLine (SequencerComponet& grid, int slot);

    int getSlot() const noexcept { return slot; }
    bool isHiHatLine() const noexcept;

    /** The step button at a row and step, in line coordinates. */
    static juce::Rectangle<int> buttonArea (int row, int step) noexcept;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

private:
    /** The row and step under a point, or {-1, -1}. */
    std::pair<int, int> buttonAt (juce::Point<int> p) const noexcept;
    void setHovered (std::pair<int, int> button);

    SequencerComponet& grid;
    const int slot;
    std::pair<int, int> hovered { -1, -1 };
};

/**
    The sequencer grid: a line per user slot showing the displayed pattern, each with a knob for
    its chance of an extra hit and one for its chance of a skipped hit, and the column of the
    step playing while the clock runs through the displayed pattern. It is 540 wide and
    300 + 25 per hi-hat line high; the lines follow the slot types. Message thread.
*/
class SequencerComponet : public GuiPage
{
public:
    static constexpr int kWidth = 540;
    static constexpr int kLineX = 80;
    static constexpr int kStepWidth = 25;
    static constexpr int kRowHeight = 25;
    static constexpr int kLineWidth = SequencerSettings::kStepsPerPattern * kStepWidth;
    static constexpr int kFirstLineTop = 51;
    static constexpr int kBaseHeight = 300;
    static constexpr int kExtraKnobX = 486;
    static constexpr int kSkipKnobX = 511;
    static constexpr int kChanceKnobSize = 23;
    static constexpr int kPlayFrameIntervalMs = 40;

    explicit SequencerComponet (VorlaPulsorAudioProcessorEditor& editor);
    ~SequencerComponet() override;

    SequencerGrid& getGrid() noexcept { return grid; }
    const SequencerGrid& getGrid() const noexcept { return grid; }
    SequencerButtonLine& getLine (int slot) noexcept { return *lines[(size_t) slot]; }
    VorlaJuceKnob& getExtraKnob (int slot) noexcept { return *extraKnobs[(size_t) slot]; }
    VorlaJuceKnob& getSkipKnob (int slot) noexcept { return *skipKnobs[(size_t) slot]; }
    juce::Component& getPlayColumn() noexcept { return playColumn; }

    /** The height the lines need: 300 + 25 per hi-hat line. */
    int gridHeight() const noexcept;

    /** Where a slot's line lies: x 80, width 400, top 51 + 25 · (slot + hi-hat lines above). */
    juce::Rectangle<int> lineArea (int slot) const noexcept;

    int getDisplayedPattern() const noexcept { return grid.getDisplayedPattern(); }
    void showPattern (int pattern);

    /** Lines, their kinds and the chance knobs as the model has them now; the size follows the
        hi-hat lines. */
    void refreshFromModel();

    /** Takes the hi-hat lines from the slot types; when they changed, lays the lines out anew,
        takes the new height and calls onHeightChanged. True when they changed. */
    bool followSlotTypes();

    /** Called after the grid took a new height, for the page to lay itself out around it. */
    std::function<void()> onHeightChanged;

    /** The step the clock plays in the displayed pattern, or −1. */
    int playingStep() const noexcept;

    /** "copy pattern": the displayed pattern into the instance's clipboard. */
    void copyPattern();

    /** "paste pattern": the clipboard into the displayed pattern; false with nothing copied. */
    bool pastePattern();

    void resized() override;

private:
    /** The highlight over the column of the playing step; it follows the clock every frame
        and is hidden while the clock plays elsewhere or stands. */
    class PlayColumn : public Colorable,
                       public ComponentRepaintTimer::Animated
    {
    public:
        explicit PlayColumn (SequencerComponet& grid);
        bool advanceFrame() override;
        void paint (juce::Graphics&) override;

    private:
        SequencerComponet& grid;
    };

    void paintBackground (juce::Graphics&) override;
    void layoutLines();
    void repaintLines();
    SequencerSettings& settings() const noexcept;

    SequencerGrid grid;
    ComponentRepaintTimer repaintTimer { kPlayFrameIntervalMs };
    std::array<std::unique_ptr<SequencerButtonLine>, kNumUserSlots> lines;
    std::array<VorlaJuceKnob*, kNumUserSlots> extraKnobs {};
    std::array<VorlaJuceKnob*, kNumUserSlots> skipKnobs {};
    PlayColumn playColumn { *this };
};
