/*
 * Builds the sample lists from the compiled-in resource table. Each list is built on its first
 * call and kept in a function-local static, which C++ initialises only once even when callers
 * arrive concurrently. all() holds every valid "_wav" resource; plain() and the three type lists
 * are filtered copies of it, so all() is always built first.
 */
#include "ThumpCatalogue.h"

#include "PulsorResources.h"

namespace
{
std::vector<ThumpData> buildAll()
{
    std::vector<ThumpData> list;

    for (int i = 0; i < PulsorResources::namedResourceListSize; ++i)
    {
        const juce::String resourceName (PulsorResources::namedResourceList[i]);

        // The text note about the naming scheme is not a sample.
        if (! resourceName.endsWith ("_wav"))
            continue;

        auto record = ThumpData::fromResource (resourceName);

        if (record.isValid())
            list.push_back (std::move (record));
    }

    return list;
}

bool isPlain (const juce::String& name)
{
    // A name counts as plain when it starts with one of these four prefixes, as "kick_16" does.
    for (auto* prefix : { "hihat_", "kick_", "misc_", "snare_" })
        if (name.startsWith (prefix))
            return true;

    return false;
}

std::vector<ThumpData> buildTypeList (const char* marker)
{
    std::vector<ThumpData> list;

    for (auto& record : ThumpCatalogue::all())
        if (record.getName().contains (marker))
            list.push_back (record.withName (record.getName().fromFirstOccurrenceOf ("_", false, false)));

    return list;
}
} // namespace

namespace ThumpCatalogue
{
const std::vector<ThumpData>& all()
{
    static const auto list = buildAll();
    return list;
}

const std::vector<ThumpData>& plain()
{
    static const auto list = []
    {
        std::vector<ThumpData> result;

        for (auto& record : all())
            if (isPlain (record.getName()))
                result.push_back (record);

        return result;
    }();

    return list;
}

const std::vector<ThumpData>& hihat()
{
    static const auto list = buildTypeList ("hihatthump");
    return list;
}

const std::vector<ThumpData>& snare()
{
    static const auto list = buildTypeList ("snarethump");
    return list;
}

const std::vector<ThumpData>& cymbal()
{
    static const auto list = buildTypeList ("cymbalthump");
    return list;
}

const ThumpData* findByName (const juce::String& name)
{
    // The pointer goes into all()'s static vector and stays valid for the rest of the program. The
    // name must be the full one, such as "kick_16", not a shortened type-list name.
    for (auto& record : all())
        if (record.getName() == name)
            return &record;

    return nullptr;
}

juce::String displayName (const juce::String& name)
{
    // For example "kick_3_stretched" becomes "kick_3"; a name without "_stretched" is returned
    // unchanged.
    return name.replaceFirstOccurrenceOf ("_stretched", "");
}
} // namespace ThumpCatalogue
