// player/xml/XMLParser.h
//
// XMLParser: the player's flat tokenizer over NUL-terminated 8-bit text,
// one token per getNext, no tree. Text fields' HTML, the legacy native that
// turns XML text into tag objects, control commands and policy files read
// their text through it. Text is UTF-8 from version 6 and the movie's bytes
// before; every token's text is copied into the XMLTag with its entity and
// character references replaced (not in CDATA, declarations and DOCTYPEs).
//
// A parser with no input (new, released, or given null) answers kXMLEnd;
// after the first kXMLEnd every call answers it until new input is set.
// After an error status the caller may stop or call again: the scan goes on
// from where it stopped (see XMLScanner.h).
#pragma once

#include <cstddef>
#include <cstdint>

class XMLEntityTable;
class XMLTag;

class XMLParser {
public:
    XMLParser() = default;
    ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Frees the input held so far. With copy the parser reads a copy of
    // text; without it, it adopts text, a block of VHgc::systemAlloc's, and
    // frees it itself. useCodePage counts only from version 6: character
    // references are then bytes of the system code page. condenseWhite is
    // left as it is.
    void setInput(const char* text, int version, bool useCodePage, bool copy, bool ignoreWhite);
    // Frees the input; getNext answers kXMLEnd until new input is set.
    void releaseInput();
    // Collapses each whitespace run of a text token to one space; set after
    // setInput by owners that want it.
    void setCondenseWhite(bool condense) { m_condenseWhite = condense; }

    // Clears tag, then reads the next token into it: an XMLStatus.
    int getNext(XMLTag& tag, const XMLEntityTable& entities);

    // Replaces the references of the NUL-terminated text in place (a
    // replacement is never longer than its reference): kXMLToken, or
    // kXMLOutOfMemory when a code-page conversion cannot be allocated.
    int decodeEntities(char* text, const XMLEntityTable& entities) const;

private:
    class TagWriter;

    // Writes the bytes that stand for the character reference value at out
    // (room for its reference's length): their count, or -1 without memory.
    int writeCharacterReference(int32_t value, char* out) const;

    char* m_input = nullptr;
    const char* m_position = nullptr;
    bool m_ignoreWhite = false;
    int m_version = 0;
    bool m_useCodePage = false;
    bool m_condenseWhite = false;
};
