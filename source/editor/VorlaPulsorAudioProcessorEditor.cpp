/*
 * Builds the plug-in window: a container holding the mixer page, an about panel and, from
 * factories, a drum-slot page or the sequencer page, all scaled by one transform from the gui size
 * setting. Aggregator events only set flags. The timer's tick delivers queued events, then
 * rebuilds the drum page and selects the mixer row, and carries out at most one of repaint, show
 * sequencer or hide sequencer per tick. The constructor counts itself into the processor's
 * attached editors under processorLock, and the destructor counts itself out after tearing down
 * the pages and the look and feel. File drops go to the mixer page, and Command-key presses go to
 * the edit history.
 */
#include "VorlaPulsorAudioProcessorEditor.h"

#include "AudioFileFilter.h"
#include "MixerPage.h"
#include "SettingsMenu.h"

namespace
{
// These are percentages of the base 1000 × 600 size; the resize limits divide them by 100.
constexpr int kMinGuiSize = PropertyProxy::kMinGuiSize;
constexpr int kMaxGuiSize = PropertyProxy::kMaxGuiSize;
constexpr float kLoadingFontHeight = 25.0f;
} // namespace

//==============================================================================
/** Name, version and licence, over the whole window until it is clicked. */
class VorlaPulsorAudioProcessorEditor::AboutPanel : public juce::Component
{
public:
    // The look and feel is the editor's member, and the editor's destructor resets the panel
    // before the look and feel goes.
    explicit AboutPanel (CalderLookAndFeel& laf) : lookAndFeel (laf) {}

    void paint (juce::Graphics& g) override
    {
        const auto& c = lookAndFeel.getColourTable();
        // Dims the whole window behind the box, since the panel covers the entire container.
        g.fillAll (juce::Colours::black.withAlpha (0.55f));

        // A fixed 420 × 220 box in the middle; the rows below are cut from its top in order, so
        // changing one height shifts every later row.
        const auto box = getLocalBounds().toFloat().withSizeKeepingCentre (420.0f, 220.0f);
        lookAndFeel.drawSectionBox (g, box, 6.0f, {}, false, 0.0f);

        const auto& fonts = lookAndFeel.getFonts();
        auto area = box.reduced (20.0f, 24.0f);
        g.setColour (c.textColour);
        g.setFont (fonts.large);
        g.drawText ("VorlaPulsor2", area.removeFromTop (40.0f), juce::Justification::centred, false);
        g.setFont (fonts.medium);
        // PULSOR_VERSION_STRING has to expand to a string literal, because it is joined to
        // "version " by literal concatenation.
        g.drawText ("version " PULSOR_VERSION_STRING, area.removeFromTop (30.0f), juce::Justification::centred, false);
        g.setFont (fonts.button);
        g.drawText ("VorlaAudio", area.removeFromTop (26.0f), juce::Justification::centred, false);
        g.setFont (fonts.small.withHeight (12.0f));
        // Up to two lines are allowed, matching the explicit line break.
        g.drawFittedText ("Free software under the GNU General Public License,\nversion 3 or later.",
                          area.removeFromTop (40.0f).toNearestInt(), juce::Justification::centred, 2);
        g.setColour (c.textColour.withMultipliedAlpha (0.6f));
        g.setFont (fonts.small);
        // The hint takes whatever area is left after the rows and sits at its bottom.
        g.drawText ("click to close", area, juce::Justification::centredBottom, false);
    }

    // Any mouse button closes the panel.
    void mouseDown (const juce::MouseEvent&) override
    {
        // The editor owns the panel: ask it to go once this event is over.
        juce::MessageManager::callAsync ([safe = SafePointer<Component> (this)]
                                         {
                                             // The SafePointer turns null if the panel is
                                             // destroyed before the call runs, for example when
                                             // the editor closes first.
                                             if (safe != nullptr)
                                                 safe->setVisible (false);
                                         });
    }

private:
    CalderLookAndFeel& lookAndFeel;
};

