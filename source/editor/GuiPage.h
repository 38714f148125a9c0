#pragma once

#include "CalderLookAndFeel.h"
#include "Colorable.h"
#include "MultiChoice.h"
#include "ParameterBinding.h"
#include "VorlaJuceKnob.h"
#include "VorlaJuceSlider.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

class PropertyProxy;
class VorlaPulsorAudioProcessor;
class VorlaPulsorAudioProcessorEditor;

/**
    The base of every page and of every panel that binds controls to parameters.

    A page knows its editor (and through it the processor, the fonts, the textures and the
    settings), keeps its controls in tables indexed by control index 0..49, and binds each to
    one host parameter, offset + index: only a user's gesture writes it (begin, values, end), and
    a change from the host or a state is shown without writing back. Parameter changes (1000)
    refresh the control bound to that parameter; a refresh of the display (1010 with a value
    above 0) re-reads every control and the knob settings, and any 1010 redraws the page's
    background picture.

    The static look of a page is drawn by paintBackground into a picture kept at the pixel scale
    it is shown at, so nothing blurs under the editor's scale or a host's HiDPI factor. Delayed
    calls run on the page's own timer and are dropped with the page; nothing in a page waits.
    Message thread.
*/
class GuiPage : public Colorable,
                private juce::Timer
{
public:
    static constexpr int kNumControls = 50;
    static constexpr int kTimerIntervalMs = 1000;

    GuiPage (VorlaPulsorAudioProcessorEditor& editor, const juce::String& name);
    ~GuiPage() override;

    //==============================================================================
    VorlaPulsorAudioProcessorEditor& getEditor() const noexcept { return editor; }
    VorlaPulsorAudioProcessor& getProcessor() const noexcept { return processor; }
    PropertyProxy& getSettings() const noexcept;

    /** The editor's fonts (small 9, button 14, medium 17, large 29 px) and textures. */
    const EditorFonts& getFonts() const noexcept;
    const ImageSet& getImages() const noexcept;

    /** The editor's look and feel, whether or not the page is on screen yet. */
    CalderLookAndFeel& getCalder() const noexcept;

    //==============================================================================
    // Controls bound to parameter offset + index (index 0..49). The add functions replace a
    // control at that index; the place functions move an existing one (keeping its size) and
    // otherwise add it.

    /** A knob of size × size at (x, y); kind 0 normal, 1 bipolar. A non-empty name gets a
        caption under the knob. */
    VorlaJuceKnob& addKnob (int x, int y, int index, const juce::String& name, int size, int kind, int offset);
    VorlaJuceKnob& placeKnob (int x, int y, int index, const juce::String& name, int size, int kind, int offset);

    /** A 100 × 10 horizontal slider, centred (its bar grows from the middle). */
    VorlaJuceSlider& addSlider (int x, int y, int index, const juce::String& name, int offset);
    VorlaJuceSlider& placeSlider (int x, int y, int index, const juce::String& name, int offset);

    /** A choice of width × 11 in the small font. It writes its parameter itself (as one gesture)
        and announces the change with event 1001. */
    MultiChoice& addChoice (int x, int y, int width, int index, const juce::StringArray& items,
                            const juce::StringArray& menuItems, int offset);
    MultiChoice& placeChoice (int x, int y, int width, int index, const juce::StringArray& items,
                              const juce::StringArray& menuItems, int offset);

    /** The "mono"/"stereo" choice of a drum page, parameter 39, at (390, 570). */
    MultiChoice& addStereoChoice (int offset);

    /** A choice bound to no parameter: callback runs after each user's change. Placed at
        (725, y) with width 0; the caller sets its bounds. */
    MultiChoice& addChoiceWithCallback (int y, const juce::StringArray& items, const juce::StringArray& menuItems,
                                        std::function<void (MultiChoice&)> callback);

    /** A knob bound to no parameter: callback runs on its mouse events (see VorlaJuceKnob). */
    VorlaJuceKnob& addKnobWithCallback (int x, int y, const juce::String& name, VorlaJuceKnob::MouseCallback callback,
                                        double initialValue, int size);

    VorlaJuceKnob* getKnob (int index) const noexcept;
    juce::Label* getKnobLabel (int index) const noexcept;
    VorlaJuceSlider* getSlider (int index) const noexcept;
    MultiChoice* getChoice (int index) const noexcept;

    /** The knob, else the slider, else the choice at index; null for none or above 49. */
    juce::Component* findControl (int index) const noexcept;

    /** Shows every bound control's parameter as it is now. */
    void refreshAllControls();

    /** Shows the parameter of the control at index as it is now. */
    void refreshControl (int index);

    /** Every knob takes the drag style and velocity mode of the settings. */
    void applyKnobSettings();

    //==============================================================================
    // Drawing for paintBackground and paint (the looks are the look and feel's).

    void drawSectionBox (juce::Graphics&, juce::Rectangle<float> box, float corner, const juce::String& title,
                         bool compact = false, float titleIndent = 0.0f) const;
    void drawPanel (juce::Graphics&, juce::Rectangle<float> box, float corner, const juce::String& title) const;

    /** Text above the slider (else the choice) at index, or above component when index is −1:
        in the large font centred, or the small font left-justified. */
    void drawCaptionAbove (juce::Graphics&, int index, const juce::String& text, bool large,
                           const juce::Component* component = nullptr) const;

    /** Text right-justified in the 96 pixels left of the slider (else the choice) at index. */
    void drawCaptionLeft (juce::Graphics&, int index, const juce::String& text) const;

    /** Marks the background picture stale and repaints. */
    void invalidateBackground();

    //==============================================================================
    /** Opens the settings menu where the click was. */
    void openSettingsMenu (const juce::MouseEvent& click);

    /** A full page's way to the settings menu: the kMenuCorner square at its top right, with
        three dots. */
    static constexpr int kMenuCorner = 30;
    bool isInMenuCorner (juce::Point<int> p) const noexcept;
    void drawMenuCorner (juce::Graphics&) const;

    /** True for a right click or a click with shift, control or alt: the settings menu's. */
    static bool isMenuClick (const juce::MouseEvent&) noexcept;

    /** Runs f once, at least delayMs from now, on the message thread; a call with a non-zero key
        replaces the queued call with the same key. Queued calls go with the page. */
    void callAfterDelay (std::function<void()> f, int delayMs, int key);

    //==============================================================================
    void onEvent (int id, int value) override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

protected:
    /** The page's static look: the standard page background unless a page draws more. */
    virtual void paintBackground (juce::Graphics&);

    /** The parameter of the control at index was written by the user (value 0..1). */
    virtual void showParameterValue (int index, double value);

private:
    struct Control
    {
        std::unique_ptr<VorlaJuceKnob> knob;
        std::unique_ptr<juce::Label> knobLabel;
        std::unique_ptr<SliderParameterBinding> knobBinding; // after the knob: goes first
        std::unique_ptr<VorlaJuceSlider> slider;
        std::unique_ptr<SliderParameterBinding> sliderBinding;
        std::unique_ptr<MultiChoice> choice;
        int knobParameter = -1, sliderParameter = -1, choiceParameter = -1;
    };

    struct DelayedCall
    {
        std::function<void()> function;
        juce::uint32 dueMs = 0;
        int key = 0;
    };

    void timerCallback() override;
    void runDueCalls();
    void scheduleTimer();
    juce::AudioProcessorParameter* parameterAt (int index) const;
    std::unique_ptr<SliderParameterBinding> bind (juce::Slider&, int index, int parameter);
    Control* controlAt (int index) noexcept;
    const Control* controlAt (int index) const noexcept;
    juce::Component* captionTarget (int index) const noexcept;

    VorlaPulsorAudioProcessorEditor& editor;
    VorlaPulsorAudioProcessor& processor;

    std::array<Control, kNumControls> controls;
    std::vector<std::unique_ptr<VorlaJuceKnob>> callbackKnobs;
    std::vector<std::unique_ptr<juce::Label>> callbackLabels;
    std::vector<std::unique_ptr<MultiChoice>> callbackChoices;
    std::vector<DelayedCall> delayedCalls;

    juce::Image background;
    float backgroundScale = 0.0f;
    bool backgroundDirty = true;

    JUCE_DECLARE_NON_COPYABLE (GuiPage)
};

/**
    A page that belongs to one parameter block: a drum slot (0..9) or a mixer block (15, 16,
    20, 21, 22). Its controls bind parameter block · 50 + index. Message thread.
*/
class SectionPage : public GuiPage
{
public:
    SectionPage (VorlaPulsorAudioProcessorEditor& editor, const juce::String& name, int slotIndex);

    int getSlotIndex() const noexcept { return slotIndex; }

    /** The first parameter of the block: slotIndex · 50. */
    virtual int parameterOffset() const noexcept;

    /** The editor is about to give the slot another type: the page is already disabled and
        hidden and goes at the editor's next tick. Drop what belongs to the old type. */
    virtual void prepareForTypeChange() {}

    /** Set by the editor before prepareForTypeChange; never cleared. */
    bool isRetired() const noexcept { return retired; }
    void retire();

private:
    const int slotIndex;
    bool retired = false;
};
