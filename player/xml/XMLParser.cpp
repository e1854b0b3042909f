// player/xml/XMLParser.cpp
#include "player/xml/XMLParser.h"

#include "platform/ios/ConvertToUtf8.h"
#include "platform/ios/EncodeUtf8Char.h"
#include "player/core/base/VexaString.h"
#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLMemory.h"
#include "player/xml/XMLReferences.h"
#include "player/xml/XMLScanner.h"
#include "player/xml/XMLTag.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>

// The sink of the shared scan: copies each part into the tag.
class XMLParser::TagWriter {
public:
    // Holds references only, so a writer must not outlive the getNext call whose parser, tag and
    // table it was given.
    TagWriter(const XMLParser& parser, XMLTag& tag, const XMLEntityTable& entities)
        : m_parser(parser)
        , m_tag(tag)
        , m_entities(entities)
    {
    }

    // The block is sized for the raw run. Condensing and decoding both work within that size, so
    // the text never has to grow.
    int textRun(const char* begin, const char* end)
    {
        m_tag.type = kXMLText;
        char* text = m_tag.allocateText(size_t(end - begin));
        if (!text)
            return kXMLOutOfMemory;
        // Condensing comes before decoding, so spaces written as references survive:
        // "a&#32;&#32;b" keeps both, while two plain spaces become one.
        if (m_parser.m_condenseWhite)
            condenseInto(text, begin, end);
        else
            copyInto(text, begin, end);
        return m_parser.decodeEntities(text, m_entities);
    }

    // The text is copied undecoded. For CDATA the scan passes only the body between the marks; for
    // a declaration or DOCTYPE it passes the whole markup from "<" to ">".
    int construct(XMLTokenType type, const char* begin, const char* end)
    {
        m_tag.type = type;
        char* text = m_tag.allocateText(size_t(end - begin));
        if (!text)
            return kXMLOutOfMemory;
        copyInto(text, begin, end);
        return kXMLToken;
    }

    // A closing tag arrives here too, with its slash as part of the name: "</b>" gives the text
    // "/b".
    int elementName(const char* begin, const char* end)
    {
        m_tag.type = kXMLElement;
        char* text = m_tag.allocateText(size_t(end - begin));
        if (!text)
            return kXMLOutOfMemory;
        copyInto(text, begin, end);
        return m_parser.decodeEntities(text, m_entities);
    }

    void setEmpty() { m_tag.empty = true; }

    int attribute(const char* name, const char* nameEnd, const char* value, const char* valueEnd)
    {
        return pushAttributeCopy<XMLTagAttribute>(m_tag, name, nameEnd, value, valueEnd,
            [this](const char* begin, const char* end) { return decodedCopy(begin, end); });
    }

private:
    static void copyInto(char* out, const char* begin, const char* end)
    {
        // The range lies inside the input and has no terminator of its own, so out needs room for
        // end - begin + 1 bytes.
        std::memcpy(out, begin, size_t(end - begin));
        out[end - begin] = 0;
    }

    // Every whitespace run becomes one space, at the ends too.
    static void condenseInto(char* out, const char* begin, const char* end)
    {
        // Each pass writes one byte and consumes at least one, so out cannot outrun the range:
        // "a", tab, newline, "b" is four bytes in and "a b" out.
        while (begin < end) {
            if (!xmlscan::isWhite(*begin)) {
                *out++ = *begin++;
                continue;
            }
            *out++ = ' ';
            while (begin < end && xmlscan::isWhite(*begin))
                ++begin;
        }
        *out = 0;
    }

    // Null stands for either failure, the allocation or the decoding; a copy that could not be
    // decoded is freed here because no one else holds it yet.
    char* decodedCopy(const char* begin, const char* end)
    {
        auto* copy = static_cast<char*>(xmlAllocate(size_t(end - begin) + 1));
        if (!copy)
            return nullptr;
        copyInto(copy, begin, end);
        if (m_parser.decodeEntities(copy, m_entities) != kXMLToken) {
            xmlFree(copy);
            return nullptr;
        }
        return copy;
    }

    const XMLParser& m_parser;
    XMLTag& m_tag;
    const XMLEntityTable& m_entities;
};

XMLParser::~XMLParser()
{
    releaseInput();
    m_ignoreWhite = false;
    m_version = 0;
    m_useCodePage = false;
    m_condenseWhite = false;
}

void XMLParser::setInput(const char* text, int version, bool useCodePage, bool copy, bool ignoreWhite)
{
    // The old input goes first, so text must not point into the block the parser still holds.
    releaseInput();
    // An adopted text is the caller's block, handed over with the call.
    m_input = copy ? VexaString::duplicateCString(text) : const_cast<char*>(text);
    // m_position moves through the text while m_input stays at the start of the block, the address
    // that has to be freed.
    m_position = m_input;
    m_version = version;
    m_ignoreWhite = ignoreWhite;
    m_useCodePage = version >= 6 && useCodePage;
}

void XMLParser::releaseInput()
{
    VHgc::systemFree(m_input);
    m_input = nullptr;
    m_position = nullptr;
}

int XMLParser::getNext(XMLTag& tag, const XMLEntityTable& entities)
{
    tag.clear();
    TagWriter writer(*this, tag, entities);
    // The scan advances m_position by reference, also on an error status, which is how the next
    // call knows where to go on.
    return xmlscan::scanToken(m_position, m_ignoreWhite, m_version, writer);
}

// The same reference gives different bytes by mode. "&#233;" is the single byte E9 before version
// 6, and C3 A9 as UTF-8 from version 6 without the code page; with it, byte E9 is read in the
// system code page and converted.
int XMLParser::writeCharacterReference(int32_t value, char* out) const
{
    // At most two bytes are filled, so the third stays zero and terminates the string handed to
    // convertToUtf8.
    unsigned char bytes[3] = {};
    const int count = xmlscan::referenceBytes(value, bytes);
    // Values from 256 on become two bytes, high one first: 16706 is 0x4142 and writes 41 42.
    if (m_version < 6) {
        std::memcpy(out, bytes, size_t(count));
        return count;
    }
    // The value is cut to 16 bits, and one such unit takes at most three bytes in UTF-8.
    if (!m_useCodePage)
        return encodeUtf8Char(char16_t(uint32_t(value)), 0, out, out + 3);
    char* utf8 = convertToUtf8(bytes, kTextSystemCodePage, false);
    if (!utf8)
        return -1;
    const size_t length = std::strlen(utf8); // two bytes of the code page: at most 6
    std::memcpy(out, utf8, length);
    VHgc::systemFree(utf8);
    return int(length);
}

// Changes only the text it is given, not the parser, so it can run on any token part while a scan
// is under way.
int XMLParser::decodeEntities(char* text, const XMLEntityTable& entities) const
{
    return xmlscan::decodeReferences(
        text, [&](const char* body, size_t length) { return entities.valueOf(body, length); },
        [this](int32_t value, char* out) { return writeCharacterReference(value, out); });
}
