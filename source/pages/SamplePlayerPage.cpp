/*
 * Builds the sample player page and routes sample files from the open dialog, a drop or a chooser
 * step into the slot. openChosen handles a single file or a folder, and setList stores the files
 * of a folder or a drop as the slot's browse list. loadEntry walks that list, loading the first
 * entry that loads and otherwise saying why it could not. updateWidgets rebuilds the chooser from
 * the browse list plus the current or missing sample. It also syncs the envelope and lock buttons
 * and the tune step, and records shownIndex, which thumpChosen uses to tell a step from a menu
 * pick. The slot is looked up on each use and is null once the page is retired.
 */
#include "SamplePlayerPage.h"

#include "core/DrumType.h"
#include "editor/ParameterBinding.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/sample/SampleLoader.h"
#include "voices/sample/SampleSlot.h"

#include <cmath>

namespace
{
const juce::Rectangle<int> kWaveBounds (20, 50, 420, 100);
// The controls stack below the wave: chooser at y 160, open button at 185, envelope and lock
// buttons at 220.
const juce::Rectangle<int> kChooserBounds (155, kWaveBounds.getBottom() + 10, 150, 15);
const juce::Rectangle<int> kOpenBounds (20, kChooserBounds.getBottom() + 15, 75, 25);
const juce::Rectangle<int> kEnvelopeBounds (kOpenBounds.getX(), kOpenBounds.getY() + 35, 200, 25);
const juce::Rectangle<int> kLockBounds (320, kEnvelopeBounds.getY(), 120, 25);
const juce::Point<int> kEqTopLeft (180, 280);
const juce::Point<int> kDistortionKnob (203, 330);
constexpr int kDistortionKnobSize = 46;
constexpr int kChoiceWidth = 50;
constexpr int kChoiceBelowKnob = 50;
const juce::Rectangle<int> kLogoBounds (120, 520, 220, 80);

const juce::Rectangle<float> kSampleBox (10.0f, 15.0f, 440.0f, 390.0f);
constexpr float kBoxCorner = 5.0f;

// A function-local static, so every page instance and every slot shares one start folder.
juce::File& lastFolder()
{
    // Where the open dialog starts: the folder used last, while the plug-in is loaded.
    static juce::File folder;
    return folder;
}

// The same filter drives the chooser, the dialog and the drag checks, so all three accept the same
// files.
AudioFileFilter readableFiles()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    return AudioFileFilter::forFormats (formats);
}
} // namespace

SamplePlayerPage::SamplePlayerPage (VorlaPulsorAudioProcessorEditor& e, int slotIndex)
    : DrumPage (e, "SamplePlayerPage", slotIndex, DrumType::kSample),
      fileFilter (readableFiles()),
      waveView (getProcessor(), slotIndex, "samplePlayerWaveShower"),
      positionView (getProcessor(), slotIndex),
      envelopeEditor ("sampleSplineEditor", getAggregator(), shapeAccess(), getFonts().small),
      chooser ("sampleChooser", getFonts().small, getAggregator(), this, fileFilter),
      openButton ("open", getFonts().button, getAggregator(), this, false),
      envelopeButton ("amplitude envelope", getFonts().button, getAggregator(), this, true),
      lockButton ("tune lock note", getFonts().button, getAggregator(), this, true),
      fileChooser ("Please select file (.wav/mp3) or folder you want to open", fileFilter)
{
    // All three views share one rectangle and are stacked in this order, so the envelope editor
    // lies on top.
    for (juce::Component* view : { (juce::Component*) &waveView, (juce::Component*) &positionView, (juce::Component*) &envelopeEditor })
    {
        view->setBounds (kWaveBounds);
        addAndMakeVisible (*view);
    }

    // The play trail passes the mouse on to the envelope, or to the wave view's menu.
    positionView.setInterceptsMouseClicks (false, false);

    chooser.setBounds (kChooserBounds);
    addAndMakeVisible (chooser);
    openButton.setBounds (kOpenBounds);
    envelopeButton.setBounds (kEnvelopeBounds);
    lockButton.setBounds (kLockBounds);

    for (auto* button : { &openButton, &envelopeButton, &lockButton })
        addAndMakeVisible (*button);

    const auto offset = parameterOffset();
    // The tune knob is centred under the lock button: x = 380 - kTuneKnobSize / 2, y = 245 + 8 =
    // 253.
    addKnob (kLockBounds.getCentreX() - kTuneKnobSize / 2, kLockBounds.getBottom() + 8, kTune, "tune", kTuneKnobSize, 0, offset);
    addEqSliders (kEqTopLeft.x, kEqTopLeft.y, SamplePlayerParameters::kLowEq);
    addDistortion (kDistortionKnob.x, kDistortionKnob.y, SamplePlayerParameters::kDist, kDistortionKnob.x + (kDistortionKnobSize - kChoiceWidth) / 2,
                   kDistortionKnob.y + kChoiceBelowKnob, SamplePlayerParameters::kDistType, kDistortionKnobSize);
    addStereoChoice (offset);

    chooser.setCaption ("please load a sample");
    waveView.onMessage = [this] (const juce::String& text) { say (text); };

    // The chooser, buttons and tune step show the slot's state as the page opens.
    updateWidgets();
    finishPage ("sample player", kLogoBounds, {});
}

