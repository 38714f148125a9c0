/*
 * Builds the sequencer page: a SequencerButtonLine per user slot, an extra-hit and a skip knob
 * beside each, and a play-column highlight driven by a repaint timer. The page owns the
 * SequencerGrid, and every line reaches the model through it, so all lines draw and toggle the
 * same displayed pattern. Slot type changes reach the page through followSlotTypes, which resizes
 * the page, lays out lines and knobs again and calls onHeightChanged. Step toggles and pastes run
 * inside an edit-history scope. Copy and paste go through the model's pattern clipboard.
 */
#include "SequencerComponet.h"

#include "editor/VorlaPulsorAudioProcessorEditor.h"
#include "editor/VorlaTextButton.h"

namespace
{
constexpr int kSteps = SequencerSettings::kStepsPerPattern;
// Used to shade every other group of four steps, e.g. steps 4 to 7 and 12 to 15.
constexpr int kStepsPerBeat = 4;
constexpr float kButtonCorner = 4.0f;
constexpr int kLabelInset = 6;

// A chance knob turned fully covers chances up to one half.
constexpr double kChancePerKnobTurn = 0.5;
} // namespace

//==============================================================================
SequencerButtonLine::SequencerButtonLine (SequencerComponet& g, int slotIndex)
    : Colorable ("SequencerButtonLine", g.getAggregator()), grid (g), slot (slotIndex)
{
}

bool SequencerButtonLine::isHiHatLine() const noexcept
{
    return grid.getGrid().isHiHatLine (slot);
}

juce::Rectangle<int> SequencerButtonLine::buttonArea (int row, int step) noexcept
{
    // E.g. row 1, step 3 gives the 25 by 25 square at x 75, y 25.
    return { step * SequencerComponet::kStepWidth, row * SequencerComponet::kRowHeight, SequencerComponet::kStepWidth,
             SequencerComponet::kRowHeight };
}

std::pair<int, int> SequencerButtonLine::buttonAt (juce::Point<int> p) const noexcept
{
    // Integer division truncates toward zero, so x = -10 would give step 0; the sign check below
    // rejects such points.
    const auto row = p.y / SequencerComponet::kRowHeight, step = p.x / SequencerComponet::kStepWidth;

    // Rows past the line's row count fall outside, so a plain line takes clicks on its single row
    // only.
    if (p.x < 0 || p.y < 0 || row >= grid.getGrid().rowCount (slot) || step >= kSteps)
        return { -1, -1 };

    return { row, step };
}

void SequencerButtonLine::paint (juce::Graphics& g)
{
    const auto& c = colours();
    const auto shadows = drawsShadows();
    const auto& model = grid.getGrid();
    // The playing step is read once per paint, so every button in this paint uses the same column.
    const auto playing = grid.playingStep();

    for (int row = 0; row < model.rowCount (slot); ++row)
    {
        for (int step = 0; step < kSteps; ++step)
        {
            const auto area = buttonArea (row, step).toFloat();
            const auto w = area.getWidth(), h = area.getHeight();
            const auto on = model.isOn (slot, row, step);

            // Drawn as the toolkit's toggle buttons are; the second and fourth beat a shade
            // lighter, so that a step can be found at a glance.
            const juce::Graphics::ScopedSaveState state (g);
            // Moving the origin lets the edges and the face be drawn in button-local coordinates;
            // the saved state restores the origin for the next button.
            g.setOrigin (area.getTopLeft().toInt());

            if (shadows)
                drawButtonEdges (g, w, h, kButtonCorner);

            // The checks run in order: an on step wins over hover, and hover wins over beat
            // shading.
            auto face = c.buttonColour;

            // A hit that sounds now lights up under the play column.
            if (on)
                face = step == playing ? c.activeColour.brighter (0.5f) : c.activeColour;
            else if (hovered == std::pair { row, step })
                face = c.controlColour;
            else if ((step / kStepsPerBeat) % 2 == 1)
                face = face.interpolatedWith (c.textColour, 0.1f);

            // The fill keeps the same size in both cases, so an on button sits half a pixel
            // further down and right and looks pressed in.
            const auto inset = on ? 1.5f : 1.0f;
            g.setColour (face);
            g.fillRoundedRectangle (inset, inset, w - 2.0f, h - 2.0f, kButtonCorner);
        }
    }
}

