/*
 * Supports the GUI tests with helpers for running JUCE's message loop, a throwaway HOME, a
 * top-level test window, a mouse, popup-menu lookup, snapshots and golden comparison. Mouse keeps
 * its own clock and its held buttons from call to call, so press, drag and release form one
 * gesture, and JUCE's double-click detection sees the gaps that gesture sets. Every event goes to
 * the window's peer after the point is converted from the named component's coordinates. The
 * golden path turns an image into cell-mean text with describeCells, writes a PNG with writePng,
 * and compares the text line by line with a checked-in file. A mouse needs its window on the
 * desktop (DesktopWindow) first; without a peer, clicks and drags are dropped.
 */
#include "GuiHarness.h"

#include <cstdlib>

namespace GuiHarness
{
//==============================================================================
void pump (int ms)
{
    // Processes messages for ms milliseconds, which runs pending async calls, timers and repaints.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

// The deadline is fixed once at the start, and the loop pumps in 5 ms steps. On timeout the
// condition is checked one last time, so a condition that became true during the last pump still
// passes; with the default 5000 ms, that is at most about a thousand pumps.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return condition();

        pump (5);
    }

    return true;
}

//==============================================================================
TemporaryHome::TemporaryHome()
{
    // mkdtemp replaces the trailing XXXXXX in place and creates the folder, so the std::string's
    // buffer must be writable.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("pulsor-gui-home-XXXXXX").getFullPathName().toStdString();

    // Throwing here stops the test from running against the real HOME.
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary home");

    folder = juce::File (pattern);
    previousHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);

    // XDG_DATA_HOME is saved only when it is set, then unset so the data folder is taken from the
    // new HOME. When it was not set, the optional stays empty and the destructor leaves the
    // variable unset.
    if (const auto* dataHome = getenv ("XDG_DATA_HOME"))
    {
        previousDataHome = dataHome;
        unsetenv ("XDG_DATA_HOME");
    }
}

// The destructor restores the environment first and then deletes the temporary folder with
// everything in it.
TemporaryHome::~TemporaryHome()
{
    setenv ("HOME", previousHome.toRawUTF8(), 1);

    if (previousDataHome.has_value())
        setenv ("XDG_DATA_HOME", previousDataHome->c_str(), 1);

    folder.deleteRecursively();
}

// The 10 ms pump lets the dismissals and any async calls still pending run before the next test
// starts.
void GuiTest::TearDown()
{
    // A problem shown in a message box stays up after its test; the next test's clicks would
    // go to it rather than to that test's window.
    juce::PopupMenu::dismissAllActiveMenus();
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    pump (10);
}

//==============================================================================
DesktopWindow::DesktopWindow (juce::Component& c) : content (c)
{
    // The window is placed at the origin with no style flags, and a peer is created so it can
    // receive mouse events and host menus.
    content.setTopLeftPosition (0, 0);
    content.addToDesktop (0);
    content.setVisible (true);

    // The test window has the keyboard focus, as the window a user works in has: popup menus
    // close when the program loses it.
    content.setWantsKeyboardFocus (true);
    content.toFront (true);
    content.grabKeyboardFocus();
    // The pump lets the window appear and take focus before the test's first event.
    pump (10);
}

DesktopWindow::~DesktopWindow()
{
    // Only the peer goes away here; the content component stays with whoever owns it.
    content.removeFromDesktop();
}

//==============================================================================
Mouse::Mouse (juce::Component& w)
    : window (w), time (juce::Time::currentTimeMillis())
{
}

// The point goes from the component's local coordinates to global ones and then to the peer's, so
// transforms between the component and the window, such as the editor's scale, are applied.
juce::Point<float> Mouse::toPeer (juce::Component& c, juce::Point<float> p) const
{
    auto* peer = window.getPeer();
    jassert (peer != nullptr); // the window must be on the desktop (DesktopWindow)
    return peer->globalToLocal (c.localPointToGlobal (p));
}

void Mouse::send (juce::Component& c, juce::Point<float> p, Mods mods, int advanceMs)
{
    // Without a peer the event is dropped without any error.
    auto* peer = window.getPeer();

    if (peer == nullptr)
        return;

    // The timestamp starts from the wall clock at construction and moves on by advanceMs each
    // event. JUCE's double-click and drag detection reads these times.
    time += advanceMs;
    // The global modifiers are set to match the event, so code that queries them sees the same
    // buttons.
    juce::ModifierKeys::currentModifiers = mods;
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, toPeer (c, p), mods,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
}

void Mouse::move (juce::Component& c, juce::Point<float> p)
{
    // The held buttons are sent along, so a move while a button is down arrives as a drag.
    send (c, p, buttons, 20);
}