SamplePlayerPage::~SamplePlayerPage()
{
    stopListening();
}

SampleSlot* SamplePlayerPage::slot() const
{
    // Looked up at each use: after a type change the slot holds other contents.
    return isRetired() ? nullptr : getProcessor().getEngine().getSlot (getSlotIndex()).getContentsAs<SampleSlot>();
}

SplineShapeAccess SamplePlayerPage::shapeAccess()
{
    return { [this]
             {
                 auto* s = slot();
                 return s != nullptr ? s->getSampleShape() : SplineShape {};
             },
             [this] (const SplineShape& shape)
             {
                 // The slot renders the envelope for the sample and shapes it in the background.
                 if (auto* s = slot())
                     s->applySampleShape (shape);
             } };
}

//==============================================================================
juce::String SamplePlayerPage::problemWith (const ThumpData& reference)
{
    // The checks run in order: no data in memory and no file means not found, then too large, then
    // a readable file with no samples. Anything else gets the generic message.
    const juce::File file (reference.getPath());
    const auto name = ThumpChooserMultiChoice::displayNameOf (reference);

    if (reference.getData() == nullptr && ! file.existsAsFile())
        return name + ": file not found";

    if (reference.getData() == nullptr && file.getSize() > SampleLoader::kMaxFileBytes)
        return name + " is too large to load";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // The reader is made from the path even when the data is in memory. A null reader falls
    // through to the generic message.
    if (std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file)); reader != nullptr && reader->lengthInSamples <= 0)
        return name + " holds no sound";

    return name + " cannot be read as audio";
}

//==============================================================================
void SamplePlayerPage::setList (const juce::Array<juce::File>& files)
{
    juce::StringArray paths;

    for (auto& f : files)
        paths.add (f.getFullPathName());

    // Without a slot, the list is dropped, but the widgets are still updated.
    if (auto* s = slot())
        s->setBrowseList (paths);

    updateWidgets();
}

bool SamplePlayerPage::loadEntry (int index, int direction)
{
    auto* s = slot();
    const auto records = chooser.getRecords(); // a copy: a load may change the list
    const auto n = (int) records.size();

    if (s == nullptr || ! juce::isPositiveAndBelow (index, n))
        return false;

    // A menu pick (direction 0) gets one try. A step of ±1 may try every entry, wrapping around.
    const auto tries = direction == 0 ? 1 : n;
    juce::String problem;

    for (int k = 0; k < tries; ++k)
    {
        // The double modulo keeps the index in range when it steps backwards: with n = 4, index 0
        // and direction -1, k = 1 gives (-1 % 4 + 4) % 4 = 3.
        const auto& record = records[(size_t) (((index + k * direction) % n + n) % n)];

        if (s->load (record))
        {
            updateWidgets();
            return true;
        }

        // Only the first failure's reason is kept, and it is reported only for a single try.
        if (problem.isEmpty())
            problem = problemWith (record);
    }

    // Nothing changed: the chooser goes back to what the slot plays.
    updateWidgets();
    say (tries > 1 ? "no readable sample in this list" : problem);
    return false;
}

