/*
 * Builds the kick page and carries a chosen thump from the chooser or the "open" dialog through to
 * the slot's thump player. loadThump decodes the record on the model's worker, or inline when
 * there is none, and posts the result back to the message thread. There thumpDecoded rechecks the
 * slot, loads the samples inside an edit-history scope, publishes a parameter change and refreshes
 * the slot and the thump view. The last opened path lives in the model and is added back to the
 * chooser at construction and after each state load. A parameter move redraws the thump view at
 * once and the kick view through a keyed, delayed call.
 */
#include "MainGuiPage.h"

#include "WaveShowers.h"
#include "core/DrumType.h"
#include "editor/VorlaPulsorAudioProcessorEditor.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/kick/KickSlot.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/thump/ThumpCatalogue.h"
#include "voices/thump/ThumpPlayer.h"
#include "voices/thump/ThumpSamples.h"

using namespace ThudraParameters;

namespace
{
// Built from the formats ThumpSamples registers, so the chooser and the dialog offer the file
// types the decoder handles.
AudioFileFilter thumpFiles()
{
    juce::AudioFormatManager formats;
    ThumpSamples::registerFormats (formats);
    return AudioFileFilter::forFormats (formats);
}

// A burst of moves leaves one redraw of the kick's waveform.
constexpr int kRedrawKey = 1;
constexpr int kRedrawDelayMs = 100;
} // namespace

// The chooser is made first because thumpView is tied to it in the body; the member order keeps
// that order. The page passes itself as the chooser's and button's listener.
MainGuiPage::MainGuiPage (VorlaPulsorAudioProcessorEditor& e, int slot)
    : DrumPage (e, "MainGuiPage", slot, DrumType::kKick),
      chooser (std::make_unique<ThumpChooserMultiChoice> ("thumpMultiChoice", getFonts().small, getAggregator(), this, thumpFiles())),
      thumpView (std::make_unique<ThumpWaveShower> (e.getProcessor(), slot, "thumpWaveShower")),
      kickView (std::make_unique<MainWaveShower> (e.getProcessor(), slot, "mainWaveShower")),
      openButton ("open", getFonts().small, getAggregator(), this, false)
{
    const auto offset = parameterOffset();

    // The body column is always the wide one, with its "sub/fm" group.
    placeKnob (42, 60, kStartPitch, "start pitch", 50, 0, offset);
    placeKnob (42, 130, kEndPitch, "end pitch", 50, 0, offset);
    placeKnob (42, 235, kPitchSpeed, "pitch speed", 50, 0, offset);
    placeKnob (42, 305, kTime, "time", 50, 0, offset);
    placeKnob (42, 375, kClick, "click", 50, 0, offset);
    placeKnob (137, 65, kPm, "pm", 30, 0, offset);
    placeKnob (137, 105, kTune, "tune", 30, 0, offset);
    placeKnob (137, 145, kSubMix, "sub mix", 30, 0, offset);
    placeKnob (137, 185, kEnv, "env", 30, 1, offset);
    placeKnob (127, 250, kPitchShape, "pitch shape", 50, 0, offset);
    placeKnob (232, 190, kThumpVol, "volume", 50, 0, offset);
    placeKnob (232, 260, kThumpLength, "length", 50, 0, offset);
    placeKnob (232, 330, kThumpColor, "color", 50, 0, offset);
    placeKnob (362, 50, kNoiseVol, "volume", 50, 0, offset);
    placeKnob (362, 120, kNoiseLength, "length", 50, 0, offset);
    placeKnob (362, 190, kNoiseColor, "color", 50, 0, offset);
    addDistortion (362, 325, kDist, 363, 375, kDistType);
    addEqSliders (345, 290, kLowEq);

    addToggle ("lock to note", { 25, 200, 85, 25 }, kLockToNote);
    addToggle ("invert phase", { 25, 445, 90, 25 }, kInvertPhase);

    thumpView->setBounds (210, 50, 100, 70);
    thumpView->setChooser (chooser.get());
    addAndMakeVisible (*thumpView);

    chooser->setRecords (ThumpCatalogue::plain());
    chooser->setBounds (210, 130, 100, 15);
    addAndMakeVisible (*chooser);

    // When the slot holds a kick, the chooser opens on the name of the thump that plays now;
    // otherwise it keeps its default.
    if (auto player = thumpPlayer())
        chooser->selectByName (ThumpChooserMultiChoice::displayNameOf (player->currentThump()));

    openButton.setBounds (220, 155, 75, 25);
    addAndMakeVisible (openButton);

    kickView->setBounds (10, 490, 440, 100);
    // The kick view's messages go to the page's read-out.
    kickView->onMessage = [this] (const juce::String& text) { say (text); };
    addAndMakeVisible (*kickView);

    // After a state load, onEvent adds back the path the restored model remembers.
    subscribeTo (EventIds::kStateLoaded);
    addRememberedPath();

    finishPage ("kick", { 200, 410, 220, 80 }, { 325, 390, 125, 16 });
}

