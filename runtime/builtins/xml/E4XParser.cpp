// runtime/builtins/xml/E4XParser.cpp
#include "runtime/builtins/xml/E4XParser.h"

#include <cstring>
#include <string>

#include "runtime/builtins/xml/E4XTag.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Bit 7 of the compatibility flags: the text goes on after a NUL.
constexpr uint32_t kKeepTextAfterNul = 1u << 7;

// The entities the parser knows; entity names longer than four characters
// are never looked up.
struct Entity {
    const char* name;
    char16_t value;
};
// No name here is longer than four characters, and referenceValue turns longer ones away before it
// looks; a longer entry needs that limit raised too.
constexpr Entity kEntities[] = {
    { "amp", 38 },
    { "quot", 34 },
    { "apos", 39 },
    { "lt", 60 },
    { "gt", 62 },
    { "nbsp", 160 },
};

// Letters count only in base 16: 'F' gives 15 there and -1 in base 10.
int32_t digitValue(uint32_t c, int32_t base)
{
    int32_t d = -1;
    if (c >= '0' && c <= '9')
        d = int32_t(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
        d = int32_t(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
        d = int32_t(c - 'A' + 10);
    return d < base ? d : -1;
}

uint32_t lowerAscii(uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

} // namespace

// Unless the flag is set, input is cut at its first NUL: "ab", NUL, "cd" parses as "ab". The view
// is taken after the cut, so one position means the same character in m_view and m_input.
E4XParser::E4XParser(TvmCore* core, String* input)
    : m_core(core)
    , m_input(input)
{
    if (!(core->currentCompatibilityFlags() & kKeepTextAfterNul)) {
        const int32_t nul = input->indexOfCharCode(0, 0, input->length());
        if (nul >= 0)
            m_input = nul == 0 ? core->emptyString() : input->substring(0, nul);
    }
    m_view = m_input->view();
}

// Also rewinds to the start of the input, so a call between tokens makes reading begin again.
void E4XParser::setIgnoreWhitespace(bool ignore)
{
    m_position = 0;
    m_ignoreWhitespace = ignore;
}

void E4XParser::skipWhite()
{
    while (!atEnd() && isWhite(at(m_position)))
        ++m_position;
}

// With ignoreCase only the input is lowered, so text itself must be lower case: "<![cdata["
// matches "<![CDATA[". Input that ends before text does is no match.
bool E4XParser::matchesAt(int32_t i, const char* text, bool ignoreCase) const
{
    for (; *text; ++text, ++i) {
        if (i >= m_view.length)
            return false;
        const uint32_t c = ignoreCase ? lowerAscii(at(i)) : at(i);
        if (c != uint32_t(uint8_t(*text)))
            return false;
    }
    return true;
}

int32_t E4XParser::find(const char* text, int32_t from) const
{
    const uint32_t first = uint8_t(text[0]);
    for (int32_t i = from; i < m_view.length; ++i)
        if (at(i) == first && matchesAt(i, text, false))
            return i;
    return -1;
}

// The attribute list is flat, name then value, so the cursor starts at 0 and moves by two. With
// two attributes it answers at 0 and 2 and stops at 4.
bool E4XParser::nextAttribute(const E4XTag& tag, uint32_t& cursor, String*& name, String*& value)
{
    if (cursor + 1 >= tag.attributes.length())
        return false;
    name = tag.attributes.get(cursor);
    value = tag.attributes.get(cursor + 1);
    cursor += 2;
    return true;
}

int32_t E4XParser::nextToken(E4XTag& tag)
{
    tag.reset();
    if (atEnd())
        return kEndOfInput;
    // Whitespace between two tags yields no token in this mode, and trailing whitespace counts as
    // the end of input.
    if (m_ignoreWhitespace) {
        skipWhite();
        if (atEnd())
            return kEndOfInput;
    }

    const int32_t start = m_position;
    if (at(start) != '<') {
        int32_t end = start;
        while (end < m_view.length && at(end) != '<')
            ++end;
        String* text = unescape(start, end, false);
        // Trimming follows unescape, so a space written as a reference goes too: "x&#32;" becomes
        // "x". A run that is all whitespace becomes the empty string.
        if (m_ignoreWhitespace && m_trimText) {
            const TextView v = text->view();
            int32_t from = 0, to = v.length;
            while (from < to && isWhite(v.at(from)))
                ++from;
            while (to > from && isWhite(v.at(to - 1)))
                --to;
            if (from > 0 || to < v.length)
                text = from == to ? m_core->emptyString() : text->substring(from, to);
        }
        tag.text = text;
        tag.type = kTextRun;
        m_position = end;
        return kToken;
    }

    // Must be tested before "<?", which would take the declaration for a processing instruction.
    // The text starts at start + 2 and so keeps "xml " in front.
    if (matchesAt(start, "<?xml ", true))
        return readDelimited(tag, start + 2, start + 6, "?>", kXmlDeclaration, kUnterminatedXmlDeclaration);
    if (matchesAt(start, "<!doctyp", true)) {
        // Nested brackets of an internal subset count; the ">" at level 0
        // ends the declaration.
        int32_t depth = 0;
        // Starting after the declaration's own "<" leaves it uncounted. In "<!DOCTYPE a [<!ELEMENT
        // a ANY>]>" the inner pair goes to depth 1 and back, and the last ">" is met at 0.
        for (int32_t i = start + 1; i < m_view.length; ++i) {
            const uint32_t c = at(i);
            if (c == '<') {
                ++depth;
            } else if (c == '>') {
                if (depth == 0) {
                    // Unlike the other delimited tokens, the text keeps its opening and closing
                    // marks.
                    tag.text = m_input->substring(start, i + 1);
                    tag.type = kDoctype;
                    m_position = i + 1;
                    return kToken;
                }
                --depth;
            }
        }
        return kUnterminatedDoctype;
    }
    if (matchesAt(start, "<![cdata[", true))
        return readDelimited(tag, start + 9, start + 9, "]]>", kCDataSection, kUnterminatedCData);
    if (matchesAt(start, "<?", false)) {
        return readDelimited(
            tag, start + 2, start + 2, "?>", kProcessingInstruction, kUnterminatedProcessingInstruction);
    }
    // readElement expects the position just past "<", so it moves before the comment test.
    m_position = start + 1;
    if (matchesAt(m_position, "!--", false))
        return readDelimited(tag, start + 4, start + 4, "-->", kCommentToken, kUnterminatedComment);
    return readElement(tag);
}

// The text runs from textStart up to close, taken raw with no entities replaced. The position
// moves only on success.
int32_t E4XParser::readDelimited(E4XTag& tag, int32_t textStart, int32_t searchFrom, const char* close,
    TokenType type, Result unterminated)
{
    const int32_t end = find(close, searchFrom);
    if (end < 0)
        return unterminated;
    tag.text = m_input->substring(textStart, end);
    tag.type = type;
    m_position = end + int32_t(std::strlen(close));
    return kToken;
}

// Entered just past "<". An end tag comes through here as well: in "</a>" the slash is not right
// before ">", so the name is "/a". "<br/>" gives "br" with emptyElement set.
int32_t E4XParser::readElement(E4XTag& tag)
{
    if (atEnd())
        return kMalformedElement;
    // The name runs to ">", whitespace, or "/" right before ">".
    const int32_t nameStart = m_position;
    int32_t i = nameStart;
    for (; i < m_view.length; ++i) {
        const uint32_t c = at(i);
        if (c == '>' || isWhite(c) || (c == '/' && i + 1 < m_view.length && at(i + 1) == '>'))
            break;
    }
    if (i == nameStart || i >= m_view.length)
        return kMalformedElement;
    // Names are interned because nodes compare local names by pointer.
    tag.text = unescape(nameStart, i, true);
    tag.type = kElementTag;
    m_position = i;

    skipWhite();
    if (atEnd())
        return kMalformedElement;
    // Each turn starts on a character that is neither whitespace nor past the end; the checks
    // before the loop and at its foot ensure that, so at(m_position) needs no test here.
    for (;;) {
        const uint32_t c = at(m_position);
        if (c == '/' && m_position + 1 < m_view.length && at(m_position + 1) == '>') {
            tag.emptyElement = true;
            m_position += 2;
            return kToken;
        }
        if (c == '>') {
            ++m_position;
            return kToken;
        }
        // An attribute: name, "=", a quoted value.
        const int32_t attrStart = m_position;
        int32_t j = attrStart;
        while (j < m_view.length && at(j) != '=' && at(j) != '>' && !isWhite(at(j)))
            ++j;
        if (j >= m_view.length || j == attrStart)
            return kMalformedElement;
        String* name = unescape(attrStart, j, true);
        // Whitespace is allowed on both sides of "=".
        m_position = j;
        skipWhite();
        if (atEnd() || at(m_position) != '=')
            return kMalformedElement;
        ++m_position;
        skipWhite();
        if (atEnd())
            return kMalformedElement;
        // The value ends at the same quote that opened it, so "it's" in double quotes is one
        // value.
        const uint32_t quote = at(m_position);
        if (quote != '"' && quote != '\'')
            return kMalformedElement;
        const int32_t valueStart = m_position + 1;
        int32_t k = valueStart;
        while (k < m_view.length && at(k) != quote) {
            // A raw "<" stops the scan at once, so a missing quote does not swallow the tags that
            // follow.
            if (at(k) == '<')
                return kUnterminatedAttribute;
            ++k;
        }
        if (k >= m_view.length)
            return kUnterminatedAttribute;
        // Entities are replaced only after the closing quote is found, so &quot; does not end the
        // value. Values, unlike names, are not interned.
        String* value = unescape(valueStart, k, false);
        tag.attributes.add(name);
        tag.attributes.add(value);
        m_position = k + 1;
        skipWhite();
        if (atEnd())
            return kMalformedElement;
    }
}

// Takes the characters between "&" and ";" and answers one UTF-16 unit, or -1 when they are no
// known reference. Both "#65" and "#x41" give 65. Two characters is the least a reference can
// have, as in "lt" or "#9".
int32_t E4XParser::referenceValue(int32_t start, int32_t end) const
{
    const int32_t length = end - start;
    if (length < 2)
        return -1;
    if (at(start) == '#') {
        const bool hex = length > 2 && at(start + 1) == 'x';
        const int32_t base = hex ? 16 : 10;
        int32_t value = 0;
        for (int32_t i = start + (hex ? 2 : 1); i < end; ++i) {
            const int32_t d = digitValue(at(i), base);
            if (d < 0)
                return -1;
            value = value * base + d;
            // Testing after each digit also keeps value from overflowing: it is at most 65535
            // before a step, so at most 1048575 after it.
            if (value >= 0x10000)
                return -1;
        }
        return value;
    }
    if (length > 4)
        return -1;
    // matchesAt only tests a prefix, hence the comparison of lengths.
    for (const Entity& e : kEntities)
        if (int32_t(std::char_traits<char>::length(e.name)) == length && matchesAt(start, e.name, false))
            return e.value;
    return -1;
}

String* E4XParser::unescape(int32_t start, int32_t end, bool intern)
{
    if (start >= end)
        return m_core->emptyString();
    int32_t amp = -1;
    for (int32_t i = start; i < end && amp < 0; ++i)
        if (at(i) == '&')
            amp = i;
    // Text without "&" needs no buffer and is cut straight from the input.
    if (amp < 0)
        return intern ? m_core->internSubstring(m_input, start, end) : m_input->substring(start, end);

    std::u16string out;
    out.reserve(size_t(end - start));
    int32_t copied = start;
    for (int32_t i = amp; i < end; ++i) {
        if (at(i) != '&')
            continue;
        int32_t semicolon = -1;
        for (int32_t j = i + 1; j < end && semicolon < 0; ++j)
            if (at(j) == ';')
                semicolon = j;
        // With no ";" left, no later "&" can be a reference either, so the rest is copied as it
        // stands.
        if (semicolon < 0)
            break;
        const int32_t value = referenceValue(i + 1, semicolon);
        if (value < 0) {
            // Not replaced: it stays as written, ";" included.
            i = semicolon;
            continue;
        }
        // copied is the first input position not yet in out. For "x&lt;y&gt;" the first turn adds
        // "x<" and sets it to 5, the second adds "y>" and sets it to 10.
        for (int32_t k = copied; k < i; ++k)
            out.push_back(char16_t(at(k)));
        out.push_back(char16_t(value));
        copied = semicolon + 1;
        i = semicolon;
    }
    for (int32_t k = copied; k < end; ++k)
        out.push_back(char16_t(at(k)));
    // The length is passed along because "&#0;" puts a NUL into the text.
    const int32_t count = int32_t(out.size());
    if (intern)
        return m_core->internStringUTF16(out.data(), count);
    return m_core->newStringUTF16(out.data(), count);
}

} // namespace tvmplus