void SamplePlayerPage::openChosen (const juce::File& chosen)
{
    if (chosen.isDirectory())
    {
        // For a folder, the folder itself is remembered, at most kMaxFolderFiles of its files
        // become the list, and loading starts at the first entry, stepping forward.
        lastFolder() = chosen;
        const auto files = fileFilter.filesIn (chosen, ThumpChooserMultiChoice::kMaxFolderFiles);

        if (files.isEmpty())
        {
            say ("no audio files in " + chosen.getFileName());
            return;
        }

        setList (files);
        loadEntry (0, 1);
        return;
    }

    // For a file, its parent folder is remembered even when the load fails.
    lastFolder() = chosen.getParentDirectory();
    auto* s = slot();

    if (s == nullptr)
        return;

    const auto reference = ThumpData::fromFile (chosen);

    if (! s->load (reference))
    {
        say (problemWith (reference));
        return;
    }

    // A file that loads joins the list the chooser steps through.
    auto paths = s->getBrowseList();
    // A path already in the list is not added a second time.
    paths.addIfNotAlreadyThere (chosen.getFullPathName());
    s->setBrowseList (paths);
    updateWidgets();
}

juce::Array<juce::File> SamplePlayerPage::audioFilesAmong (const juce::StringArray& paths) const
{
    juce::Array<juce::File> files;

    for (auto& path : paths)
        if (const juce::File f (path); f.existsAsFile() && fileFilter.accepts (f))
            files.add (f);

    return files;
}

bool SamplePlayerPage::isInterestedInFileDrag (const juce::StringArray& paths)
{
    // A retired page refuses drags, as does one offered no readable existing file.
    return ! isRetired() && ! audioFilesAmong (paths).isEmpty();
}

void SamplePlayerPage::filesDropped (const juce::StringArray& paths, int, int)
{
    const auto files = audioFilesAmong (paths);

    // A single file goes through openChosen and joins the current list. Several files replace the
    // list.
    if (files.size() == 1)
    {
        openChosen (files.getFirst());
        return;
    }

    if (files.isEmpty())
        return;

    lastFolder() = files.getFirst().getParentDirectory();
    setList (files);
    loadEntry (0, 1);
}

//==============================================================================
void SamplePlayerPage::thumpChosen (ThumpChooserMultiChoice&)
{
    // With n = 5 and shownIndex 4, choosing 0 steps forward and choosing 3 steps back, while
    // choosing 2 is a pick. When nothing is shown (shownIndex -1), any choice steps forward.
    const auto n = (int) chooser.getRecords().size();
    const auto chosen = chooser.getShownIndex();

    // A step skips what does not load, in the direction stepped; a pick from the menu does not.
    auto direction = 0;

    if (shownIndex < 0 || chosen == (shownIndex + 1) % n)
        direction = 1;
    else if (chosen == (shownIndex + n - 1) % n)
        direction = -1;

    loadEntry (chosen, direction);
}

void SamplePlayerPage::textButtonClicked (VorlaTextButton& button)
{
    // Without a slot, every button is ignored.
    auto* s = slot();

    if (s == nullptr)
        return;

    if (&button == &openButton)
    {
        // Only one dialog is open at a time.
        if (fileChooser.isOpen())
            return;

        const auto start = lastFolder().isDirectory() ? lastFolder() : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        // The SafePointer drops the result if the page is gone before the dialog returns.
        fileChooser.launch (start, [safe = SafePointer<SamplePlayerPage> (this)] (const juce::File& f)
                            {
                                if (safe != nullptr)
                                    safe->openChosen (f);
                            });
    }
    else if (&button == &envelopeButton)
    {
        // The toggle is stored in the slot, and updateWidgets then shows or hides the envelope
        // editor.
        s->setUseEnvelope (button.getToggleState());
        updateWidgets();
    }
    else if (&button == &lockButton)
    {
        const auto on = button.getToggleState();

        // The lock is written to the host parameter through ParameterGesture.
        if (auto* p = getProcessor().getParameters()[parameterOffset() + kTuneLockNote])
            ParameterGesture::write (*p, on ? 1.0f : 0.0f);

        // Locked, the tune moves to the nearest semitone.
        if (auto* p = getProcessor().getParameters()[parameterOffset() + kTune]; p != nullptr && on)
        {
            // The normalised tune is rounded to the nearest multiple of kSemitoneStep and written
            // only when that changes it.
            const auto snapped = std::round (p->getValue() / kSemitoneStep) * kSemitoneStep;

            if ((float) snapped != p->getValue())
                ParameterGesture::write (*p, (float) snapped);
        }

        setTuneStep (on);
        say (juce::String ("tune lock to note ") + (on ? "on" : "off"));
    }
}

