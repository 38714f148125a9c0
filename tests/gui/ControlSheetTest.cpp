// The control sheet: every control of the toolkit in its states, in the default scheme and a
// light one, with the 3d look on and off. Written to the build folder as control-sheet.png for
// looking at, and each panel compared with its golden.

#include "GuiHarness.h"

#include "editor/CalderLookAndFeel.h"
#include "editor/ComponentRepaintTimer.h"
#include "editor/LogoComponent.h"
#include "editor/MultiChoice.h"
#include "editor/ParameterShower.h"
#include "editor/ThumpChooserMultiChoice.h"
#include "editor/VorlaJuceKnob.h"
#include "editor/VorlaJuceSlider.h"
#include "editor/VorlaTextButton.h"
#include "editor/VorlaTextMultiButton.h"
#include "voices/thump/ThumpCatalogue.h"

namespace
{
using GuiHarness::snapshot;

/** A mouse event for calling a control's handler directly: the sheet shows hover and press
    states side by side, which one real mouse cannot. */
juce::MouseEvent eventAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {})
{
    // Reports a press at the same point and instant as the event, with one click and no drag, so
    // handlers that compare the event with its mouse-down position see a still pointer.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, p, now, 1, false);
}

// One panel of the sheet in one colour scheme, with or without shadows. Every control sits at
// fixed coordinates, so moving or resizing any of them changes the snapshot and breaks its golden
// image.
class SheetPanel : public juce::Component
{
public:
    // These fix the size of each snapshot and the 2 × 2 layout of the sheet image.
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 420;

    // The second look and feel differs only in that thin-line knobs are off. It is set on the
    // wedgeKnobs container alone, so only the knobs placed inside it use it.
    SheetPanel (int scheme, bool drawShadows)
    {
        lookAndFeel.setColourScheme (scheme);
        lookAndFeel.setDrawShadows (drawShadows);
        wedgeLookAndFeel.setColourScheme (scheme);
        wedgeLookAndFeel.setDrawShadows (drawShadows);
        wedgeLookAndFeel.setThinLineKnobs (false);
        setLookAndFeel (&lookAndFeel);
        setSize (kWidth, kHeight);

        const auto& fonts = lookAndFeel.getFonts();
        int x = 24;

        // Each pair is a value and a knob kind: kind 0 is labelled "level" and kind 1 "pan". With
        // a step of 52 px, the seven knobs start at x = 24, 76, …, 336.
        for (auto [value, kind] : { std::pair { 0.0, 0 }, { 0.3, 0 }, { 0.65, 0 }, { 1.0, 0 }, { 0.2, 1 }, { 0.5, 1 }, { 0.85, 1 } })
        {
            addKnob (x, 50, 40, value, kind, kind == 0 ? "level" : "pan", this);
            x += 52;
        }

        // The wedge knobs below are positioned relative to this container, so a knob at x = 4 sits
        // at x = 24 on the panel.
        addAndMakeVisible (wedgeKnobs);
        wedgeKnobs.setLookAndFeel (&wedgeLookAndFeel);
        wedgeKnobs.setBounds (20, 118, 220, 70);

        x = 4;

        for (auto value : { 0.0, 0.4, 1.0 })
        {
            addKnob (x, 4, 30, value, 0, "wedge", &wedgeKnobs);
            x += 44;
        }

        // A fourth wedge knob, of kind 1, placed after the three of kind 0.
        addKnob (150, 4, 30, 0.3, 1, "wedge", &wedgeKnobs);

        x = 260;

        for (auto value : { 0.15, 0.5, 0.8 })
        {
            addKnob (x, 126, 28, value, 0, "small", this);
            x += 44;
        }

        // Buttons.
        const char* names[] = { "off", "hover", "on", "pressed" };

        // These names are what showMouseStates looks the buttons up by, so they must stay unique
        // among the owned controls.
        for (int i = 0; i < 4; ++i)
        {
            auto& b = own (std::make_unique<VorlaTextButton> (names[i], fonts.small, nullptr, nullptr, true));
            b.setBounds (448, 40 + i * 22, 70, 18);
        }

        auto& disabled = own (std::make_unique<VorlaTextButton> ("disabled", fonts.small, nullptr, nullptr, false));
        disabled.setBounds (448, 128, 70, 18);
        disabled.setEnabled (false);

        auto& vertical = own (std::make_unique<VorlaTextButton> ("mute", fonts.small, nullptr, nullptr, true, true, true));
        vertical.setBounds (530, 40, 16, 70);
        vertical.setToggleState (true);

        auto& standard = own (std::make_unique<juce::TextButton> ("Save to WAV"));
        standard.setBounds (530, 120, 90, 28);

        auto& segments = own (std::make_unique<VorlaTextMultiButton> ("pattern", fonts.small, nullptr, nullptr));
        segments.setCount (6);
        segments.setSelected (2);
        segments.setBounds (448, 158, 172, 34);

        // Choices.
        const juce::StringArray types { "soft", "tube", "hard" };

        for (int i = 0; i < 4; ++i)
        {
            // The choices are also kept in order, because showMouseStates drives choices[1] and
            // choices[2] by index.
            auto& choice = own (std::make_unique<MultiChoice> ("MultiChoice_" + juce::String (i), fonts.small, -1, nullptr));
            choice.setItems (types);
            choice.setMenuItems (types);
            choice.setIndex (i == 3 ? 7 : i); // the last encodes an index beyond its items
            choice.setBounds (34 + i * 66, 248, 60, 11);
            choices.push_back (&choice);
        }

        auto& thumps = own (std::make_unique<ThumpChooserMultiChoice> ("thumps", fonts.small, nullptr, nullptr));
        thumps.setRecords (ThumpCatalogue::plain());
        thumps.setIndex (5);
        thumps.setBounds (34, 274, 126, 11);

        auto& caption = own (std::make_unique<MultiChoice> ("load", fonts.small, -1, nullptr));
        caption.setCaption ("load file...");
        caption.setBounds (166, 274, 126, 11);

        // Sliders and the read-out.
        int y = 240;

        // Only the top-left corner is set, so each slider keeps the size it gives itself. The rows
        // are 18 px apart, starting at y = 240.
        for (auto [value, centred] : { std::pair { 0.2, true }, { 0.5, true }, { 0.9, true }, { 0.3, false } })
        {
            auto& s = own (std::make_unique<VorlaJuceSlider> ("slider", centred));
            s.setValue (value, juce::dontSendNotification);
            s.setTopLeftPosition (400, y);
            y += 18;
        }

        auto& shower = own (std::make_unique<ParameterShower> ("readout", fonts.small));
        shower.setBounds (520, 262, 90, 16);
        shower.show ("440.0 hz - A4");

        // Group panel knobs and the logo.
        x = 50;

        for (auto value : { 0.05, 0.4, 0.25 })
        {
            addKnob (x, 344, 32, value, 0, "send", this);
            x += 56;
        }

        // The logo is given the panel's repaint timer, a member that is destroyed after the owned
        // controls.
        auto& logo = own (std::make_unique<LogoComponent> ("Vorla Audio\nPulsor", fonts.large, fonts.small, nullptr, repaintTimer, 0,
                                                           LogoComponent::SlotOfTrigger()));
        logo.setBounds (300, 330, 320, 80);
    }