//==============================================================================
VorlaPulsorAudioProcessorEditor::VorlaPulsorAudioProcessorEditor (VorlaPulsorAudioProcessor& p, PageFactory pages)
    : juce::AudioProcessorEditor (p),
      EventListener (p.getAggregator(), "VorlaPulsorAudioProcessorEditor"),
      processor (p),
      pageFactory (std::move (pages))
{
    // Sizes set while the window is built are not the user's.
    applyingSize = true;

    {
        // The processor's teardown waits for open editors; this lock is not the audio callback's.
        const juce::ScopedLock sl (processor.processorLock);
        // Paired with the decrement at the end of the destructor, taken under the same lock.
        ++processor.attachedEditors;
    }

    // Another instance (another host) may have changed the settings since this process read them.
    settings.reload();
    // Configured before it is installed and before any page exists, so nothing is drawn with the
    // default scheme.
    applySettingsToLookAndFeel();
    setLookAndFeel (&lookAndFeel);

    // The container always keeps the unscaled 1000 × 600 bounds; scaling is only its transform.
    pageContainer.setBounds (0, 0, kWidth, kHeight);
    addAndMakeVisible (pageContainer);

    mixerPage = std::make_unique<MixerPage> (*this);
    // The mixer starts at x 460, and the drum page later fills 0..460 to its left.
    mixerPage->setBounds (kDrumPageWidth, 0, kMixerWidth, kHeight);
    pageContainer.addAndMakeVisible (*mixerPage);

    aboutPanel = std::make_unique<AboutPanel> (lookAndFeel);
    aboutPanel->setBounds (0, 0, kWidth, kHeight);
    // Added hidden; showAboutPanel makes it visible and brings it forward.
    pageContainer.addChildComponent (*aboutPanel);

    // Each of these ids reaches onEvent, which only sets flags or applies the size.
    for (auto id : { EventIds::kRefreshDisplay, EventIds::kSlotSelected, EventIds::kSlotTypesChanged, EventIds::kStateLoaded,
                     EventIds::kShowPage, EventIds::kGuiSizeChanged })
        subscribeTo (id);

    // Hosts that let the user drag the window's corner keep its shape; the size is the setting.
    setResizeLimits (kWidth * kMinGuiSize / 100, kHeight * kMinGuiSize / 100, kWidth * kMaxGuiSize / 100,
                     kHeight * kMaxGuiSize / 100);
    // For example, a limit of 50 would allow sizes down to 500 × 300; the fixed 1000/600 ratio
    // keeps corner drags proportional.
    getConstrainer()->setFixedAspectRatio ((double) kWidth / (double) kHeight);
    setResizable (true, true);

    // A click anywhere in the window gives it the keys, for undo and redo.
    setWantsKeyboardFocus (true);

    // Cleared before applyGuiSize so that it decides the first size; applyGuiSize raises the flag
    // again around its own setSize.
    applyingSize = false;
    applyGuiSize();
    startTimer (kTimerIntervalMs);
}

VorlaPulsorAudioProcessorEditor::~VorlaPulsorAudioProcessorEditor()
{
    // Events and ticks stop before any page is destroyed, so neither can reach a page that is
    // going away.
    stopListening();
    stopTimer();

    // Pages first: they draw with the look and feel and listen to the aggregator.
    sequencerPage.reset();
    drumPage.reset();
    mixerPage.reset();
    aboutPanel.reset();
    // No component may still point at the look and feel member when it is destroyed; JUCE asserts
    // on a look and feel deleted while in use.
    setLookAndFeel (nullptr);

    const juce::ScopedLock sl (processor.processorLock);
    --processor.attachedEditors;
}

void VorlaPulsorAudioProcessorEditor::applySettingsToLookAndFeel()
{
    lookAndFeel.setColourScheme (settings.getColourScheme());

    // These settings are optional; an unset one keeps the look and feel's own default.
    if (auto shadows = settings.getDrawShadows())
        lookAndFeel.setDrawShadows (*shadows);

    if (auto thinLine = settings.getThinLineKnobs())
        lookAndFeel.setThinLineKnobs (*thinLine);
}