void SamplePlayerPage::setTuneStep (bool lockedToNotes)
{
    if (auto* knob = getKnob (kTune))
    {
        // Only the knob's interval changes; its range stays normalised 0 to 1.
        knob->setRange (0.0, 1.0, lockedToNotes ? kSemitoneStep : kFineStep);
        refreshControl (kTune);
    }
}

void SamplePlayerPage::updateWidgets()
{
    auto* s = slot();
    // With no slot, both flags are false, so the envelope button is disabled and the editor
    // hidden.
    const auto loaded = s != nullptr && s->isLoaded();
    const auto useEnvelope = s != nullptr && s->getUseEnvelope();

    envelopeButton.setEnabled (loaded);
    envelopeButton.setToggleState (useEnvelope);
    envelopeEditor.setVisible (loaded && useEnvelope);

    // The lock is read from the model, so a lock set by the host shows here as well.
    const auto locked = getProcessor().getModel().params.value (parameterOffset() + kTuneLockNote) > 0.0;
    lockButton.setToggleState (locked);
    setTuneStep (locked);

    // The chooser lists the slot's files, and the sample the slot plays (one from a state may
    // be in no list).
    std::vector<ThumpData> records;
    shownIndex = -1;

    if (s != nullptr)
    {
        const auto missing = ! loaded && s->isMissing();
        // There is a current reference only when a sample is loaded or a named one is missing.
        const auto current = loaded || missing ? s->getCurrentReference() : ThumpData();

        for (auto& path : s->getBrowseList())
        {
            // The shown entry is the list path equal to the loaded sample's path.
            if (loaded && current.getPath() == path)
                shownIndex = (int) records.size();

            records.push_back (ThumpData::fromFile (juce::File (path)));
        }

        // A loaded sample that is in no list is appended at the end and shown.
        if (loaded && shownIndex < 0)
        {
            shownIndex = (int) records.size();
            records.push_back (current);
        }

        // A file a state named that is not here: named, and marked as missing.
        if (missing)
        {
            // The missing entry is a record with a name and no file behind it, placed last and
            // shown.
            shownIndex = (int) records.size();
            records.push_back (ThumpData().withName (current.getName() + " (missing)"));
        }
    }

    // Records are compared by path and name only. An unchanged list is not set again.
    const auto sameList = records.size() == chooser.getRecords().size()
                          && std::equal (records.begin(), records.end(), chooser.getRecords().begin(),
                                         [] (const ThumpData& a, const ThumpData& b) { return a.getPath() == b.getPath() && a.getName() == b.getName(); });

    if (! sameList)
        chooser.setRecords (std::move (records));

    // Nothing loaded: an index past the list shows the caption.
    chooser.setIndex (shownIndex >= 0 ? shownIndex : (int) chooser.getRecords().size());

    waveView.refresh();
}

//==============================================================================
void SamplePlayerPage::prepareForTypeChange()
{
    // Before the slot changes type, the views stop reading it and the envelope stops taking edits.
    waveView.setDisabled (true);
    positionView.setDisabled (true);
    envelopeEditor.setEnabled (false);
}

void SamplePlayerPage::onEvent (int id, int value)
{
    // A load or a new processing finished, or the host moved the lock: show what the slot has.
    if (! isRetired()
        && (id == EventIds::kRefreshDisplay || (id == EventIds::kParamChanged && value == parameterOffset() + kTuneLockNote)))
        updateWidgets();

    // Every event still reaches the base page.
    DrumPage::onEvent (id, value);
}

void SamplePlayerPage::paintBackground (juce::Graphics& g)
{
    SectionPage::paintBackground (g);
    // One box frames the whole sample section, with the equaliser's own box drawn over it.
    drawSectionBox (g, kSampleBox, kBoxCorner, "sample", true);
    drawEqBox (g, SamplePlayerParameters::kLowEq);
}