    // The panel's own Component base is destroyed after the lookAndFeel member, so both the panel
    // and the container drop their pointers to the look and feels first.
    ~SheetPanel() override
    {
        wedgeKnobs.setLookAndFeel (nullptr);
        setLookAndFeel (nullptr);
    }

    /** Hover and press states, shown through the controls' own handlers. */
    void showMouseStates()
    {
        // An unknown name throws, so a renamed button fails the test instead of dereferencing
        // nothing.
        auto find = [this] (const juce::String& name) -> juce::Component&
        {
            for (auto& c : owned)
                if (c->getName() == name)
                    return *c;

            throw std::runtime_error ("no control " + name.toStdString());
        };

        auto& hover = find ("hover");
        // Only an enter, with no press, so this button shows the hover look alone.
        hover.mouseEnter (eventAt (hover, { 5, 5 }));

        auto& on = find ("on");
        // Down, up and exit: the button is left toggled on, with no hover or press showing.
        on.mouseDown (eventAt (on, { 5, 5 }));
        on.mouseUp (eventAt (on, { 5, 5 }));
        on.mouseExit (eventAt (on, { 5, 5 }));

        auto& pressed = find ("pressed");
        pressed.mouseDown (eventAt (pressed, { 5, 5 }));
        pressed.mouseDown (eventAt (pressed, { 5, 5 })); // flipped back: held down, not toggled on

        // choices[1] is hovered on its left half. choices[2] is hovered and pressed on its right
        // half (x = 50 of 60). The press steps that choice, so setIndex puts the third item back
        // on display.
        choices[1]->mouseMove (eventAt (*choices[1], { 5, 5 }));
        choices[2]->mouseMove (eventAt (*choices[2], { 50, 5 }));
        choices[2]->mouseDown (eventAt (*choices[2], { 50, 5 }));
        choices[2]->setIndex (2);
    }

