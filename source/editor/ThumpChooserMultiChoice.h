#pragma once

#include "AudioFileFilter.h"
#include "MultiChoice.h"
#include "voices/thump/ThumpData.h"

#include <vector>

class ThumpChooserMultiChoice;

/** Hears which sample the user chose. */
class ThumpChooserMultiChoiceListener
{
public:
    virtual ~ThumpChooserMultiChoiceListener() = default;

    /** Message thread, after the user stepped or picked from the list. */
    virtual void thumpChosen (ThumpChooserMultiChoice& chooser) = 0;
};

/**
    A MultiChoice over a list of samples (compiled-in ones and user files), shown by name. The
    list only grows or is replaced by its owner: a folder without usable files leaves it as it
    is. Message thread.
*/
class ThumpChooserMultiChoice : public MultiChoice
{
public:
    /** Most files one folder adds. */
    static constexpr int kMaxFolderFiles = 256;

    /** listener may be null; it must outlive the chooser. fileFilter: what the sample's loader
        decodes. */
    ThumpChooserMultiChoice (const juce::String& name, const juce::Font& font, std::shared_ptr<EventAggregator> aggregator,
                             ThumpChooserMultiChoiceListener* listener, AudioFileFilter fileFilter = AudioFileFilter ({ "wav" }));

    /** Replaces the list; the choice stays at its index. */
    void setRecords (std::vector<ThumpData> records);
    const std::vector<ThumpData>& getRecords() const noexcept { return records; }

    /** The shown record, or null for an empty list. */
    const ThumpData* getSelectedRecord() const;

    /** Chooses (without notification) the record shown under name, else the one shown under
        the part of name after its first "_". False when none matches. */
    bool selectByName (const juce::String& name);

    /** Chooses (without notification) the record of that file path. */
    bool selectByPath (const juce::String& path);

    /** Adds the usable files of a folder not yet listed (sorted, at most kMaxFolderFiles, not
        from subfolders); returns how many were added. */
    int addFolder (const juce::File& folder);

    /** A folder is remembered as the last folder and added; a usable file becomes one entry.
        Returns how many entries were added. */
    int addUserPath (const juce::File& fileOrFolder);

    const juce::File& getLastFolder() const noexcept { return lastFolder; }
    const AudioFileFilter& getFileFilter() const noexcept { return fileFilter; }

    /** How a record is shown: a file's name without extension, else the record's name; the
        first "_stretched" removed. */
    static juce::String displayNameOf (const ThumpData& record);

protected:
    void notifyChanged() override;

private:
    bool addRecord (ThumpData record);
    void rebuildNames();

    ThumpChooserMultiChoiceListener* listener;
    AudioFileFilter fileFilter;
    std::vector<ThumpData> records;
    juce::File lastFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumpChooserMultiChoice)
};
