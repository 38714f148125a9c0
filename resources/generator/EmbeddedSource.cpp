#include "EmbeddedSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace EmbeddedSource
{
namespace
{
constexpr size_t kBytesPerWord = 8;
constexpr size_t kWordsPerLine = 8;

void appendWord (std::string& out, const unsigned char* bytes, size_t available)
{
    static const char hexDigits[] = "0123456789abcdef";
    unsigned char word[kBytesPerWord] = {};
    if (available > 0)
        std::memcpy (word, bytes, std::min (available, kBytesPerWord));

    out += "0x";

    // Most significant byte first, so that little-endian storage gives back the byte order.
    for (size_t i = kBytesPerWord; i-- > 0;)
    {
        out += hexDigits[word[i] >> 4];
        out += hexDigits[word[i] & 0xf];
    }

    out += ',';
}
} // namespace

std::string header()
{
    return "// Generated at build time from resources/generator. Do not edit.\n"
           "#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__\n"
           "#error \"The resource words are stored for little-endian targets\"\n"
           "#endif\n\n";
}

std::string wordArray (const std::string& symbol, const std::vector<unsigned char>& bytes)
{
    const size_t numWords = std::max<size_t> (1, (bytes.size() + kBytesPerWord - 1) / kBytesPerWord);
    std::string out;
    out.reserve (numWords * 20 + 100);
    out += "extern const std::uint64_t " + symbol + "[];\n";
    out += "const std::uint64_t " + symbol + "[] = {";

    for (size_t w = 0; w < numWords; ++w)
    {
        if (w % kWordsPerLine == 0)
            out += '\n';

        const size_t offset = w * kBytesPerWord;
        appendWord (out, bytes.data() + offset, offset < bytes.size() ? bytes.size() - offset : 0);
    }

    out += "\n};\n\n";
    return out;
}

bool writeFile (const std::string& path, const std::string& text)
{
    std::FILE* file = std::fopen (path.c_str(), "wb");

    if (file == nullptr)
        return false;

    const bool written = std::fwrite (text.data(), 1, text.size(), file) == text.size();
    return std::fclose (file) == 0 && written;
}
} // namespace EmbeddedSource
