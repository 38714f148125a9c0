// Writes the C++ sources of the compiled-in resource table.
//
// Usage: pulsor_resource_generator <table.cpp> <data_1.cpp> [<data_2.cpp> ...]
//        pulsor_resource_generator --dump <directory>
//
// The bytes are spread over the data files so that the build compiles them in parallel; the
// table file holds the names and the lookup. --dump writes each resource as a file instead,
// for listening and inspection.

#include "EmbeddedSource.h"
#include "SampleCatalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace
{
using ResourceSynth::NamedResource;

// The table file and the data files both name an array by its index in makeResources' list, so
// both must be made from the same list in the same order.
std::string dataSymbol (size_t index) { return "resourceData" + std::to_string (index); }

std::string makeDataSource (const std::vector<NamedResource>& resources, const std::vector<size_t>& indices)
{
    std::string out = EmbeddedSource::header();
    out += "#include <cstdint>\n\n";
    out += "namespace PulsorResources\n{\n";

    // Only the given indices are written, so a file that gets no index holds just the empty
    // namespace.
    for (auto index : indices)
        out += EmbeddedSource::wordArray (dataSymbol (index), resources[index].bytes);

    out += "} // namespace PulsorResources\n";
    return out;
}

std::string makeTableSource (const std::vector<NamedResource>& resources)
{
    std::string out = EmbeddedSource::header();
    out += "#include \"PulsorResources.h\"\n\n#include <cstdint>\n#include <cstring>\n\n";
    out += "namespace PulsorResources\n{\n";

    // Every resource is declared here, and each is defined in whichever data file balanceOverFiles
    // put it in.
    for (size_t i = 0; i < resources.size(); ++i)
        out += "extern const std::uint64_t " + dataSymbol (i) + "[];\n";

    out += "\nconst int namedResourceListSize = " + std::to_string (resources.size()) + ";\n\n";
    out += "const char* const namedResourceList[] = {\n";

    for (const auto& resource : resources)
        out += "    \"" + resource.name + "\",\n";

    // The name list ends with a null pointer after its namedResourceListSize entries.
    out += "    nullptr\n};\n\n";

    out += "namespace\n{\nconst std::uint64_t* const resourceWords[] = {\n";

    for (size_t i = 0; i < resources.size(); ++i)
        out += "    " + dataSymbol (i) + ",\n";

    out += "};\n\nconst int resourceSizes[] = {\n";

    // These are the true byte counts. The word arrays are padded with zeros up to a multiple of
    // eight bytes, so a reader must use this size and not the array length.
    for (const auto& resource : resources)
        out += "    " + std::to_string (resource.bytes.size()) + ",\n";

    out += "};\n} // namespace\n\n";

    out += "const char* getNamedResource (const char* name, int& sizeInBytes)\n"
           "{\n"
           "    if (name != nullptr)\n"
           "    {\n"
           "        for (int i = 0; i < namedResourceListSize; ++i)\n"
           "        {\n"
           "            if (std::strcmp (name, namedResourceList[i]) == 0)\n"
           "            {\n"
           "                sizeInBytes = resourceSizes[i];\n"
           "                return reinterpret_cast<const char*> (resourceWords[i]);\n"
           "            }\n"
           "        }\n"
           "    }\n"
           "\n"
           "    sizeInBytes = 0;\n"
           "    return nullptr;\n"
           "}\n"
           "} // namespace PulsorResources\n";
    return out;
}

/** Largest resources first, each to the lightest file: the data files come out about equal. */
std::vector<std::vector<size_t>> balanceOverFiles (const std::vector<NamedResource>& resources, size_t numFiles)
{
    std::vector<size_t> order (resources.size());
    std::iota (order.begin(), order.end(), size_t (0));
    // stable_sort keeps resources of equal size in table order, so the split is the same on every
    // run.
    std::stable_sort (order.begin(), order.end(),
                      [&] (size_t a, size_t b) { return resources[a].bytes.size() > resources[b].bytes.size(); });

    std::vector<std::vector<size_t>> files (numFiles);
    std::vector<size_t> load (numFiles, 0);

    for (auto index : order)
    {
        // min_element picks the first of equally light files. For sizes 5, 4, 3, 3 over two files:
        // 5 goes to file 0, 4 to file 1, 3 to file 1 (4 < 5), then 3 to file 0 (5 < 7), giving
        // loads 8 and 7.
        const auto lightest = size_t (std::min_element (load.begin(), load.end()) - load.begin());
        files[lightest].push_back (index);
        load[lightest] += resources[index].bytes.size();
    }

    // Sorting the indices makes each data file list its arrays in table order.
    for (auto& file : files)
        std::sort (file.begin(), file.end());

    return files;
}

int dumpResources (const std::string& directory)
{
    for (const auto& resource : ResourceSynth::makeResources())
    {
        std::string fileName = resource.name;
        // rfind takes the last match, and replace swaps only its underscore for a dot. So
        // kick_1_wav becomes kick_1.wav and files_txt becomes files.txt, while a name without the
        // suffix keeps its form.
        const auto suffix = fileName.rfind (resource.isAudio ? "_wav" : "_txt");

        if (suffix != std::string::npos)
            fileName.replace (suffix, 1, ".");

        const std::string text (resource.bytes.begin(), resource.bytes.end());

        // Stops at the first failed write, and files already written stay on disk.
        if (! EmbeddedSource::writeFile (directory + "/" + fileName, text))
        {
            std::fprintf (stderr, "cannot write %s/%s\n", directory.c_str(), fileName.c_str());
            return 1;
        }
    }

    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // --dump is only recognised with exactly one argument after it.
    if (argc == 3 && std::strcmp (argv[1], "--dump") == 0)
        return dumpResources (argv[2]);

    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <table.cpp> <data.cpp>...\n       %s --dump <directory>\n", argv[0], argv[0]);
        return 2;
    }

    const auto resources = ResourceSynth::makeResources();

    // The table is written before any data file, so a failure here leaves no data file written.
    if (! EmbeddedSource::writeFile (argv[1], makeTableSource (resources)))
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    // argc is at least 3 here, so there is at least one data file. If there are more files than
    // resources, some files stay empty.
    const auto files = balanceOverFiles (resources, size_t (argc - 2));

    for (size_t f = 0; f < files.size(); ++f)
    {
        if (! EmbeddedSource::writeFile (argv[f + 2], makeDataSource (resources, files[f])))
        {
            std::fprintf (stderr, "cannot write %s\n", argv[f + 2]);
            return 1;
        }
    }

    return 0;
}
