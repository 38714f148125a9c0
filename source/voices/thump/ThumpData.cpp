/*
 * Builds ThumpData records from each kind of source and compares them. Resource records point at
 * compiled-in bytes they do not own, and file and path records carry only a path. Records made
 * from bytes hold a shared_ptr to the block their data pointer points into, plus an FNV hash that
 * operator== uses to match owned bytes by content.
 */
#include "ThumpData.h"

#include "PulsorResources.h"

namespace
{
juce::uint64 hashBytes (const void* bytes, size_t n) noexcept
{
    // FNV-1a: cheap, and enough to tell embedded samples apart.
    juce::uint64 h = 14695981039346656037ull;
    auto* p = static_cast<const unsigned char*> (bytes);

    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;

    return h;
}
} // namespace

ThumpData ThumpData::fromResource (const juce::String& resourceName)
{
    ThumpData record;
    int bytes = 0;

    if (auto* resource = PulsorResources::getNamedResource (resourceName.toRawUTF8(), bytes))
    {
        record.data = resource;
        record.size = static_cast<size_t> (bytes);
        // "kick_16_wav" gives "kick_16". For an unknown resource nothing is set, and the record
        // stays invalid with size 0 and an empty path.
        record.name = resourceName.contains ("_wav") ? resourceName.upToFirstOccurrenceOf ("_wav", false, false)
                                                     : resourceName;
    }

    return record;
}

ThumpData ThumpData::fromFile (const juce::File& file)
{
    ThumpData record;
    record.path = file.getFullPathName();
    // No bytes are read here; the sample is decoded later from the path.
    record.name = file.getFileNameWithoutExtension();
    return record;
}

ThumpData ThumpData::fromBytes (const juce::String& displayName, juce::MemoryBlock bytes, const juce::String& sourcePath)
{
    // An empty block is passed on as null. That gives a record with only a name and a path, which
    // is valid only if the path is not empty.
    return fromSharedBytes (displayName, bytes.getSize() > 0 ? std::make_shared<const juce::MemoryBlock> (std::move (bytes)) : nullptr, sourcePath);
}

ThumpData ThumpData::fromSharedBytes (const juce::String& displayName,
                                      std::shared_ptr<const juce::MemoryBlock> bytes,
                                      const juce::String& sourcePath)
{
    ThumpData record;
    record.name = displayName;
    record.path = sourcePath;

    if (bytes != nullptr && bytes->getSize() > 0)
    {
        // data points into the block that ownedBytes keeps alive, so it stays valid for as long as
        // any copy of the record exists.
        record.data = bytes->getData();
        record.size = bytes->getSize();
        record.contentHash = hashBytes (record.data, record.size);
        record.ownedBytes = std::move (bytes);
    }

    return record;
}

ThumpData ThumpData::fromPath (const juce::String& sourcePath)
{
    ThumpData record;
    record.path = sourcePath;

    // Either separator: a state saved on another system keeps its own.
    const auto fileName = sourcePath.fromLastOccurrenceOf ("/", false, false).fromLastOccurrenceOf ("\\", false, false);
    // C:\s\a.b.wav gives "a.b", because only the last extension is removed; a name without a dot
    // is kept whole.
    record.name = fileName.containsChar ('.') ? fileName.upToLastOccurrenceOf (".", false, false) : fileName;
    return record;
}

bool ThumpData::isValid() const noexcept
{
    // A size without a data pointer is invalid, whatever the path.
    return size > 0 ? data != nullptr : path.isNotEmpty();
}

bool ThumpData::operator== (const ThumpData& other) const noexcept
{
    // The name check comes first, so two records with the same shown name are equal even when
    // their bytes differ.
    if (name.isNotEmpty() && name == other.name)
        return true;

    if (data != nullptr && other.data != nullptr && size > 0 && size == other.size)
    {
        if (data == other.data)
            return true;

        // Owned bytes match on equal size and equal hash, without comparing the bytes themselves.
        if (ownsData() && other.ownsData() && contentHash == other.contentHash)
            return true;
    }

    return path.isNotEmpty() && path == other.path;
}

juce::String ThumpData::toString() const
{
    if (! isValid())
        return "bad ThumpData";

    auto text = "name " + name + " - path " + path;

    // Address and size are printed only for bytes the record does not own, that is, resource data.
    if (data != nullptr && ! ownsData())
        text << " size " << (int) size << " data " << juce::String::toHexString ((juce::pointer_sized_int) data);

    return text;
}

ThumpData ThumpData::withName (const juce::String& newName) const
{
    // The copy shares ownedBytes and keeps data, size, path and hash.
    auto copy = *this;
    copy.name = newName;
    return copy;
}
