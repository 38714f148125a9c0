// Writes the C++ source of the editor's resources: the three generated textures as PNG and the
// display typeface copied from a font file.
//
// Usage: pulsor_editor_resource_generator <output.cpp> <typeface file>
//        pulsor_editor_resource_generator --dump <directory>   (the textures as PNG files)

#include "EditorTextures.h"
#include "EmbeddedSource.h"
#include "PngEncoder.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// The name becomes both the generated function name and the dump file name.
struct Resource
{
    const char* function;
    std::vector<unsigned char> bytes;
};

std::vector<unsigned char> png (const EditorTextures::GreyImage& image)
{
    return PngEncoder::encodeGrey (image.pixels, image.width, image.height);
}

// This order sets the order of the definitions in the generated source.
std::vector<Resource> makeTextures()
{
    return { { "panelTexture", png (EditorTextures::panel()) },
             { "backgroundTexture", png (EditorTextures::background()) },
             { "grainTexture", png (EditorTextures::grain()) } };
}

// Each resource becomes a word array named after its function plus "Words", and a function
// returning that array with its byte count as a Blob.
std::string makeSource (const std::vector<Resource>& resources)
{
    std::string out = EmbeddedSource::header();
    out += "#include \"EditorResources.h\"\n\n#include <cstdint>\n\nnamespace EditorResources\n{\n";

    for (const auto& r : resources)
    {
        const std::string symbol = std::string (r.function) + "Words";
        out += EmbeddedSource::wordArray (symbol, r.bytes);
        out += "Blob " + std::string (r.function) + "() { return { " + symbol + ", " + std::to_string (r.bytes.size()) + " }; }\n\n";
    }

    out += "} // namespace EditorResources\n";
    return out;
}
} // namespace

int main (int argc, char** argv)
{
    // Dump mode writes each texture as <directory>/<name>.png and exits with 1 at the first failed
    // write.
    if (argc == 3 && std::strcmp (argv[1], "--dump") == 0)
    {
        for (const auto& r : makeTextures())
            if (! EmbeddedSource::writeFile (std::string (argv[2]) + "/" + r.function + ".png", std::string (r.bytes.begin(), r.bytes.end())))
                return 1;

        return 0;
    }

    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s <output.cpp> <typeface file>\n       %s --dump <directory>\n", argv[0], argv[0]);
        return 2;
    }

    std::ifstream fontFile (argv[2], std::ios::binary);
    // Reads the whole file; a missing or unreadable file gives an empty vector, reported below.
    std::vector<unsigned char> font ((std::istreambuf_iterator<char> (fontFile)), std::istreambuf_iterator<char>());

    if (font.empty())
    {
        std::fprintf (stderr, "cannot read the typeface %s\n", argv[2]);
        return 1;
    }

    auto resources = makeTextures();

    for (const auto& r : resources)
    {
        // An empty PNG means the encoder failed.
        if (r.bytes.empty())
        {
            std::fprintf (stderr, "cannot encode %s\n", r.function);
            return 1;
        }
    }

    // Appended after the check because its emptiness was already tested above.
    resources.push_back ({ "displayTypeface", std::move (font) });

    if (! EmbeddedSource::writeFile (argv[1], makeSource (resources)))
    {
        std::fprintf (stderr, "cannot write %s\n", argv[1]);
        return 1;
    }

    return 0;
}
