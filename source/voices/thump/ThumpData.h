#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/**
    One selectable sample: a compiled-in resource (its bytes), a user file (its path), or bytes
    that came with a saved state (owned, with the path they were loaded from). Copied by value;
    owned bytes are shared and immutable, so copies never dangle. Any thread.
*/
class ThumpData
{
public:
    ThumpData() = default;

    /** The compiled-in resource of that name; the name shown is the part before "_wav". An
        unknown resource gives an invalid record. */
    static ThumpData fromResource (const juce::String& resourceName);

    /** A user file: the name shown is the file name without extension. */
    static ThumpData fromFile (const juce::File& file);

    /** Bytes owned by the record (a sample embedded in a state), with the path they came from. */
    static ThumpData fromBytes (const juce::String& name, juce::MemoryBlock bytes, const juce::String& path);

    /** Bytes shared with whoever else holds them (null or empty for none). */
    static ThumpData fromSharedBytes (const juce::String& name, std::shared_ptr<const juce::MemoryBlock> bytes, const juce::String& path);

    /** A path as a state names it, which need not name a file here (relative, or from another
        machine): the name shown is the last part of the path without extension. */
    static ThumpData fromPath (const juce::String& path);

    const juce::String& getName() const noexcept { return name; }
    const void* getData() const noexcept { return data; }
    size_t getSize() const noexcept { return size; }
    const juce::String& getPath() const noexcept { return path; }
    bool ownsData() const noexcept { return ownedBytes != nullptr; }

    /** The bytes the record owns, or null. */
    const std::shared_ptr<const juce::MemoryBlock>& getOwnedBytes() const noexcept { return ownedBytes; }

    /** A record with bytes, or one with a path. */
    bool isValid() const noexcept;

    /** Same name; or the same bytes (the same resource, or owned bytes of equal content); or the
        same non-empty path. Empty names never match by name alone. */
    bool operator== (const ThumpData& other) const noexcept;
    bool operator!= (const ThumpData& other) const noexcept { return ! operator== (other); }

    /** For diagnostics. */
    juce::String toString() const;

    /** Copy of this record under another displayed name (catalogue lists shorten names). */
    ThumpData withName (const juce::String& newName) const;

private:
    juce::String name;
    const void* data = nullptr;
    size_t size = 0;
    juce::String path;
    std::shared_ptr<const juce::MemoryBlock> ownedBytes;
    juce::uint64 contentHash = 0;
};