void SequencerButtonLine::setHovered (std::pair<int, int> button)
{
    // An unchanged hover triggers no repaint, so moving within one button costs nothing.
    if (hovered == button)
        return;

    // Only the old and new buttons repaint; entries of -1 mean no button and are skipped.
    for (auto b : { hovered, button })
        if (b.first >= 0)
            repaint (buttonArea (b.first, b.second));

    hovered = button;
}

void SequencerButtonLine::mouseDown (const juce::MouseEvent& e)
{
    // A menu click opens the settings menu and never toggles a step.
    if (GuiPage::isMenuClick (e))
    {
        grid.openSettingsMenu (e);
        return;
    }

    // A state loaded a moment ago may have changed the slot types before its notice arrived:
    // the click was aimed at lines that are no longer there, and is dropped.
    if (grid.followSlotTypes())
        return;

    const auto [row, step] = buttonAt (e.getPosition());

    // A step of -1 means the click fell outside every button.
    if (step < 0)
        return;

    // The scoped edit brackets the toggle in the processor's edit history.
    const EditHistory::ScopedEdit edit (grid.getProcessor().getEditHistory());
    grid.getGrid().toggle (slot, row, step);

    // A hi-hat's other row may have gone off too.
    repaint (0, 0, getWidth(), getHeight());
}

void SequencerButtonLine::mouseMove (const juce::MouseEvent& e)
{
    // Leaving the buttons while still over the line yields {-1, -1} and clears the highlight.
    setHovered (buttonAt (e.getPosition()));
}

void SequencerButtonLine::mouseExit (const juce::MouseEvent&)
{
    setHovered ({ -1, -1 });
}

//==============================================================================
SequencerComponet::PlayColumn::PlayColumn (SequencerComponet& g)
    : Colorable ("playColumn", g.getAggregator()), grid (g)
{
    // The column lets clicks through to the step buttons beneath it.
    setInterceptsMouseClicks (false, false);
    // It stays hidden until the first frame finds a playing step.
    setVisible (false);
}

bool SequencerComponet::PlayColumn::advanceFrame()
{
    const auto step = grid.playingStep();

    if (step < 0)
    {
        setVisible (false);
        return true;
    }

    const auto top = grid.lineArea (0).getY();
    // The column reaches from the first line's top to the last line's bottom, hi-hat rows
    // included; e.g. step 3 puts it at x 80 + 75 = 155, 25 wide.
    const auto bottom = grid.lineArea (kNumUserSlots - 1).getBottom();
    setBounds (kLineX + step * kStepWidth, top, kStepWidth, bottom - top);
    setVisible (true);

    // Kept registered: the clock may start from a MIDI note at any time.
    return true;
}

void SequencerComponet::PlayColumn::paint (juce::Graphics& g)
{
    const auto& c = colours();
    // Shrinking by half a pixel keeps the 1.5 px outline inside the bounds.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (c.textColour.withAlpha (0.16f));
    g.fillRoundedRectangle (area, kButtonCorner);
    g.setColour (c.accentColour);
    g.drawRoundedRectangle (area, kButtonCorner, 1.5f);
}

