// The state document's own writer, parser and Base64 codec.

#include "plugin/StateXml.h"

#include <gtest/gtest.h>

namespace
{
// Parses into a fresh document and returns it even when parsing fails, so the caller must check ok
// before using root(). The default limits are whatever a default-constructed Limits holds.
StateXmlDocument parsed (std::string_view text, bool& ok, const StateXmlDocument::Limits& limits = {})
{
    StateXmlDocument document;
    ok = document.parse (text.data(), text.size(), limits);
    return document;
}

// Reports only whether parsing succeeded and throws the document away. The refusal and limit tests
// need nothing more.
bool parses (std::string_view text, const StateXmlDocument::Limits& limits = {})
{
    StateXmlDocument document;
    return document.parse (text.data(), text.size(), limits);
}

// Builds depth opening tags followed by depth closing tags, so the element nesting equals depth.
// For example, nested (2) gives "<a><a></a></a>", and nested (0) gives an empty string.
std::string nested (int depth)
{
    std::string text;

    for (int i = 0; i < depth; ++i)
        text += "<a>";

    for (int i = 0; i < depth; ++i)
        text += "</a>";

    return text;
}

// Base64Text::append adds to whatever the string already holds, so this starts from an empty
// string to get just the encoding of bytes.
std::string base64 (std::string_view bytes)
{
    std::string out;
    Base64Text::append (out, bytes.data(), bytes.size());
    return out;
}

// Packs a declaration, a comment, both quote styles, an entity inside a single-quoted value, a
// self-closing child and a child with text into one document. The truncation test also cuts this
// same text byte by byte.
constexpr std::string_view kSmallDocument = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<!-- saved -->\n"
                                            "<Pulsor data_version=\"1\" name='a &amp; b'>\n"
                                            "  <child value=\"0.5\"/>\n"
                                            "  <text>y</text>\n"
                                            "</Pulsor>\n";
} // namespace

TEST (StateXml, ParsesElementsAttributesAndReferences)
{
    bool ok = false;
    const auto doc = parsed (kSmallDocument, ok);
    ASSERT_TRUE (ok);

    const auto& root = *doc.root();
    EXPECT_EQ (root.name, "Pulsor");
    // Only the root's own two attributes count; the version and encoding in the declaration are
    // not attributes of the root.
    ASSERT_EQ (root.numAttributes, 2);
    EXPECT_EQ (*doc.findAttribute (root, "data_version"), "1");
    EXPECT_EQ (*doc.findAttribute (root, "name"), "a & b");
    EXPECT_EQ (doc.findAttribute (root, "missing"), nullptr);

    std::vector<std::string_view> children;
    // Only the two child elements are reported, in document order; the whitespace between them and
    // the "y" inside text are not.
    doc.forEachChild (root, [&] (auto& e) { children.push_back (e.name); });
    EXPECT_EQ (children, (std::vector<std::string_view> { "child", "text" }));
    // firstChild is a handle that has to be resolved through element() before its attributes can
    // be read.
    EXPECT_EQ (*doc.findAttribute (doc.element (root.firstChild), "value"), "0.5");
}

TEST (StateXml, WrittenTextReadsBackUnchangedHereAndInJuce)
{
    // Together these cover the empty value, every character that has meaning in markup, tab,
    // newline, carriage return, a control character and non-ASCII text. All of them must come back
    // byte for byte, from both this parser and JUCE's.
    const juce::String values[] = {
        "plain",
        "",
        "quotes \" and ' and <tags> & ampersands",
        "tab\tnewline\nreturn\r and \x01 controls",
        juce::String::fromUTF8 ("/home/\xc3\xbc" "ber/\xe6\x97\xa5\xe6\x9c\xac/kick \xf0\x9f\xa5\x81.wav"),
    };

    std::string text;
    {
        // The writer lives in its own block, so its lifetime has ended before text is parsed
        // below.
        StateXmlWriter writer (text);
        writer.startElement ("Pulsor");

        for (int i = 0; i < (int) std::size (values); ++i)
            writer.addAttribute ("v" + std::to_string (i), values[i]);

        writer.startElement ("inner");
        writer.addPlainText ("y");
        writer.endElement();
        // An element with no content and no attributes must come out in a form that both parsers
        // accept.
        writer.startElement ("empty");
        writer.endElement();
        writer.endElement();
    }

    bool ok = false;
    const auto doc = parsed (text, ok);
    ASSERT_TRUE (ok) << text;

    // JUCE's parser is handed the same bytes as UTF-8, so any disagreement between the two readers
    // shows up below.
    const auto juceRoot = juce::XmlDocument::parse (juce::String::fromUTF8 (text.data(), (int) text.size()));
    ASSERT_NE (juceRoot, nullptr);

    for (int i = 0; i < (int) std::size (values); ++i)
    {
        const auto name = "v" + std::to_string (i);
        const auto* value = doc.findAttribute (*doc.root(), name);
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (juce::String::fromUTF8 (value->data(), (int) value->size()), values[i]) << i;
        EXPECT_EQ (juceRoot->getStringAttribute (juce::String (name)), values[i]) << i;
    }

    EXPECT_NE (juceRoot->getChildByName ("inner"), nullptr);
    EXPECT_NE (juceRoot->getChildByName ("empty"), nullptr);

    // Plain ASCII, so a reader that takes the bytes as 8-bit text reads the same values.
    EXPECT_TRUE (std::all_of (text.begin(), text.end(), [] (char c) { return (unsigned char) c < 0x80; }));
    // The text is all ASCII, yet it carries non-ASCII values. That can only work if the writer
    // emits them as character references, which is why an 8-bit reading gets the same values.
    const auto eightBitRoot = juce::XmlDocument::parse (juce::String (juce::CharPointer_ASCII (text.c_str())));
    ASSERT_NE (eightBitRoot, nullptr);

    for (int i = 0; i < (int) std::size (values); ++i)
        EXPECT_EQ (eightBitRoot->getStringAttribute ("v" + juce::String (i)), values[i]) << i;
}