// The first send moves the pointer to the spot with no buttons down, 1000 ms after the last event,
// so enter and hover happen; the press with mods follows 10 ms later.
void Mouse::press (juce::Component& c, juce::Point<float> p, Mods mods)
{
    // Far apart in time from the last press: never part of a double-click by accident.
    send (c, p, {}, 1000);
    buttons = mods;
    send (c, p, buttons, 10);
}

void Mouse::dragTo (juce::Component& c, juce::Point<float> p)
{
    send (c, p, buttons, 20);
}

void Mouse::release (juce::Component& c, juce::Point<float> p)
{
    // Keyboard modifiers are kept and only the mouse buttons are dropped; the global modifiers are
    // cleared after the event.
    buttons = buttons.withoutMouseButtons();
    send (c, p, buttons, 10);
    juce::ModifierKeys::currentModifiers = {};
}

void Mouse::click (juce::Component& c, juce::Point<float> p, Mods mods)
{
    press (c, p, mods);
    release (c, p);
}

// The second press is sent directly rather than through press, because press would add 1000 ms and
// prevent the double-click. The times are t+1000 move, +10 down, +10 up, +40 down, +10 up.
void Mouse::doubleClick (juce::Component& c, juce::Point<float> p)
{
    press (c, p);
    release (c, p);
    buttons = Mods::leftButtonModifier;
    send (c, p, buttons, 40);
    release (c, p);
}

// Points are spaced evenly and the last step lands exactly on to. For example, steps = 8 from (0,
// 0) to (80, 0) gives x = 10, 20, … 80. With steps = 0 it goes straight from the press to the
// release.
void Mouse::drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps)
{
    press (c, from);

    for (int i = 1; i <= steps; ++i)
        dragTo (c, from + (to - from) * ((float) i / (float) steps));

    release (c, to);
}

void Mouse::scroll (juce::Component& c, juce::Point<float> p, float deltaY)
{
    if (auto* peer = window.getPeer())
    {
        time += 20;
        // The wheel moves on the y axis only and is neither reversed, smooth nor inertial,
        // arriving 20 ms after the last event.
        juce::MouseWheelDetails wheel { 0.0f, deltaY, false, false, false };
        peer->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, toPeer (c, p), time, wheel);
    }
}

//==============================================================================
namespace
{
// The search is depth-first with the component before its children, and it stops at the first menu
// item that visit accepts.
template <typename Visit>
bool visitMenuItems (juce::Component& c, Visit&& visit)
{
    if (auto* handler = c.getAccessibilityHandler())
        if (handler->getRole() == juce::AccessibilityRole::menuItem && visit (*handler))
            return true;

    for (auto* child : c.getChildren())
        if (visitMenuItems (*child, visit))
            return true;

    return false;
}

// Visible desktop components are searched from the last to the first, skipping hidden ones.
template <typename Visit>
bool visitOpenMenuItems (Visit&& visit)
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* top = desktop.getComponent (i); top != nullptr && top->isVisible())
            if (visitMenuItems (*top, visit))
                return true;

    return false;
}
} // namespace

// An item counts only when its title matches exactly and its press action succeeds; otherwise the
// search goes on to later items.
bool chooseOpenMenuItem (const juce::String& text)
{
    return visitOpenMenuItems ([&] (juce::AccessibilityHandler& item)
                               { return item.getTitle() == text && item.getActions().invoke (juce::AccessibilityActionType::press); });
}

// Returns true as soon as any visible desktop component holds a component with the menu-item role.
bool isMenuOpen()
{
    return visitOpenMenuItems ([] (juce::AccessibilityHandler&) { return true; });
}

//==============================================================================
juce::Image snapshot (juce::Component& c, float scale)
{
    // The snapshot is drawn over black into an RGB image, so transparent pixels come out black and
    // the cell values stay the same from run to run.
    const auto drawn = c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    juce::Image opaque (juce::Image::RGB, drawn.getWidth(), drawn.getHeight(), true);
    juce::Graphics g (opaque);
    g.fillAll (juce::Colours::black);
    g.drawImageAt (drawn, 0, 0);
    return opaque;
}

juce::Image snapshotWithWindows (juce::Component& c)
{
    auto& desktop = juce::Desktop::getInstance();
    // The area is the union of c's screen bounds and those of every visible desktop component, and
    // each window is drawn offset from the area's top-left. For example, c at (0, 0, 400, 300)
    // with a menu at (100, 250, 120, 200) gives a 400 × 450 picture with the menu at (100, 250).
    auto area = c.getScreenBounds();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->isVisible())
            area = area.getUnion (window->getScreenBounds());

    juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
    juce::Graphics g (picture);

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->isVisible())
            g.drawImageAt (snapshot (*window), window->getScreenX() - area.getX(), window->getScreenY() - area.getY());

    return picture;
}

