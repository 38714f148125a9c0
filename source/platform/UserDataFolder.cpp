#include "UserDataFolder.h"

namespace UserDataFolder
{
juce::File get()
{
#if JUCE_LINUX || JUCE_BSD
    // The XDG rule: a relative $XDG_DATA_HOME is invalid and is ignored.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    const auto base = juce::File::isAbsolutePath (xdg) ? juce::File (xdg)
                                                       : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share");
#else
    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#endif
    return base.getChildFile ("VorlaPulsor2");
}
} // namespace UserDataFolder