//==============================================================================
SequencerComponet::SequencerComponet (VorlaPulsorAudioProcessorEditor& e)
    : GuiPage (e, "SequencerComponet"), grid (e.getProcessor().getModel().sequencer)
{
    // The line kinds are set before any sizing, since gridHeight and lineArea depend on the number
    // of hi-hat lines.
    grid.setLineKinds (e.getProcessor().getModel().slotTable);

    for (int i = 0; i < kNumUserSlots; ++i)
    {
        lines[(size_t) i] = std::make_unique<SequencerButtonLine> (*this, i);
        addAndMakeVisible (*lines[(size_t) i]);

        // The knobs show chance · 2 and write chance = knob / 2. Only the user's turn writes:
        // the model's values are shown without notification.
        for (auto [knobs, chances] : { std::pair { &extraKnobs, &settings().extraChance }, std::pair { &skipKnobs, &settings().skipChance } })
        {
            // Each pass of the inner loop adds the extra knob first and then the skip knob for
            // slot i.
            auto& knob = addKnobWithCallback (0, 0, {}, {}, 0.0, kChanceKnobSize);
            knob.setDefaultValue (0.0);
            // The chance is stored relaxed into the slot's atomic setting; e.g. a knob at 0.6
            // writes 0.3, and a full turn writes 0.5.
            knob.onValueChange = [&knob, chances, i]
            { (*chances)[(size_t) i].store ((float) (kChancePerKnobTurn * knob.getValue()), std::memory_order_relaxed); };
            (*knobs)[(size_t) i] = &knob;
        }
    }

    addChildComponent (playColumn);
    // Registering with the repaint timer makes it call advanceFrame every 40 ms.
    repaintTimer.add (&playColumn);

    // The knobs must exist before setSize, because the resize lays out lines and knobs. Since the
    // line kinds are already set, refreshFromModel's followSlotTypes reports no change and this
    // height stands.
    setSize (kWidth, gridHeight());
    refreshFromModel();
}

SequencerComponet::~SequencerComponet()
{
    stopListening();
}

SequencerSettings& SequencerComponet::settings() const noexcept
{
    return getProcessor().getModel().sequencer;
}

int SequencerComponet::gridHeight() const noexcept
{
    // E.g. two hi-hat slots give 300 + 50 = 350.
    return kBaseHeight + kRowHeight * grid.hiHatLineCount();
}

juce::Rectangle<int> SequencerComponet::lineArea (int slot) const noexcept
{
    // E.g. slot 3 with one hi-hat line above it starts at 51 + 25 · 4 = 151 and is 25 high, or 50
    // if it is a hi-hat itself.
    return { kLineX, kFirstLineTop + kRowHeight * (slot + grid.hiHatLinesBefore (slot)), kLineWidth,
             kRowHeight * grid.rowCount (slot) };
}

void SequencerComponet::layoutLines()
{
    for (int i = 0; i < kNumUserSlots; ++i)
    {
        const auto area = lineArea (i);
        lines[(size_t) i]->setBounds (area);

        // Beside the line, on its lower row for a hi-hat.
        const auto knobY = area.getY() + (grid.isHiHatLine (i) ? 12 : 0);
        extraKnobs[(size_t) i]->setTopLeftPosition (kExtraKnobX, knobY);
        skipKnobs[(size_t) i]->setTopLeftPosition (kSkipKnobX, knobY);
    }

    // The column is moved right away, so it does not wait for the next timer frame to match the
    // new layout.
    playColumn.advanceFrame();
}

void SequencerComponet::resized()
{
    layoutLines();
}

void SequencerComponet::repaintLines()
{
    for (auto& line : lines)
        line->repaint();
}

void SequencerComponet::showPattern (int pattern)
{
    // The grid clamps the pattern number into range.
    grid.setDisplayedPattern (pattern);
    repaintLines();
    playColumn.advanceFrame();
}

bool SequencerComponet::followSlotTypes()
{
    // With no change in the hi-hat lines, nothing needs a new layout or height.
    if (! grid.setLineKinds (getProcessor().getModel().slotTable))
        return false;

    setSize (kWidth, gridHeight());
    layoutLines();
    invalidateBackground();

    if (onHeightChanged)
        onHeightChanged();

    return true;
}

