#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    Reading user files named by outside input (a saved state, a file chooser) without letting
    them hang or flood the instrument: only regular files of bounded size are opened, so a FIFO,
    a device or a socket at the path is refused at once instead of blocking the thread that
    asked. Relative paths are refused too: they would depend on the host's working folder.

    Threads: any thread except the audio thread (file I/O).
*/
namespace RegularFile
{
/** Audio files larger than this are not opened by any loader (only their first seconds or
    minutes are used anyway). */
constexpr juce::int64 kMaxAudioFileBytes = (juce::int64) 512 * 1024 * 1024;

/** A stream over the file at path, or nullptr when it is not an absolute path naming a
    readable regular file of at most maxBytes. */
std::unique_ptr<juce::InputStream> open (const juce::String& path, juce::int64 maxBytes);
} // namespace RegularFile
