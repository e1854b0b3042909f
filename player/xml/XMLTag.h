// player/xml/XMLTag.h
//
// XMLTag: the token record of the 8-bit tokenizer (XMLParser). It owns its
// text and attributes from one getNext to the next: every getNext clears it
// first, and its owner clears it (or lets it go) when done.
//
// Invariants:
//  - text is null, the inline buffer (texts shorter than kInlineText
//    bytes), or a copy the tag allocated;
//  - attributes run in reverse document order, so of two attributes with
//    one name the one written last is found first.
#pragma once

#include <cstddef>
#include <cstdint>

struct XMLTagAttribute {
    XMLTagAttribute* next;
    char* name; // owned, references replaced
    char* value; // owned, references replaced
};

class XMLTag {
public:
    static constexpr size_t kInlineText = 32;

    XMLTag() = default;
    ~XMLTag() { clear(); }
    XMLTag(const XMLTag&) = delete;
    XMLTag& operator=(const XMLTag&) = delete;

    // Frees the text copy and every attribute; type 0, no text, not empty.
    void clear();

    // The value of the first attribute in list order whose name equals name
    // without regard to ASCII case; null when there is none.
    const char* getAttribute(const char* name) const;
    // Optional space and sign, digits, fraction and exponent, anything after
    // ignored; false when the attribute is missing or has no digit.
    bool getAttributeNumber(const char* name, double* out) const;
    // Optional space and sign, then decimal digits up to the first other
    // character; false when missing or without a digit.
    bool getAttributeInt(const char* name, int32_t* out) const;

    // Storage for a text of length bytes and its terminator, made the tag's
    // text: the inline buffer when it fits, else an allocated copy. Null
    // when the memory cannot be had.
    char* allocateText(size_t length);
    // Pushes a pair whose name and value the tag takes over.
    void pushAttribute(XMLTagAttribute* attribute);

    char buffer[kInlineText] = {};
    char* text = nullptr;
    int type = 0;
    bool empty = false;
    XMLTagAttribute* attributes = nullptr;
};
