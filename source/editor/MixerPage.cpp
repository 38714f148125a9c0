/*
 * Builds the mixer page from ten slot rows, five parameter panels, the kit browser with its save
 * and load buttons, and the two sequencer buttons, and animates the level meters and note labels
 * drawn over them. MixerSection rows change a slot's type or group inside an EditHistory scope and
 * then publish events so every view reloads. Selecting a row makes MixerPage deselect every other
 * row. MixerGroup builds its knobs from the static panel table, which paintBackground reads again
 * to draw the panel frames. A frame timer calls advanceMeters, which reads each slot's peak from
 * the engine's render entry, runs the meter ballistics, fades the note flashes and repaints only
 * the areas that changed; paintOverChildren then draws meters and labels above the rows.
 */
#include "MixerPage.h"

#include "VorlaPulsorAudioProcessorEditor.h"
#include "dsp/DistortionUnit.h"
#include "voices/ParameterReadout.h"
#include "voices/sample/SampleSlot.h"

#include <cmath>

namespace
{
using namespace ParamLayout;

// The meters run at twice the rate the ballistics were tuned for (fall to 80 % and peaks held for
// ten frames of 100 ms): the same times, smoother motion.
const float kMeterFall = std::sqrt (0.8f);
// The per-frame factors are square roots of the tuned ones, so two frames multiply to the tuned
// step: sqrt(0.8) squared is 0.8 per 100 ms. Twenty frames of 50 ms hold a peak for the same
// second as ten frames of 100 ms.
constexpr int kPeakHoldFrames = 20;
// Each frame the peak closes about 7.8 % of its gap to the displayed level; two frames leave
// sqrt(0.85)² = 85 % of the gap, which is the tuned fall per 100 ms.
const float kPeakFall = 1.0f - std::sqrt (0.85f);
// A flash multiplies by about 0.894 per frame: 1.0 falls below the floor after six frames (0.8³ ≈
// 0.51) and is clamped there.
const float kNoteFade = std::sqrt (0.8f);

// At rest a note name stays readable in every scheme; a trigger lights it in the meter's colour.
constexpr float kNoteFloor = 0.55f;

// Row 0's meter in page coordinates; meterArea moves it down by kRowPitch per row, so row 3's
// meter starts at y 17 + 126 = 143.
constexpr int kMeterX = 453, kMeterTop = 17, kMeterWidth = 3, kMeterHeight = 28;
constexpr int kNoteX = 140, kNoteTop = 38;

/** A knob of a panel: x, parameter index, caption, bipolar. */
struct PanelKnob
{
    // x is the knob's left edge inside the panel. index is relative to the block's parameter
    // offset. kind goes straight to placeKnob's kind argument; the table uses only 0 and 1.
    int x, index;
    const char* name;
    int kind;
};

// block is both the parameter block and the index a MixerGroup is built with. bounds are in page
// coordinates; the drawn frame uses only the top 45 pixels.
struct PanelLayout
{
    const char* title;
    int block;
    juce::Rectangle<int> bounds;
    std::vector<PanelKnob> knobs;
    int choiceX; // the distortion type choice at (choiceX, 33), or −1
};

// The order matters: the MixerPage constructor pairs panels[k] with layouts[k], so this index is
// the one getPanel takes. Group 2 uses the same knobs as group 1 with the x positions mirrored.
const std::array<PanelLayout, 5>& panelLayouts()
{
    // Built once, on first call, and shared by the panels' constructors and paintBackground.
    static const std::array<PanelLayout, 5> layouts {
        PanelLayout { "grp 1", kGroup1Block, { 15, 435, 240, 50 },
                      { { 30, 4, "drive", 1 }, { 73, 2, "dist", 0 }, { 116, 1, "echo", 0 }, { 159, 0, "reverb", 0 }, { 202, 5, "limiter", 0 } }, 66 },
        PanelLayout { "grp 2", kGroup2Block, { 285, 435, 240, 50 },
                      { { 202, 4, "drive", 1 }, { 159, 2, "dist", 0 }, { 116, 1, "echo", 0 }, { 73, 0, "reverb", 0 }, { 30, 5, "limiter", 0 } }, 152 },
        PanelLayout { "reverb", kReverbBlock, { 30, 490, 210, 50 },
                      { { 30, 0, "size", 0 }, { 73, 1, "color", 1 }, { 116, 2, "gate", 0 }, { 159, 3, "ducking", 0 } }, -1 },
        PanelLayout { "echo", kEchoBlock, { 300, 490, 210, 50 },
                      { { 30, 0, "feedback", 0 }, { 73, 1, "time", 0 }, { 116, 3, "color", 0 }, { 159, 2, "stereo", 0 } }, -1 },
        PanelLayout { "main", kMasterBlock, { 107, 545, 325, 50 },
                      { { 151, 2, "dist", 0 }, { 194, 6, "comp.", 0 }, { 237, 5, "limiter", 0 }, { 280, 10, "veloc.", 0 } }, 141 },
    };

    return layouts;
}

// The kit's panels fill the corners beside the main strip: the browser on the left, saving and
// loading kit files on the right (clear of the window's resize corner).
const juce::Rectangle<int> kKitPanel { 5, 545, 97, 45 };
const juce::Rectangle<int> kKitContent { 23, 548, 76, 39 };
const juce::Rectangle<int> kKitFilePanel { 437, 545, 84, 45 };
const juce::Rectangle<int> kKitFileContent { 456, 549, 61, 37 };
constexpr int kKitFileButtonHeight = 17;

constexpr int kEqLow = 7, kEqMid = 8, kEqHigh = 9, kDistortionType = 3;
constexpr int kPanelKnobSize = 30, kPanelKnobY = 4, kPanelChoiceY = 33, kPanelChoiceWidth = 48;
constexpr float kPanelFrameHeight = 45.0f;

// With shadows on, the line is first stroked twice in the shadow colour, shifted 2.5 px right and
// down: a wide 5 px stroke and a 1 px core, where the overlap doubles the alpha. Then the 2 px
// line is stroked in place on top of them. With shadows off, only that line is drawn.
void strokeWithShadow (juce::Graphics& g, const juce::Path& line, juce::Colour shadow, juce::Colour colour, bool shadows)
{
    if (shadows)
    {
        const auto moved = juce::AffineTransform::translation (2.5f, 2.5f);
        g.setColour (shadow);
        g.strokePath (line, juce::PathStrokeType (5.0f), moved);
        g.strokePath (line, juce::PathStrokeType (1.0f), moved);
    }

    g.setColour (colour);
    g.strokePath (line, juce::PathStrokeType (2.0f));
}
} // namespace

