#pragma once

#include "SampleViews.h"
#include "DrumPage.h"
#include "SplineOscillatorEditor.h"
#include "editor/AudioFileFilter.h"
#include "editor/ThumpChooserMultiChoice.h"
#include "editor/VorlaTextButton.h"
#include "voices/sample/SamplePlayerParameters.h"

class SampleSlot;

/**
    The page of a sample-player slot: the loaded sample's waveform with the play position and,
    over it, the amplitude envelope; the sample chooser that steps through a folder's files, the
    "open" button, the "amplitude envelope" and "tune lock note" toggles, the "tune" knob, the
    equaliser and the distortion. Audio files dropped on the page load as if chosen; several
    dropped together load the first and become the list the chooser steps through.

    A sample that cannot be read leaves the slot as it was and says why in the read-out;
    stepping skips such files and wraps around. The page writes parameters, the shape and the
    slot's sample only; the slot follows the tune by itself. Message thread.
*/
class SamplePlayerPage : public DrumPage,
                         public ThumpChooserMultiChoiceListener,
                         public juce::FileDragAndDropTarget
{
public:
    static constexpr int kTune = SamplePlayerParameters::kTune;
    static constexpr int kTuneLockNote = SamplePlayerParameters::kTuneLockNote;

    static constexpr int kTuneKnobSize = 50;
    static constexpr double kSemitoneStep = 1.0 / 24.0;
    static constexpr double kFineStep = 0.001;

    SamplePlayerPage (VorlaPulsorAudioProcessorEditor& editor, int slot);
    ~SamplePlayerPage() override;

    SamplePlayerWaveShower& getWaveView() noexcept { return waveView; }
    SamplePositionShower& getPositionView() noexcept { return positionView; }
    SplineOscillatorEditor& getEnvelopeEditor() noexcept { return envelopeEditor; }
    ThumpChooserMultiChoice& getChooser() noexcept { return chooser; }
    VorlaTextButton& getOpenButton() noexcept { return openButton; }
    VorlaTextButton& getEnvelopeButton() noexcept { return envelopeButton; }
    VorlaTextButton& getLockButton() noexcept { return lockButton; }

    /** What the open dialog does with the file or folder picked: a folder replaces the list
        with its audio files and loads the first readable one; a file is added and loaded. */
    void openChosen (const juce::File& fileOrFolder);

    /** The files of a drop that the loader may read, in the order given. */
    juce::Array<juce::File> audioFilesAmong (const juce::StringArray& paths) const;

    void textButtonClicked (VorlaTextButton&) override;
    void thumpChosen (ThumpChooserMultiChoice&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void prepareForTypeChange() override;
    void onEvent (int id, int value) override;

protected:
    void paintBackground (juce::Graphics&) override;

private:
    SampleSlot* slot() const;
    SplineShapeAccess shapeAccess();

    /** Replaces the list the chooser steps through and keeps it in the slot. */
    void setList (const juce::Array<juce::File>& files);

    /** A slot with no list (rebuilt by a state load) lists the last file or folder opened. */
    void restoreListAfterLoad();

    /** The folder the open dialog starts in: where the last file came from, else home. */
    juce::File dialogStart() const;

    /** Loads the chooser's entry at index; when it cannot be read, tries the next ones in
        direction (none: only that one) until one loads, wrapping around. The chooser shows
        what the slot plays afterwards. */
    bool loadEntry (int index, int direction);

    /** Shows the slot's list and its sample, the toggles' states and which controls apply. */
    void updateWidgets();
    void setTuneStep (bool lockedToNotes);

    /** Why a file did not load, in words. */
    static juce::String problemWith (const ThumpData& reference);

    AudioFileFilter fileFilter;
    SamplePlayerWaveShower waveView;
    SamplePositionShower positionView;
    SplineOscillatorEditor envelopeEditor;
    ThumpChooserMultiChoice chooser;
    VorlaTextButton openButton, envelopeButton, lockButton;
    AudioFileChooser fileChooser;
    int shownIndex = -1; // the chooser entry the slot plays, −1 for none

    JUCE_DECLARE_NON_COPYABLE (SamplePlayerPage)
};
