#pragma once

#include "plugin/VorlaPulsorAudioProcessor.h"

#include <optional>
#include <vector>

/**
    The kits a user chooses from: the factory kits compiled into the program, then the user's own
    kit files in the "Kits" folder of the user data folder. A kit file is the instrument's state
    document with its samples embedded, so it moves between machines as one file.

    Loading goes through the state reader and refuses what it refuses: a bad file changes
    nothing and the caller gets the reason. Message thread (file I/O, the instrument).
*/
namespace KitLibrary
{
inline constexpr const char* kFileSuffix = ".pulsorkit";

struct Kit
{
    juce::String name;
    int factoryIndex = -1; // a factory kit's place in the list, −1 for a user kit
    juce::File file;       // a user kit's file

    bool isFactory() const noexcept { return factoryIndex >= 0; }
};

/** The folder of the user's kits (not created here). */
juce::File userKitFolder();

/** The factory kits in their order, then the user's kits by name. */
std::vector<Kit> listKits();

int numFactoryKits() noexcept;

/** The kit of that name (a factory kit first), or of that file when name is a path to one. */
std::optional<Kit> findKit (const juce::String& nameOrPath);

/** A kit's document, or the one-line reason it cannot be used. */
struct Document
{
    juce::MemoryBlock bytes;
    juce::String error;

    bool ok() const noexcept { return error.isEmpty(); }
};

Document readKit (const Kit& kit);
Document readKitFile (const juce::File& file);

/** Loads a kit into the instrument between two blocks (VorlaPulsorAudioProcessor::switchKit);
    the instrument then carries the kit's name. Returns the reason it was refused, or an empty
    string. */
juce::String loadKit (VorlaPulsorAudioProcessor& processor, const Kit& kit);

/** Writes the instrument under name into the user's kit folder, replacing a kit of that name;
    the instrument then carries that name. Returns the reason it failed, or an empty string. */
juce::String saveUserKit (VorlaPulsorAudioProcessor& processor, const juce::String& name);

/** The file a user kit of that name is kept in. */
juce::File userKitFile (const juce::String& name);

/** The bytes of a user's file, opened only as a regular file of at most maxBytes, or the
    one-line reason it cannot be read (what names the kind of file: "a kit"). */
Document readUserFile (const juce::File& file, size_t maxBytes, const juce::String& what);

/** Writes bytes as file, through a temporary file moved into place so that a failed write never
    leaves half a file; creates the folder. The reason it failed, or an empty string. */
juce::String writeUserFile (const juce::File& file, const juce::MemoryBlock& bytes);

/** The user's files of a folder with the suffix, in natural order of their names. */
juce::Array<juce::File> userFilesIn (const juce::File& folder, const juce::String& suffix);

/** Lets hosts list the factory kits as the processor's programs. Once per process. */
void installAsPrograms();
} // namespace KitLibrary