juce::File outputFolder()
{
    // The folder is set by the build, and creating it is harmless when it already exists.
    const juce::File folder (PULSOR_GUI_OUTPUT_DIR);
    folder.createDirectory();
    return folder;
}

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    auto file = outputFolder().getChildFile (name + ".png");
    // The old file is deleted first because FileOutputStream writes after the end of an existing
    // file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
    return file;
}

// The first line holds width, height and cell size, then one line per row of cells. Each cell
// holds the truncated mean of red, green and blue, and alpha is ignored. Cells at the right and
// bottom edges are partial: a 20 × 10 image with 8-pixel cells gives 3 × 2 cells, the last column
// 4 pixels wide and the bottom row 2 pixels tall.
juce::String describeCells (const juce::Image& image, int cellSize)
{
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    juce::String text;
    text << image.getWidth() << " " << image.getHeight() << " " << cellSize << "\n";

    for (int cy = 0; cy < image.getHeight(); cy += cellSize)
    {
        juce::StringArray row;

        for (int cx = 0; cx < image.getWidth(); cx += cellSize)
        {
            juce::int64 r = 0, g = 0, b = 0, n = 0;

            for (int y = cy; y < juce::jmin (cy + cellSize, image.getHeight()); ++y)
            {
                for (int x = cx; x < juce::jmin (cx + cellSize, image.getWidth()); ++x)
                {
                    const auto colour = pixels.getPixelColour (x, y);
                    r += colour.getRed();
                    g += colour.getGreen();
                    b += colour.getBlue();
                    ++n;
                }
            }

            // The mean is packed as red, green, blue and padded to six hex digits. For example, r
            // = 18, g = 52, b = 86 gives 0x123456, written as "123456".
            row.add (juce::String::toHexString ((int) ((r / n) << 16 | (g / n) << 8 | (b / n))).paddedLeft ('0', 6));
        }

        text << row.joinIntoString (" ") << "\n";
    }

    return text;
}

::testing::AssertionResult matchesGolden (const juce::Image& image, const juce::String& name, int cellSize, int tolerance)
{
    // The PNG is written before any comparison, so the picture exists both on failure and in
    // update mode.
    const auto written = writePng (image, name);
    const auto actual = describeCells (image, cellSize);
    const auto golden = juce::File (PULSOR_GUI_GOLDEN_DIR).getChildFile (name + ".txt");

    if (juce::SystemStats::getEnvironmentVariable ("PULSOR_UPDATE_GOLDENS", {}) == "1")
    {
        golden.replaceWithText (actual);
        return ::testing::AssertionSuccess() << "rewrote " << golden.getFullPathName();
    }

    if (! golden.existsAsFile())
        return ::testing::AssertionFailure() << "no golden " << golden.getFullPathName()
                                             << " (run with PULSOR_UPDATE_GOLDENS=1 to write it)";

    juce::StringArray expectedLines, actualLines;
    // Trimming removes the trailing newline, so neither list ends with an empty line.
    expectedLines.addLines (golden.loadFileAsString().trim());
    actualLines.addLines (actual.trim());

    // If the size or cell size differs, the comparison fails here, before any cells are compared.
    if (expectedLines[0] != actualLines[0])
        return ::testing::AssertionFailure() << name << ": size and cells " << actualLines[0] << ", golden " << expectedLines[0];

    int differing = 0, worst = 0;
    juce::String firstDifference;

    // Rows and cells are counted from the actual text; a cell missing from the golden reads as an
    // empty string, which converts to 0.
    for (int line = 1; line < actualLines.size(); ++line)
    {
        const auto expectedCells = juce::StringArray::fromTokens (expectedLines[line], " ", {});
        const auto actualCells = juce::StringArray::fromTokens (actualLines[line], " ", {});

        for (int i = 0; i < actualCells.size(); ++i)
        {
            const auto e = expectedCells[i].getHexValue32(), a = actualCells[i].getHexValue32();
            int difference = 0;

            // Shifts 0, 8 and 16 take blue, green and red, and the cell's difference is the
            // largest of the three. For example, golden 102030 against actual 10221e gives
            // differences of 0, 2 and 18, so the difference is 18, which is over the default
            // tolerance of 10.
            for (int shift = 0; shift <= 16; shift += 8)
                difference = juce::jmax (difference, std::abs (((e >> shift) & 0xff) - ((a >> shift) & 0xff)));

            if (difference > tolerance)
            {
                if (differing++ == 0)
                    firstDifference << "cell (" << i << ", " << line - 1 << ") is " << actualCells[i] << ", golden " << expectedCells[i];

                worst = juce::jmax (worst, difference);
            }
        }
    }

    if (differing == 0)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << name << ": " << differing << " cells differ by more than " << tolerance
                                         << " (worst " << worst << "); first: " << firstDifference
                                         << "; picture: " << written.getFullPathName();
}
} // namespace GuiHarness
