#pragma once

#include "editor/ComponentRepaintTimer.h"
#include "editor/GuiPage.h"
#include "editor/LogoComponent.h"
#include "editor/ParameterShower.h"

#include <memory>

/**
    What the pages of the two drawn drums (Morpha and sample player) share: the read-out that
    spells out the control last moved, the slot's logo, the equaliser sliders and the distortion
    knob and type choice with the "warm eq" box.

    The read-out stays quiet for the first second after the page opens, so that the controls
    taking their values flash no text. Choices write their own parameter (event 1001); the page
    only shows what was chosen. Message thread.
*/
class SplineDrumPage : public SectionPage
{
public:
    static constexpr int kEqLow = 0;
    static constexpr int kEqMid = 1;
    static constexpr int kEqHigh = 2;
    static constexpr int kDistortion = 3;
    static constexpr int kDistortionType = 4;

    static constexpr int kQuietMs = 1000;

    /** greeting: what the read-out shows when the page opens ("morpha"). */
    SplineDrumPage (VorlaPulsorAudioProcessorEditor& editor, const juce::String& name, int slot, const juce::String& greeting);
    ~SplineDrumPage() override;

    ParameterShower& getReadout() noexcept { return readout; }
    LogoComponent& getLogo() noexcept { return *logo; }

    /** What the read-out says for the control at index set to value: the page's own text for
        it, else a choice's item, the equaliser's amount, or the value to three decimals. Empty
        for an index without a control. */
    juce::String readoutText (int index, double value) const;

    void onEvent (int id, int value) override;

protected:
    /** The three eq sliders from eqTopLeft down, 10 px apart; the distortion knob and, 50 px
        below it, its type choice. */
    void addEqAndDistortion (juce::Point<int> eqTopLeft, juce::Point<int> distortionKnob, int knobSize);

    /** A control's own text for its value; empty for the standard text. */
    virtual juce::String ownText (int index, double value) const;

    /** Shows text in the read-out now. */
    void showText (const juce::String& text);

    /** Shows the value unless the page opened less than a second ago. */
    void showParameterValue (int index, double value) override;

    /** The "warm eq" box around the eq sliders, with "l", "m", "h" beside them. */
    void drawEqBox (juce::Graphics&) const;

    ComponentRepaintTimer& getRepaintTimer() noexcept { return repaintTimer; }

private:
    ComponentRepaintTimer repaintTimer;
    ParameterShower readout;
    std::unique_ptr<LogoComponent> logo;
    const juce::uint32 createdAt;

    JUCE_DECLARE_NON_COPYABLE (SplineDrumPage)
};