//==============================================================================
void VorlaPulsorAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Only the first paint shows the loading screen; every later paint takes the path below.
    if (std::exchange (firstPaint, false))
    {
        g.fillAll (juce::Colour (kLoadingColour));
        g.setColour (juce::Colours::black);
        g.setFont (lookAndFeel.getFonts().large.withHeight (kLoadingFontHeight));

        // Centred where the drum page is about to appear: the mixer already covers the rest.
        const auto column = juce::Rectangle<float> (0.0f, 0.0f, (float) kDrumPageWidth, (float) kHeight);
        // The column is in container coordinates, and the container's transform puts the text
        // where the scaled drum page will be.
        g.drawText ("Loading", column.transformedBy (pageContainer.getTransform()), juce::Justification::centred, false);
        return;
    }

    // Only seen where no page lies: the left column of an empty slot.
    g.addTransform (pageContainer.getTransform());
    lookAndFeel.drawPageBackground (g, pageContainer.getLocalBounds().toFloat());
}

namespace
{
// A case-insensitive suffix test on the name; the file's contents are not read.
bool isKitFile (const juce::File& file)
{
    return file.getFileName().endsWithIgnoreCase (KitLibrary::kFileSuffix);
}

const AudioFileFilter& droppableAudio()
{
    // Built once, on first use, from JUCE's basic formats; the format manager lives only long
    // enough to make the filter.
    static const auto filter = []
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return AudioFileFilter::forFormats (formats);
    }();

    return filter;
}
} // namespace

bool VorlaPulsorAudioProcessorEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only single-file drags are accepted; a drag of several files is refused as a whole.
    return files.size() == 1 && (isKitFile (juce::File (files[0])) || droppableAudio().accepts (juce::File (files[0])));
}

void VorlaPulsorAudioProcessorEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    // dropFile repeats the type checks, so a drop is handled the same way whether or not the
    // interest test came first.
    if (files.size() == 1)
        dropFile (juce::File (files[0]), { x, y });
}

bool VorlaPulsorAudioProcessorEditor::dropFile (const juce::File& file, juce::Point<int> position)
{
    // Without the mixer page there is neither a kit browser nor a row to drop on.
    if (mixerPage == nullptr)
        return false;

    // A kit file goes to the kit browser wherever it lands; the position matters only for audio
    // files.
    if (isKitFile (file))
        return mixerPage->getKitBrowser().loadFile (file);

    if (! droppableAudio().accepts (file))
        return false;

    // getLocalPoint maps the editor position into the mixer page, which undoes the container's
    // scale; a negative row means the point hit no row.
    const auto row = mixerPage->rowAt (mixerPage->getLocalPoint (this, position));
    return row >= 0 && mixerPage->getRow (row).playSample (file);
}

bool VorlaPulsorAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Command is Ctrl on Windows and Linux and Cmd on macOS; returning false leaves other key
    // combinations to the host and other components.
    if (! mods.isCommandDown() || mods.isAltDown())
        return false;

    auto& history = processor.getEditHistory();
    // Lower-cased so that a key code made upper-case by Shift still matches 'z'.
    const auto code = juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) key.getKeyCode());

    if (code == 'z')
    {
        if (mods.isShiftDown())
            history.redo();
        else
            history.undo();

        return true;
    }

    // Ctrl+Shift+Y is not taken.
    if (code == 'y' && ! mods.isShiftDown())
    {
        history.redo();
        return true;
    }

    return false;
}

void VorlaPulsorAudioProcessorEditor::resized()
{
    // Sizes set during construction or by applyGuiSize are skipped, so only the user's drags reach
    // the setting; a zero width would otherwise give scale 0.
    if (applyingSize || getWidth() <= 0)
        return;

    // The user dragged the window's corner: the new width is the new scale, and the setting.
    setScale ((float) getWidth() / (float) kWidth);
    // For example, dragging the window to 1250 wide gives scale 1.25 and stores the setting 125.
    settings.setValue (PropertyProxy::kGuiSize, juce::roundToInt (scale * 100.0f));
}

