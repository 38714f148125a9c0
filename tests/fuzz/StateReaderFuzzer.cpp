// libFuzzer target: bytes as a state a host hands back, through the document reader alone (no
// instance): parsing and every conversion the reader makes of what it finds. Anything may be
// refused; nothing may crash, hang or read out of bounds, and an accepted document written
// again by the state's own writer parses to the same elements and attributes.

#include "plugin/PluginState.h"
#include "plugin/StateXml.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

/** Converts every value the way the reader may: number, index, Base64 bytes, text. */
void convertValues (const StateXmlDocument& document, const StateXmlDocument::Element& element)
{
    require (element.numAttributes >= 0);
    PluginState::trailingIndex (element.name);

    for (int i = 0; i < element.numAttributes; ++i)
    {
        const auto& a = document.attribute (element.firstAttribute + i);

        if (const auto value = PluginState::parseDouble (a.value))
            require (std::isfinite (*value));

        const auto index = PluginState::trailingIndex (a.name);
        require (index >= -1);

        if (a.name.find ("thump_data") != std::string_view::npos)
        {
            juce::MemoryBlock bytes;
            Base64Text::decode (a.value, bytes);
        }
    }
}

/** Text the writer may write as it is: no markup, no controls, plain ASCII. */
bool isPlain (std::string_view value)
{
    for (auto c : value)
        if (c == '&' || c == '<' || c == '>' || c == '"' || (unsigned char) c < 0x20 || (unsigned char) c >= 0x80)
            return false;

    return true;
}

/** The element and its children, as the writer writes them (the attributes as text). */
void write (const StateXmlDocument& document, const StateXmlDocument::Element& element, StateXmlWriter& writer)
{
    writer.startElement (element.name);

    for (int i = 0; i < element.numAttributes; ++i)
    {
        // Only values that need escaping go through text conversion (most are plain numbers).
        const auto& a = document.attribute (element.firstAttribute + i);

        if (isPlain (a.value))
            writer.addPlainAttribute (a.name, a.value);
        else
            writer.addAttribute (a.name, juce::String::fromUTF8 (a.value.data(), (int) a.value.size()));
    }

    document.forEachChild (element, [&] (const StateXmlDocument::Element& child) { write (document, child, writer); });
    writer.endElement();
}

bool sameTree (const StateXmlDocument& a, const StateXmlDocument::Element& x, const StateXmlDocument& b, const StateXmlDocument::Element& y)
{
    if (x.name != y.name || x.numAttributes != y.numAttributes)
        return false;

    for (int i = 0; i < x.numAttributes; ++i)
    {
        const auto& p = a.attribute (x.firstAttribute + i);
        const auto& q = b.attribute (y.firstAttribute + i);

        if (p.name != q.name || p.value != q.value)
            return false;
    }

    auto i = x.firstChild, j = y.firstChild;

    for (; i >= 0 && j >= 0; i = a.element (i).nextSibling, j = b.element (j).nextSibling)
        if (! sameTree (a, a.element (i), b, b.element (j)))
            return false;

    return i < 0 && j < 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Kept across inputs: a parse starts from an empty document and keeps the storage, so the
    // run measures the reader rather than the growth of fresh vectors.
    static StateXmlDocument document, again;
    static std::string text;

    if (! document.parse (reinterpret_cast<const char*> (data), size))
    {
        require (document.root() == nullptr);
        return 0;
    }

    const auto& root = *document.root();
    convertValues (document, root);
    document.forEachChild (root,
                           [&] (const StateXmlDocument::Element& child)
                           {
                               convertValues (document, child);
                               document.forEachChild (child, [&] (const StateXmlDocument::Element& entry) { convertValues (document, entry); });
                           });

    // Nesting is bounded by the parser's depth limit, so the recursion here is too.
    text.clear();
    {
        StateXmlWriter writer (text);
        write (document, root, writer);
    }

    require (again.parse (text.data(), text.size()));
    require (sameTree (document, root, again, *again.root()));
    return 0;
}
