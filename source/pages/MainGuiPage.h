#pragma once

#include "DrumPage.h"

class MainWaveShower;
class ThumpPlayer;
class ThumpSamples;
class ThumpWaveShower;

/**
    The page of a kick slot: the body with its "sub/fm" group, the thump (a stored transient,
    with its chooser, view and "open" button), the noise, the "warm eq", distortion, "lock to
    note" and "invert phase", and the kick's rendered waveform with its "Save to WAV".

    A chosen thump is decoded on the instance's worker and handed to the slot's thump player
    on the message thread; an unreadable file is named in the read-out and changes nothing.
    The file dialog is the page's member and goes with it. Message thread.
*/
class MainGuiPage : public DrumPage,
                    public ThumpChooserMultiChoiceListener
{
public:
    MainGuiPage (VorlaPulsorAudioProcessorEditor& editor, int slotIndex);
    ~MainGuiPage() override;

    ThumpChooserMultiChoice& getChooser() noexcept { return *chooser; }
    ThumpWaveShower& getThumpView() noexcept { return *thumpView; }
    MainWaveShower& getKickView() noexcept { return *kickView; }
    VorlaTextButton& getOpenButton() noexcept { return openButton; }

    /** Adds a file or folder to the chooser, remembers it in the instance, selects it and
        loads it: what the "open" dialog does with its result. */
    void openUserPath (const juce::File& fileOrFolder);

    void thumpChosen (ThumpChooserMultiChoice&) override;
    void textButtonClicked (VorlaTextButton&) override;
    void onEvent (int id, int value) override;
    void prepareForTypeChange() override;

protected:
    void showParameterValue (int index, double value) override;

private:
    void paintBackground (juce::Graphics&) override;
    std::shared_ptr<ThumpPlayer> thumpPlayer() const;
    void loadThump (const ThumpData& record);
    void thumpDecoded (std::shared_ptr<const ThumpSamples> samples, const ThumpData& record);
    void addRememberedPath();

    std::unique_ptr<ThumpChooserMultiChoice> chooser;
    std::unique_ptr<ThumpWaveShower> thumpView;
    std::unique_ptr<MainWaveShower> kickView;
    VorlaTextButton openButton;
    std::unique_ptr<juce::FileChooser> fileChooser;
};
