/*
 * Finds, reads, checks, loads and saves whole kits, and lends its file helpers to the drum preset
 * library. A kit is either an entry of FactoryKitData or a user file in the Kits folder. readKit
 * turns either one into a Document. readKitFile also puts a file through the state reader's own
 * parser and root check. loadKit passes the bytes to switchKit and sets the kit's name only on
 * success. FactoryPrograms shows the factory list to hosts once installAsPrograms registers it.
 */
#include "KitLibrary.h"

#include "FactoryKitData.h"
#include "platform/RegularFile.h"
#include "platform/UserDataFolder.h"
#include "plugin/PluginState.h"
#include "plugin/StateXml.h"

#include <algorithm>

namespace KitLibrary
{
namespace
{
// The root element name every kit document must carry; problemWith refuses any other.
constexpr std::string_view kRootName = "Pulsor";

/** The factory kits as the host's programs. */
class FactoryPrograms : public VorlaPulsorAudioProcessor::ProgramList
{
public:
    int size() const override { return FactoryKitData::numKits; }

    juce::String name (int index) const override
    {
        return index >= 0 && index < size() ? juce::String::fromUTF8 (FactoryKitData::kits[index].name) : juce::String();
    }

    bool load (VorlaPulsorAudioProcessor& processor, int index) const override
    {
        Kit kit;
        kit.name = name (index);
        kit.factoryIndex = index;
        // The bounds check comes before loadKit in the && chain, so an out-of-range index returns
        // false without touching the processor.
        return index >= 0 && index < size() && loadKit (processor, kit).isEmpty();
    }
};

// Expects an index in [0, numKits); listKits is its caller here.
Kit factoryKit (int index)
{
    Kit kit;
    kit.name = juce::String::fromUTF8 (FactoryKitData::kits[index].name);
    kit.factoryIndex = index;
    return kit;
}

Kit userKit (const juce::File& file)
{
    Kit kit;
    kit.name = file.getFileNameWithoutExtension();
    kit.file = file;
    return kit;
}

/** Why bytes are no kit document, or an empty string: the reader's own parser and limits, so
    that what passes here is what the reader takes. */
juce::String problemWith (const juce::MemoryBlock& bytes)
{
    StateXmlDocument::Limits limits;
    limits.maxBytes = PluginState::maxDocumentBytes();
    StateXmlDocument document;

    if (! document.parse (static_cast<const char*> (bytes.getData()), bytes.getSize(), limits))
        return "is not a complete kit document (cut short, malformed or too large)";

    if (document.root()->name != kRootName)
        return "is not a VorlaPulsor2 kit";

    return {};
}
} // namespace

juce::File userKitFolder()
{
    return UserDataFolder::get().getChildFile ("Kits");
}

juce::File userKitFile (const juce::String& name)
{
    return userKitFolder().getChildFile (juce::File::createLegalFileName (name.trim()) + kFileSuffix);
}

int numFactoryKits() noexcept
{
    return FactoryKitData::numKits;
}

std::vector<Kit> listKits()
{
    std::vector<Kit> kits;

    for (int i = 0; i < FactoryKitData::numKits; ++i)
        kits.push_back (factoryKit (i));

    for (const auto& file : userFilesIn (userKitFolder(), kFileSuffix))
        kits.push_back (userKit (file));

    return kits;
}

juce::Array<juce::File> userFilesIn (const juce::File& folder, const juce::String& suffix)
{
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*" + suffix);
    // compareNatural puts "Kit 2" before "Kit 10", which a plain string comparison would not.
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b) { return a.getFileName().compareNatural (b.getFileName()) < 0; });
    return files;
}

std::optional<Kit> findKit (const juce::String& nameOrPath)
{
    // listKits puts factory kits first, so a user kit with a factory kit's name is never found by
    // name; only its absolute path reaches it.
    for (const auto& kit : listKits())
        if (kit.name == nameOrPath)
            return kit;

    if (juce::File::isAbsolutePath (nameOrPath) && juce::File (nameOrPath).existsAsFile())
        return userKit (juce::File (nameOrPath));

    return std::nullopt;
}

Document readUserFile (const juce::File& file, size_t maxBytes, const juce::String& what)
{
    Document document;
    const auto limit = (juce::int64) maxBytes;

    // The reported size is checked first, so an oversized file gets its own message; the same
    // limit also goes to RegularFile::open.
    if (file.getSize() > limit)
    {
        document.error = file.getFileName() + " is too large for " + what;
        return document;
    }

    auto stream = RegularFile::open (file.getFullPathName(), limit);

    if (stream == nullptr)
    {
        document.error = "cannot read " + file.getFullPathName();
        return document;
    }

    // Whatever the stream yields is kept and error stays empty, so even a zero-byte file passes
    // here. Checking the content is left to the caller, as readKitFile does.
    stream->readIntoMemoryBlock (document.bytes);
    return document;
}

juce::String writeUserFile (const juce::File& file, const juce::MemoryBlock& bytes)
{
    // createDirectory also succeeds when the folder already exists, so this fails only when the
    // folder cannot be made.
    if (! file.getParentDirectory().createDirectory())
        return "cannot create " + file.getParentDirectory().getFullPathName();

    // Written aside and moved into place, so that a failed write never leaves half a file.
    juce::TemporaryFile temporary (file);

    // If either step fails, the target keeps its old content; the TemporaryFile removes its own
    // file when it goes out of scope.
    if (! temporary.getFile().replaceWithData (bytes.getData(), bytes.getSize()) || ! temporary.overwriteTargetFileWithTemporary())
        return "cannot write " + file.getFullPathName();

    return {};
}

Document readKitFile (const juce::File& file)
{
    auto document = readUserFile (file, PluginState::maxDocumentBytes(), "a kit");

    // The file name is put before the parser's reason, as in "Rock.pulsorkit is not a VorlaPulsor2
    // kit".
    if (document.ok())
        if (const auto problem = problemWith (document.bytes); problem.isNotEmpty())
            document.error = file.getFileName() + " " + problem;

    return document;
}

Document readKit (const Kit& kit)
{
    if (! kit.isFactory())
        return readKitFile (kit.file);

    Document document;

    if (kit.factoryIndex >= FactoryKitData::numKits)
    {
        document.error = "no factory kit " + kit.name;
        return document;
    }

    const auto& data = FactoryKitData::kits[kit.factoryIndex];
    document.bytes.replaceAll (data.data, (size_t) data.size);
    return document;
}

juce::String loadKit (VorlaPulsorAudioProcessor& processor, const Kit& kit)
{
    const auto document = readKit (kit);

    if (! document.ok())
        return document.error;

    if (! processor.switchKit (document.bytes.getData(), (int) document.bytes.getSize()))
        return kit.name + " was refused by the state reader";

    // The name is set only after switchKit accepted the bytes, so a refused kit leaves the
    // instrument's name unchanged.
    processor.setKitName (kit.name);
    return {};
}

juce::String saveUserKit (VorlaPulsorAudioProcessor& processor, const juce::String& name)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return "a kit needs a name";

    const auto previousName = processor.getKitName();
    // The new name is set before PluginState::write runs, so the write sees the processor under
    // that name; a failed file write puts the previous name back.
    processor.setKitName (trimmed);

    juce::MemoryBlock document;
    PluginState::write (processor, document);
    const auto problem = writeUserFile (userKitFile (trimmed), document);

    if (problem.isNotEmpty())
        processor.setKitName (previousName);

    return problem;
}

void installAsPrograms()
{
    VorlaPulsorAudioProcessor::setProgramList (std::make_shared<FactoryPrograms>());
}
} // namespace KitLibrary