MainGuiPage::~MainGuiPage()
{
    stopListening();
}

// Returns null once the slot holds another drum type, so every caller stops before it touches the
// player.
std::shared_ptr<ThumpPlayer> MainGuiPage::thumpPlayer() const
{
    auto& slot = getProcessor().getEngine().getSlot (getSlotIndex());
    auto* kick = slot.getType() == DrumType::kKick ? slot.getContentsAs<KickSlotContents>() : nullptr;
    return kick != nullptr ? kick->getThumpPlayer() : nullptr;
}

// Resetting the dialog drops its callback along with it, and both views stop drawing the slot
// before its contents change.
void MainGuiPage::prepareForTypeChange()
{
    fileChooser.reset();
    thumpView->setDisabled (true);
    kickView->setDisabled (true);
}

void MainGuiPage::paintBackground (juce::Graphics& g)
{
    GuiPage::paintBackground (g);
    drawSectionBox (g, { 10.0f, 10.0f, 180.0f, 470.0f }, 10.0f, "body");
    drawSectionBox (g, { 120.0f, 40.0f, 60.0f, 200.0f }, 6.0f, "sub/fm", true);
    drawSectionBox (g, { 200.0f, 10.0f, 120.0f, 405.0f }, 10.0f, "thump");
    drawSectionBox (g, { 330.0f, 10.0f, 120.0f, 260.0f }, 10.0f, "noise");
    drawEqCaptions (g, kLowEq);
}

void MainGuiPage::showParameterValue (int index, double value)
{
    DrumPage::showParameterValue (index, value);

    thumpView->refresh();

    // A retired page schedules nothing, because the delayed call captures this.
    if (! isRetired())
        callAfterDelay ([this] { kickView->refresh(); }, kRedrawDelayMs, kRedrawKey);
}

//==============================================================================
void MainGuiPage::thumpChosen (ThumpChooserMultiChoice& c)
{
    if (const auto* record = c.getSelectedRecord())
        loadThump (*record);
}

void MainGuiPage::loadThump (const ThumpData& record)
{
    // With no worker, the file is decoded synchronously on the message thread.
    auto worker = getProcessor().getModel().worker;
    // The SafePointer lets the posted result find out whether the page still exists when it
    // arrives.
    const SafePointer<MainGuiPage> page (this);

    if (worker == nullptr)
    {
        thumpDecoded (ThumpSamples::decode (record), record);
        return;
    }

    // A file may be long or compressed: it is decoded away from the message thread.
    worker->post ([page, record]
                  {
                      // The record is captured by value, so the worker does not depend on the
                      // caller's copy.
                      auto samples = ThumpSamples::decode (record);
                      juce::MessageManager::callAsync ([page, record, samples]
                                                       {
                                                           // The page may have been deleted while the file was
                                                           // decoding; the result is then dropped.
                                                           if (page != nullptr)
                                                               page->thumpDecoded (samples, record);
                                                       });
                  });
}

