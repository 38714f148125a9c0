/*
 * Lets the user choose a thump sample from a list of records. The records are kept in a vector
 * whose order matches the item and menu texts, so item i names records[i]. The texts are rebuilt
 * from the records by setRecords, and by addFolder and addUserPath whenever they add anything.
 * Added files must pass the audio file filter and are skipped when their path is already listed. A
 * user's choice first tells the chooser listener, then runs the base notification if the control
 * still exists.
 */
#include "ThumpChooserMultiChoice.h"

#include "voices/thump/ThumpCatalogue.h"

// A parameter index of −1 means the choice posts no parameter event.
ThumpChooserMultiChoice::ThumpChooserMultiChoice (const juce::String& name, const juce::Font& font, std::shared_ptr<EventAggregator> aggregator,
                                                  ThumpChooserMultiChoiceListener* chooserListener, AudioFileFilter filter)
    : MultiChoice (name, font, -1, std::move (aggregator)), listener (chooserListener), fileFilter (std::move (filter))
{
}

juce::String ThumpChooserMultiChoice::displayNameOf (const ThumpData& record)
{
    const auto& path = record.getPath();
    // The name comes from the file name without its extension, or from the record's own name when
    // it has no path.
    return ThumpCatalogue::displayName (path.isNotEmpty() ? juce::File (path).getFileNameWithoutExtension() : record.getName());
}

void ThumpChooserMultiChoice::rebuildNames()
{
    juce::StringArray names;

    for (const auto& r : records)
        names.add (displayNameOf (r));

    setItems (names);
    setMenuItems (names);
}

void ThumpChooserMultiChoice::setRecords (std::vector<ThumpData> newRecords)
{
    records = std::move (newRecords);
    rebuildNames();
}

const ThumpData* ThumpChooserMultiChoice::getSelectedRecord() const
{
    // getShownIndex is clamped to the items, which hold one text per record, so the index stays
    // inside the vector.
    return records.empty() ? nullptr : &records[(size_t) getShownIndex()];
}

bool ThumpChooserMultiChoice::selectByName (const juce::String& name)
{
    // Tries the whole name first, then the part after the first underscore ("03_kick", then
    // "kick"). A name without an underscore gives an empty second candidate, which is skipped.
    for (const auto& candidate : { name, name.fromFirstOccurrenceOf ("_", false, false) })
    {
        const auto index = getItems().indexOf (candidate);

        if (candidate.isNotEmpty() && index >= 0)
        {
            setIndex (index);
            return true;
        }
    }

    return false;
}

bool ThumpChooserMultiChoice::selectByPath (const juce::String& path)
{
    for (size_t i = 0; i < records.size(); ++i)
    {
        if (path.isNotEmpty() && records[i].getPath() == path)
        {
            setIndex ((int) i);
            return true;
        }
    }

    return false;
}

bool ThumpChooserMultiChoice::addRecord (ThumpData record)
{
    // Files are told apart by path: two folders may both hold a "kick.wav".
    const auto& path = record.getPath();

    // Records without a path are compared as whole records.
    for (const auto& r : records)
        if (path.isNotEmpty() ? r.getPath() == path : r == record)
            return false;

    records.push_back (std::move (record));
    return true;
}

int ThumpChooserMultiChoice::addFolder (const juce::File& folder)
{
    int added = 0;

    for (const auto& file : fileFilter.filesIn (folder, kMaxFolderFiles))
        added += addRecord (ThumpData::fromFile (file)) ? 1 : 0;

    // Names are rebuilt only when something was added, so the items stay as they were if every
    // file was a duplicate or filtered out.
    if (added > 0)
        rebuildNames();

    return added;
}

int ThumpChooserMultiChoice::addUserPath (const juce::File& fileOrFolder)
{
    if (fileOrFolder.isDirectory())
    {
        lastFolder = fileOrFolder;
        return addFolder (fileOrFolder);
    }

    if (! fileOrFolder.existsAsFile() || ! fileFilter.accepts (fileOrFolder) || ! addRecord (ThumpData::fromFile (fileOrFolder)))
        return 0;

    rebuildNames();
    return 1;
}

void ThumpChooserMultiChoice::notifyChanged()
{
    // The listener may delete this control; the SafePointer shows whether it still exists before
    // the base writes, posts and calls onChange.
    const SafePointer<ThumpChooserMultiChoice> self (this);

    if (listener != nullptr)
        listener->thumpChosen (*this);

    if (self != nullptr)
        MultiChoice::notifyChanged();
}
