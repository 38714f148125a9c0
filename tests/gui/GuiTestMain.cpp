// The GUI tests' main: starts a private virtual X server, then runs the tests on the main
// thread, which is JUCE's message thread.

#include "GuiHarness.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
/** An Xvfb of our own on a free display, which it picks itself (-displayfd). */
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        int fds[2];

        if (pipe (fds) != 0)
            return;

        server = fork();

        if (server == 0)
        {
            // The server goes with the tests, however they end.
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            close (fds[0]);
            const auto fd = std::to_string (fds[1]);
            execlp ("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1600x24", "-nolisten", "tcp", "-noreset",
                    static_cast<char*> (nullptr));
            _exit (127);
        }

        close (fds[1]);
        char buffer[32] = {};
        const auto n = server > 0 ? read (fds[0], buffer, sizeof (buffer) - 1) : -1;
        close (fds[0]);

        if (n > 0)
        {
            display = ":" + std::string (buffer, std::strcspn (buffer, "\n"));
            setenv ("DISPLAY", display.c_str(), 1);
        }
    }

    ~VirtualDisplay()
    {
        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }
    }

    bool isRunning() const { return ! display.empty(); }

private:
    pid_t server = -1;
    std::string display;
};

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