TEST (StateXml, ReadsWhatJuceWrites)
{
    juce::XmlElement root ("Pulsor");
    // JUCE escapes this path its own way, so the parser must handle JUCE's choice of references
    // for quotes, brackets, ampersands, apostrophes and the newline.
    root.setAttribute ("path", juce::String::fromUTF8 ("C:\\M\xc3\xbcsik\\\"a\" <b> & 'c'\n"));
    root.setAttribute ("number", 0.25);
    root.createNewChildElement ("sequencerDataElement")->createNewChildElement ("sequencerData_trig_3")->addTextElement ("y");

    const auto text = root.toString().toStdString();
    bool ok = false;
    const auto doc = parsed (text, ok);
    ASSERT_TRUE (ok) << text;

    const auto* path = doc.findAttribute (*doc.root(), "path");
    ASSERT_NE (path, nullptr);
    EXPECT_EQ (juce::String::fromUTF8 (path->data(), (int) path->size()), root.getStringAttribute ("path"));
    // The number written from a double must come back as exactly the text "0.25".
    EXPECT_EQ (*doc.findAttribute (*doc.root(), "number"), "0.25");
}

TEST (StateXml, AcceptsWhatXmlAllowsAroundTheRoot)
{
    // The zero-padded entry is built with an explicit length, because the padding comes after the
    // root and would otherwise cut the literal short. A zero byte inside an element is still
    // refused, as the next test shows.
    const std::string_view accepted[] = {
        "<a/>",
        "\xef\xbb\xbf<a/>",                            // byte order mark
        std::string_view ("<a/>\0\0", 6),              // a host's terminating zeros
        "<?xml version='1.0'?><!-- c --><a/><!-- d -->\n",
        "<a><![CDATA[<not> &markup;]]><!-- <b> --><?pi <x>?></a>",
        "<a x = \"1\"\ty='2'\n/>",
        "<a>&#65;&#x42;&lt;&gt;&amp;&quot;&apos;</a>",
        "<a></a >",
    };

    for (auto text : accepted)
        EXPECT_TRUE (parses (text)) << text;
}

TEST (StateXml, RefusesWhatIsNotOneCompleteWellFormedDocument)
{
    // Any DOCTYPE is refused outright, so entity declarations never get expanded. Character
    // references are refused when they name no valid Unicode scalar, and raw bytes are refused
    // when they are not well-formed UTF-8.
    const std::string_view refused[] = {
        "",
        "   ",
        "plain text",
        "<a>",                                         // never closed
        "<a x=\"1\"",                                  // cut inside the start tag
        "<a x=\"1",                                    // cut inside a value
        "<a><b/>",                                     // cut after a child
        "<a></b>",                                     // mismatched end tag
        "<a/><b/>",                                    // two roots
        "<a/>text",                                    // text after the root
        "<a x=1/>",                                    // unquoted value
        "<a x=\"1\"y=\"2\"/>",                         // attributes not separated
        "<a x=\"<\"/>",                                // '<' in a value
        "<a>&unknown;</a>",                            // entity without declaration
        "<a>&amp</a>",                                 // reference without ';'
        "<a>&#0;</a>",                                 // no character
        "<a>&#xD800;</a>",                             // surrogate
        "<a>&#x110000;</a>",                           // beyond Unicode
        "<!DOCTYPE a [<!ENTITY e \"&e;&e;\">]><a>&e;</a>",
        "<a><!DOCTYPE b></a>",
        "<a><!-- never closed</a>",
        "<a><![CDATA[ never closed</a>",
        "<a>\xff</a>",                                 // not UTF-8
        "<a>\xc0\xaf</a>",                             // overlong form
        "<a>\xed\xa0\x80</a>",                         // encoded surrogate
        std::string_view ("<a>\0</a>", 8),             // zero byte inside
        "<1a/>",                                       // name starting with a digit
    };

    for (auto text : refused)
        EXPECT_FALSE (parses (text)) << text;
}