//==============================================================================
const juce::StringArray& MixerSection::typeNames()
{
    // Every DrumType below kEmpty, in order, so a chooser index equals the type number and kEmpty
    // itself is never offered.
    static const juce::StringArray names = []
    {
        juce::StringArray list;

        for (int t = 0; t < DrumType::kEmpty; ++t)
            list.add (DrumType::name (t));

        return list;
    }();

    return names;
}

MixerSection::MixerSection (VorlaPulsorAudioProcessorEditor& e, MixerPage& mixer, int slot)
    : SectionPage (e, DrumType::name (e.getProcessor().getModel().slotTable.type (slot)), slot),
      page (mixer),
      selectButton (getName(), getFonts().small, getAggregator(), this, true)
{
    // Not opaque, so the mixer's background (routing lines, frames) shows around the row's box.
    setOpaque (false);

    selectButton.setBounds (10, 9, 50, 25);
    addAndMakeVisible (selectButton);

    // Volume and pan are bound to the slot's own copies of these parameters through the section's
    // parameter offset.
    placeKnob (313, 6, kVolume, {}, 30, 0, parameterOffset());
    placeKnob (348, 6, kPan, {}, 30, 1, parameterOffset());

    const juce::StringArray groups { "grp 1", "grp 2" };
    groupChooser = &addChoiceWithCallback (15, groups, groups, [this] (MultiChoice& c) { changeGroup (c.getShownIndex()); });
    groupChooser->setBounds (260, 15, 50, 11);

    typeChooser = &addChoiceWithCallback (8, typeNames(), typeNames(), [this] (MultiChoice& c) { changeType (c.getShownIndex()); });
    typeChooser->setBounds (100, 8, 145, 26);
    typeChooser->setFont (getFonts().button);
    // Shown when the index lies outside the items, as for an empty slot, whose type number kEmpty
    // is one past the list.
    typeChooser->setCaption ("empty");

    // Must run after both choosers exist: it dereferences typeChooser and groupChooser.
    refreshFromModel();
}

