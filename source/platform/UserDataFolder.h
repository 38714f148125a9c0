#pragma once

#include <juce_core/juce_core.h>

/** Where the instrument keeps what a user makes (kits, drum presets): on Linux the XDG data
    folder ($XDG_DATA_HOME, else ~/.local/share), elsewhere the platform's application-data
    folder; in either, the folder "VorlaPulsor2". Not created here. Any thread. */
namespace UserDataFolder
{
juce::File get();
} // namespace UserDataFolder
