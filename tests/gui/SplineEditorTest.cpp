// The spline shape editor: its point chain as a plain model, then the component under the mouse.

#include "GuiHarness.h"

#include "editor/CalderLookAndFeel.h"
#include "pages/SplineOscillatorEditor.h"

namespace
{
using GuiHarness::Mouse;
using Handle = SplinePointChain::Handle;
using Target = SplinePointChain::Target;
namespace PointType = SplineFormat::PointType;

// The default records are written and then every record is marked present. A default-constructed
// chain writes back exactly this, and a fresh editor stores it too.
SplineShape defaultShape()
{
    SplineShape shape {};
    SplineFormat::writeDefault (shape);
    SplineFormat::markAllPresent (shape);
    return shape;
}

/** A chain of linear points at the given levels, evenly spread from 0 to 1. */
SplinePointChain linearChain (std::vector<double> levels)
{
    // Each record is marked present. Record 0 is the start, records 1 to n-1 are linear, and every
    // later record gets type none. At least two levels are needed, since x divides by n - 1.
    SplineShape shape {};
    const auto n = (int) levels.size();

    for (int k = 0; k < SplineFormat::kNumRecords; ++k)
    {
        const auto at = [&shape, k] (int field) -> double& { return shape[(size_t) SplineFormat::index (k, field)]; };
        at (SplineFormat::kPresent) = 1.0;
        at (SplineFormat::kType) = SplineFormat::encodeInt (k == 0 ? PointType::kStart : (k < n ? PointType::kLinear : PointType::kNone));

        if (k < n)
        {
            // The points are spread evenly from 0 to 1. Four levels give xs of 0, 1/3, 2/3 and 1.
            at (SplineFormat::kX) = (double) k / (n - 1);
            at (SplineFormat::kY) = levels[(size_t) k];
        }
    }

    // fromShape answers with an empty optional when it refuses a shape. EXPECT_TRUE reports that
    // refusal but does not stop the test.
    auto chain = SplinePointChain::fromShape (shape);
    EXPECT_TRUE (chain.has_value());
    return *chain;
}

// Only the menu's top-level items are read, with separators skipped. The texts are joined with
// "|", so a whole menu compares as one string such as "delete".
std::string menuTexts (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (! it.getItem().isSeparator)
            items.add (it.getItem().text);

    return items.joinIntoString ("|").toStdString();
}

// Each point's type indexes the letters "SLQC", so the default chain reads "SLC": start, linear,
// cubic.
std::string typesOf (const SplinePointChain& chain)
{
    std::string s;

    for (auto& p : chain.getPoints())
        s += "SLQC"[p.type];

    return s;
}

//==============================================================================
TEST (SplinePointChain, DefaultShapeReadsBackAndWritesTheDefaultRecords)
{
    // A default-constructed chain has a linear point at x 0.5 and ends on a cubic whose second
    // control point sits at height 0.95.
    const SplinePointChain chain;
    EXPECT_EQ (typesOf (chain), "SLC");
    EXPECT_EQ (chain[1].x, 0.5);
    EXPECT_EQ (chain[2].cp2y, 0.95);

    SplineShape written {};
    chain.writeTo (written);
    EXPECT_EQ (written, defaultShape());
}

TEST (SplinePointChain, ShapesWithoutAStartAreRefusedValuesClampedAndDisorderedPointsDropped)
{
    // A zeroed shape has no start record to read, so no chain comes back.
    SplineShape empty {};
    EXPECT_FALSE (SplinePointChain::fromShape (empty));

    // Point 1 is put on the start's x. Unlike a point that falls back further on, this refuses the
    // whole shape.
    auto sameX = defaultShape();
    sameX[(size_t) SplineFormat::index (1, SplineFormat::kX)] = 0.0;
    EXPECT_FALSE (SplinePointChain::fromShape (sameX));

    // One value out of range or no number: the shape is kept, that value clamped.
    auto outOfRange = defaultShape();
    // Point 1's y of 1.5 clamps to 1.0. The NaN in point 2's cp1y becomes 0.0, while its cp2y
    // keeps 0.95.
    outOfRange[(size_t) SplineFormat::index (1, SplineFormat::kY)] = 1.5;
    outOfRange[(size_t) SplineFormat::index (2, SplineFormat::kCp1Y)] = std::nan ("");
    const auto clamped = SplinePointChain::fromShape (outOfRange);
    ASSERT_TRUE (clamped);
    EXPECT_EQ (typesOf (*clamped), "SLC");
    EXPECT_EQ ((*clamped)[1].y, 1.0);
    EXPECT_EQ ((*clamped)[2].cp1y, 0.0);
    EXPECT_EQ ((*clamped)[2].cp2y, 0.95);

    // A point that falls back is left out; the last one read ends on the right edge.
    auto disordered = defaultShape();
    // The points are now at x 0, 0.5 and 0.4. The third falls back behind the second, so it is
    // left out, and point 1 is moved to x 1 to close the shape.
    disordered[(size_t) SplineFormat::index (2, SplineFormat::kX)] = 0.4;
    const auto chain = SplinePointChain::fromShape (disordered);
    ASSERT_TRUE (chain);
    EXPECT_EQ (typesOf (*chain), "SL");
    EXPECT_EQ ((*chain)[1].x, 1.0);
    EXPECT_TRUE (chain->isWellFormed());
}

TEST (SplinePointChain, RoundTripKeepsTheModulationFields)
{
    auto shape = defaultShape();
    // The lambda returns a reference into `shape`, so the same helper both stores the test values
    // and reads them back as the expected ones.
    const auto at = [&shape] (int record, int field) -> double& { return shape[(size_t) SplineFormat::index (record, field)]; };

    // Values another program stored in all three blocks of the first three records.
    for (int record = 0; record < 3; ++record)
    {
        for (int b = 0; b < SplineFormat::kNumModulationBlocks; ++b)
        {
            // Each block starts kModulationSize after the previous one, counting from
            // kPointModulation. The values differ per record and per block: record 1, block 2 has
            // amount 0.2 + 0.02 = 0.22. A shifted or swapped field therefore shows up as a
            // mismatch.
            const auto first = SplineFormat::kPointModulation + b * SplineFormat::kModulationSize;
            at (record, first + SplineFormat::kModMode) = SplineFormat::encodeInt (1 + b);
            at (record, first + SplineFormat::kModAmount) = 0.1 * (record + 1) + 0.01 * b;
            at (record, first + SplineFormat::kModSource) = SplineFormat::encodeInt (2 + record);
            at (record, first + SplineFormat::kModSpeed) = 0.2 + 0.1 * b;
            at (record, first + SplineFormat::kModShape) = SplineFormat::encodeInt (3);
        }
    }

    const auto chain = SplinePointChain::fromShape (shape);
    ASSERT_TRUE (chain);
    SplineShape written {};
    chain->writeTo (written);

    // This range runs from the point's block through the end of cp2's block. Every modulation
    // field of the first three records is compared with what was stored.
    for (int record = 0; record < 3; ++record)
        for (int field = SplineFormat::kPointModulation; field < SplineFormat::kCp2Modulation + SplineFormat::kModulationSize; ++field)
            EXPECT_EQ (written[(size_t) SplineFormat::index (record, field)], at (record, field)) << "record " << record << ", field " << field;

    // A zero speed of control point 1's block is always written as 1/2.01.
    at (1, SplineFormat::kCp1Modulation + SplineFormat::kModSpeed) = 0.0;
    // The shape is read again after the change and written over `written`. The optional is
    // dereferenced unchecked, because the same shape was accepted a few lines above.
    SplinePointChain::fromShape (shape)->writeTo (written);
    EXPECT_EQ (written[(size_t) SplineFormat::index (1, SplineFormat::kCp1Modulation + SplineFormat::kModSpeed)], SplineFormat::kDefaultCp1Speed);
}

TEST (SplinePointChain, DoubleClicksOnEmptySpaceShapeTheSegmentUnderThem)
{
    // Above the linear segment: quadratic with the control point at the click, then cubic.
    SplinePointChain chain;
    // The click lies over the segment from the start to point 1 at 0.5. Point 1 becomes quadratic,
    // with its single control point exactly at the click.
    ASSERT_TRUE (chain.doubleClickSpace (0.25, 0.6));
    EXPECT_EQ (typesOf (chain), "SQC");
    EXPECT_EQ (chain[1].cp1x, 0.25);
    EXPECT_EQ (chain[1].cp1y, 0.6);

    // The click at x 0.1 lies left of the existing control point at 0.25. The point turns cubic,
    // the click becomes cp1 and the old control point moves to cp2.
    ASSERT_TRUE (chain.doubleClickSpace (0.1, 0.3));
    EXPECT_EQ (typesOf (chain), "SCC");
    EXPECT_EQ (chain[1].cp1x, 0.1) << "left of the control point: the click becomes the first";
    EXPECT_EQ (chain[1].cp2x, 0.25);

    // Over a cubic segment (the default end: point 0.5 … control points 0.7, 0.8 … end 1).
    struct Case
    {
        // The fields are the click's x, the expected types and the expected x of every point. Each
        // case starts from a fresh default chain and clicks at height 0.5.
        double x;
        const char* types;
        std::vector<double> xs;
    };

    for (auto c : { Case { 0.9, "SLCL", { 0.0, 0.5, 0.9, 1.0 } }, // right of cp2: the point moves there
                    Case { 0.75, "SLQQ", { 0.0, 0.5, 0.75, 1.0 } }, // between: split, a control point each
                    Case { 0.6, "SLLC", { 0.0, 0.5, 0.6, 1.0 } } }) // left of cp1: a point before it
    {
        SplinePointChain split;
        ASSERT_TRUE (split.doubleClickSpace (c.x, 0.5)) << c.x;
        EXPECT_EQ (typesOf (split), c.types) << c.x;

        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_EQ (split[(int) i].x, c.xs[i]) << c.x << ", point " << i;

        EXPECT_TRUE (split.isWellFormed());
    }

    // x 0.5 is exactly point 1's column. No point can be placed there, so nothing changes and the
    // call returns false.
    EXPECT_FALSE (SplinePointChain().doubleClickSpace (0.5, 0.5)) << "on a point's own column";
}

TEST (SplinePointChain, DoubleClicksAndDeleteOnHandles)
{
    struct Case
    {
        const char* what;
        // The edit returns whether the chain changed. The start and end points cannot be removed,
        // and double-clicking them changes nothing.
        std::function<bool (SplinePointChain&)> edit;
        const char* types;
        bool changes;
    };

    const std::vector<Case> cases {
        { "double-click the linear point", [] (auto& c) { return c.doubleClickHandle ({ 1, Handle::point }); }, "SC", true },
        { "double-click the end point", [] (auto& c) { return c.doubleClickHandle ({ 2, Handle::point }); }, "SLC", false },
        { "double-click the start point", [] (auto& c) { return c.doubleClickHandle ({ 0, Handle::point }); }, "SLC", false },
        { "double-click cp1 of the cubic", [] (auto& c) { return c.doubleClickHandle ({ 2, Handle::cp1 }); }, "SLLQ", true },
        { "double-click cp2 of the cubic end", [] (auto& c) { return c.doubleClickHandle ({ 2, Handle::cp2 }); }, "SLC", false },
        { "delete cp1 of the cubic", [] (auto& c) { return c.remove ({ 2, Handle::cp1 }); }, "SLQ", true },
        { "delete cp2 of the cubic", [] (auto& c) { return c.remove ({ 2, Handle::cp2 }); }, "SLQ", true },
        { "delete the end point", [] (auto& c) { return c.remove ({ 2, Handle::point }); }, "SLC", false },
        { "delete the linear point", [] (auto& c) { return c.remove ({ 1, Handle::point }); }, "SC", true },
    };

    // A fresh default chain for every case keeps the edits from stacking. Each case must still
    // leave a well-formed chain, whether or not it changed anything.
    for (auto& c : cases)
    {
        SplinePointChain chain;
        EXPECT_EQ (c.edit (chain), c.changes) << c.what;
        EXPECT_EQ (typesOf (chain), c.types) << c.what;
        EXPECT_TRUE (chain.isWellFormed()) << c.what;
    }

    // Removing cp1 of a cubic moves cp2 into its place; a cubic point loses cp2 by moving onto it.
    SplinePointChain chain;
    // The cubic's cp1 was at 0.7 and its cp2 at (0.8, 0.95). Removing cp1 leaves a quadratic whose
    // only control point is the old cp2.
    chain.remove ({ 2, Handle::cp1 });
    EXPECT_EQ (chain[2].cp1x, 0.8);
    EXPECT_EQ (chain[2].cp1y, 0.95);

    // 0.95 lies right of the quadratic's control point at 0.8. Point 2 becomes cubic, with cp2 at
    // (0.95, 0.5).
    ASSERT_TRUE (chain.doubleClickSpace (0.95, 0.5)); // cp2 at the click
    ASSERT_TRUE (chain.doubleClickSpace (0.97, 0.2)); // right of cp2: the end moves, a linear end follows
    EXPECT_EQ (typesOf (chain), "SLCL");
    // Double-clicking a cubic point drops its cp2 by moving the point onto it. Point 2 becomes
    // quadratic at (0.95, 0.5).
    ASSERT_TRUE (chain.doubleClickHandle ({ 2, Handle::point }));
    EXPECT_EQ (typesOf (chain), "SLQL");
    EXPECT_EQ (chain[2].x, 0.95);
    EXPECT_EQ (chain[2].y, 0.5);
}

TEST (SplinePointChain, DragsKeepTheOrder)
{
    SplinePointChain chain;

    // The start point moves only vertically.
    EXPECT_TRUE (chain.moveHandle ({ 0, Handle::point }, 0.3, 0.4));
    EXPECT_EQ (chain[0].x, 0.0);
    EXPECT_EQ (chain[0].y, 0.4);

    // Point 1 dragged right stops short of the end segment's first control point (0.7).
    for (double x = 0.55; x < 0.95; x += 0.05)
        chain.moveHandle ({ 1, Handle::point }, x, 0.2);

    EXPECT_NEAR (chain[1].x, 0.65, 1e-12);
    EXPECT_EQ (chain[1].y, 0.2);

    // A level outside the editor is refused on its own; the position still moves.
    EXPECT_TRUE (chain.moveHandle ({ 1, Handle::point }, 0.6, 1.2));
    EXPECT_EQ (chain[1].y, 0.2);
    EXPECT_EQ (chain[1].x, 0.6);

    // Control points stay inside their segment and in order.
    EXPECT_FALSE (chain.moveHandle ({ 2, Handle::cp1 }, 0.85, chain[2].cp1y)) << "past cp2";
    EXPECT_FALSE (chain.moveHandle ({ 2, Handle::cp2 }, 1.0, chain[2].cp2y)) << "onto the end point";
    EXPECT_TRUE (chain.moveHandle ({ 2, Handle::cp2 }, 0.99, 0.0));
    EXPECT_FALSE (chain.moveHandle ({ 1, Handle::cp1 }, 0.3, 0.3)) << "a linear point has none";
    EXPECT_TRUE (chain.isWellFormed());
}

TEST (SplinePointChain, NormaliseStretchesTheLevelsToTheFullHeight)
{
    // The levels span 0.2 to 0.6, a range of 0.4. Each becomes (y - 0.2) / 0.4: 0.6 gives 1, 0.4
    // gives 0.5 and 0.3 gives 0.25.
    auto chain = linearChain ({ 0.2, 0.6, 0.4, 0.3 });
    ASSERT_TRUE (chain.normalise());

    const double expected[] = { 0.0, 1.0, 0.5, 0.25 };

    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (chain[i].y, expected[i], 1e-12) << i;

    // A chain that already reaches 0 and 1 has nothing to stretch. A flat shape has a range of
    // zero and is left as it is, with false returned.
    EXPECT_FALSE (chain.normalise()) << "already spanning 0..1";
    EXPECT_FALSE (linearChain ({ 0.3, 0.3 }).normalise()) << "a flat shape stays";
}

TEST (SplinePointChain, SixteenPointsAreTheLimit)
{
    auto chain = linearChain ({ 0.0, 0.5, 0.0 });
    ClassicRand::Stream random;

    // Cubic points are added right after the start until the chain reports full. The stream is
    // passed into each insert as well.
    while (! chain.isFull())
        ASSERT_TRUE (chain.insertAfter (0, PointType::kCubic, random));

    EXPECT_EQ (chain.size(), 16);
    EXPECT_TRUE (chain.isWellFormed());
    EXPECT_FALSE (chain.insertAfter (0, PointType::kLinear, random));
    EXPECT_FALSE (chain.doubleClickSpace (0.999, 0.5));
    EXPECT_FALSE (chain.doubleClickHandle ({ 1, Handle::cp1 })) << "a control point would become a seventeenth point";

    // The point menu offers no "Add" item any more; "delete" stays.
    SplineShape full {};
    chain.writeTo (full);
    // This editor reads the full shape and ignores write-backs, so its menu reflects a
    // sixteen-point chain.
    const SplineOscillatorEditor editor ("editor", nullptr, { [full] { return full; }, [] (const SplineShape&) {} }, juce::Font (9.0f));
    EXPECT_EQ (menuTexts (editor.createPointMenu ({ 1, Handle::point })), "delete");

    // An editor reading an empty shape gets the default chain, as the fixture tests below show.
    // Its start point is offered all three Add items.
    const SplineOscillatorEditor fresh ("fresh", nullptr, { [] { return SplineShape {}; }, [] (const SplineShape&) {} }, juce::Font (9.0f));
    EXPECT_EQ (menuTexts (fresh.createPointMenu ({ 0, Handle::point })), "Add Linear after|Add Quadratic after|Add Cubic after")
        << "no delete for the start point";
    EXPECT_EQ (menuTexts (fresh.createPointMenu ({ 2, Handle::cp2 })), "delete") << "a control point of the end point";
}

TEST (SplinePointChain, RandomiseKeepsThePointsInOrderAndRepeatsFromTheSameSeed)
{
    // Every run makes the same edit and differs only in the seed. Equal seeds must therefore give
    // equal chains, and another seed a different one.
    auto run = [] (uint32_t seed)
    {
        SplinePointChain chain;
        chain.doubleClickSpace (0.25, 0.6);
        ClassicRand::Stream random;
        random.seed (seed);
        chain.randomise (random);
        return chain;
    };

    const auto a = run (7), b = run (7), c = run (8);
    EXPECT_EQ (typesOf (a), "SQC");
    EXPECT_TRUE (a.isWellFormed());
    EXPECT_NE (a[1].x, 0.5);

    // The lowest and highest height of every handle the points have, control points included, must
    // come out as exactly 0 and 1. Randomise spans the full height.
    double lowest = 1.0, highest = 0.0;

    for (auto& p : a.getPoints())
        for (auto h : { Handle::point, Handle::cp1, Handle::cp2 })
            if (p.has (h))
            {
                lowest = std::min (lowest, p.yOf (h));
                highest = std::max (highest, p.yOf (h));
            }

    EXPECT_EQ (lowest, 0.0);
    EXPECT_EQ (highest, 1.0);

    for (int i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ (a[i].x, b[i].x);
        EXPECT_EQ (a[i].y, b[i].y);
    }

    EXPECT_NE (a[1].x, c[1].x);
}

//==============================================================================
/** The editor alone on the desktop, 420 × 120 as the Morpha page's amplitude editor, writing to
    a shape of its own. */
class SplineEditorTest : public GuiHarness::GuiTest
{
protected:
    // The access pair reads `stored` and writes it back, counting each write in `writes`. The
    // change function counts owner notifications in `changes`. The window and the mouse are made
    // last, around the finished 420 × 120 editor.
    void open()
    {
        editor = std::make_unique<SplineOscillatorEditor> ("editor", nullptr, SplineShapeAccess { [this] { return stored; },
                                                                                                  [this] (const SplineShape& s)
                                                                                                  {
                                                                                                      stored = s;
                                                                                                      ++writes;
                                                                                                  } },
                                                           lookAndFeel.getFonts().small);
        editor->setLookAndFeel (&lookAndFeel);
        editor->setSize (420, 120);
        editor->setChangeFunction ([this] { ++changes; });
        window = std::make_unique<GuiHarness::DesktopWindow> (*editor);
        mouse = std::make_unique<Mouse> (*editor);
    }

