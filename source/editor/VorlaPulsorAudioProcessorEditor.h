#pragma once

#include "CalderLookAndFeel.h"
#include "PropertyProxy.h"
#include "plugin/VorlaPulsorAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class GuiPage;
class MixerPage;
class SectionPage;

/**
    The plug-in window: the page of the selected drum slot on the left (460 × 600), the mixer
    page on the right (540 × 600), or the sequencer page over both; all inside one container
    that the "gui size" setting scales with a single transform.

    Events (slot selected 1005, type changed 1019, sequencer page 1020, refresh 1010, size 1022)
    only set flags; the pages are switched at the next tick of the editor's 66 ms timer, which
    also delivers what other threads left for the message thread. The editor never takes the
    processor's callback lock and never waits. Message thread.
*/
class VorlaPulsorAudioProcessorEditor : public juce::AudioProcessorEditor,
                                        public EventListener,
                                        public juce::FileDragAndDropTarget,
                                        private juce::Timer
{
public:
    /** Makes the pages the pages layer provides; a factory that is missing or returns null
        leaves that page out (an empty left column, or no sequencer page). */
    struct PageFactory
    {
        std::function<std::unique_ptr<SectionPage> (VorlaPulsorAudioProcessorEditor&, int drumType, int slot)> drumPage;
        std::function<std::unique_ptr<GuiPage> (VorlaPulsorAudioProcessorEditor&)> sequencerPage;
    };

    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 600;
    static constexpr int kDrumPageWidth = 460;
    static constexpr int kMixerWidth = kWidth - kDrumPageWidth;
    static constexpr int kTimerIntervalMs = 66;
    static constexpr juce::uint32 kLoadingColour = 0xff646464;

    VorlaPulsorAudioProcessorEditor (VorlaPulsorAudioProcessor& processor, PageFactory pages = {});
    ~VorlaPulsorAudioProcessorEditor() override;

    //==============================================================================
    VorlaPulsorAudioProcessor& getProcessor() const noexcept { return processor; }
    CalderLookAndFeel& getCalder() noexcept { return lookAndFeel; }
    PropertyProxy& getSettings() noexcept { return settings; }

    MixerPage* getMixerPage() const noexcept { return mixerPage.get(); }
    SectionPage* getDrumPage() const noexcept { return drumPage.get(); }
    GuiPage* getSequencerPage() const noexcept { return sequencerPage.get(); }
    juce::Component& getPageContainer() noexcept { return pageContainer; }
    int getCurrentSlot() const noexcept { return currentSlot; }

    /** The scale the container is drawn at (1 = 1000 × 600). */
    float getScale() const noexcept { return scale; }

    //==============================================================================
    /** Shows the settings menu at a point of the screen, for the page that asked. */
    void showSettingsMenu (juce::Component& page, juce::Point<int> screenPosition);

    /** Shows the name, version and licence over the window until it is clicked. */
    void showAboutPanel();
    bool isAboutPanelShown() const noexcept;

    /** Takes the "gui_size" setting: the window and its container at that scale. */
    void applyGuiSize();

    /** One tick of the timer: what it runs every 66 ms. */
    void tick();

    //==============================================================================
    /** A dropped kit file loads as the kit; an audio file dropped on a mixer row makes that slot
        a sample slot playing it. False when the file is neither, or lands nowhere it can go.
        position is in the editor's coordinates. */
    bool dropFile (const juce::File& file, juce::Point<int> position);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Ctrl+Z undoes the instance's last edit; Ctrl+Shift+Z and Ctrl+Y redo. */
    bool keyPressed (const juce::KeyPress& key) override;
    void onEvent (int id, int value) override;

private:
    class AboutPanel;

    void timerCallback() override { tick(); }
    void updatePages();
    void rebuildDrumPage();
    void releaseDrumPage();
    void showSequencerPage();
    void hideSequencerPage();
    void setScale (float newScale);
    void applySettingsToLookAndFeel();

    VorlaPulsorAudioProcessor& processor;
    PageFactory pageFactory;
    PropertyProxy settings;
    CalderLookAndFeel lookAndFeel;

    juce::Component pageContainer;
    std::unique_ptr<MixerPage> mixerPage;
    std::unique_ptr<SectionPage> drumPage;
    std::unique_ptr<GuiPage> sequencerPage;
    std::unique_ptr<AboutPanel> aboutPanel;

    bool firstPaint = true;
    bool repaintRequested = false;
    bool slotChanged = true;
    bool showSequencerRequested = false;
    bool hideSequencerRequested = false;
    bool applyingSize = false;
    int currentSlot = 0;
    float scale = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VorlaPulsorAudioProcessorEditor)
};
