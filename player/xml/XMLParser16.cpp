// player/xml/XMLParser16.cpp
#include "player/xml/XMLParser16.h"

#include "platform/ios/ConvertToUtf8.h"
#include "player/xml/XMLMemory.h"
#include "player/xml/XMLReferences.h"
#include "player/xml/XMLScanner.h"
#include "player/xml/XMLTag16.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Each value is a single UTF-16 unit, so a named reference always shrinks to one unit when
// replaced.
struct FixedEntity {
    const char* name;
    char16_t value;
};

constexpr FixedEntity kFixedEntities[] = {
    { "amp", u'&' },
    { "apos", u'\'' },
    { "gt", u'>' },
    { "lt", u'<' },
    { "nbsp", 0xA0 },
    { "quot", u'"' },
};

// The value of the fixed entity named by the length units at name, compared
// with case; -1 when there is none.
int fixedEntityValue(const char16_t* name, size_t length)
{
    // The name is a slice of the text that ends at ";" rather than at a terminator, hence the
    // explicit length. "AMP" matches nothing, and its reference then stays in the text as written.
    for (const FixedEntity& entity : kFixedEntities) {
        // Equal lengths are required first, so "am" cannot match "amp" and the loop below stays
        // inside both names.
        if (std::strlen(entity.name) != length)
            continue;
        size_t i = 0;
        while (i < length && name[i] == char16_t(entity.name[i]))
            ++i;
        if (i == length)
            return entity.value;
    }
    return -1;
}

// UTF-8 as UTF-16 units at out, at most max of them; returns their count.
// The text is a conversion's own output, so every sequence is whole.
int utf8ToUnits(const char* text, char16_t* out, int max)
{
    int count = 0;
    for (const auto* p = reinterpret_cast<const uint8_t*>(text); *p && count < max;) {
        uint32_t code = *p++;
        // The lead byte tells how many continuation bytes follow: none below 0xC0, then one, two
        // from 0xE0 and three from 0xF0.
        const int follow = code >= 0xF0 ? 3 : code >= 0xE0 ? 2 : code >= 0xC0 ? 1 : 0;
        // Strips the length marker from the lead byte, keeping 5, 4 or 3 bits for 1, 2 or 3
        // followers. E2 82 AC starts with 2, then becomes 0x82 and finally 0x20AC.
        code &= follow ? 0x3Fu >> follow : 0x7Fu;
        for (int i = 0; i < follow && (*p & 0xC0) == 0x80; ++i)
            code = code << 6 | (*p++ & 0x3Fu);
        // Codes beyond 16 bits become a surrogate pair. 0x1F600 less 0x10000 is 0xF600, whose
        // upper bits give D83D; its low ten bits, 0x200, give DE00.
        if (code >= 0x10000 && count + 2 <= max) {
            out[count++] = char16_t(0xD800 + ((code - 0x10000) >> 10));
            out[count++] = char16_t(0xDC00 + (code & 0x3FF));
        } else if (code < 0x10000) {
            out[count++] = char16_t(code);
        } else {
            // Only one place is left for a pair. Stopping here keeps half a pair from being
            // written.
            break;
        }
    }
    return count;
}

} // namespace

// The sink of the shared scan: ranges into the input, copies of attributes.
class XMLParser16::TagWriter {
public:
    TagWriter(const XMLParser16& parser, XMLTag16& tag)
        : m_parser(parser)
        , m_tag(tag)
    {
    }

    // The run is neither copied nor decoded. The loop stops at the first "&", which is enough to
    // tell the caller that decoding may be needed; it relies on clear having reset hasReference.
    int textRun(const char16_t* begin, const char16_t* end)
    {
        m_tag.type = kXMLText;
        for (const char16_t* p = begin; p < end && !m_tag.hasReference; ++p)
            m_tag.hasReference = *p == u'&';
        return setRange(begin, end);
    }

    int construct(XMLTokenType type, const char16_t* begin, const char16_t* end)
    {
        m_tag.type = uint32_t(type);
        return setRange(begin, end);
    }

