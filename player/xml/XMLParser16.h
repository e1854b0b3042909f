// player/xml/XMLParser16.h
//
// XMLParser16: the flat tokenizer's twin over NUL-terminated UTF-16 text,
// for the legacy XML document parser. Same tokens, prefixes and statuses as
// XMLParser; it borrows its input (the caller keeps the text alive and
// unchanged while tokenizing) and reports token texts as ranges into it.
// Its named references are fixed and case-sensitive: amp, apos, gt, lt,
// nbsp, quot.
#pragma once

#include <cstdint>

class XMLTag16;

class XMLParser16 {
public:
    // useCodePage counts only from version 6.
    void setInput(const char16_t* text, int version, bool useCodePage, bool ignoreWhite);

    // Clears tag, then reads the next token into it: an XMLStatus.
    int getNext(XMLTag16& tag);

    // Replaces the references of the NUL-terminated text in place: kXMLToken,
    // or kXMLOutOfMemory when a code-page conversion cannot be allocated.
    int decodeEntities(char16_t* text) const;

private:
    class TagWriter;

    // Writes the units that stand for the character reference value at out
    // (room for 4): their count, or -1 without memory.
    int writeCharacterReference(int32_t value, char16_t* out) const;

    const char16_t* m_begin = nullptr;
    const char16_t* m_position = nullptr;
    bool m_ignoreWhite = false;
    int m_version = 0;
    bool m_useCodePage = false;
};