void SequencerComponet::refreshFromModel()
{
    // The layout must follow the slot types before the knobs are set, since a hi-hat change moves
    // the knobs.
    followSlotTypes();

    for (int i = 0; i < kNumUserSlots; ++i)
    {
        // The knob shows twice the chance, e.g. 0.25 shows as 0.5. Not sending a notification
        // keeps onValueChange from writing the value back.
        extraKnobs[(size_t) i]->setValue (settings().extraChance[(size_t) i].load() / kChancePerKnobTurn, juce::dontSendNotification);
        skipKnobs[(size_t) i]->setValue (settings().skipChance[(size_t) i].load() / kChancePerKnobTurn, juce::dontSendNotification);
    }

    // The labels name the slot types.
    invalidateBackground();
    repaintLines();
}

int SequencerComponet::playingStep() const noexcept
{
    const auto& clock = getProcessor().getEngine().getSequencerClock();

    // A stopped clock, or one playing another pattern, gives no column.
    if (! clock.isRunning() || clock.getCurrentPattern() != grid.getDisplayedPattern())
        return -1;

    // The position is truncated, so 3.7 lights step 3; anything outside 0..15 gives -1.
    const auto step = (int) clock.getPosition();
    return juce::isPositiveAndBelow (step, kSteps) ? step : -1;
}

void SequencerComponet::copyPattern()
{
    SequencerGrid::Pattern steps {};
    grid.writeGridTo (steps);
    // The copy lives in the processor's model, so any page of this instance can paste it.
    getProcessor().getModel().patternClipboard = steps;
}

bool SequencerComponet::pastePattern()
{
    const auto& clipboard = getProcessor().getModel().patternClipboard;

    // With nothing copied, no edit is opened and nothing is repainted.
    if (! clipboard.has_value())
        return false;

    const EditHistory::ScopedEdit edit (getProcessor().getEditHistory());
    grid.setGrid (*clipboard);
    repaintLines();
    return true;
}

void SequencerComponet::paintBackground (juce::Graphics& g)
{
    const auto& c = colours();
    const auto& slots = getProcessor().getModel().slotTable;
    const auto& font = getFonts().small;
    g.setFont (font);

    for (int i = 0; i < kNumUserSlots; ++i)
    {
        const auto line = lineArea (i);

        // The groove the line's buttons sit in.
        g.setColour (juce::Colour (0x30000000));
        // The groove extends 1.5 px past the line on every side.
        g.fillRoundedRectangle (line.toFloat().expanded (1.5f), kButtonCorner);

        const auto hiHat = grid.isHiHatLine (i);
        // The label row sits at 25 · (slot + 2 + hi-hat lines above), one pixel above its line;
        // e.g. slot 0 labels at y 50 and its line starts at 51.
        const auto labelY = kRowHeight * (i + 2 + grid.hiHatLinesBefore (i));
        const auto labelArea = juce::Rectangle<int> (kLabelInset, labelY, kLineX - 2 * kLabelInset, kRowHeight);
        // Slots are numbered from 1. A hi-hat line is labelled "hihat" and other lines take the
        // drum type's name.
        const auto name = juce::String (i + 1) + ". " + (hiHat ? juce::String ("hihat") + "       " : DrumType::name (slots.type (i)));

        g.setColour (c.textColour);
        g.drawText (name, labelArea, juce::Justification::centredLeft, true);

        if (hiHat)
        {
            // The right-hand labels name the two rows: "open" on the top row and "closed" one row
            // lower.
            g.drawText ("open", labelArea, juce::Justification::centredRight, false);
            g.drawText ("closed", labelArea.translated (0, kRowHeight), juce::Justification::centredRight, false);
        }
    }

    // Above the knob columns, one letter a line.
    const auto labelHeight = lineArea (0).getY() - 1;
    // The label box ends one pixel above the first line, and the line limit equals the letter
    // count, so each word stands as a vertical column.
    g.drawFittedText ("e\nx\nt\nr\na", { kExtraKnobX, 0, kChanceKnobSize, labelHeight }, juce::Justification::centredBottom, 5, 1.0f);
    g.drawFittedText ("s\nk\ni\np", { kSkipKnobX, 0, kChanceKnobSize, labelHeight }, juce::Justification::centredBottom, 4, 1.0f);
}