MixerSection::~MixerSection()
{
    // Stops event delivery before the buttons and choosers that onEvent touches are destroyed.
    stopListening();
}

void MixerSection::refreshFromModel()
{
    auto& model = getProcessor().getModel();
    const auto type = model.slotTable.type (getSlotIndex());

    setName (DrumType::name (type));
    selectButton.setName (getName());
    selectButton.repaint();

    // The chooser offers only real types; an empty slot (from a state) shows its caption.
    typeChooser->setIndex (type);
    // The group is read from the engine's render entry, not the model: any nonzero toGroup2 shows
    // "grp 2".
    groupChooser->setIndex (getProcessor().getEngine().getRenderEntry (getSlotIndex()).toGroup2.load() != 0 ? 1 : 0);
    refreshAllControls();
}

void MixerSection::changeType (int type)
{
    auto& processor = getProcessor();
    const auto slot = getSlotIndex();

    // An index outside the list, or the slot's current type, leaves everything as it is: no edit
    // is recorded and no rebuild is asked for.
    if (! juce::isPositiveAndBelow (type, typeNames().size()) || processor.getModel().slotTable.type (slot) == type)
        return;

    // Groups the type change into one undo step; inside playSample it joins that method's outer
    // scope.
    const EditHistory::ScopedEdit edit (processor.getEditHistory());

    // The slot table first, then the engine's type change: it rebuilds the slot and the note
    // map, and the editor retires the slot's page. No parameter is touched.
    processor.getModel().slotTable.setType (slot, type);

    // Without an aggregator, only the slot table changes and nothing is announced.
    if (auto& aggregator = getAggregator())
    {
        aggregator->publish (EventIds::kSlotTypesChanged, slot);
        // Value 1 makes every row's onEvent call refreshFromModel, this row included, so the
        // caption and chooser follow the new type.
        aggregator->publish (EventIds::kRefreshDisplay, 1);
    }

    // Uses the default notify, so the newly typed slot is also announced as selected.
    setSelected (true);
}

bool MixerSection::playSample (const juce::File& file)
{
    // The type change and the load are one step.
    const EditHistory::ScopedEdit edit (getProcessor().getEditHistory());
    // If the slot is already a sample slot, changeType returns at once and only the load below
    // happens.
    changeType (DrumType::kSample);

    // The type change rebuilt the slot on this thread: its sample player is there now.
    auto* sampleSlot = getProcessor().getEngine().getSlot (getSlotIndex()).getContentsAs<SampleSlot>();
    // False when the slot holds no SampleSlot after the type change, or when the load fails.
    return sampleSlot != nullptr && sampleSlot->load (ThumpData::fromFile (file));
}

void MixerSection::changeGroup (int group)
{
    const EditHistory::ScopedEdit edit (getProcessor().getEditHistory());
    // Only 0 or 1 is stored: any nonzero group index means group 2.
    getProcessor().getEngine().getRenderEntry (getSlotIndex()).toGroup2.store (group != 0 ? 1 : 0);

    // The routing lines are part of the mixer's background.
    if (auto& aggregator = getAggregator())
        aggregator->publish (EventIds::kRefreshDisplay, 1);
}

void MixerSection::setSelected (bool on, bool notify)
{
    // A press on an already selected row re-lights the button, which the press may have turned
    // off, and returns without announcing the slot again.
    if (selected && on)
    {
        selectButton.setToggleState (true);
        return;
    }

    selected = on;
    selectButton.setToggleState (on);

    if (! on)
        return;

    // Safe from recursion: deselecting the other rows takes the early return above for them.
    page.deselectOthers (getSlotIndex());

    if (notify)
        if (auto& aggregator = getAggregator())
            aggregator->publish (EventIds::kSlotSelected, getSlotIndex());
}

void MixerSection::textButtonClicked (VorlaTextButton&)
{
    // The button flips on press; a selected row stays selected.
    if (selected && ! selectButton.getToggleState())
        selectButton.setToggleState (true);

    setSelected (true);
}

void MixerSection::onEvent (int id, int value)
{
    // Only a positive value reloads the row from the model; the base class sees every event either
    // way.
    if (id == EventIds::kRefreshDisplay && value > 0)
        refreshFromModel();

    SectionPage::onEvent (id, value);
}

