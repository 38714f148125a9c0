#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <stdexcept>

/** A new private folder in the temporary directory, removed with the object.

    The name is made by mkdtemp, which creates the folder in the same step: CTest runs tests in
    parallel processes, and a name merely found free can be taken by another one before use.
*/
class ScratchFolder
{
public:
    explicit ScratchFolder (const juce::String& prefix = "pulsor-test")
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile (prefix + "-XXXXXX")
                           .getFullPathName()
                           .toStdString();

        if (mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot create a scratch folder in the temporary directory");

        folder = juce::File (pattern);
    }

    ~ScratchFolder() { folder.deleteRecursively(); }

    ScratchFolder (const ScratchFolder&) = delete;
    ScratchFolder& operator= (const ScratchFolder&) = delete;

    const juce::File& getFolder() const { return folder; }
    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};
