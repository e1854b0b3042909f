// player/xml/tests/TokenStream.h: a tokenizer's whole output as one line,
// so tests compare both twins against one expected text.
//
// Each call adds "type:text" (the 16-bit twin's text is its range of the
// input), "/" when the element was empty, then "[name=value ...]" in list
// order; a negative status adds the number and ends the line.
#pragma once

#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLParser.h"
#include "player/xml/XMLParser16.h"
#include "player/xml/XMLTag.h"
#include "player/xml/XMLTag16.h"

#include <string>

namespace xmltest {

struct Options {
    int version = 7;
    bool ignoreWhite = false;
    bool useCodePage = false;
    bool condenseWhite = false;
};

inline std::u16string widen(const std::string& text)
{
    std::u16string wide;
    for (unsigned char c : text)
        wide.push_back(c);
    return wide;
}

// Units below 256 as bytes, others as "{XXXX}".
inline std::string narrow(const char16_t* text, size_t length)
{
    std::string out;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] < 256) {
            out.push_back(char(text[i]));
        } else {
            char buffer[12];
            __builtin_snprintf(buffer, sizeof buffer, "{%04X}", unsigned(text[i]));
            out += buffer;
        }
    }
    return out;
}

inline std::string narrow(const char16_t* text)
{
    return narrow(text, std::char_traits<char16_t>::length(text));
}

inline std::string tokens8(const std::string& text, Options options = {})
{
    XMLParser parser;
    parser.setInput(text.c_str(), options.version, options.useCodePage, true, options.ignoreWhite);
    parser.setCondenseWhite(options.condenseWhite);
    XMLTag tag;
    std::string line;
    for (;;) {
        const int status = parser.getNext(tag, XMLEntityTable::player());
        if (!line.empty())
            line += ' ';
        if (status < 0)
            return line + std::to_string(status);
        line += std::to_string(tag.type) + ":" + tag.text + (tag.empty ? "/" : "");
        if (tag.attributes) {
            line += '[';
            for (const XMLTagAttribute* a = tag.attributes; a; a = a->next)
                line += std::string(a->name) + "=" + a->value + (a->next ? " " : "]");
        }
    }
}

inline std::string tokens16(const std::u16string& text, Options options = {})
{
    XMLParser16 parser;
    parser.setInput(text.c_str(), options.version, options.useCodePage, options.ignoreWhite);
    XMLTag16 tag;
    std::string line;
    for (;;) {
        const int status = parser.getNext(tag);
        if (!line.empty())
            line += ' ';
        if (status < 0)
            return line + std::to_string(status);
        line += std::to_string(tag.type) + ":" + narrow(text.c_str() + tag.textOffset, tag.textLength)
            + (tag.empty ? "/" : "");
        if (tag.attributes) {
            line += '[';
            for (const XMLTag16Attribute* a = tag.attributes; a; a = a->next)
                line += narrow(a->name) + "=" + narrow(a->value) + (a->next ? " " : "]");
        }
    }
}

} // namespace xmltest
