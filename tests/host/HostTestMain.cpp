#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include "ScratchFolder.h"
#include "VirtualDisplay.h"

#include <X11/Xlib.h>

#include <cstdlib>

// The test thread is the message thread, as a host's main thread would be. Editors and the
// standalone app open their windows in a private X server.
//
// Before JUCE starts, HOME points to a private folder: JUCE's LV2 host looks for bundles only in
// ~/.lv2 and the system folders, so the freshly built bundle is linked in there; and whatever
// the plug-ins write per user stays out of the real home.
int main (int argc, char** argv)
{
    const ScratchFolder scratch ("pulsor-host-tests-home");
    const auto& home = scratch.getFolder();

    if (! home.getChildFile (".lv2").createDirectory()
        || ! juce::File (PULSOR_TEST_LV2_BUNDLE).createSymbolicLink (home.getChildFile (".lv2/VorlaPulsor2.lv2"), true))
    {
        std::fprintf (stderr, "cannot prepare a home folder for the host tests in %s\n", home.getFullPathName().toRawUTF8());
        return 1;
    }

    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // The editors open in a private X server (never display 0, which a JUCE program without a
    // DISPLAY would take).
    const VirtualDisplay display;

    if (! display.isRunning())
    {
        std::fprintf (stderr, "cannot start Xvfb (install it with tools/setup/install-deps.sh)\n");
        return 1;
    }

    // As hosts do: a plug-in's X errors (window hints a bare server does not know) are not
    // fatal to the host.
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });

    int result = 0;

    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        testing::InitGoogleTest (&argc, argv);
        result = RUN_ALL_TESTS();
    }

    return result;
}
