// runtime/builtins/xml/E4XParser.h
//
// E4XParser: the XML tokenizer of the E4X tree builder and of the legacy
// XML parser class. Each nextToken call yields one token (a start or end
// tag with its attributes, a text run, a CDATA section, a comment, a
// processing instruction, a DOCTYPE or an XML declaration) with character
// and entity references replaced. The grammar is loose: names are not
// validated and only unterminated constructs and malformed tags are
// refused, by result code.
//
// Whitespace here is TAB, LF, CR and SPACE.
#pragma once

#include <cstdint>

#include "runtime/vm/core/TextView.h"

namespace tvmplus {

class String;
class TvmCore;
struct E4XTag;

class E4XParser {
public:
    enum TokenType : int32_t {
        kElementTag = 1,
        kTextRun = 3,
        kCDataSection = 4,
        kProcessingInstruction = 7,
        kCommentToken = 8,
        kDoctype = 10,
        kXmlDeclaration = 13,
    };
    enum Result : int32_t {
        kToken = 0,
        kEndOfInput = -1,
        kUnterminatedCData = -2,
        kUnterminatedXmlDeclaration = -3,
        kUnterminatedDoctype = -4,
        kUnterminatedComment = -5,
        kMalformedElement = -6,
        kUnterminatedAttribute = -8,
        kUnterminatedProcessingInstruction = -11,
    };

    // Unless bit 7 of the running code's compatibility flags is set, the
    // input ends at its first NUL.
    E4XParser(TvmCore* core, String* input);

    // Back to the start, skipping whitespace before every token or not.
    void setIgnoreWhitespace(bool ignore);
    // With ignoreWhitespace, text tokens also lose leading and trailing
    // whitespace (after references are replaced).
    void setTrimText(bool trim) { m_trimText = trim; }
    String* input() const { return m_input; }

    // A result code; on kToken the tag holds the token.
    int32_t nextToken(E4XTag& tag);
    // The pair at cursor (then advanced); false past the last one.
    static bool nextAttribute(const E4XTag& tag, uint32_t& cursor, String*& name, String*& value);
    // input[start, end) with references replaced, interned when asked.
    String* unescape(int32_t start, int32_t end, bool intern);

private:
    uint32_t at(int32_t i) const { return m_view.at(i); }
    bool atEnd() const { return m_position >= m_view.length; }
    static bool isWhite(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    void skipWhite();
    // Whether text (ASCII, lower case for the case-blind test) is at i.
    bool matchesAt(int32_t i, const char* text, bool ignoreCase) const;
    // Index of text at or after from, or -1.
    int32_t find(const char* text, int32_t from) const;
    int32_t readElement(E4XTag& tag);
    // A construct whose text runs from textStart to the first close at or
    // after searchFrom: kToken with the position past close, else
    // unterminated with the position left as it is.
    int32_t readDelimited(E4XTag& tag, int32_t textStart, int32_t searchFrom, const char* close,
        TokenType type, Result unterminated);
    // The character a reference body [start, end) stands for, or -1.
    int32_t referenceValue(int32_t start, int32_t end) const;

    TvmCore* m_core;
    String* m_input;
    TextView m_view;
    int32_t m_position = 0;
    bool m_ignoreWhitespace = false;
    bool m_trimText = false;
};

} // namespace tvmplus