void MixerSection::paintBackground (juce::Graphics& g)
{
    drawSectionBox (g, getLocalBounds().toFloat().reduced (5.0f), 3.0f, {}, false, 0.0f);

    // The groove the mixer's level meter rises in.
    const auto meter = MixerPage::meterArea (getSlotIndex()).translated (-getX(), -getY()).toFloat();
    g.setColour (juce::Colour (0x60000000));
    g.fillRoundedRectangle (meter.expanded (1.5f), 1.5f);
}

//==============================================================================
MixerGroup::MixerGroup (VorlaPulsorAudioProcessorEditor& e, const juce::String& title, int block)
    : SectionPage (e, title, block)
{
    // The panel's frame and title are painted by MixerPage::paintBackground beneath it.
    setOpaque (false);
}

void MixerGroup::buildControls()
{
    const auto offset = parameterOffset();

    for (auto& layout : panelLayouts())
    {
        // Only the layout whose block matches this panel's index is used.
        if (layout.block != getSlotIndex())
            continue;

        for (auto& knob : layout.knobs)
            placeKnob (knob.x, kPanelKnobY, knob.index, knob.name, kPanelKnobSize, knob.kind, offset);

        if (layout.block == kMasterBlock)
        {
            // The three eq sliders exist only on the main strip, stacked 10 px apart at x 40.
            placeSlider (40, 11, kEqLow, "kGroupEqLow", offset).setName ("kGroupEqLow");
            placeSlider (40, 21, kEqMid, "kGroupEqMid", offset).setName ("kGroupEqMid");
            placeSlider (40, 31, kEqHigh, "kGroupEqHigh", offset).setName ("kGroupEqHigh");
        }

        // Reverb and echo have choiceX −1, so only the two groups and the main strip get a
        // distortion type choice.
        if (layout.choiceX >= 0)
            placeChoice (layout.choiceX, kPanelChoiceY, kPanelChoiceWidth, kDistortionType, ParameterReadout::distortionTypeNames(),
                         ParameterReadout::distortionTypeNames(), offset);
    }

    // paint draws nothing until the controls it captions exist.
    built = true;
    repaint();
}

void MixerGroup::paint (juce::Graphics& g)
{
    if (! built || getSlotIndex() != kMasterBlock)
        return;

    drawCaptionAbove (g, kEqLow, "warm eq", false);
    drawCaptionLeft (g, kEqLow, "l");
    drawCaptionLeft (g, kEqMid, "m");
    drawCaptionLeft (g, kEqHigh, "h");
}

//==============================================================================
const juce::StringArray& MixerPage::notePositionNames()
{
    static const juce::StringArray names { "C",  "C#",  "D",  "D#",  "E",  "F",  "F#",  "G",  "G#",  "A",  "A#",  "B",
                                           "C2", "C#2", "D2", "D#2", "E2", "F2", "F#2", "G2", "G#2", "A2", "A#2", "B2" };
    return names;
}

juce::String MixerPage::noteLabel (int firstPosition, bool hiHat)
{
    const auto& names = notePositionNames();
    // The double modulo wraps negative positions too: −1 gives index 23, "B2", and 24 gives "C". A
    // hi-hat at 23 reads "B2, C".
    const auto at = [&names] (int position) { return names[((position % names.size()) + names.size()) % names.size()]; };
    return hiHat ? at (firstPosition) + ", " + at (firstPosition + 1) : at (firstPosition);
}

juce::String MixerPage::noteLabelOf (const InstrumentModel& model, int row)
{
    const auto& table = model.slotTable;

    // The classic map names note positions; any other map lists the General MIDI note numbers that
    // play the row.
    if (model.noteMap.load() == NoteMap::Kind::classic)
        return noteLabel (table.firstNote (row), table.type (row) == DrumType::kHiHat);

    juce::StringArray notes;

    for (auto note : NoteMap::generalMidiNotesOf (table, row))
        notes.add (juce::String (note));

    return notes.isEmpty() ? juce::String ("-") : notes.joinIntoString (" ");
}

