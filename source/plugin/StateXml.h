#pragma once

#include <juce_core/juce_core.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

/**
    Writes the state document as UTF-8 text in one pass: the declaration, then nested elements
    with attributes and text, children indented, the attributes of an element after its first
    on lines of their own. Attributes are appended as they come (the writer never searches for
    an existing one), so a document of thousands of attributes is written in linear time.

    Values are escaped as XML requires, and characters above ASCII are written as numeric
    references, so the text is plain ASCII; every text a juce::String can hold reads back
    unchanged through StateXmlDocument. Any thread; one writer per document.
*/
class StateXmlWriter
{
public:
    /** Appends to destination, starting with the XML declaration. */
    explicit StateXmlWriter (std::string& destination);

    /** Opens an element inside the current one (or the root). Names are plain ASCII. */
    void startElement (std::string_view name);

    /** An attribute whose value needs no escaping (numbers, fixed names). Before any child or
        text of the current element. */
    void addPlainAttribute (std::string_view name, std::string_view value);

    /** An attribute holding any text, escaped. */
    void addAttribute (std::string_view name, const juce::String& value);

    /** An attribute holding bytes as Base64 (standard alphabet, "=" padding). */
    void addBase64Attribute (std::string_view name, const void* data, size_t size);

    /** Text content that needs no escaping; the element then ends on the same line. */
    void addPlainText (std::string_view text);

    /** Closes the current element ("<name/>" when it has no content). */
    void endElement();

private:
    struct OpenElement
    {
        std::string name;
        size_t attributeIndent = 0;
        bool startTagOpen = true;
        bool hasAttributes = false;
        bool hasText = false;
    };

    void closeStartTag();
    void beginAttribute (std::string_view name);

    std::string& out;
    std::vector<OpenElement> open;
};

//==============================================================================
/**
    A parsed state document: its elements and their attributes in document order, as views of
    the text (decoded into storage of its own where the text held character references).

    Parsing is one linear pass without recursion and accepts only what it fully understands: a
    complete, well-formed document in valid UTF-8 with one root element, the five predefined
    entities and numeric character references, comments, processing instructions and CDATA
    sections. A document type declaration (and with it every other entity), a document cut
    short, mismatched or missing end tags, text after the root, and anything beyond the limits
    (size, nesting depth, number of elements and attributes) are refused as a whole. Text content
    is checked but not kept.

    Any thread; the parsed text must outlive the document.
*/
class StateXmlDocument
{
public:
    struct Limits
    {
        size_t maxBytes = 256u * 1024u * 1024u;
        int maxDepth = 16;
        int maxElements = 1 << 18;
        int maxAttributes = 1 << 18;
    };

    struct Attribute
    {
        std::string_view name, value;
    };

    struct Element
    {
        std::string_view name;
        int firstAttribute = 0, numAttributes = 0;
        int firstChild = -1, lastChild = -1, nextSibling = -1;
    };

    /** Parses data (trailing zero bytes are ignored). False, leaving the document empty, for
        anything but a complete, well-formed document within the limits. */
    bool parse (const char* data, size_t size, const Limits& limits);
    bool parse (const char* data, size_t size) { return parse (data, size, Limits()); }

    /** The root element, or nullptr when nothing was parsed. */
    const Element* root() const noexcept { return elements.empty() ? nullptr : &elements.front(); }

    const Element& element (int index) const noexcept { return elements[(size_t) index]; }
    const Attribute& attribute (int index) const noexcept { return attributes[(size_t) index]; }

    /** Calls f (const Element&) for each child of parent, in order. */
    template <typename Function>
    void forEachChild (const Element& parent, Function&& f) const
    {
        for (auto i = parent.firstChild; i >= 0; i = elements[(size_t) i].nextSibling)
            f (elements[(size_t) i]);
    }

    /** The value of the element's first attribute of that name, or nullptr. Linear in the
        element's attributes: for elements with few of them. */
    const std::string_view* findAttribute (const Element& e, std::string_view name) const noexcept;

private:
    friend class StateXmlParser;

    void clear();

    std::vector<Element> elements;
    std::vector<Attribute> attributes;
    std::deque<std::string> decodedValues;
};

//==============================================================================
/** Base64 with the standard alphabet and "=" padding. Any thread. */
namespace Base64Text
{
/** Appends the encoding of size bytes. */
void append (std::string& destination, const void* data, size_t size);

/** Length of the encoding of size bytes. */
constexpr size_t encodedLength (size_t size) noexcept { return (size + 2) / 3 * 4; }

/** Decodes text strictly (length a multiple of 4, only the alphabet, padding only at the
    end). False, with destination unspecified, for anything else. */
bool decode (std::string_view text, juce::MemoryBlock& destination);
} // namespace Base64Text
