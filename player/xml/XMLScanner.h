// player/xml/XMLScanner.h
//
// The token scan both flat tokenizers share, over 8-bit or UTF-16 text. It
// finds where a token starts and ends and reports its parts to a sink; the
// sink copies and decodes what its tokenizer keeps. The sink answers
// kXMLToken, or kXMLOutOfMemory when a copy cannot be had:
//
//   int textRun(const Char* begin, const Char* end);
//   int construct(XMLTokenType type, const Char* begin, const Char* end); // 4, 5, 6
//   int elementName(const Char* begin, const Char* end);
//   void setEmpty();
//   int attribute(const Char* name, const Char* nameEnd, const Char* value, const Char* valueEnd);
//
// Invariants:
//  - The text is NUL-terminated and nothing is read past the terminator.
//  - The position only moves forward. Every call that does not answer
//    kXMLEnd leaves it at least one unit further (a failed search stops at
//    the end, a malformed tag past its "<"), so a caller that goes on after
//    an error reaches kXMLEnd within the text's length + 1 calls.
#pragma once

#include "player/core/base/VexaString.h"
#include "player/xml/XMLTokens.h"

#include <cstdint>
#include <cstring>

namespace xmlscan {

template <class Char> inline bool isWhite(Char c)
{
    return c == 9 || c == 10 || c == 13 || c == 32;
}

template <class Char> inline const Char* skipWhite(const Char* p)
{
    while (isWhite(*p))
        ++p;
    return p;
}

inline const char* afterPrefixNoCase(const char* p, const char* prefix)
{
    return VexaString::stripPrefixNoCase(p, prefix);
}

inline const char16_t* afterPrefixNoCase(const char16_t* p, const char* prefix)
{
    return VexaString::stripPrefixNoCase16(p, prefix);
}

template <class Char> inline bool startsWith(const Char* p, const char* mark)
{
    for (; *mark; ++p, ++mark)
        if (*p != Char(*mark))
            return false; // also at the text's end
    return true;
}

// The first "<" at or after p, else the terminator: where a text run ends.
inline const char* findTextEnd(const char* p)
{
    return strchrnul(p, '<');
}

inline const char16_t* findTextEnd(const char16_t* p)
{
    while (*p && *p != u'<')
        ++p;
    return p;
}

// The first occurrence of mark at or after p, else the terminator.
template <class Char> const Char* findMark(const Char* p, const char* mark)
{
    for (; *p; ++p)
        if (startsWith(p, mark))
            return p;
    return p;
}

// The "?>" that ends a declaration whose body starts at p, else the
// terminator. From version 6 an encoding attribute is stepped over with the
// character after its "=" and a following ISO-8859-1 or Shift-JIS.
template <class Char> const Char* findDeclarationEnd(const Char* p, int version)
{
    while (*p) {
        if (p[0] == '?' && p[1] == '>')
            return p;
        const Char* q = version >= 6 ? afterPrefixNoCase(p, "encoding=") : nullptr;
        if (!q) {
            ++p;
            continue;
        }
        if (*q)
            ++q; // never past the terminator
        if (const Char* r = afterPrefixNoCase(q, "ISO-8859-1"))
            q = r;
        else if (const Char* r = afterPrefixNoCase(q, "Shift-JIS"))
            q = r;
        p = q;
    }
    return p;
}

// A DOCTYPE body from p: "<" and ">" nest; the ">" at level 0 ends it.
template <class Char> const Char* findDoctypeEnd(const Char* p)
{
    int64_t level = 0;
    for (; *p; ++p) {
        if (*p == '<') {
            ++level;
        } else if (*p == '>') {
            if (level == 0)
                return p;
            --level;
        }
    }
    return p;
}

// An element tag; position is at its "<".
template <class Char, class Sink> int scanElement(const Char*& position, int version, Sink& sink)
{
    const Char* p = position + 1;
    // The name runs to whitespace, ">" or "/>"; any other "/" belongs to it.
    const Char* name = p;
    while (*p && !isWhite(*p) && *p != '>' && !(*p == '/' && p[1] == '>'))
        ++p;
    position = p;
    if (!*p || p == name)
        return kXMLMalformedElement;
    if (int status = sink.elementName(name, p))
        return status;
    for (;;) {
        p = position = skipWhite(p);
        if (p[0] == '/' && p[1] == '>') {
            sink.setEmpty();
            position = p + 2;
            return kXMLToken;
        }
        if (*p == '>') {
            position = p + 1;
            return kXMLToken;
        }
        if (!*p)
            return kXMLMalformedElement;
        const Char* attributeName = p;
        while (*p && !isWhite(*p) && *p != '=' && *p != '>')
            ++p;
        position = p;
        if (!*p || p == attributeName)
            return kXMLMalformedElement;
        const Char* attributeNameEnd = p;
        p = position = skipWhite(p);
        if (*p != '=')
            return kXMLMalformedElement;
        p = position = skipWhite(p + 1);
        if (*p != '"' && *p != '\'')
            return kXMLMalformedElement;
        const Char quote = *p;
        const Char* value = ++p;
        // Line breaks end a value before version 7.
        while (*p && *p != quote && *p != '<' && (version >= 7 || (*p != 10 && *p != 13)))
            ++p;
        position = p;
        if (*p != quote)
            return kXMLUnterminatedAttribute;
        if (int status = sink.attribute(attributeName, attributeNameEnd, value, p))
            return status;
        position = ++p;
        if (!*p)
            return kXMLMalformedElement;
    }
}

// One token from position (null: no input).
template <class Char, class Sink>
int scanToken(const Char*& position, bool ignoreWhite, int version, Sink& sink)
{
    for (;;) {
        if (!position || !*position)
            return kXMLEnd;
        // Whitespace before "<" or the end is dropped; before other text it
        // belongs to the text. Before version 6 a run up to the end still
        // gives one empty text token.
        if (ignoreWhite) {
            const Char* next = skipWhite(position);
            if (*next == '<' || !*next) {
                position = next;
                if (!*next && version >= 6)
                    return kXMLEnd;
            }
        }
        const Char* p = position;
        if (*p != '<') {
            const Char* end = findTextEnd(p);
            position = end;
            return sink.textRun(p, end);
        }
        if (const Char* body = afterPrefixNoCase(p, "<?xml")) {
            const Char* end = findDeclarationEnd(body, version);
            position = end;
            if (!*end)
                return kXMLUnterminatedDeclaration;
            position = end + 2;
            return sink.construct(kXMLDeclaration, p, end + 2);
        }
        if (const Char* body = afterPrefixNoCase(p, "<!DOCTYPE")) {
            const Char* end = findDoctypeEnd(body);
            position = end;
            if (!*end)
                return kXMLUnterminatedDoctype;
            position = end + 1;
            return sink.construct(kXMLDoctype, p, end + 1);
        }
        if (const Char* body = afterPrefixNoCase(p, "<![CDATA[")) {
            const Char* end = findMark(body, "]]>");
            position = end;
            if (!*end)
                return kXMLUnterminatedCData;
            position = end + 3;
            return sink.construct(kXMLCData, body, end);
        }
        if (const Char* body = afterPrefixNoCase(p, "<!--")) {
            const Char* end = findMark(body, "-->");
            position = end;
            if (!*end)
                return kXMLUnterminatedComment;
            position = end + 3; // dropped; the scan starts over
            continue;
        }
        return scanElement(position, version, sink);
    }
}

} // namespace xmlscan
