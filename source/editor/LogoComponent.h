#pragma once

#include "Colorable.h"
#include "ComponentRepaintTimer.h"

#include <functional>

class VorlaPulsorAudioProcessor;

/**
    The product logo on each drum page. A click plays the page's slot (event 1015, taken by the
    audio thread at its next block) and the logo dips and springs back; a right or modifier
    click spins it; dragging tilts it; it pulses whenever its slot is triggered (event 1014).
    The text is drawn once into an image that the animation only transforms. Message thread.
*/
class LogoComponent : public Colorable,
                      public ComponentRepaintTimer::Animated
{
public:
    /** The slot a trigger value (event 1014) belongs to, −1 for none. */
    using SlotOfTrigger = std::function<int (int triggerValue)>;

    LogoComponent (const juce::String& name, const juce::Font& titleFont, const juce::Font& versionFont,
                   std::shared_ptr<EventAggregator> aggregator, ComponentRepaintTimer& repaintTimer, int slotIndex,
                   SlotOfTrigger slotOfTrigger);
    ~LogoComponent() override;

    /** The engine's reading of event 1014: a note position, or a slot index while the
        sequencer plays. */
    static SlotOfTrigger slotsOf (VorlaPulsorAudioProcessor& processor);

    /** "version 2.4" for version 2.4.0. */
    static juce::String versionLine (const juce::String& version);

    double getScale() const noexcept { return scale; }
    double getRotation() const noexcept { return rotation; }
    bool isSpinning() const noexcept { return spinMode; }

    bool advanceFrame() override;
    void onEvent (int id, int value) override;

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    void renderText (float pixelScale, juce::Colour colour);
    void startAnimation();

    juce::Font titleFont, versionFont;
    ComponentRepaintTimer& repaintTimer;
    const int slotIndex;
    SlotOfTrigger slotOfTrigger;

    juce::Image textImage;
    float textImageScale = 1.0f;
    juce::Colour textImageColour;

    double scale = 1.0, rotation = 0.0;
    bool spinMode = false;
    double spinSpeed = 0.0, spinPhase = 0.0, wobblePhase = 0.0;
    int lastDragDistance = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogoComponent)
};