void VorlaPulsorAudioProcessorEditor::setScale (float newScale)
{
    scale = newScale;
    // Within 0.01 of 1 the identity transform is used, so the container is drawn unscaled rather
    // than at a scale just off 1.
    pageContainer.setTransform (std::abs (scale - 1.0f) < 0.01f ? juce::AffineTransform() : juce::AffineTransform::scale (scale));
}

void VorlaPulsorAudioProcessorEditor::applyGuiSize()
{
    const auto x = (float) settings.getGuiSize() / 100.0f;

    // A setting of 10 or less, or of 300 or more, leaves the scale and size as they are.
    if (! (x > 0.1f && x < 3.0f))
        return;

    // Restored on return, so the resized calls caused by setSize below are not taken as a user
    // drag.
    const juce::ScopedValueSetter<bool> applying (applyingSize, true);
    setScale (x);

    // For example, a setting of 150 gives 1500 × 900; near 1 the exact base size is used, which
    // avoids rounding.
    if (std::abs (x - 1.0f) < 0.01f)
        setSize (kWidth, kHeight);
    else
        setSize ((int) (x * (float) kWidth), (int) (x * (float) kHeight));
}

//==============================================================================
void VorlaPulsorAudioProcessorEditor::onEvent (int id, int value)
{
    switch (id)
    {
        case EventIds::kRefreshDisplay:
            // Only value 1 asks for a repaint; other values are ignored.
            if (value == 1)
                repaintRequested = true;
            break;

        case EventIds::kStateLoaded:
            // A state rebuilds every slot, the shown one too: its page is made anew.
            if (drumPage != nullptr)
                drumPage->retire();

            // currentSlot is kept, and the next tick builds that slot's page anew.
            repaintRequested = true;
            slotChanged = true;
            break;

        case EventIds::kSlotTypesChanged:
            // The old page must not touch the slot while it is rebuilt; it goes at the next tick.
            if (drumPage != nullptr)
                drumPage->retire();

            // Falls through, so the changed slot is also treated as selected when its value is in
            // range.
            [[fallthrough]];

        case EventIds::kSlotSelected:
            // An out-of-range slot leaves the flags and currentSlot as they are; after a type
            // change the retired page is still replaced by the next updatePages.
            if (juce::isPositiveAndBelow (value, MixerPage::kNumRows))
            {
                repaintRequested = true;
                slotChanged = true;
                currentSlot = value;
            }
            break;

        case EventIds::kShowPage:
            // Cancels a pending rebuild: showing the sequencer releases the drum page, and hiding
            // it sets slotChanged again.
            slotChanged = false;
            // A value other than 0 or 1 clears both requests.
            showSequencerRequested = value == 1;
            hideSequencerRequested = value == 0;
            break;

        case EventIds::kGuiSizeChanged:
            // applyGuiSize still ignores values of 10 or less and of 300 or more.
            if (value >= 1 && value <= kMaxGuiSize)
            {
                settings.setValueAndSaveIfNeeded (PropertyProxy::kGuiSize, value);
                applyGuiSize();
            }
            break;

        default:
            break;
    }
}

void VorlaPulsorAudioProcessorEditor::tick()
{
    // Parameter changes, triggers and other events that other threads left for this one.
    if (auto& aggregator = processor.getAggregator())
        aggregator->deliverQueued();

    // Every page step below works through the mixer page.
    if (mixerPage == nullptr)
        return;

    // While the sequencer is shown there is no drum page, so rebuilds and row selection wait until
    // it is hidden.
    if (sequencerPage == nullptr)
        updatePages();

    // std::exchange reads and clears each flag; the else chain takes one action per tick, so a
    // show or hide waits a tick behind a pending repaint.
    if (std::exchange (repaintRequested, false))
        repaint();
    else if (std::exchange (showSequencerRequested, false))
        showSequencerPage();
    else if (std::exchange (hideSequencerRequested, false))
        hideSequencerPage();
}

