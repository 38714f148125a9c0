// Shared by the resource generators: bytes as C++ source, and whole-file writes.

#pragma once

#include <string>
#include <vector>

namespace EmbeddedSource
{
/** The first lines of every generated source: a notice and a guard against big-endian targets,
    for which the words below would come out in the wrong byte order. */
std::string header();

/** "const std::uint64_t symbol[] = { … };" holding the bytes as little-endian words. GCC parses
    an initialiser of words several times faster per byte than one of single bytes, and unlike a
    string literal it has no length limit on MSVC. */
std::string wordArray (const std::string& symbol, const std::vector<unsigned char>& bytes);

/** Writes text to path; false when the file cannot be written whole. */
bool writeFile (const std::string& path, const std::string& text);
} // namespace EmbeddedSource
