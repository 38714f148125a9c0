// The standalone app as a user starts it: it shows its window, and closing the window quits it.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
/** The shown windows of the display whose class is name (searched through the whole tree: a
    client may reparent). */
std::vector<Window> windowsNamed (Display* display, Window parent, const std::string& name)
{
    std::vector<Window> found;
    Window root, parentOfParent;
    Window* children = nullptr;
    unsigned int count = 0;

    // XQueryTree returns 0 when it fails, for example when the window has gone, so a vanished
    // subtree just adds nothing.
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) == 0)
        return found;

    for (unsigned int i = 0; i < count; ++i)
    {
        XClassHint hint {};
        XWindowAttributes attributes {};

        // XGetClassHint is nonzero only when the window carries a WM_CLASS property, and only then
        // are there strings to free.
        if (XGetClassHint (display, children[i], &hint) != 0)
        {
            // The match is on res_name, the instance part of the hint, and only a window that is
            // mapped with all its ancestors mapped (IsViewable) counts as shown.
            if (hint.res_name != nullptr && name == hint.res_name && XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable)
                found.push_back (children[i]);

            XFree (hint.res_name);
            XFree (hint.res_class);
        }

        // The search recurses into every child, matched or not, so a match appears before any
        // matches below it.
        for (auto w : windowsNamed (display, children[i], name))
            found.push_back (w);
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

// The condition is tested before the deadline, so it always runs at least once. The last test can
// fall up to about 50 ms after timeoutMs, because the clock is read only between 50 ms sleeps.
bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (50));
    }

    return true;
}

/** Asks the window to close, as a window manager's close button does. */
void requestClose (Display* display, Window window)
{
    XEvent event {};
    // This is a WM_PROTOCOLS client message whose first 32-bit datum is the WM_DELETE_WINDOW atom,
    // the form a JUCE window treats as a close request.
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, that is, the
    // app.
    XSendEvent (display, window, False, NoEventMask, &event);
    // Flushing sends the request now rather than when the display's buffer next fills.
    XFlush (display);
}
} // namespace

TEST (Standalone, StartsShowsItsWindowAndQuitsWhenTheWindowCloses)
{
    // The display stays open for the whole test, and every window lookup and close request goes
    // through it; it is closed at the end.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    // A desktop's window manager makes these; the app only uses them when they exist.
    XInternAtom (display, "WM_PROTOCOLS", False);
    XInternAtom (display, "WM_DELETE_WINDOW", False);
    XSync (display, False);

    // The app keeps its own settings under HOME, which the test main made private.
    const auto app = fork();
    ASSERT_GE (app, 0);

    if (app == 0)
    {
        // On success execl does not return; the child becomes the app, with the same path as
        // argv[0].
        execl (PULSOR_TEST_STANDALONE, PULSOR_TEST_STANDALONE, static_cast<char*> (nullptr));
        // This runs only if exec failed. _exit skips the atexit handlers and stream flushes the
        // child copied from the test process.
        _exit (127);
    }

    std::vector<Window> windows;
    int status = 0;
    bool exited = false;
    const auto shown = waitFor ([&]
                                {
                                    // With WNOHANG, waitpid returns 0 while the app runs. Once it
                                    // returns the pid the child is reaped and status is final, so
                                    // the flag must keep that answer.
                                    if (waitpid (app, &status, WNOHANG) == app)
                                        exited = true;

                                    windows = windowsNamed (display, DefaultRootWindow (display), "VorlaPulsor2");
                                    return exited || ! windows.empty();
                                },
                                30000);

    EXPECT_TRUE (shown && ! exited) << "no window within 30 s" << (exited ? " (the app ended)" : "");

    // The size is checked only on the first match (at least 1000 × 600). The close request goes to
    // every match, since more than one window may carry the name.
    if (! windows.empty())
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, windows.front(), &attributes);
        EXPECT_GE (attributes.width, 1000);
        EXPECT_GE (attributes.height, 600);

        for (auto w : windows)
            requestClose (display, w);

        // exited is reassigned here, so a failure to quit sends the test into the kill branch
        // below.
        exited = waitFor ([&] { return waitpid (app, &status, WNOHANG) == app; }, 15000);
        EXPECT_TRUE (exited) << "still running 15 s after its window was closed";
    }

    if (! exited)
    {
        // The app is killed so no process outlives the test, and the blocking waitpid reaps it.
        kill (app, SIGKILL);
        waitpid (app, &status, 0);
    }
    else
    {
        // The exit code is checked only for a child that was reaped by the polls above.
        EXPECT_TRUE (WIFEXITED (status)) << "ended by signal " << (WIFSIGNALED (status) ? WTERMSIG (status) : 0);
        EXPECT_EQ (WEXITSTATUS (status), 0);
    }

    XCloseDisplay (display);
}
