// player/xml/fuzz/FlatXMLTokenizerFuzz.cpp: both flat tokenizers over any
// text. The first byte holds the flags (bit 0 ignoreWhite, bit 1
// useCodePage, bit 2 condenseWhite); the rest is the text, read as bytes by
// XMLParser and as little-endian UTF-16 units by XMLParser16. Each twin runs
// at versions 5, 6 and 7, once stopping at the first negative status and
// once going on to the end, which must come within the text's length + 1
// calls. Every token must lie inside the text.
#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLParser.h"
#include "player/xml/XMLParser16.h"
#include "player/xml/XMLTag.h"
#include "player/xml/XMLTag16.h"
#include "player/xml/XMLTokens.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool isTokenType(int type)
{
    return type == kXMLElement || type == kXMLText || type == kXMLDeclaration || type == kXMLDoctype
        || type == kXMLCData;
}

void run8(const std::string& text, int version, uint8_t flags, bool goOn)
{
    XMLParser parser;
    parser.setInput(text.c_str(), version, flags & 2, true, flags & 1);
    parser.setCondenseWhite(flags & 4);
    XMLTag tag;
    const size_t length = std::strlen(text.c_str());
    for (size_t calls = 1;; ++calls) {
        check(calls <= length + 1);
        const int status = parser.getNext(tag, XMLEntityTable::player());
        check(status <= 0 && status >= kXMLUnterminatedAttribute);
        if (status == kXMLToken) {
            check(isTokenType(tag.type) && tag.text);
            for (const XMLTagAttribute* a = tag.attributes; a; a = a->next)
                check(a->name && a->value);
            if (tag.attributes) {
                // The typed readers run over whatever the value holds.
                int32_t integer = 0;
                double number = 0;
                tag.getAttributeInt(tag.attributes->name, &integer);
                tag.getAttributeNumber(tag.attributes->name, &number);
            }
        }
        if (status == kXMLEnd || (status < 0 && !goOn))
            return;
    }
}

void run16(const std::u16string& text, int version, uint8_t flags, bool goOn)
{
    XMLParser16 parser;
    parser.setInput(text.c_str(), version, flags & 2, flags & 1);
    XMLTag16 tag;
    const size_t length = std::char_traits<char16_t>::length(text.c_str());
    for (size_t calls = 1;; ++calls) {
        check(calls <= length + 1);
        const int status = parser.getNext(tag);
        check(status <= 0 && status >= kXMLUnterminatedAttribute);
        if (status == kXMLToken) {
            check(isTokenType(int(tag.type)));
            check(uint64_t(tag.textOffset) + tag.textLength <= length);
            for (const XMLTag16Attribute* a = tag.attributes; a; a = a->next)
                check(a->name && a->value);
        }
        if (status == kXMLEnd || (status < 0 && !goOn))
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::u16string wide;
    for (size_t i = 1; i + 1 < size; i += 2)
        wide.push_back(char16_t(data[i] | data[i + 1] << 8));
    for (int version : { 5, 6, 7 })
        for (bool goOn : { false, true }) {
            run8(text, version, flags, goOn);
            run16(wide, version, flags, goOn);
        }
    return 0;
}
