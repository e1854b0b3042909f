// player/xml/XMLTag16.h
//
// XMLTag16: the token record of the UTF-16 tokenizer (XMLParser16). A
// token's text is not copied: textOffset and textLength give it in units
// from the start of the input, and a text run's references are left for the
// caller (hasReference). Only attribute names and values are copied, and
// decoded. The tag owns them from one getNext to the next, or until clear.
#pragma once

#include <cstdint>

struct XMLTag16Attribute {
    XMLTag16Attribute* next;
    char16_t* name; // owned, NUL-terminated, references replaced
    char16_t* value; // owned, NUL-terminated, references replaced
};

class XMLTag16 {
public:
    XMLTag16() = default;
    ~XMLTag16() { clear(); }
    XMLTag16(const XMLTag16&) = delete;
    XMLTag16& operator=(const XMLTag16&) = delete;

    // Frees the attribute list and zeroes every field.
    void clear();
    // Pushes a pair whose name and value the tag takes over.
    void pushAttribute(XMLTag16Attribute* attribute);

    uint32_t type = 0;
    uint16_t empty = 0; // 1: the element tag ended with "/>"
    bool hasReference = false; // the text run holds "&"
    bool endTag = false; // the element's name begins with "/"
    XMLTag16Attribute* attributes = nullptr; // reverse document order
    uint32_t textOffset = 0;
    uint32_t textLength = 0;
};
