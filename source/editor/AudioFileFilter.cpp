/*
 * Matches audio files against a lowercased extension list, builds case-expanded wildcard strings
 * for JUCE's chooser, and lists the matching files of one folder. The filter holds only the
 * normalised list built in its constructor, which accepts, chooserWildcards and filesIn all read.
 * The chooser owns the live juce::FileChooser and reports itself open from launch until the
 * dialog's result callback runs.
 */
#include "AudioFileFilter.h"

AudioFileFilter::AudioFileFilter (juce::StringArray exts)
{
    for (auto e : exts)
        extensions.addIfNotAlreadyThere (e.trimCharactersAtStart (".*").toLowerCase());

    // A pattern made only of dots and asterisks ends up empty. Removing it keeps a file with no
    // extension, whose extension compares as "", from being accepted.
    extensions.removeEmptyStrings();
}

AudioFileFilter AudioFileFilter::forFormats (const juce::AudioFormatManager& formats)
{
    juce::StringArray exts;

    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
        exts.addArray (formats.getKnownFormat (i)->getFileExtensions());

    return AudioFileFilter (exts);
}

bool AudioFileFilter::accepts (const juce::File& file) const
{
    // The file's extension gets the same treatment as the list: "KICK.WAV" yields ".WAV" and then
    // "wav".
    return extensions.contains (file.getFileExtension().trimCharactersAtStart (".").toLowerCase());
}

juce::String AudioFileFilter::chooserWildcards() const
{
    juce::StringArray wildcards;

    for (const auto& e : extensions)
    {
        // Every case mix of the letters; digits have one case. Extensions are a few letters.
        int numLetters = 0;

        for (auto c : e)
            numLetters += juce::CharacterFunctions::isLetter (c) ? 1 : 0;

        // This gives 2^numLetters variants per extension: "wav" gives 8 and "mp3" gives 4.
        for (int mask = 0; mask < (1 << numLetters); ++mask)
        {
            juce::String variant;
            int letter = 0;

            for (auto c : e)
                variant << (juce::CharacterFunctions::isLetter (c) && ((mask >> letter++) & 1) != 0
                                ? juce::CharacterFunctions::toUpperCase (c)
                                : c);

            wildcards.add ("*." + variant);
        }
    }

    return wildcards.joinIntoString (";");
}

juce::Array<juce::File> AudioFileFilter::filesIn (const juce::File& folder, int maxFiles) const
{
    juce::Array<juce::File> files;

    if (! folder.isDirectory())
        return files;

    // Only the folder's own regular files are visited, with no recursion and no directories.
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFiles))
    {
        if (accepts (entry.getFile()))
            files.add (entry.getFile());
    }

    files.sort();
    // Keeps the first maxFiles after sorting; zero or a negative maxFiles leaves the list empty.
    files.removeRange (juce::jmax (0, maxFiles), files.size());
    return files;
}

//==============================================================================
AudioFileChooser::AudioFileChooser (juce::String dialogTitle, AudioFileFilter fileFilter)
    : title (std::move (dialogTitle)), filter (std::move (fileFilter))
{
}

void AudioFileChooser::launch (const juce::File& start, std::function<void (const juce::File&)> onChosen)
{
    constexpr bool useNativeDialog = false;
    // Assigning the new chooser destroys any previous one, which is how an already open dialog
    // gets replaced.
    chooser = std::make_unique<juce::FileChooser> (title, start, filter.chooserWildcards(), useNativeDialog);

    constexpr auto flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::canSelectDirectories;

    // Set before the dialog shows; the result callback clears it on every outcome, cancel
    // included.
    open = true;

    // The dialog is the chooser's: destroying this object closes it and drops the callback.
    chooser->launchAsync (flags, [this, onChosen = std::move (onChosen)] (const juce::FileChooser& fc)
                          {
                              open = false;
                              const auto chosen = fc.getResult();

                              // A cancelled dialog yields a default File, so onChosen runs only
                              // for an actual pick.
                              if (chosen != juce::File() && onChosen)
                                  onChosen (chosen);
                          });
}
