// text/classic/CssText.cpp
#include "text/classic/CssText.h"

#include <cstring>

namespace csstext {

namespace {

// Turns style-sheet text, font lists and colour codes into plain values. parseCss walks the text
// rule by rule: it gathers the selectors, creating or emptying their styles through styleNamed,
// then writes each declaration of the block to all of them through setProperty. skipCssSpace steps
// over space and comments between the tokens. parseFontFamily and parseColor stand alone; they
// know plain spaces only and treat a comment as text.
constexpr size_t kMaxSelectors = 16;

bool isSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Only A to Z change, whatever the locale, so the bytes of multi-byte characters pass through
// untouched.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool startsComment(const char* p, const char* end)
{
    return end - p >= 2 && p[0] == '/' && p[1] == '*';
}

const char* skipSpaces(const char* p, const char* end)
{
    while (p < end && isSpace(*p))
        ++p;
    return p;
}

// "font-size" becomes "fontSize"; a '-' at the very end stays.
std::string propertyName(const char* begin, const char* end)
{
    std::string out;
    for (const char* p = begin; p < end; ++p) {
        // The character after a dropped '-' is not tested for being a dash itself, so "-moz-x"
        // gives "MozX" but "a--b" gives "a-b".
        if (*p == '-' && p + 1 < end) {
            ++p;
            out.push_back(isAsciiLetter(*p) ? char(*p >= 'a' && *p <= 'z' ? *p - 'a' + 'A' : *p) : *p);
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

void setProperty(Style& style, const std::string& name, const std::string& value)
{
    for (auto& property : style.properties)
        if (property.first == name) {
            property.second = value;
            return;
        }
    style.properties.emplace_back(name, value);
}

// The reference is good only until the next call, because push_back may move the styles. The name
// must already be lower-cased, as the comparison is exact.
Style& styleNamed(std::vector<Style>& styles, std::string name)
{
    for (Style& style : styles)
        if (style.selector == name) {
            // A later rule makes a new object under the same name.
            style.properties.clear();
            return style;
        }
    styles.push_back(Style { std::move(name), {} });
    return styles.back();
}

// Only text is lowered, so word must be given in lower case.
bool equalsNoCase(const std::string& text, const char* word)
{
    const size_t n = strlen(word);
    if (text.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (lowerAscii(text[i]) != word[i])
            return false;
    return true;
}

} // namespace

const char* skipCssSpace(const char* p, const char* end)
{
    p = skipSpaces(p, end);
    if (!startsComment(p, end))
        return p;
    for (;;) {
        // An unclosed comment ends the text.
        const char* close = p + 2;
        while (close < end && !(close + 1 < end && close[0] == '*' && close[1] == '/'))
            ++close;
        if (close >= end)
            return end;
        p = close + 2;
        const char* afterSpace = skipSpaces(p, end);
        // Only a comment after space continues the skip; one right after
        // another comment is text.
        if (afterSpace == p || !startsComment(afterSpace, end))
            return afterSpace;
        p = afterSpace;
    }
}

bool parseCss(const char* text, size_t length, std::vector<Style>* out)
{
    // Emptied before anything else, so a null text counts as success with no styles.
    out->clear();
    if (!text)
        return true;
    const char* p = text;
    const char* const end = text + length;
    auto fail = [&] {
        out->clear();
        return false;
    };
    while (p < end) {
        // 1. and 2. The selectors of one rule.
        std::vector<size_t> selectors;
        for (;;) {
            p = skipCssSpace(p, end);
            const char* nameStart = p;
            while (p < end && !isSpace(*p) && *p != ',' && *p != '{')
                ++p;
            // The end of the text is accepted only where no selector has begun: space after the
            // last rule is fine, while "a{}b" fails.
            if (p >= end) {
                if (p != nameStart)
                    return fail();
                return true;
            }
            // The list starts anew with each rule, so the limit is per rule; a 17th selector fails
            // the whole text.
            if (selectors.size() == kMaxSelectors)
                return fail();
            std::string name(nameStart, p);
            for (char& c : name)
                c = lowerAscii(c);
            // A known style is emptied here, before its block is read, so "a{x:1} a{}" leaves a
            // without properties.
            Style& style = styleNamed(*out, std::move(name));
            // An index stays right when a later selector makes the vector grow; a pointer or
            // reference would not.
            selectors.push_back(size_t(&style - out->data()));
            p = skipCssSpace(p, end);
            if (p < end && *p == ',') {
                ++p;
                if (p >= end)
                    return true;
                continue;
            }
            if (p < end && *p == '{') {
                ++p;
                break;
            }
            return fail();
        }
        // 3. The block.
        if (p >= end)
            return true;
        // The text may end between declarations but not inside one: "a{x:1;" succeeds, while
        // "a{x:1" fails because its value meets no terminator.
        for (;;) {
            if (p >= end)
                return true;
            if (*p == '}') {
                ++p;
                break;
            }
            p = skipCssSpace(p, end);
            if (p >= end)
                return fail();
            const char* nameStart = p;
            while (p < end && !isSpace(*p) && *p != ':')
                ++p;
            p = skipCssSpace(p, end);
            if (p >= end || *p != ':')
                return fail();
            const std::string name = propertyName(nameStart, p);
            p = skipCssSpace(p + 1, end);
            if (p >= end)
                return fail();
            const char* valueStart = p;
            // A line break ends a value just as ';' and '}' do. Spaces and comments in front of
            // the terminator stay in the value, so "x:1 ;" stores "1 " with its space.
            while (p < end && *p != '\n' && *p != '\r' && *p != ';' && *p != '}')
                ++p;
            if (p >= end)
                return fail();
            // 4. Set the property on every selector of the rule.
            const std::string value(valueStart, p);
            // A selector listed twice in one rule has its index here twice; the second pass only
            // writes the same value again.
            for (size_t index : selectors)
                setProperty((*out)[index], name, value);
            if (*p == ';')
                ++p;
            p = skipCssSpace(p, end);
        }
    }
    return true;
}

bool parseFontFamily(const char* text, size_t length, std::string* out)
{
    out->clear();
    if (!text)
        return false;
    const char* p = text;
    const char* const end = text + length;
    // Quoted and unquoted names both pass through here, so a quoted generic name is replaced as
    // well: Arial, "sans-serif" gives "Arial,_sans". Empty names are dropped without leaving a
    // comma.
    auto append = [&](std::string item) {
        if (item.empty())
            return;
        if (equalsNoCase(item, "sans-serif"))
            item = "_sans";
        else if (equalsNoCase(item, "serif"))
            item = "_serif";
        else if (equalsNoCase(item, "mono"))
            item = "_typewriter";
        if (!out->empty())
            out->push_back(',');
        *out += item;
    };
    while (p < end) {
        p = skipSpaces(p, end);
        if (p >= end)
            break;
        if (*p == '"') {
            const char* start = ++p;
            while (p < end && *p != '"')
                ++p;
            std::string item(start, p);
            if (p < end)
                ++p;
            p = skipSpaces(p, end);
            // Anything but a comma after the closing quote ends the list: this name is dropped and
            // the earlier ones stay. An unclosed quote runs to the end of the text, and its name
            // is kept.
            if (p < end && *p != ',')
                break;
            append(std::move(item));
        } else {
            const char* start = p;
            while (p < end && *p != ',')
                ++p;
            append(std::string(start, p));
        }
        if (p < end)
            ++p; // the ','
    }
    return !out->empty();
}

uint32_t parseColor(const char* text, size_t length)
{
    if (!text || length == 0 || text[0] != '#')
        return 0;
    uint32_t color = 0;
    size_t i = 1;
    for (int digits = 0; digits < 6 && i < length; ++digits, ++i) {
        const char c = text[i];
        uint32_t v;
        if (c >= '0' && c <= '9')
            v = uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v = uint32_t(c - 'A' + 10);
        else
            break;
        // Digits shift in from the right and a short code is not widened, so "#F00" gives
        // 0x000F00.
        color = (color << 4) | v;
    }
    // A seventh digit ends up here and makes the result 0, which a caller cannot tell from
    // "#000000".
    for (; i < length; ++i)
        if (!isSpace(text[i]))
            return 0;
    return color;
}

} // namespace csstext