    int elementName(const char16_t* begin, const char16_t* end)
    {
        m_tag.type = kXMLElement;
        // Reading *begin needs a name of at least one unit, which the scan ensures by rejecting an
        // empty name before it calls here. The slash stays in the reported range, so "</b>" gives
        // "/b" with length 2.
        m_tag.endTag = *begin == u'/';
        return setRange(begin, end);
    }

    void setEmpty() { m_tag.empty = 1; }

    int attribute(
        const char16_t* name, const char16_t* nameEnd, const char16_t* value, const char16_t* valueEnd)
    {
        return pushAttributeCopy<XMLTag16Attribute>(m_tag, name, nameEnd, value, valueEnd,
            [this](const char16_t* begin, const char16_t* end) { return decodedCopy(begin, end); });
    }

private:
    // Offsets and lengths are 32-bit: a token beyond them cannot be
    // reported.
    int setRange(const char16_t* begin, const char16_t* end)
    {
        // The pointer differences count UTF-16 units, not bytes, and are taken in 64 bits so the
        // check below sees their full size.
        const uint64_t offset = uint64_t(begin - m_parser.m_begin), length = uint64_t(end - begin);
        if (offset > UINT32_MAX || length > UINT32_MAX)
            return kXMLOutOfMemory;
        m_tag.textOffset = uint32_t(offset);
        m_tag.textLength = uint32_t(length);
        return kXMLToken;
    }

    // Decoded only when it holds a reference.
    char16_t* decodedCopy(const char16_t* begin, const char16_t* end)
    {
        const size_t length = size_t(end - begin);
        auto* copy = static_cast<char16_t*>(xmlAllocate((length + 1) * sizeof(char16_t)));
        if (!copy)
            return nullptr;
        // memcpy counts bytes, so the unit count is scaled; the terminator is added because
        // decodeEntities finds the end of the text by it.
        std::memcpy(copy, begin, length * sizeof(char16_t));
        copy[length] = 0;
        if (std::char_traits<char16_t>::find(copy, length, u'&')
            && m_parser.decodeEntities(copy) != kXMLToken) {
            xmlFree(copy);
            return nullptr;
        }
        return copy;
    }

    const XMLParser16& m_parser;
    XMLTag16& m_tag;
};

// Nothing is copied or freed. m_begin stays put as the origin of every textOffset, while
// m_position moves with the scan. A null text makes getNext answer kXMLEnd.
void XMLParser16::setInput(const char16_t* text, int version, bool useCodePage, bool ignoreWhite)
{
    m_begin = m_position = text;
    m_version = version;
    m_ignoreWhite = ignoreWhite;
    m_useCodePage = version >= 6 && useCodePage;
}

int XMLParser16::getNext(XMLTag16& tag)
{
    tag.clear();
    TagWriter writer(*this, tag);
    return xmlscan::scanToken(m_position, m_ignoreWhite, m_version, writer);
}

// Without the code page the value's low 16 bits are the unit itself: "&#8364;" writes 0x20AC. With
// it, the value is taken as one or two code-page bytes, which reach UTF-16 by way of UTF-8.
int XMLParser16::writeCharacterReference(int32_t value, char16_t* out) const
{
    if (m_version < 6 || !m_useCodePage) {
        out[0] = char16_t(uint32_t(value));
        return 1;
    }
    unsigned char bytes[3] = {};
    // The returned count is not needed: the zeroed third byte already ends the string for the
    // conversion.
    xmlscan::referenceBytes(value, bytes);
    char* utf8 = convertToUtf8(bytes, kTextSystemCodePage, false);
    if (!utf8)
        return -1;
    // The limit of 4 units keeps the result within the replacement buffer of decodeReferences,
    // which holds kMostReferenceUnits.
    const int count = utf8ToUnits(utf8, out, 4);
    VHgc::systemFree(utf8);
    return count;
}

// Works in place, so a caller decoding a text run has to pass its own terminated copy, not the
// borrowed input.
int XMLParser16::decodeEntities(char16_t* text) const
{
    return xmlscan::decodeReferences(text, fixedEntityValue,
        [this](int32_t value, char16_t* out) { return writeCharacterReference(value, out); });
}
