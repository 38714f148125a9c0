#pragma once

// A private X server for tests that open windows: the GUI tests and the host tests that open
// the plug-ins' editors.

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

/** An Xvfb of our own on a free display. Display 0 is left alone: a JUCE program without a
    DISPLAY falls back to it, and a host test running beside this one must not find our server
    there and lose it when we finish. */
class VirtualDisplay
{
public:
    VirtualDisplay()
    {
        for (int number = kFirstDisplay; number < kFirstDisplay + kDisplaysToTry && display.empty(); ++number)
            start (number);
    }

    ~VirtualDisplay() { stop(); }

    bool isRunning() const { return ! display.empty(); }

private:
    static constexpr int kFirstDisplay = 50;
    static constexpr int kDisplaysToTry = 200;

    /** Starts Xvfb on :number; it reports the display once it is ready, or exits when the
        number is taken. */
    void start (int number)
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
            const auto name = ":" + std::to_string (number);
            const auto fd = std::to_string (fds[1]);
            execlp ("Xvfb", "Xvfb", name.c_str(), "-displayfd", fd.c_str(), "-screen", "0", "2560x1600x24", "-nolisten", "tcp",
                    "-noreset", static_cast<char*> (nullptr));
            _exit (127);
        }

        close (fds[1]);

        // The number comes with a newline, perhaps in two writes; the server treats a closed
        // pipe before the end of the line as fatal.
        std::string reported;
        char c;

        while (server > 0 && read (fds[0], &c, 1) == 1 && c != '\n')
            reported += c;

        close (fds[0]);

        if (! reported.empty())
        {
            display = ":" + reported;
            setenv ("DISPLAY", display.c_str(), 1);
        }
        else
        {
            stop();
        }
    }

    void stop()
    {
        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
            server = -1;
        }
    }

    pid_t server = -1;
    std::string display;
};