    // Draws only the page and the section frames. Each box is placed to enclose the controls laid
    // out in the constructor, which paint themselves on top.
    void paint (juce::Graphics& g) override
    {
        auto& lf = lookAndFeel;
        lf.drawPageBackground (g, getLocalBounds().toFloat());
        lf.drawSectionBox (g, { 10, 8, 420, 190 }, 10, "knobs", false, 0);
        lf.drawSectionBox (g, { 440, 8, 190, 190 }, 8, "buttons", true, 0);
        lf.drawSectionBox (g, { 10, 210, 360, 100 }, 8, "choices", true, 0);
        lf.drawSectionBox (g, { 380, 210, 250, 100 }, 8, "sliders", true, 0);
        lf.drawGroupPanel (g, { 10, 322, 270, 90 }, 8, "group 1");
    }

private:
    // Adds the control to the panel and keeps it alive in `owned`. The returned reference is valid
    // for the panel's lifetime.
    template <typename C>
    C& own (std::unique_ptr<C> c)
    {
        auto& ref = *c;
        addAndMakeVisible (ref);
        owned.push_back (std::move (c));
        return ref;
    }

    // Adds a knob and a centred label under it to the given parent, which is the panel or the
    // wedge container. The label is 10 px wider than the knob on each side. Both are owned by
    // `owned`, not by the parent.
    void addKnob (int x, int y, int size, double value, int kind, const juce::String& name, juce::Component* parent)
    {
        auto knob = std::make_unique<VorlaJuceKnob> (name, kind);
        knob->setValue (value, juce::dontSendNotification);
        knob->setBounds (x, y, size, size);
        parent->addAndMakeVisible (*knob);

        auto label = std::make_unique<juce::Label> (name, name);
        label->setFont (lookAndFeel.getFonts().small);
        label->setJustificationType (juce::Justification::centredTop);
        label->setBounds (x - 10, y + size, size + 20, 20);
        parent->addAndMakeVisible (*label);

        owned.push_back (std::move (knob));
        owned.push_back (std::move (label));
    }

    // Declaration order sets destruction order: the owned controls go first, then the container
    // and the timer, and the look and feels last, so no control outlives the look and feel it
    // draws with.
    CalderLookAndFeel lookAndFeel, wedgeLookAndFeel;
    ComponentRepaintTimer repaintTimer;
    juce::Component wedgeKnobs;
    std::vector<std::unique_ptr<juce::Component>> owned;
    std::vector<MultiChoice*> choices;
};

struct SheetCase
{
    int scheme;
    bool drawShadows;
    const char* golden;
};

// Each scheme is shown with and without the 3d look; each case is compared with its own golden
// image.
const SheetCase kSheetCases[] = {
    { 7, true, "sheet-harbor-slate-3d" },
    { 8, true, "sheet-teal-brick-3d" },
    { 7, false, "sheet-harbor-slate-flat" },
    { 8, false, "sheet-teal-brick-flat" },
};

class ControlSheet : public GuiHarness::GuiTest
{
};

TEST_F (ControlSheet, EveryControlInBothSchemesWithAndWithoutTheThreeDLook)
{
    constexpr int kGap = 8;
    // The sheet is 2 × 640 + 3 × 8 = 1304 px wide and 2 × 420 + 24 = 864 px high: the gap
    // surrounds the panels and separates them.
    juce::Image sheet (juce::Image::RGB, 2 * SheetPanel::kWidth + 3 * kGap, 2 * SheetPanel::kHeight + 3 * kGap, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff202020));

    // A fresh panel per case, so the mouse states of one case cannot carry into the next.
    for (size_t i = 0; i < std::size (kSheetCases); ++i)
    {
        const auto& c = kSheetCases[i];
        SheetPanel panel (c.scheme, c.drawShadows);
        panel.showMouseStates();

        const auto image = snapshot (panel);
        EXPECT_TRUE (GuiHarness::matchesGolden (image, c.golden));

        // Cases fill the grid row by row: case 3 lands in column 1, row 1, at x = 8 + 648 = 656
        // and y = 8 + 428 = 436.
        const auto column = (int) i % 2, row = (int) i / 2;
        g.drawImageAt (image, kGap + column * (SheetPanel::kWidth + kGap), kGap + row * (SheetPanel::kHeight + kGap));
    }

    const auto file = GuiHarness::writePng (sheet, "control-sheet");
    EXPECT_TRUE (file.existsAsFile());

    // And at twice the size, as a 200 % editor shows it.
    SheetPanel large (7, true);
    large.showMouseStates();
    GuiHarness::writePng (snapshot (large, 2.0f), "control-sheet-200");
}
} // namespace