MixerPage::MixerPage (VorlaPulsorAudioProcessorEditor& e)
    : GuiPage (e, "MixerPage"),
      sequencerModeButton ("sequencer mode", getFonts().small, getAggregator(), this, true, true, true),
      sequencerPageButton ("sequencer page", getFonts().small, getAggregator(), this, false, true, true),
      kitBrowser (e.getProcessor(), getAggregator(), getFonts().small, getFonts().button),
      saveKitButton ("save kit", getFonts().small, getAggregator(), this, false),
      loadKitButton ("load kit", getFonts().small, getAggregator(), this, false),
      slotOfTrigger (LogoComponent::slotsOf (e.getProcessor()))
{
    setOpaque (true);
    setSize (kWidth, kHeight);

    for (int i = 0; i < kNumRows; ++i)
    {
        rows[(size_t) i] = std::make_unique<MixerSection> (e, *this, i);
        // Row i spans y 10 + 42·i, 42 high and 540 − 150 = 390 wide.
        rows[(size_t) i]->setBounds (kRowX, kRowTop + kRowPitch * i, kWidth - 2 * kRowX, kRowPitch);
        addAndMakeVisible (*rows[(size_t) i]);
    }

    for (size_t k = 0; k < panels.size(); ++k)
    {
        const auto& layout = panelLayouts()[k];
        panels[k] = std::make_unique<MixerGroup> (e, layout.title, layout.block);
        panels[k]->setBounds (layout.bounds);
        // The bounds are set before buildControls places knobs at positions inside the panel.
        panels[k]->buildControls();
        addAndMakeVisible (*panels[k]);
    }

    sequencerModeButton.setToggleState (getProcessor().getModel().sequencer.sequencerMode.load());
    sequencerModeButton.setBounds (510, 40, 25, 150);
    sequencerPageButton.setBounds (510, 200, 25, 150);
    addAndMakeVisible (sequencerModeButton);
    addAndMakeVisible (sequencerPageButton);

    kitBrowser.setBounds (kKitContent);
    addAndMakeVisible (kitBrowser);
    saveKitButton.setBounds (kKitFileContent.withHeight (kKitFileButtonHeight));
    // Save sits at the top and load at the bottom of the 37 px column, each 17 px high, so load
    // starts at y 549 + 20 = 569.
    loadKitButton.setBounds (kKitFileContent.withTrimmedTop (kKitFileContent.getHeight() - kKitFileButtonHeight));
    addAndMakeVisible (saveKitButton);
    addAndMakeVisible (loadKitButton);

    // Labels start at rest brightness: at the array's default of 0, the text alpha would be 0 and
    // paintOverChildren's lit value negative.
    noteFlash.fill (kNoteFloor);

    for (auto id : { EventIds::kStateLoaded, EventIds::kSlotTriggered, EventIds::kAuditionSlot })
        subscribeTo (id);

    // Started last, once meters, flashes and rows exist, because its first tick reads all of them.
    frameTimer.startTimer (kFrameIntervalMs);
}

MixerPage::~MixerPage()
{
    stopListening();
    // The timer is stopped before the rows and meters it reads go away.
    frameTimer.stopTimer();
}

void MixerPage::selectRow (int i)
{
    // notify is false: the slot is made current without publishing kSlotSelected again.
    if (juce::isPositiveAndBelow (i, kNumRows))
        rows[(size_t) i]->setSelected (true, false);
}

int MixerPage::getSelectedRow() const noexcept
{
    for (int i = 0; i < kNumRows; ++i)
        if (rows[(size_t) i]->isSelected())
            return i;

    return -1;
}

void MixerPage::deselectOthers (int except)
{
    for (int i = 0; i < kNumRows; ++i)
        if (i != except)
            rows[(size_t) i]->setSelected (false);
}

//==============================================================================
void MixerPage::textButtonClicked (VorlaTextButton& button)
{
    if (&button == &sequencerModeButton)
    {
        // The mode button flips on press, so its toggle state is already the new mode.
        getProcessor().getModel().sequencer.sequencerMode.store (button.getToggleState());
    }
    else if (&button == &sequencerPageButton)
    {
        if (auto& aggregator = getAggregator())
            aggregator->publish (EventIds::kShowPage, 1);
    }
    else if (&button == &saveKitButton)
    {
        kitBrowser.promptSave();
    }
    else if (&button == &loadKitButton)
    {
        kitBrowser.promptLoad();
    }
}

