#pragma once

#include "SequencerComponet.h"
#include "editor/VorlaTextButton.h"
#include "editor/VorlaTextMultiButton.h"
#include "plugin/EditHistory.h"

#include <optional>

/**
    The full-window sequencer view (1000 × 600): the grid of the displayed pattern with its
    chance knobs, the pattern selector, "autoplay", "copy pattern", "paste pattern", the play
    mode, "shuffle", "sequencer mode" and "main page". The grid and the controls beside it are
    centred vertically on the grid's height, which grows with every hi-hat line.

    Edits go straight into the instance's sequencer settings and patterns; the clock is only
    asked to start, switch or stop at its next block. The sequencer settings are no host
    parameters: nothing here writes one. A refresh of the display (1010), a state load (1008)
    or a type change (1019) shows the model again before the next click. Message thread.
*/
class SequencerPage : public GuiPage,
                      public VorlaTextButtonListener
{
public:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 600;
    static constexpr int kGridX = 165;

    explicit SequencerPage (VorlaPulsorAudioProcessorEditor& editor);
    ~SequencerPage() override;

    SequencerComponet& getSequencerComponent() noexcept { return sequencerComponent; }
    VorlaTextMultiButton& getPatternSelector() noexcept { return patternSelector; }
    VorlaTextButton& getAutoplayButton() noexcept { return autoplayButton; }
    VorlaTextButton& getCopyButton() noexcept { return copyButton; }
    VorlaTextButton& getPasteButton() noexcept { return pasteButton; }
    VorlaTextButton& getSequencerModeButton() noexcept { return sequencerModeButton; }
    VorlaTextButton& getMainPageButton() noexcept { return mainPageButton; }
    MultiChoice& getPlayModeChoice() noexcept { return *playModeChoice; }
    VorlaJuceKnob& getShuffleKnob() noexcept { return *shuffleKnob; }

    /** (500 − grid height) / 2: the grid lies 40 below it. */
    int top() const noexcept;

    /** Every control and the grid as the model has them now. */
    void refreshFromModel();

    void textButtonClicked (VorlaTextButton&) override;
    void onEvent (int id, int value) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    void paintBackground (juce::Graphics&) override;
    void layoutControls();
    void selectPattern (int pattern);
    void switchAutoplay (bool on);
    SequencerSettings& settings() const noexcept;

    SequencerComponet sequencerComponent;
    VorlaTextMultiButton patternSelector;
    VorlaTextButton autoplayButton, copyButton, pasteButton, sequencerModeButton, mainPageButton;
    MultiChoice* playModeChoice = nullptr;
    VorlaJuceKnob* shuffleKnob = nullptr;
    std::optional<EditHistory::ScopedEdit> shuffleDrag;
};
