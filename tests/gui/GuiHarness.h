#pragma once

// The harness every editor test uses: a virtual X server started by the test binary, JUCE's
// message loop on the test thread, a private HOME per test, a mouse that acts through the
// real event path (hit-testing, transforms, double-click timing), snapshots compared with text
// goldens, and PNGs written into the build folder for looking at.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace GuiHarness
{
//==============================================================================
/** Runs the message loop for ms milliseconds (pending async calls, timers, repaints). */
void pump (int ms = 20);

/** Pumps until condition holds or timeoutMs passes; returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000);

//==============================================================================
/** A fresh HOME (and so a fresh ~/.config/Pulsor and ~/.local/share/VorlaPulsor2: the XDG
    data folder is taken from HOME while the object lives) for the lifetime of the object. */
class TemporaryHome
{
public:
    TemporaryHome();
    ~TemporaryHome();

    const juce::File& getFolder() const noexcept { return folder; }

private:
    juce::File folder;
    juce::String previousHome;
    std::optional<std::string> previousDataHome;
};

/** Base fixture of GUI tests: a private HOME, and the message loop drained at the end so that
    nothing a test left behind runs during the next one. */
class GuiTest : public ::testing::Test
{
protected:
    void TearDown() override;

    TemporaryHome home;
};

//==============================================================================
/** Puts a component on the virtual desktop as a top-level window at (0, 0), so that it has a
    peer for mouse events and popup menus. Removed again with the object. */
class DesktopWindow
{
public:
    explicit DesktopWindow (juce::Component& content);
    ~DesktopWindow();

    juce::Component& getContent() const noexcept { return content; }

private:
    juce::Component& content;
};

/**
    The mouse. Positions are in the coordinates of the component named, whatever transforms lie
    between it and the window (the editor's scale); events go through the window's peer exactly
    as the windowing system's would, so hit-testing, mouse capture, enter and exit, drag and
    double-click detection are JUCE's own. Every call is a separate gesture in time: two clicks
    are a double-click only through doubleClick.
*/
class Mouse
{
public:
    using Mods = juce::ModifierKeys;

    /** window: any component inside a DesktopWindow. */
    explicit Mouse (juce::Component& window);

    void move (juce::Component& c, juce::Point<float> p);
    void press (juce::Component& c, juce::Point<float> p, Mods mods = Mods::leftButtonModifier);
    void dragTo (juce::Component& c, juce::Point<float> p);
    void release (juce::Component& c, juce::Point<float> p);

    void click (juce::Component& c, juce::Point<float> p, Mods mods = Mods::leftButtonModifier);
    void rightClick (juce::Component& c, juce::Point<float> p) { click (c, p, Mods::rightButtonModifier); }
    void doubleClick (juce::Component& c, juce::Point<float> p);

    /** Press at from, move in steps to to, release there. */
    void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 8);

    /** A wheel turn; positive deltaY turns up. */
    void scroll (juce::Component& c, juce::Point<float> p, float deltaY);

    /** The centre of c in its own coordinates. */
    static juce::Point<float> centreOf (const juce::Component& c) { return c.getLocalBounds().toFloat().getCentre(); }

private:
    juce::Point<float> toPeer (juce::Component& c, juce::Point<float> p) const;
    void send (juce::Component& c, juce::Point<float> p, Mods mods, int advanceMs);

    juce::Component& window;
    juce::int64 time;
    Mods buttons;
};

/** Presses the item with that text in the popup menu that is open (through JUCE's accessibility
    interface, as a screen reader would); false when no open menu has such an item. */
bool chooseOpenMenuItem (const juce::String& text);

/** True while a popup menu is open. */
bool isMenuOpen();

//==============================================================================
/** The component as drawn at the given scale (JUCE's component snapshot), opaque on black. */
juce::Image snapshot (juce::Component& c, float scale = 1.0f);

/** The screen around c and every window shown over it (an open menu is a window of its own),
    each as drawn. */
juce::Image snapshotWithWindows (juce::Component& c);

/** Folder in the build tree where snapshots and sheets are written. */
juce::File outputFolder();

/** Writes image as outputFolder()/name.png and returns the file. */
juce::File writePng (const juce::Image& image, const juce::String& name);

/**
    Compares image with the checked-in golden tests/gui/goldens/name.txt: the mean colour of
    each cellSize × cellSize cell, each channel within tolerance. The image is also written as a
    PNG beside the other output. With PULSOR_UPDATE_GOLDENS=1 the golden is rewritten instead.
*/
::testing::AssertionResult matchesGolden (const juce::Image& image, const juce::String& name, int cellSize = 8, int tolerance = 10);

/** The mean colour of every cell, as the goldens hold it ("RRGGBB" words, a line per row). */
juce::String describeCells (const juce::Image& image, int cellSize);
} // namespace GuiHarness