void MixerPage::onEvent (int id, int value)
{
    switch (id)
    {
        case EventIds::kRefreshDisplay:
            sequencerModeButton.setToggleState (getProcessor().getModel().sequencer.sequencerMode.load());

            // The note map may have changed.
            for (int i = 0; i < kNumRows; ++i)
                repaint (noteLabelArea (i));
            break;

        case EventIds::kStateLoaded:
            // The routing lines in the cached background depend on each slot's group, which a
            // loaded state may change.
            invalidateBackground();
            kitBrowser.refresh();
            break;

        case EventIds::kSlotTriggered:
            // slotOfTrigger maps a trigger value to a row, or −1; flash ignores anything outside
            // the rows.
            flash (slotOfTrigger (value));
            break;

        case EventIds::kAuditionSlot:
            flash (value);
            break;

        default:
            break;
    }

    GuiPage::onEvent (id, value);
}

void MixerPage::flash (int row)
{
    if (juce::isPositiveAndBelow (row, kNumRows))
    {
        noteFlash[(size_t) row] = 1.0f;
        repaint (noteLabelArea (row));
    }
}

void MixerPage::mouseDown (const juce::MouseEvent& e)
{
    if (isMenuClick (e) || isInMenuCorner (e.getPosition()))
        openSettingsMenu (e);
}

//==============================================================================
void MixerPage::LevelMeter::update (float level) noexcept
{
    // displayed falls by kMeterFall per frame unless the new level is higher: 0.5 with silence
    // becomes about 0.447.
    displayed = juce::jmax (displayed * kMeterFall, level);

    // A new peak restarts the 20-frame hold. Otherwise the hold counts down and, once it reaches 0
    // (where it then stays), the peak moves kPeakFall of its gap toward displayed each frame: 0.8
    // over a displayed 0.4 becomes about 0.769.
    if (level > peak)
    {
        peak = level;
        hold = kPeakHoldFrames;
    }
    else if (--hold < 1)
    {
        hold = 0;
        peak += kPeakFall * (displayed - peak);
    }
}

void MixerPage::advanceMeters()
{
    auto& engine = getProcessor().getEngine();

    for (int i = 0; i < kNumRows; ++i)
    {
        auto& entry = engine.getRenderEntry (i);

        // The engine keeps the highest peak since the last read for the meter. A reset flag
        // still set means no block has run since: there is nothing new to show.
        const auto held = entry.peak.load (std::memory_order_relaxed);
        const auto peak = entry.peakReset.exchange (true, std::memory_order_relaxed) ? 0.0f : held;
        // The gain applied to the peak is the mean of the left and right gains.
        const auto gain = 0.5f * (entry.gainL.load (std::memory_order_relaxed) + entry.gainR.load (std::memory_order_relaxed));
        // The level going into the group, on a square-root scale: a kick at the default volume
        // fills half the meter.
        const auto level = std::isfinite (peak) && peak > 0.0f ? juce::jmin (1.0f, std::sqrt (peak * gain)) : 0.0f;

        auto& meter = meters[(size_t) i];
        // The copy taken before the update lets only a meter that actually moved be repainted.
        const auto before = meter;
        meter.update (level);

        if (meter.displayed != before.displayed || meter.peak != before.peak)
            repaint (meterArea (i));

        auto& flashLevel = noteFlash[(size_t) i];

        // At the floor a label is left alone, so idle rows cost no repaint.
        if (flashLevel > kNoteFloor)
        {
            flashLevel = juce::jmax (kNoteFloor, flashLevel * kNoteFade);
            repaint (noteLabelArea (i));
        }
    }
}

int MixerPage::rowAt (juce::Point<int> point) const noexcept
{
    for (int i = 0; i < kNumRows; ++i)
        if (rows[(size_t) i]->getBounds().contains (point))
            return i;

    return -1;
}

juce::Rectangle<int> MixerPage::meterArea (int row) noexcept
{
    return { kMeterX, kMeterTop + kRowPitch * row, kMeterWidth, kMeterHeight };
}

juce::Rectangle<int> MixerPage::noteLabelArea (int row) noexcept
{
    return { kNoteX, kNoteTop + kRowPitch * row - 1, 60, 11 };
}

