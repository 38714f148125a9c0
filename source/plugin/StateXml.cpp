/*
 * Writes the state document as indented ASCII XML, reads it back in one pass without recursion
 * into flat vectors of elements and attributes, and turns bytes into Base64 text and back. The
 * writer keeps a stack of open elements and leaves each start tag open, so attributes can still be
 * added; the '>' is written only when a child or text arrives, and endElement writes "/>" when
 * neither did. The parser first checks the whole buffer as strict UTF-8, then moves a single
 * pointer forward through it. It links each element to its parent through firstChild, lastChild
 * and nextSibling indices, and keeps attribute values as views into the input, or into the
 * document's decodedValues when references had to be decoded. A parse that fails leaves the
 * document empty.
 */
#include "StateXml.h"

#include <cstring>

namespace
{
constexpr juce::juce_wchar kReplacementCharacter = 0xfffd;
// The highest Unicode code point; the escaper replaces anything above it and readReference refuses
// it.
constexpr juce::juce_wchar kMaxCodePoint = 0x10ffff;
constexpr int kIndentPerLevel = 2;

// The UTF-16 surrogate range: these code points are not characters, so writing, validation and
// reference decoding all exclude them.
bool isSurrogate (juce::juce_wchar c) noexcept
{
    return c >= 0xd800 && c <= 0xdfff;
}

// Encodes one code point as one to four bytes; callers pass only values up to U+10FFFF that are
// not surrogates. Example: U+00E9 (233) gives 0xc0 | (233 >> 6) = 0xC3, then 0x80 | (233 & 0x3f) =
// 0xA9.
void appendUtf8 (std::string& out, juce::juce_wchar c)
{
    const auto u = static_cast<uint32_t> (c);

    if (u < 0x80)
    {
        out += static_cast<char> (u);
    }
    else if (u < 0x800)
    {
        out += static_cast<char> (0xc0 | (u >> 6));
        out += static_cast<char> (0x80 | (u & 0x3f));
    }
    else if (u < 0x10000)
    {
        out += static_cast<char> (0xe0 | (u >> 12));
        out += static_cast<char> (0x80 | ((u >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (u & 0x3f));
    }
    else
    {
        out += static_cast<char> (0xf0 | (u >> 18));
        out += static_cast<char> (0x80 | ((u >> 12) & 0x3f));
        out += static_cast<char> (0x80 | ((u >> 6) & 0x3f));
        out += static_cast<char> (0x80 | (u & 0x3f));
    }
}

// Writes a decimal numeric reference, for example U+00E9 as "&#233;", which readReference turns
// back into the same code point.
void appendReference (std::string& out, juce::juce_wchar c)
{
    out += "&#";
    out += std::to_string (static_cast<uint32_t> (c));
    out += ';';
}

/** Escapes a value for a double-quoted attribute. Controls and every character above ASCII
    become numeric references, so the document is plain ASCII and reads the same in readers that
    take the bytes as 8-bit text; code points no text may hold become U+FFFD. */
void appendEscaped (std::string& out, const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        // Values are always written inside double quotes, so these four are the only characters
        // that need entities; an apostrophe is copied as it is.
        switch (c)
        {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;

            default:
                // Tab, CR and LF become references as well, so XML readers that normalise
                // whitespace inside attribute values still return them exactly.
                if (c < 0x20 || c >= 0x80)
                    appendReference (out, (c > kMaxCodePoint || isSurrogate (c)) ? kReplacementCharacter : c);
                else
                    out += static_cast<char> (c);

                break;
        }
    }
}

/** Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no zero bytes. */
bool isValidUtf8 (const unsigned char* p, size_t n) noexcept
{
    size_t i = 0;

    while (i < n)
    {
        const auto c = p[i];

        // Every ASCII byte except zero stands alone; a zero byte falls through to the refused
        // lead-byte case.
        if (c >= 0x01 && c < 0x80)
        {
            ++i;
            continue;
        }

        int extra = 0;
        uint32_t value = 0, minimum = 0;

        if ((c & 0xe0) == 0xc0)
        {
            extra = 1;
            value = c & 0x1fu;
            minimum = 0x80;
        }
        else if ((c & 0xf0) == 0xe0)
        {
            extra = 2;
            value = c & 0x0fu;
            minimum = 0x800;
        }
        else if ((c & 0xf8) == 0xf0)
        {
            extra = 3;
            value = c & 0x07u;
            minimum = 0x10000;
        }
        else
        {
            return false; // zero byte, stray continuation byte or invalid lead byte
        }

        // Fewer than extra bytes remain after the lead byte. Comparing the remainder this way
        // avoids computing i + extra, which could pass n.
        if (n - i <= (size_t) extra)
            return false;

        for (int k = 1; k <= extra; ++k)
        {
            const auto next = p[i + (size_t) k];

            if ((next & 0xc0) != 0x80)
                return false;

            value = (value << 6) | (next & 0x3fu);
        }

        // The minimum refuses overlong forms. Example: C0 80 decodes to 0, which is below 0x80, so
        // it is refused.
        if (value < minimum || value > (uint32_t) kMaxCodePoint || isSurrogate ((juce::juce_wchar) value))
            return false;

        i += (size_t) extra + 1;
    }

    return true;
}

// Indexed by a 6-bit value; base64Value is the inverse and gives -1 for any other byte, '='
// included.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Value (unsigned char c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

//==============================================================================
StateXmlWriter::StateXmlWriter (std::string& destination) : out (destination)
{
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n";
}

// Needed before any child, text or end tag; once the tag is closed, beginAttribute can no longer
// be used for that element.
void StateXmlWriter::closeStartTag()
{
    if (! open.empty() && open.back().startTagOpen)
    {
        out += '>';
        open.back().startTagOpen = false;
    }
}

// If the parent's start tag was still open, it is closed here and a newline is added, so the first
// child starts on a line of its own. Later children follow the newline written by the previous
// child's end tag.
void StateXmlWriter::startElement (std::string_view name)
{
    if (! open.empty())
    {
        const auto wasOpen = open.back().startTagOpen;
        closeStartTag();

        if (wasOpen)
            out += '\n';
    }

    const auto indent = open.size() * kIndentPerLevel;
    out.append (indent, ' ');
    out += '<';
    out += name;

    OpenElement element;
    element.name = std::string (name);
    // The column of the first attribute: the indent, then '<', the name and one space. Example:
    // "<Slot" at depth 1 gives 2 + 1 + 4 + 1 = 8.
    element.attributeIndent = indent + 1 + name.size() + 1;
    open.push_back (std::move (element));
}

// Precondition: the current element's start tag is still open. This is not checked, and an
// attribute added after a child or text would land outside the tag.
void StateXmlWriter::beginAttribute (std::string_view name)
{
    auto& element = open.back();

    if (element.hasAttributes)
    {
        out += '\n';
        out.append (element.attributeIndent, ' ');
    }
    else
    {
        out += ' ';
    }

    element.hasAttributes = true;
    out += name;
    out += "=\"";
}

// The value is copied verbatim, so it must hold no '"', '&' or '<'.
void StateXmlWriter::addPlainAttribute (std::string_view name, std::string_view value)
{
    beginAttribute (name);
    out += value;
    out += '"';
}

void StateXmlWriter::addAttribute (std::string_view name, const juce::String& value)
{
    beginAttribute (name);
    appendEscaped (out, value);
    out += '"';
}

void StateXmlWriter::addBase64Attribute (std::string_view name, const void* data, size_t size)
{
    beginAttribute (name);
    Base64Text::append (out, data, size);
    out += '"';
}

// The text follows the '>' directly. hasText makes endElement put the end tag on the same line,
// without an indent.
void StateXmlWriter::addPlainText (std::string_view text)
{
    closeStartTag();
    open.back().hasText = true;
    out += text;
}

// Precondition: an element is open. The element is still on the stack, so size() - 1 is its own
// depth, and the end tag is indented to match its start tag.
void StateXmlWriter::endElement()
{
    auto& element = open.back();

    if (element.startTagOpen)
    {
        out += "/>\n";
    }
    else
    {
        if (! element.hasText)
            out.append ((open.size() - 1) * kIndentPerLevel, ' ');

        out += "</";
        out += element.name;
        out += ">\n";
    }

    open.pop_back();
}

//==============================================================================
/** The single pass over the text behind StateXmlDocument::parse. */
class StateXmlParser
{
public:
    StateXmlParser (const char* data, size_t size, const StateXmlDocument::Limits& l, StateXmlDocument& d)
        : p (data), end (data + size), limits (l), doc (d)
    {
    }

    // Accepted order: an optional byte order mark, then comments, PIs and whitespace, then the
    // root, which must begin with '<', then only more of the same up to the last byte.
    bool run()
    {
        skipByteOrderMark();

        if (! skipMisc() || p == end || *p != '<')
            return false;

        if (! parseElements())
            return false;

        return skipMisc() && p == end;
    }

private:
    static bool isWhitespace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    static bool isNameStart (char c) noexcept
    {
        const auto u = static_cast<unsigned char> (c);
        // Every byte of 0x80 and above is accepted in names. The buffer was already checked as
        // UTF-8, so this admits any multibyte character without decoding it.
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
    }

    static bool isNameChar (char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    bool startsWith (std::string_view s) const noexcept
    {
        return (size_t) (end - p) >= s.size() && std::memcmp (p, s.data(), s.size()) == 0;
    }

    void skipWhitespace() noexcept
    {
        while (p != end && isWhitespace (*p))
            ++p;
    }

    void skipByteOrderMark() noexcept
    {
        if (startsWith ("\xef\xbb\xbf"))
            p += 3;
    }

    /** Moves past the next occurrence of terminator; false when there is none. */
    bool skipPast (std::string_view terminator) noexcept
    {
        // The loop stops once fewer bytes than the terminator remain, so an unterminated construct
        // returns false.
        for (auto* q = p; (size_t) (end - q) >= terminator.size(); ++q)
        {
            if (*q == terminator[0] && std::memcmp (q, terminator.data(), terminator.size()) == 0)
            {
                p = q + terminator.size();
                return true;
            }
        }

        return false;
    }

    /** Comments, processing instructions and CDATA sections; false for an unterminated one or
        any other "<!" construct (a document type declaration). Leaves p alone at anything else. */
    enum class Skipped
    {
        nothing,
        skipped,
        malformed
    };

    // allowCdata is true only inside the root. Outside it, "<![CDATA[" falls through to the "<!"
    // case and is malformed. The CDATA test has to come before that case.
    Skipped skipSpecial (bool allowCdata) noexcept
    {
        if (startsWith ("<!--"))
        {
            p += 4;
            return skipPast ("-->") ? Skipped::skipped : Skipped::malformed;
        }

        if (startsWith ("<?"))
        {
            p += 2;
            return skipPast ("?>") ? Skipped::skipped : Skipped::malformed;
        }

        if (allowCdata && startsWith ("<![CDATA["))
        {
            p += 9;
            return skipPast ("]]>") ? Skipped::skipped : Skipped::malformed;
        }

        if (startsWith ("<!"))
            return Skipped::malformed;

        return Skipped::nothing;
    }

    /** Whitespace, comments and processing instructions outside the root. */
    bool skipMisc() noexcept
    {
        for (;;)
        {
            skipWhitespace();

            switch (skipSpecial (false))
            {
                case Skipped::skipped: continue;
                case Skipped::malformed: return false;
                case Skipped::nothing: return true;
            }
        }
    }

    // Refuses an empty name, since the first byte must be a name start.
    bool readName (std::string_view& name) noexcept
    {
        if (p == end || ! isNameStart (*p))
            return false;

        const auto* start = p;

        while (p != end && isNameChar (*p))
            ++p;

        name = std::string_view (start, (size_t) (p - start));
        return true;
    }

    /** A reference at p ('&'): appends its character to out when out is given. */
    bool readReference (std::string* out)
    {
        ++p;

        static constexpr std::pair<std::string_view, char> kEntities[] = {
            { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' }
        };

        // Each entity is matched together with its ';', so "&amp" without the semicolon falls
        // through to the numeric case and is refused.
        for (auto& [entity, character] : kEntities)
        {
            if (startsWith (entity))
            {
                p += entity.size();

                if (out != nullptr)
                    *out += character;

                return true;
            }
        }

        if (p == end || *p != '#')
            return false;

        ++p;
        // Only a lowercase 'x' marks hexadecimal, as XML defines it.
        const auto hex = p != end && *p == 'x';

        if (hex)
            ++p;

        uint32_t value = 0;
        int digits = 0;

        for (; p != end && *p != ';'; ++p)
        {
            const auto c = static_cast<unsigned char> (*p);
            int digit = -1;

            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;

            if (digit < 0)
                return false;

            value = value * (hex ? 16u : 10u) + (uint32_t) digit;

            // Value is at most 0x10FFFF before each multiplication, so it cannot wrap. The digit
            // cap counts leading zeros too, so nine digits fail even when their value is small.
            if (++digits > 8 || value > (uint32_t) kMaxCodePoint)
                return false;
        }

        // Refuses a missing ';', the empty "&#;", U+0000 and surrogates.
        if (p == end || digits == 0 || value == 0 || isSurrogate ((juce::juce_wchar) value))
            return false;

        ++p; // the ';'

        if (out != nullptr)
            appendUtf8 (*out, (juce::juce_wchar) value);

        return true;
    }

    bool readAttributeValue (std::string_view& value)
    {
        if (p == end || (*p != '"' && *p != '\''))
            return false;

        const auto quote = *p++;
        const auto* start = p;

        // Fast path: a value without references becomes a view straight into the input.
        while (p != end && *p != quote && *p != '&' && *p != '<')
            ++p;

        if (p != end && *p == quote)
        {
            value = std::string_view (start, (size_t) (p - start));
            ++p;
            return true;
        }

        // References: decode the value into storage of the document's own.
        std::string decoded (start, (size_t) (p - start));

        while (p != end && *p != quote)
        {
            if (*p == '<')
                return false;

            if (*p == '&')
            {
                if (! readReference (&decoded))
                    return false;
            }
            else
            {
                decoded += *p++;
            }
        }

        if (p == end)
            return false;

        ++p;
        // A deque keeps earlier strings in place when more are pushed, so views taken from them
        // stay valid.
        doc.decodedValues.push_back (std::move (decoded));
        value = doc.decodedValues.back();
        return true;
    }

    /** Character data up to the next '<'; references are checked, nothing is kept. */
    bool skipText()
    {
        while (p != end && *p != '<')
        {
            if (*p == '&')
            {
                if (! readReference (nullptr))
                    return false;
            }
            else
            {
                ++p;
            }
        }

        return true;
    }

    /** The start tag at p; pushes the element when it has content. */
    bool readStartTag (std::vector<int>& stack)
    {
        ++p; // '<'
        std::string_view name;

        // The element limit is checked before anything is added for this element.
        if (! readName (name) || (int) doc.elements.size() >= limits.maxElements)
            return false;

        const auto index = (int) doc.elements.size();
        StateXmlDocument::Element element;
        element.name = name;
        element.firstAttribute = (int) doc.attributes.size();

        // Appending through lastChild takes constant time and keeps the children in document
        // order.
        if (! stack.empty())
        {
            auto& parent = doc.elements[(size_t) stack.back()];

            if (parent.lastChild >= 0)
                doc.elements[(size_t) parent.lastChild].nextSibling = index;
            else
                parent.firstChild = index;

            parent.lastChild = index;
        }

        // Stored before its attributes are read; numAttributes is then counted on the stored copy
        // through index.
        doc.elements.push_back (element);

        for (;;)
        {
            const auto* beforeWhitespace = p;
            skipWhitespace();

            if (p == end)
                return false;

            if (*p == '>' || startsWith ("/>"))
                break;

            std::string_view attributeName, value;

            // Attributes are separated by whitespace.
            if (p == beforeWhitespace || ! readName (attributeName))
                return false;

            skipWhitespace();

            if (p == end || *p != '=')
                return false;

            ++p;
            skipWhitespace();

            if (! readAttributeValue (value) || (int) doc.attributes.size() >= limits.maxAttributes)
                return false;

            doc.attributes.push_back ({ attributeName, value });
            ++doc.elements[(size_t) index].numAttributes;
        }

        // An empty-element tag is not pushed, because it has no content and no end tag.
        if (*p == '/')
        {
            p += 2;
            return true;
        }

        ++p;

        // Only elements with content count toward the depth. With maxDepth 16, sixteen open
        // elements may hold a self-closing seventeenth, but a seventeenth with content fails.
        if ((int) stack.size() >= limits.maxDepth)
            return false;

        stack.push_back (index);
        return true;
    }

    bool readEndTag (std::vector<int>& stack)
    {
        p += 2; // "</"
        std::string_view name;

        // The stack is never empty here, because parseElements calls this only while elements are
        // open. The name must match the innermost open element.
        if (! readName (name) || name != doc.elements[(size_t) stack.back()].name)
            return false;

        skipWhitespace();

        if (p == end || *p != '>')
            return false;

        ++p;
        stack.pop_back();
        return true;
    }

    /** The root element and everything inside it, without recursion. */
    bool parseElements()
    {
        // An explicit stack of element indices replaces recursion; maxDepth bounds its size.
        std::vector<int> stack;

        if (! readStartTag (stack))
            return false;

        while (! stack.empty())
        {
            // Reaching the end while elements are still open means the document was cut short.
            if (! skipText() || p == end)
                return false;

            switch (skipSpecial (true))
            {
                case Skipped::skipped: continue;
                case Skipped::malformed: return false;
                case Skipped::nothing: break;
            }

            // Any other '<' begins a start tag.
            if (! (startsWith ("</") ? readEndTag (stack) : readStartTag (stack)))
                return false;
        }

        return true;
    }

    const char* p;
    const char* const end;
    const StateXmlDocument::Limits& limits;
    StateXmlDocument& doc;
};

//==============================================================================
void StateXmlDocument::clear()
{
    elements.clear();
    attributes.clear();
    decodedValues.clear();
}

bool StateXmlDocument::parse (const char* data, size_t size, const Limits& limits)
{
    // Clearing first means a document from an earlier parse never survives a failed one.
    clear();

    if (data == nullptr)
        return false;

    // Some hosts hand back a chunk with a terminating zero.
    while (size > 0 && data[size - 1] == 0)
        --size;

    // The size limit applies to the bytes left after stripping. The UTF-8 check covers the whole
    // buffer up front, so the parser never meets a malformed sequence.
    if (size == 0 || size > limits.maxBytes || ! isValidUtf8 (reinterpret_cast<const unsigned char*> (data), size))
        return false;

    if (! StateXmlParser (data, size, limits, *this).run())
    {
        // Drops the elements and attributes that were added before the failure.
        clear();
        return false;
    }

    return true;
}

// Exact, case-sensitive comparison; the first match wins.
const std::string_view* StateXmlDocument::findAttribute (const Element& e, std::string_view name) const noexcept
{
    for (int i = 0; i < e.numAttributes; ++i)
    {
        auto& a = attributes[(size_t) (e.firstAttribute + i)];

        if (a.name == name)
            return &a.value;
    }

    return nullptr;
}

//==============================================================================
namespace Base64Text
{
// Resizes once to the final length, then writes in place. Example: 5 bytes gives encodedLength 8,
// that is four characters for the first three bytes, then three characters and one '=' for the
// last two.
void append (std::string& out, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (data);
    const auto start = out.size();
    out.resize (start + encodedLength (size));
    auto* o = out.data() + start;

    size_t i = 0;

    for (; i + 3 <= size; i += 3)
    {
        const uint32_t v = (uint32_t) bytes[i] << 16 | (uint32_t) bytes[i + 1] << 8 | bytes[i + 2];
        *o++ = kBase64Alphabet[v >> 18];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = kBase64Alphabet[(v >> 6) & 63];
        *o++ = kBase64Alphabet[v & 63];
    }

    if (i < size)
    {
        const auto two = i + 1 < size;
        // A missing second byte counts as zero; its positions become '='.
        const uint32_t v = (uint32_t) bytes[i] << 16 | (two ? (uint32_t) bytes[i + 1] << 8 : 0u);
        *o++ = kBase64Alphabet[v >> 18];
        *o++ = kBase64Alphabet[(v >> 12) & 63];
        *o++ = two ? kBase64Alphabet[(v >> 6) & 63] : '=';
        *o++ = '=';
    }
}

bool decode (std::string_view text, juce::MemoryBlock& destination)
{
    if (text.size() % 4 != 0)
        return false;

    auto padding = 0;

    // The padding is counted from the last two characters. An '=' anywhere else fails later,
    // because base64Value returns -1 for it.
    if (! text.empty() && text.back() == '=')
        padding = text[text.size() - 2] == '=' ? 2 : 1;

    // The exact decoded size. Example: "QUI=" gives 4 / 4 * 3 - 1 = 2 bytes, 0x41 and 0x42.
    destination.setSize (text.size() / 4 * 3 - (size_t) padding, false);
    auto* o = static_cast<unsigned char*> (destination.getData());
    const auto* t = reinterpret_cast<const unsigned char*> (text.data());
    const auto fullQuads = text.size() / 4 - (padding > 0 ? 1 : 0);

    for (size_t q = 0; q < fullQuads; ++q, t += 4)
    {
        const auto a = base64Value (t[0]), b = base64Value (t[1]), c = base64Value (t[2]), d = base64Value (t[3]);

        // The OR is negative exactly when any of the four values is -1, so one test covers all
        // four characters.
        if ((a | b | c | d) < 0)
            return false;

        const auto v = (uint32_t) a << 18 | (uint32_t) b << 12 | (uint32_t) c << 6 | (uint32_t) d;
        *o++ = (unsigned char) (v >> 16);
        *o++ = (unsigned char) (v >> 8);
        *o++ = (unsigned char) v;
    }

    if (padding > 0)
    {
        const auto a = base64Value (t[0]), b = base64Value (t[1]);
        // With one '=' the third character carries bits; with two, it is '=' and counts as zero.
        const auto c = padding == 1 ? base64Value (t[2]) : 0;

        if ((a | b | c) < 0)
            return false;

        const auto v = (uint32_t) a << 18 | (uint32_t) b << 12 | (uint32_t) c << 6;
        *o++ = (unsigned char) (v >> 16);

        if (padding == 1)
            *o++ = (unsigned char) (v >> 8);
    }

    return true;
}
} // namespace Base64Text
