#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/**
    The audio files a loader decodes, matched by extension whatever its case ("KICK.WAV" as
    well as "kick.wav"): JUCE's wildcard filters follow the file system's case rules, which on
    Linux would hide half of a sample collection. Any thread.
*/
class AudioFileFilter
{
public:
    /** Extensions without the dot, for example { "wav", "aiff" }. */
    explicit AudioFileFilter (juce::StringArray extensions);

    /** The extensions of every format the manager reads. */
    static AudioFileFilter forFormats (const juce::AudioFormatManager& formats);

    bool accepts (const juce::File& file) const;

    /** Wildcards for a file chooser, every mix of upper and lower case of each extension
        ("*.wav;*.waV;…;*.WAV"), so that a case-sensitive matcher accepts them all. */
    juce::String chooserWildcards() const;

    /** The regular files of folder this filter accepts, sorted by name, at most maxFiles, not
        looking into subfolders; nothing for a path that is not an existing folder. */
    juce::Array<juce::File> filesIn (const juce::File& folder, int maxFiles) const;

    const juce::StringArray& getExtensions() const noexcept { return extensions; }

private:
    juce::StringArray extensions;
};

/**
    Picks an audio file or a folder of them with JUCE's own dialog (the native Linux dialogs
    pick one or the other), without a modal loop. Owned by the page that opens it, so the dialog
    and its callback go with the page. Message thread.
*/
class AudioFileChooser
{
public:
    AudioFileChooser (juce::String title, AudioFileFilter filter);

    /** Opens the dialog at start; onChosen gets the file or folder picked (nothing happens when
        the user cancels). A dialog already open is replaced. */
    void launch (const juce::File& start, std::function<void (const juce::File&)> onChosen);

    bool isOpen() const noexcept { return open; }

private:
    juce::String title;
    AudioFileFilter filter;
    std::unique_ptr<juce::FileChooser> chooser;
    bool open = false;
};