void VorlaPulsorAudioProcessorEditor::updatePages()
{
    // A retired page is always replaced, even when a page switch cancelled the rebuild.
    if (std::exchange (slotChanged, false) || (drumPage != nullptr && drumPage->isRetired()))
        rebuildDrumPage();

    // Keeps the mixer's highlighted row in step with the slot whose page was built.
    if (mixerPage->getSelectedRow() != currentSlot)
        mixerPage->selectRow (currentSlot);
}

void VorlaPulsorAudioProcessorEditor::releaseDrumPage()
{
    if (drumPage == nullptr)
        return;

    // Listening is switched off before the page is removed, so no event reaches it while it is
    // being destroyed.
    drumPage->EventListener::setEnabled (false);
    pageContainer.removeChildComponent (drumPage.get());
    drumPage.reset();
}

void VorlaPulsorAudioProcessorEditor::rebuildDrumPage()
{
    releaseDrumPage();

    // The slot table's type decides which page the factory builds for this slot.
    const auto type = processor.getModel().slotTable.type (currentSlot);

    if (pageFactory.drumPage)
        drumPage = pageFactory.drumPage (*this, type, currentSlot);

    // A missing factory or a null result leaves the left column empty, where paint draws the page
    // background.
    if (drumPage != nullptr)
    {
        drumPage->setBounds (0, 0, kDrumPageWidth, kHeight);
        pageContainer.addAndMakeVisible (*drumPage);
    }
}

void VorlaPulsorAudioProcessorEditor::showSequencerPage()
{
    // If the sequencer is already shown, or there is no factory, nothing changes.
    if (sequencerPage != nullptr || ! pageFactory.sequencerPage)
        return;

    auto page = pageFactory.sequencerPage (*this);

    // A null page leaves the drum and mixer pages where they are.
    if (page == nullptr)
        return;

    // The sequencer covers the full width, so both other pages leave the container; the mixer page
    // object is kept for hideSequencerPage.
    releaseDrumPage();
    pageContainer.removeChildComponent (mixerPage.get());

    sequencerPage = std::move (page);
    sequencerPage->setBounds (0, 0, kWidth, kHeight);
    pageContainer.addAndMakeVisible (*sequencerPage);
    // Keeps the about panel above the new page, without taking keyboard focus.
    aboutPanel->toFront (false);
}

void VorlaPulsorAudioProcessorEditor::hideSequencerPage()
{
    if (sequencerPage == nullptr)
        return;

    pageContainer.removeChildComponent (sequencerPage.get());
    sequencerPage.reset();

    // Back to the main view: the selected row's page is built at the next tick.
    const auto selected = mixerPage->getSelectedRow();
    // A negative result means no row is selected, and slot 0 is used instead.
    currentSlot = selected >= 0 ? selected : 0;
    slotChanged = true;
    pageContainer.addAndMakeVisible (*mixerPage);
    aboutPanel->toFront (false);

    // The refresh with value 1 reaches onEvent as a repaint request.
    if (auto& aggregator = processor.getAggregator())
        aggregator->publish (EventIds::kRefreshDisplay, 1);
}

//==============================================================================
void VorlaPulsorAudioProcessorEditor::showSettingsMenu (juce::Component& page, juce::Point<int> at)
{
    // The page as target gives the menu the window's scale; it opens where the click was.
    SettingsMenu::create (settings, lookAndFeel, processor.getModel().noteMap.load(), processor.getEditHistory())
        .showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&page)
                            .withTargetScreenArea ({ at.x, at.y, 1, 1 }),
                        [safe = SafePointer<VorlaPulsorAudioProcessorEditor> (this)] (int id)
                        {
                            // The menu is asynchronous, so the editor may have closed before a
                            // choice is made.
                            if (safe != nullptr)
                                SettingsMenu::handleResult (id, *safe);
                        });
}

void VorlaPulsorAudioProcessorEditor::showAboutPanel()
{
    aboutPanel->setVisible (true);
    aboutPanel->toFront (false);
}

bool VorlaPulsorAudioProcessorEditor::isAboutPanelShown() const noexcept
{
    // False before the panel exists and after the destructor has reset it.
    return aboutPanel != nullptr && aboutPanel->isVisible();
}