void MixerPage::paintOverChildren (juce::Graphics& g)
{
    const auto& c = colours();
    const auto& model = getProcessor().getModel();
    g.setFont (getFonts().small);

    for (int i = 0; i < kNumRows; ++i)
    {
        const auto area = meterArea (i).toFloat();
        const auto& meter = meters[(size_t) i];
        const auto h = area.getHeight();

        // Each meter and label was repainted on its own, so anything outside the current clip is
        // skipped.
        if (g.clipRegionIntersects (area.toNearestInt()))
        {
            g.setColour (c.activeColour);
            // Filled up from the bottom: with h = 28, a displayed 0.5 fills the lower 14 px.
            g.fillRect (area.withTop (area.getBottom() - h * meter.displayed));

            // The peak mark is at most 1.5 px tall and is skipped when under 0.01 px.
            if (h * meter.peak > 0.01f)
            {
                g.setColour (c.accentColour);
                g.fillRect (area.withTop (area.getBottom() - h * meter.peak).withHeight (juce::jmin (h * meter.peak, 1.5f)));
            }
        }

        const auto label = noteLabelArea (i);

        if (g.clipRegionIntersects (label))
        {
            const auto flashLevel = noteFlash[(size_t) i];
            // lit runs from 0 at the floor to 1 at a full flash. At rest the text has 55 % alpha;
            // at 1.0 it takes the active colour fully.
            const auto lit = (flashLevel - kNoteFloor) / (1.0f - kNoteFloor);
            g.setColour (c.textColour.withMultipliedAlpha (flashLevel).interpolatedWith (c.activeColour, lit));
            // One line, squeezed to no less than 80 % width to fit the 60 px area.
            g.drawFittedText (noteLabelOf (model, i), label, juce::Justification::centredLeft, 1, 0.8f);
        }
    }
}

void MixerPage::paintBackground (juce::Graphics& g)
{
    const auto& c = colours();
    const auto shadows = drawsShadows();
    const auto w = (float) getWidth(), h = (float) getHeight();
    auto& engine = getProcessor().getEngine();

    GuiPage::paintBackground (g);

    // A shade along the left edge: the gradient fades out by x 15, so the right half of the 30 px
    // fill is transparent.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x30000000), 0.0f, 0.0f, juce::Colours::transparentBlack, 15.0f, 0.0f, false));
    g.fillRect (0.0f, 0.0f, 30.0f, h);

    // Each slot's line runs from its row down the side of its group.
    for (int i = 0; i < kNumRows; ++i)
    {
        // At the page's width of 540, a group 1 line starts at x 120 and runs down x 30; a group 2
        // line starts at 420 and runs down x 495. Each turns down 35 px below its start and ends
        // at y 475.
        const auto y = 30.0f + (float) (kRowPitch * i);
        const auto toGroup2 = engine.getRenderEntry (i).toGroup2.load() != 0;
        const auto from = toGroup2 ? w - 120.0f : 120.0f;
        const auto side = toGroup2 ? w - 45.0f : 30.0f;

        juce::Path line;
        line.startNewSubPath (from, y);
        line.cubicTo (side, y, side, y, side, y + 35.0f);
        line.lineTo (side, 475.0f);
        strokeWithShadow (g, line, juce::Colour (0x14000000), c.accentColour, shadows);
    }

    // The groups and the sends feed the main strip.
    for (int j = 0; j < 2; ++j)
    {
        for (auto s : { -100, 100 })
        {
            // Integer division truncates: the group row (y 457.5) curves from w/2 ± 100 in to w/2
            // ± 3, the send row (y 512.5) in to w/2 ± 6, and both end at h − 50.
            const auto e = (float) (j == 0 ? s / 32 : s / 16);
            const auto y = 457.5f + 55.0f * (float) j;
            juce::Path line;
            line.startNewSubPath (w / 2.0f + (float) s, y);
            line.cubicTo (w / 2.0f + e, y, w / 2.0f + e, y, w / 2.0f + e, h - 50.0f);
            strokeWithShadow (g, line, juce::Colour (0x10000000), c.accentColour, shadows);
        }
    }

    for (auto& layout : panelLayouts())
    {
        auto frame = layout.bounds.toFloat().withHeight (kPanelFrameHeight);

        // The main strip's frame moves to x 107.5, half a pixel right of its bounds.
        if (layout.block == kMasterBlock)
            frame.setX (107.5f);

        drawPanel (g, frame, 3.0f, layout.title);
    }

    drawPanel (g, kKitPanel.toFloat(), 3.0f, "kit");
    drawPanel (g, kKitFilePanel.toFloat(), 3.0f, "file");

    // Drawn last, so the corner lies on top of the frames.
    drawMenuCorner (g);
}