    void TearDown() override
    {
        // The window is dropped before the editor it was built around.
        window.reset();
        editor.reset();
        GuiHarness::GuiTest::TearDown();
    }

    // Converts model coordinates in 0..1 to the editor's pixels, so clicks land on handles
    // whatever the layout.
    juce::Point<float> at (double x, double y) const { return editor->toPixels (x, y); }
    double field (int record, int f) const { return stored[(size_t) SplineFormat::index (record, f)]; }

    CalderLookAndFeel lookAndFeel;
    SplineShape stored {};
    int writes = 0, changes = 0;
    std::unique_ptr<SplineOscillatorEditor> editor;
    std::unique_ptr<GuiHarness::DesktopWindow> window;
    std::unique_ptr<Mouse> mouse;
};

TEST_F (SplineEditorTest, AFreshShapeBecomesTheDefaultWhenTheEditorIsMade)
{
    open();
    // Opening on a zeroed `stored` shape writes the default back at once, without telling the
    // owner.
    EXPECT_EQ (stored, defaultShape());
    EXPECT_EQ (changes, 0) << "nothing to render before the editor shows";

    for (int record = 3; record < SplineFormat::kNumRecords; ++record)
        EXPECT_DOUBLE_EQ (field (record, SplineFormat::kType), 0.10) << record;
}

TEST_F (SplineEditorTest, TheMouseDragsHandlesWithinTheirRules)
{
    open();
    const auto writesBefore = writes;

    // The start point only moves up and down.
    mouse->drag (*editor, at (0.0, 0.0) + juce::Point<float> (1.0f, 1.0f), at (0.3, 0.5), 4);
    EXPECT_EQ (field (0, SplineFormat::kX), 0.0);
    // The tolerance is one pixel row of the 120-pixel-high editor.
    EXPECT_NEAR (field (0, SplineFormat::kY), 0.5, 1.0 / 120);

    // The middle point dragged far right stops before the end segment's first control point.
    mouse->drag (*editor, at (0.5, 0.05), at (0.95, 0.05), 30);
    EXPECT_LT (field (1, SplineFormat::kX), 0.7);
    EXPECT_GT (field (1, SplineFormat::kX), 0.65);

    EXPECT_GT (writes, writesBefore);
    // Each write-back during the drags also notified the owner once, so the two counts match.
    EXPECT_EQ (changes, writes - writesBefore) << "every write-back of a showing editor tells the owner";
    EXPECT_TRUE (editor->getWriteBackTimer().isArmed());

    // The timer writes the shape once more, and again when edits went on meanwhile.
    const auto before = writes;
    // Arming again stands for edits made while the timer was armed. The first fire writes once and
    // stays armed; the second leaves it disarmed.
    editor->getWriteBackTimer().arm();
    editor->getWriteBackTimer().fire();
    EXPECT_EQ (writes, before + 1);
    EXPECT_TRUE (editor->getWriteBackTimer().isArmed());
    editor->getWriteBackTimer().fire();
    EXPECT_FALSE (editor->getWriteBackTimer().isArmed());
}

TEST_F (SplineEditorTest, DoubleClicksAndMenusThroughTheMouse)
{
    open();

    mouse->doubleClick (*editor, at (0.25, 0.6));
    EXPECT_EQ (typesOf (editor->getChain()), "SQC");
    // The tolerance is half a pixel of the 420-pixel width.
    EXPECT_NEAR (field (1, SplineFormat::kCp1X), 0.25, 0.5 / 420);
    EXPECT_DOUBLE_EQ (field (1, SplineFormat::kType), 0.02);

    // This click also lies over the quadratic segment, so point 1 becomes cubic.
    mouse->doubleClick (*editor, at (0.4, 0.3));
    EXPECT_EQ (typesOf (editor->getChain()), "SCC");

    // Right click on the middle point: its menu; "delete" removes it.
    mouse->rightClick (*editor, at (0.5, 0.05));
    // The menu opens asynchronously, so events are pumped until it shows. After choosing, they are
    // pumped until it closes, then a little longer so the chosen command runs.
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    EXPECT_TRUE (GuiHarness::chooseOpenMenuItem ("delete"));
    GuiHarness::pumpUntil ([] { return ! GuiHarness::isMenuOpen(); });
    GuiHarness::pump (50);
    EXPECT_EQ (typesOf (editor->getChain()), "SQC") << "a cubic point loses its second control point";

    // Right click on empty space: the editor menu.
    const auto before = editor->getChain()[1].x;
    mouse->rightClick (*editor, at (0.2, 0.9));
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    EXPECT_TRUE (GuiHarness::chooseOpenMenuItem ("randomize current points"));
    GuiHarness::pumpUntil ([] { return ! GuiHarness::isMenuOpen(); });
    GuiHarness::pump (50);
    EXPECT_TRUE (editor->getChain().isWellFormed());
    EXPECT_NE (editor->getChain()[1].x, before);
}

TEST_F (SplineEditorTest, AMenuAnsweredAfterTheEditorWentIsDropped)
{
    open();
    mouse->rightClick (*editor, at (0.2, 0.9));
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));

    const auto before = writes;
    // The editor and its window are destroyed while its menu is still open. The item chosen
    // afterwards must write nothing.
    window.reset();
    editor.reset();
    GuiHarness::chooseOpenMenuItem ("normalize");
    GuiHarness::pump (50);
    // Closes whatever menu is left, so that it does not outlive this test.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_EQ (writes, before);
}
} // namespace
