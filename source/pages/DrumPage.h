#pragma once

#include "editor/ComponentRepaintTimer.h"
#include "editor/DrumPresetBrowser.h"
#include "editor/GuiPage.h"
#include "editor/LogoComponent.h"
#include "editor/ParameterShower.h"
#include "editor/ThumpChooserMultiChoice.h"
#include "editor/VorlaTextButton.h"

#include <memory>
#include <vector>

/**
    What the drum pages (kick, snare, tom, hi-hat, cymbal, Morpha, sample player) share: the
    read-out that spells out the control last moved (ParameterReadout's texts), the logo, the
    switches ("lock to note"), the distortion and eq controls, and an empty row (headerRow) where
    per-drum buttons may go.

    Read-outs stay quiet for the first second, so that nothing flashes while the page settles.
    A read-out is only shown for an index that has a control on the page. Message thread.
*/
class DrumPage : public SectionPage,
                 public VorlaTextButtonListener
{
public:
    static constexpr int kWidth = 460;
    static constexpr int kHeight = 600;
    static constexpr juce::uint32 kQuietMs = 1000;

    /** The read-out's place on every drum page. */
    static constexpr int kShowerX = 50, kShowerY = 100, kShowerWidth = 360, kShowerHeight = 45;

    DrumPage (VorlaPulsorAudioProcessorEditor& editor, const juce::String& name, int slotIndex, int drumType);
    ~DrumPage() override;

    int getDrumType() const noexcept { return drumType; }
    ParameterShower& getShower() noexcept { return shower; }
    LogoComponent& getLogo() noexcept { return logo; }

    /** The row at the head of the page (left free by every page's layout) holding the preset
        browser; it lets clicks through where it has no child. */
    juce::Component& getHeaderRow() noexcept { return headerRow; }

    /** The slot's preset name with its arrows and list, in the header row. */
    DrumPresetBrowser& getPresetBrowser() noexcept { return presetBrowser; }

    /** The switch captioned name ("lock to note", "invert phase"), or null. */
    VorlaTextButton* getToggle (const juce::String& name) const noexcept;

    /** Shows text in the read-out at once (messages of the page's choosers and views). */
    void say (const juce::String& text);

    /** The read-out's text for the control at index set to value, as showParameterValue shows
        it; empty for an index without a control. */
    juce::String readoutFor (int index, double value) const;

    bool isReady() const noexcept { return ready; }

    void textButtonClicked (VorlaTextButton&) override;
    void onEvent (int id, int value) override;

protected:
    /** Places the read-out (with its starting text), the logo and the header row with the
        preset browser, and starts the quiet second. The last step of a page's constructor. */
    void finishPage (const juce::String& startText, juce::Rectangle<int> logoBounds, juce::Rectangle<int> headerRowBounds);

    /** A switch captioned name at bounds, on while parameter index of the block is above 0. */
    VorlaTextButton& addToggle (const juce::String& name, juce::Rectangle<int> bounds, int index);

    /** The distortion amount knob (no caption) of knobSize and its type choice below it. */
    void addDistortion (int knobX, int knobY, int amountIndex, int choiceX, int choiceY, int typeIndex, int knobSize = 50);

    /** The three "warm eq" sliders, 10 pixels apart from y; indices first, first + 1, first + 2. */
    void addEqSliders (int x, int y, int firstIndex);

    /** "warm eq" above the sliders and "l", "m", "h" left of them. */
    void drawEqCaptions (juce::Graphics&, int firstIndex) const;

    /** The same captions on a box around the sliders, "l", "m", "h" inside it: the drawn drums'
        pages, where the sliders sit among other controls. */
    void drawEqBox (juce::Graphics&, int firstIndex) const;

    void showParameterValue (int index, double value) override;

    /** The page's timer for the read-out's and the logo's frames. */
    ComponentRepaintTimer repaintTimer;

private:
    void refreshToggles();

    struct Toggle
    {
        std::unique_ptr<VorlaTextButton> button;
        int index;
    };

    const int drumType;
    ParameterShower shower;
    LogoComponent logo;
    juce::Component headerRow;
    DrumPresetBrowser presetBrowser;
    std::vector<Toggle> toggles;
    juce::uint32 createdAt = 0;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE (DrumPage)
};

//==============================================================================
class GrainWaveShower;

/**
    A drum page with a grain texture (snare, hi-hat, cymbal): the source chooser over the
    drum's list of samples and the view of the texture. A chosen source is built on the
    instance's worker and swapped in whole at the start of a block; the page never waits for
    it. Message thread.
*/
class GrainDrumPage : public DrumPage,
                      public ThumpChooserMultiChoiceListener
{
public:
    GrainDrumPage (VorlaPulsorAudioProcessorEditor& editor, const juce::String& name, int slotIndex, int drumType,
                   const juce::String& chooserName, const juce::String& viewName, const std::vector<ThumpData>& sources);
    ~GrainDrumPage() override;

    ThumpChooserMultiChoice& getChooser() noexcept { return *chooser; }
    GrainWaveShower& getGrainView() noexcept { return *grainView; }

    /** The name of the source the slot's texture is built from; empty while the slot is of
        another type. */
    juce::String currentSourceName() const;

    void thumpChosen (ThumpChooserMultiChoice&) override;

protected:
    /** The view at (x, 50, 100, 70) and the chooser under it, showing the current source. */
    void placeGrainControls (int x);

private:
    std::unique_ptr<ThumpChooserMultiChoice> chooser;
    std::unique_ptr<GrainWaveShower> grainView;
};
