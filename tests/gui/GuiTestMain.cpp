// The GUI tests' main: starts a private virtual X server, then runs the tests on the main
// thread, which is JUCE's message thread.

#include "GuiHarness.h"
#include "VirtualDisplay.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace
{
bool onlyListing (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp (argv[i], "--gtest_list_tests") == 0)
            return true;

    return false;
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // CTest asks for the list of tests first; that needs no display.
    if (onlyListing (argc, argv))
        return RUN_ALL_TESTS();

    VirtualDisplay display;

    if (! display.isRunning())
    {
        std::fprintf (stderr, "cannot start Xvfb (install it with tools/setup/install-deps.sh)\n");
        return 1;
    }

    // JUCE leaves X errors to the host's handler (a plug-in lives in someone else's process);
    // Xlib's own would end the tests over the window hints a bare server does not know.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    // Nothing from the developer's own settings reaches a test.
    GuiHarness::TemporaryHome home;

    int result;
    {
        juce::ScopedJuceInitialiser_GUI juce;

        // The real pointer rests in a far corner, away from every test window: JUCE looks at it
        // when it refreshes hover states.
        juce::Desktop::setMousePosition ({ 2559, 1599 });

        result = RUN_ALL_TESTS();
    }

    return result;
}