void MainGuiPage::thumpDecoded (std::shared_ptr<const ThumpSamples> samples, const ThumpData& record)
{
    auto player = thumpPlayer();

    // The player is fetched again on arrival, because the slot may have changed type during
    // decoding.
    if (player == nullptr || isRetired())
        return;

    // Null samples mean the decode failed: the name goes to the read-out and the player keeps its
    // thump.
    if (samples == nullptr)
    {
        say ("cannot read " + ThumpChooserMultiChoice::displayNameOf (record));
        return;
    }

    // The load, the published change and the slot refresh all run while this ScopedEdit is held on
    // the processor's edit history.
    const EditHistory::ScopedEdit edit (getProcessor().getEditHistory());
    player->loadDecoded (samples, record);
    getAggregator()->publish (EventIds::kParamChanged, 0);
    getProcessor().getEngine().refreshSlot (getSlotIndex());
    thumpView->refresh();
}

void MainGuiPage::openUserPath (const juce::File& fileOrFolder)
{
    chooser->addUserPath (fileOrFolder);
    // The path is remembered before the read is checked, so a file that fails to read is still
    // remembered.
    getProcessor().getModel().lastOpenedThumpFileOrDir = fileOrFolder.getFullPathName();

    // A folder is only added. A file that the chooser cannot select is reported, and nothing is
    // loaded.
    if (fileOrFolder.existsAsFile() && ! chooser->selectByPath (fileOrFolder.getFullPathName()))
    {
        say ("cannot read " + fileOrFolder.getFileName());
        return;
    }

    // After a folder is added, whatever record the chooser then has selected is loaded.
    if (const auto* record = chooser->getSelectedRecord())
        loadThump (*record);
}

void MainGuiPage::addRememberedPath()
{
    const auto& remembered = getProcessor().getModel().lastOpenedThumpFileOrDir;

    // Only a path that exists is looked at, and a folder only once.
    if (remembered.isEmpty() || ! juce::File::isAbsolutePath (remembered))
        return;

    const juce::File path (remembered);

    // A remembered path equal to the chooser's last folder is skipped, and so is a path that no
    // longer exists.
    if (path != chooser->getLastFolder() && (path.isDirectory() || path.existsAsFile()))
        chooser->addUserPath (path);
}

void MainGuiPage::textButtonClicked (VorlaTextButton& button)
{
    // Buttons other than "open" go to the base page.
    if (&button != &openButton)
    {
        DrumPage::textButtonClicked (button);
        return;
    }

    if (fileChooser != nullptr)
        return; // the dialog is open already

    // The dialog starts in the chooser's last folder, or in the user's home folder when that is no
    // folder.
    auto start = chooser->getLastFolder();

    if (! start.isDirectory())
        start = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    // JUCE's own file browser is used rather than the system dialog.
    constexpr bool useNativeDialog = false;
    fileChooser = std::make_unique<juce::FileChooser> ("Please select file (.wav/mp3) or folder you want to open", start,
                                                       chooser->getFileFilter().chooserWildcards(), useNativeDialog);

    constexpr auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::canSelectDirectories;

    // The dialog is the page's member: a page that goes closes it and drops this callback.
    fileChooser->launchAsync (flags, [this] (const juce::FileChooser& dialog)
                              {
                                  // The result is read before the reset destroys the dialog. A
                                  // cancelled dialog gives an empty File, which opens nothing.
                                  const auto chosen = dialog.getResult();
                                  // Clearing the member lets the next click open a new dialog.
                                  fileChooser.reset();

                                  if (chosen != juce::File())
                                      openUserPath (chosen);
                              });
}

void MainGuiPage::onEvent (int id, int value)
{
    // The remembered path is added back before the base page handles the event.
    if (id == EventIds::kStateLoaded)
        addRememberedPath();

    DrumPage::onEvent (id, value);
}
