/*
 * Checks the colour schemes and CalderLookAndFeel: exact ARGB values for several schemes,
 * per-scheme flags and index wrapping, when a control looks up its table, separate schemes per
 * look-and-feel, and knob arcs. The knob checks count the pixels of a 60 × 60 snapshot that
 * exactly match the active colour, split into a left and a right half.
 */
#include "GuiHarness.h"

#include "editor/CalderLookAndFeel.h"
#include "editor/MultiChoice.h"
#include "editor/VorlaJuceKnob.h"

namespace
{
class LookAndFeel : public GuiHarness::GuiTest
{
};

juce::uint32 argbOf (const ColourTable& t, int role) { return t[role].getARGB(); }

TEST_F (LookAndFeel, SchemesHoldTheirExactColoursAndTheRotatedOnesDeriveFromNightCobalt)
{
    struct Case
    {
        int index;
        std::array<juce::uint32, ColourTable::kNumColours> argb;
    };

    // Each case lists every colour role of one scheme in role order, and colours are compared as
    // exact ARGB values.
    const Case cases[] = {
        { 0, { 0xFFE6F0FF, 0xFF90AEC8, 0xFFE6A064, 0xFF5A788C, 0xFF41535F, 0xFF1E2832, 0xC430323C, 0xFF506478, 0xFF64788C, 0xFF3C4650, 0x30000000, 0xFF000000 } },
        { 3, { 0xFF82FF82, 0xFF5A5A5A, 0xFF96A096, 0xFF1E1E1E, 0xFF464646, 0xFF000000, 0xC482FF82, 0xFF323232, 0xFF3C3C3C, 0xFF464696, 0x20000000, 0xFFE4DCE4 } },
        { 4, { 0xFFFF8282, 0xFF5A5A5A, 0xFFA09696, 0xFF1E1E1E, 0xFF464646, 0xFF000000, 0xC4FF8282, 0xFF323232, 0xFF3C3C3C, 0xFF469646, 0x20000000, 0xFFDCE4E4 } },
        { 6, { 0xFFA5BEFF, 0xFF505FA5, 0xFFA06E8A, 0xFF340815, 0xFF55557D, 0xFF000F19, 0xFFB4BEFF, 0xFF788CB9, 0xFF87A0CD, 0xFFB44141, 0x2000001E, 0xFFFFE6EB } },
        { 7, { 0xFFAABED2, 0xFF464646, 0xFFB4A858, 0xFF141E32, 0xFF323232, 0xFF1C0A00, 0xC4828282, 0xFF46505A, 0xFF50555A, 0xFF964646, 0x20000000, 0xFFE4E4DC } },
        { 8, { 0xFF192D37, 0xFF466E82, 0xFF55AAB9, 0xFFA0A096, 0xFF413C37, 0xFF413C37, 0x40000000, 0xFF824B41, 0xFF78413C, 0xFF964646, 0x20000000, 0xFFFAFAFA } },
    };

    for (const auto& c : cases)
    {
        const auto table = ColourTable::scheme (c.index);

        for (int role = 0; role < ColourTable::kNumColours; ++role)
            EXPECT_EQ (argbOf (table, role), c.argb[(size_t) role]) << "scheme " << c.index << ", colour " << role;
    }
}

TEST_F (LookAndFeel, SchemeSixAndEightClearTheirFlagsAndIndicesWrapAsTheRemainderGives)
{
    // Across all schemes, the two keep-colour flags are false only for scheme 6, and accentThumb
    // is false only for scheme 8.
    for (int n = 0; n < ColourTable::kNumSchemes; ++n)
    {
        const auto t = ColourTable::scheme (n);
        EXPECT_EQ (t.pressedTextKeepsColour, n != 6) << n;
        EXPECT_EQ (t.highlightOutlineKeepsColour, n != 6) << n;
        EXPECT_EQ (t.accentThumb, n != 8) << n;
    }

    // n → the scheme it loads.
    const std::pair<int, int> wraps[] = { { 9, 0 }, { 12, 3 }, { 13, 4 }, { 17, 8 }, { -1, 8 }, { -9, 0 }, { -12, 8 } };

    for (auto [n, expected] : wraps)
    {
        const auto t = ColourTable::scheme (n);
        EXPECT_EQ (t.schemeIndex, expected) << n;
        // The accent colour is compared as well, so a wrapped index loads that scheme's colours
        // and not only its number.
        EXPECT_EQ (t.accentColour, ColourTable::scheme (expected).accentColour) << n;
    }
}

TEST_F (LookAndFeel, ControlsFindTheirTableWhenTheyPaintNotWhenTheyAreMade)
{
    // The control is painted before it has any parent, so it uses scheme 0; after it is added
    // under a look-and-feel set to scheme 5, the same control reports and paints scheme 5. This
    // shows the table is looked up when needed, not stored at construction.
    MultiChoice choice ("choice", juce::Font (9.0f), -1, nullptr);
    choice.setSize (40, 11);

    // Painted before it has a parent: the built-in scheme.
    EXPECT_EQ (GuiHarness::snapshot (choice).getPixelAt (2, 2), ColourTable::scheme (0).buttonColour);
    EXPECT_EQ (choice.colours().schemeIndex, 0);

    CalderLookAndFeel lookAndFeel;
    lookAndFeel.setColourScheme (5);
    juce::Component editor;
    editor.setLookAndFeel (&lookAndFeel);
    editor.addAndMakeVisible (choice);

    EXPECT_EQ (choice.colours().schemeIndex, 5);
    EXPECT_EQ (GuiHarness::snapshot (choice).getPixelAt (2, 2), ColourTable::scheme (5).buttonColour);

    // The control is detached because lookAndFeel is destroyed before choice, and a JUCE
    // look-and-feel must not be deleted while a component still uses it.
    editor.removeChildComponent (&choice);
    editor.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeel, EachEditorKeepsItsOwnSchemeAndSwitches)
{
    // Each control reads only its own look-and-feel: shadows are off only on first, and second
    // keeps its defaults.
    CalderLookAndFeel first, second;
    first.setColourScheme (2);
    first.setDrawShadows (false);
    second.setColourScheme (8);

    MultiChoice a ("a", juce::Font (9.0f), -1, nullptr), b ("b", juce::Font (9.0f), -1, nullptr);
    a.setLookAndFeel (&first);
    b.setLookAndFeel (&second);

    EXPECT_EQ (a.colours().schemeIndex, 2);
    EXPECT_EQ (b.colours().schemeIndex, 8);
    EXPECT_FALSE (a.drawsShadows());
    EXPECT_TRUE (b.drawsShadows());
    EXPECT_TRUE (b.drawsThinLineKnobs());

    a.setLookAndFeel (nullptr);
    b.setLookAndFeel (nullptr);
}

/** Pixels of the knob's image painted fully in the active (arc) colour, left and right of its centre. */
struct ArcPixels
{
    int left = 0, right = 0;
    int total() const { return left + right; }
};

// Each call builds its own look-and-feel on scheme 7 and a fresh 60 × 60 knob, takes a snapshot,
// then detaches the knob before counting.
ArcPixels arcPixels (double value, int kind, bool thinLine)
{
    CalderLookAndFeel lookAndFeel;
    lookAndFeel.setColourScheme (7);
    lookAndFeel.setThinLineKnobs (thinLine);

    VorlaJuceKnob knob ("knob", kind);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setBounds (0, 0, 60, 60);
    knob.setValue (value, juce::dontSendNotification);
    const auto image = GuiHarness::snapshot (knob);
    knob.setLookAndFeel (nullptr);

    ArcPixels pixels;
    // Only exact matches count, so anti-aliased edge pixels are left out. Columns 0 to 28 count as
    // left and 29 to 59 as right.
    const auto active = lookAndFeel.getColourTable().activeColour;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == active)
                ++(x < 29 ? pixels.left : pixels.right);