TEST (StateXml, EveryTruncationOfADocumentIsRefused)
{
    const std::string text (kSmallDocument);
    // rootEnd points just past "</Pulsor>". Every shorter prefix must fail, including n = 0 and
    // the prefix that stops at "</Pulsor". Accepting exactly rootEnd bytes shows the final newline
    // is optional.
    const auto rootEnd = text.find ("</Pulsor>") + std::string_view ("</Pulsor>").size();

    for (size_t n = 0; n < rootEnd; ++n)
        EXPECT_FALSE (parses (std::string_view (text.data(), n))) << "cut after " << n << " bytes";

    EXPECT_TRUE (parses (std::string_view (text.data(), rootEnd)));
}

TEST (StateXml, LimitsBoundNestingElementsAttributesAndSize)
{
    StateXmlDocument::Limits limits;
    limits.maxDepth = 8;
    limits.maxElements = 10;
    limits.maxAttributes = 4;
    limits.maxBytes = 100;

    // Depth 8 passes and depth 9 fails, so maxDepth is inclusive and counts the outermost element
    // as level 1.
    EXPECT_TRUE (parses (nested (8), limits));
    EXPECT_FALSE (parses (nested (9), limits));

    // One a plus nine b makes 10 elements and passes; adding one more b makes 11 and fails. So
    // maxElements counts every element, root included.
    EXPECT_TRUE (parses ("<a><b/><b/><b/><b/><b/><b/><b/><b/><b/></a>", limits));
    EXPECT_FALSE (parses ("<a><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/></a>", limits));

    // Four attributes spread over two elements pass and a fifth fails, so the attribute limit is a
    // total for the whole document, not a count per element.
    EXPECT_TRUE (parses ("<a p='1' q='2'><b r='3' s='4'/></a>", limits));
    EXPECT_FALSE (parses ("<a p='1' q='2'><b r='3' s='4' t='5'/></a>", limits));

    // The 6 bytes before the value, 100 x's and 3 bytes after it make 109 bytes, which is over
    // maxBytes = 100.
    EXPECT_FALSE (parses ("<a x='" + std::string (100, 'x') + "'/>", limits));

    // Far deeper than any recursive parser's stack would survive: refused at the limit, in
    // linear time.
    EXPECT_FALSE (parses (nested (1000000)));
    // The default limits still allow at least 16 levels of nesting.
    EXPECT_TRUE (parses (nested (16)));
}

TEST (StateXml, Base64MatchesTheStandardVectors)
{
    // The last vector holds non-text bytes, including a zero in the middle, so it is built with an
    // explicit length.
    const std::pair<std::string_view, std::string_view> vectors[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" },
        { "foob", "Zm9vYg==" }, { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" },
        { std::string_view ("\xff\xfe\x00\x80", 4), "//4AgA==" },
    };

    for (auto [bytes, text] : vectors)
    {
        EXPECT_EQ (base64 (bytes), text);
        // encodedLength must predict the output exactly, including padding. For example, 1 byte
        // gives 4 characters and 4 bytes give 8.
        EXPECT_EQ (Base64Text::encodedLength (bytes.size()), text.size());

        juce::MemoryBlock decoded;
        ASSERT_TRUE (Base64Text::decode (text, decoded)) << text;
        EXPECT_EQ (std::string_view (static_cast<const char*> (decoded.getData()), decoded.getSize()), bytes);
    }

    std::string all;

    // 768 bytes are 256 whole groups of three, so the encoding has no padding. Because 7 is odd, i
    // * 7 taken modulo 256 visits every byte value, and each value appears three times.
    for (int i = 0; i < 256 * 3; ++i)
        all += (char) (i * 7);

    juce::MemoryBlock decoded;
    ASSERT_TRUE (Base64Text::decode (base64 (all), decoded));
    EXPECT_EQ (std::string_view (static_cast<const char*> (decoded.getData()), decoded.getSize()), all);
}

TEST (StateXml, Base64RefusesMalformedText)
{
    // Each entry breaks a different rule: a length that is not a multiple of four, missing
    // padding, too much padding, padding only, padding in the middle, whitespace, a character
    // outside the alphabet, and data after padding.
    for (std::string_view text : { "Zg=", "Zg", "Z===", "====", "Zg==Zg==", "Zm9v\n", "Zm 9", "Zm9-", "Zg=a" })
    {
        juce::MemoryBlock decoded;
        EXPECT_FALSE (Base64Text::decode (text, decoded)) << text;
    }
}