    return pixels;
}

TEST_F (LookAndFeel, KnobArcsStartWhereTheKnobKindSays)
{
    // A wedge knob (thin line off): nothing at 0, a full wedge at 1.
    EXPECT_EQ (arcPixels (0.0, 0, false).total(), 0);
    // Kind 0 draws a wedge: a full one covers more than 1000 pixels, and the count grows from a
    // value of 0.5 to 1.
    const auto full = arcPixels (1.0, 0, false);
    EXPECT_GT (full.total(), 1000);
    EXPECT_GT (arcPixels (1.0, 0, false).total(), arcPixels (0.5, 0, false).total());

    // A bipolar knob: nothing in the middle; below it the arc runs counter-clockwise from the top.
    EXPECT_EQ (arcPixels (0.5, 1, false).total(), 0);
    // Kind 1 is bipolar: at 0.2 almost every arc pixel lies left of the centre, and at 0.8 almost
    // every one lies right.
    const auto low = arcPixels (0.2, 1, false), high = arcPixels (0.8, 1, false);
    EXPECT_GT (low.left, 100);
    EXPECT_LT (low.right, 10);
    EXPECT_GT (high.right, 100);
    EXPECT_LT (high.left, 10);

    // With the thin line the value is a ring, much less than the wedge.
    const auto ring = arcPixels (1.0, 0, true);
    // The thin-line ring at 1 covers fewer than a third of the full wedge's pixels.
    EXPECT_GT (ring.total(), 0);
    EXPECT_LT (ring.total(), full.total() / 3);
}
} // namespace
