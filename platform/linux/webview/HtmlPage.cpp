// platform/linux/webview/HtmlPage.cpp: the tolerant tokenizer and the page
// model built from its tokens.
#include "platform/linux/webview/HtmlPage.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace webpage {
namespace {

// A no-break space is not in this set: decoded, it is the bytes C2 A0, so it survives the
// whitespace collapsing done by Builder.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The length is chosen by range, and the code is split into groups of six bits from the low end.
// For example 0x2014 takes three bytes: 2 gives E2, 0 gives 80 and 0x14 gives 94.
void appendUtf8(std::string& out, uint32_t code)
{
    // Surrogates, nulls and values past the last plane become the
    // replacement character rather than malformed UTF-8.
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

struct NamedReference {
    const char* name;
    uint32_t code;
};

// Names match by prefix and in table order, case included. No entry here begins with another; a
// longer name that did would have to stand before the shorter one.
constexpr NamedReference kNamed[] = {
    { "amp", '&' },
    { "lt", '<' },
    { "gt", '>' },
    { "quot", '"' },
    { "apos", '\'' },
    { "nbsp", 0xA0 },
    { "copy", 0xA9 },
    { "reg", 0xAE },
    { "trade", 0x2122 },
    { "hellip", 0x2026 },
    { "mdash", 0x2014 },
    { "ndash", 0x2013 },
    { "laquo", 0xAB },
    { "raquo", 0xBB },
    { "middot", 0xB7 },
    { "bull", 0x2022 },
};

// Skips a tag's rest up to and including its '>' (or the end).
size_t skipPast(std::string_view input, size_t at, char end)
{
    // A search that starts at or past the end finds nothing, so the result is the input's size and
    // the caller's loop stops.
    const size_t found = input.find(end, at);
    return found == std::string_view::npos ? input.size() : found + 1;
}

} // namespace

// Works in one pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<".
std::string decodeReferences(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        size_t j = i + 1;
        uint32_t code = 0;
        bool matched = false;
        if (j < text.size() && text[j] == '#') {
            ++j;
            const bool hex = j < text.size() && (text[j] == 'x' || text[j] == 'X');
            if (hex)
                ++j;
            // Remembers where the digits start, so that "&#;" or "&#x" without a digit counts as
            // no reference and stays as text.
            const size_t digitsAt = j;
            uint64_t value = 0;
            while (j < text.size()) {
                const char c = text[j];
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && lower(c) >= 'a' && lower(c) <= 'f')
                    digit = lower(c) - 'a' + 10;
                if (digit < 0)
                    break;
                // Saturates: a long run of digits is one out-of-range value.
                value = std::min<uint64_t>(value * (hex ? 16 : 10) + uint64_t(digit), 0x110000);
                ++j;
            }
            if (j > digitsAt) {
                matched = true;
                code = value > 0x10FFFF ? 0xFFFD : uint32_t(value);
            }
        } else {
            for (const NamedReference& named : kNamed) {
                const size_t length = std::strlen(named.name);
                if (text.substr(j, length) == named.name) {
                    matched = true;
                    code = named.code;
                    j += length;
                    break;
                }
            }
        }
        // Only the '&' is copied here; what follows it is scanned again as ordinary text.
        if (!matched) {
            out += text[i++];
            continue;
        }
        if (j < text.size() && text[j] == ';')
            ++j;
        appendUtf8(out, code);
        i = j;
    }
    return out;
}

// Makes one forward pass and calls visit in source order. Text gathers in pendingText and is
// flushed before a tag, comment or declaration is handled. Malformed input has no error path: it
// ends up as text or runs to the end of the input.
template <typename Visit> void tokenize(std::string_view input, Visit&& visit)
{
    size_t i = 0;
    std::string pendingText;
    auto flushText = [&] {
        if (pendingText.empty())
            return;
        Token token;
        token.kind = Token::Text;
        // References are decoded once the whole stretch is gathered, because a single one such as
        // "&amp;" arrives here character by character.
        token.text = decodeReferences(pendingText);
        pendingText.clear();
        visit(token);
    };
    while (i < input.size()) {
        const char c = input[i];
        if (c != '<' || i + 1 >= input.size()) {
            pendingText += c;
            ++i;
            continue;
        }
        const char next = input[i + 1];
        if (next == '!') {
            flushText();
            if (input.substr(i, 4) == "<!--") {
                // The search starts behind the opening "<!--", so its own dashes cannot close the
                // comment. A comment that is never closed takes the rest of the input.
                const size_t end = input.find("-->", i + 4);
                i = end == std::string_view::npos ? input.size() : end + 3;
            } else {
                i = skipPast(input, i + 2, '>');
            }
            continue;
        }
        if (next == '?') {
            flushText();
            i = skipPast(input, i + 2, '>');
            continue;
        }
        const bool closing = next == '/';
        const size_t nameAt = i + (closing ? 2 : 1);
        // A '<' or "</" with no letter after it is text, as in "a < b". Just the '<' is consumed,
        // so the next character is examined afresh.
        if (nameAt >= input.size() || !isAlpha(input[nameAt])) {
            pendingText += c;
            ++i;
            continue;
        }
        flushText();
        Token token;
        token.kind = closing ? Token::EndTag : Token::StartTag;
        size_t j = nameAt;
        while (j < input.size() && !isSpace(input[j]) && input[j] != '>' && input[j] != '/') {
            token.name += lower(input[j]);
            ++j;
        }
        // Attributes: name, and an optional value quoted either way or bare.
        while (j < input.size() && input[j] != '>') {
            if (isSpace(input[j])) {
                ++j;
                continue;
            }
            // A slash marks the tag as self-closing, and an attribute after it takes the mark away
            // again, so only a slash behind the last attribute counts.
            if (input[j] == '/') {
                token.selfClosing = true;
                ++j;
                continue;
            }
            token.selfClosing = false;
            std::string name;
            // The name may come out empty when the tag holds a stray '='. The value branch below
            // then consumes that '=', so the loop still moves forward, and the nameless value is
            // dropped.
            while (j < input.size() && !isSpace(input[j]) && input[j] != '>' && input[j] != '='
                && !(input[j] == '/' && !name.empty())) {
                name += lower(input[j]);
                ++j;
            }
            while (j < input.size() && isSpace(input[j]))
                ++j;
            std::string value;
            if (j < input.size() && input[j] == '=') {
                ++j;
                while (j < input.size() && isSpace(input[j]))
                    ++j;
                if (j < input.size() && (input[j] == '"' || input[j] == '\'')) {
                    const char quote = input[j++];
                    // A quoted value may contain '>' and spaces. Without its closing quote it
                    // takes the rest of the input.
                    const size_t end = input.find(quote, j);
                    const size_t stop = end == std::string_view::npos ? input.size() : end;
                    value = decodeReferences(input.substr(j, stop - j));
                    j = stop == input.size() ? stop : stop + 1;
                } else {
                    const size_t from = j;
                    // A slash does not end a bare value, so href=/a/b/ is kept whole, and in <a
                    // href=x/> the value is "x/" and the tag is not self-closing.
                    while (j < input.size() && !isSpace(input[j]) && input[j] != '>')
                        ++j;
                    value = decodeReferences(input.substr(from, j - from));
                }
            }
            // Past 64 attributes the rest are still parsed, to find the tag's end, but no longer
            // stored. Duplicates are both stored, and attribute() returns the first.
            if (!name.empty() && token.attributes.size() < 64)
                token.attributes.emplace_back(std::move(name), std::move(value));
        }
        // A tag cut off by the end of the input is still delivered, with what was read of it.
        i = j < input.size() ? j + 1 : input.size();
        if (closing) {
            token.attributes.clear();
            visit(token);
            continue;
        }
        visit(token);
        // Script and style bodies are raw text the engine never runs or
        // shows: skip to their end tag. A title's text is taken whole.
        if (token.name == "script" || token.name == "style" || token.name == "title"
            || token.name == "textarea") {
            if (token.selfClosing && token.name != "title")
                continue;
            const std::string endTag = "</" + token.name;
            size_t end = i;
            for (;;) {
                end = input.find("</", end);
                if (end == std::string_view::npos)
                    break;
                bool same = end + endTag.size() <= input.size();
                // The search has already matched the two characters "</", so the comparison starts
                // at index 2. The token's name is lower case, so only the input side needs
                // folding.
                for (size_t k = 2; same && k < endTag.size(); ++k)
                    same = lower(input[end + k]) == endTag[k];
                if (same)
                    break;
                end += 2;
            }
            const size_t stop = end == std::string_view::npos ? input.size() : end;
            if (token.name == "title" || token.name == "textarea") {
                Token text;
                text.kind = Token::Text;
                text.text = decodeReferences(input.substr(i, stop - i));
                visit(text);
            }
            // Stops in front of the end tag instead of behind it, so the main loop delivers it as
            // an EndTag. Builder depends on that to leave its title state.
            i = stop;
        }
    }
    flushText();
}

void tokenizeInto(std::string_view input, std::vector<Token>& out)
{
    tokenize(input, [&](Token& token) { out.push_back(std::move(token)); });
}

namespace {

// Returns a pointer into the token, valid while the token is. Null means the attribute is missing;
// an attribute without a value gives an empty string.
const std::string* attribute(const Token& token, const char* name)
{
    for (const auto& [key, value] : token.attributes)
        if (key == name)
            return &value;
    return nullptr;
}

bool startsBlock(const std::string& name)
{
    static const char* const kBlocks[] = { "p", "div", "li", "ul", "ol", "blockquote", "pre", "table", "tr",
        "section", "article", "header", "footer", "nav", "main", "body", "html", "hr", "dl", "dt", "dd",
        "form", "center", "figure", "figcaption" };
    for (const char* block : kBlocks)
        if (name == block)
            return true;
    return false;
}

// The input kinds that take typed text (and so the keyboard); none given is
// text.
bool isTextInput(const std::string* type)
{
    if (!type || type->empty())
        return true;
    static const char* const kTextTypes[] = { "text", "search", "email", "password", "url", "tel", "number" };
    // The tokenizer lowers attribute names but not values, so type="EMAIL" has to match without
    // regard to case.
    for (const char* kind : kTextTypes)
        if (::strcasecmp(type->c_str(), kind) == 0)
            return true;
    return false;
}

// Zero doubles as "no heading" for the callers. "hr" also has two characters but fails the digit
// test.
int32_t headingLevel(const std::string& name)
{
    if (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
        return name[1] - '0';
    return 0;
}

// Turns tokens into blocks with a few flags and one open block in place of a nesting stack. A
// block opens with its first run and closes when another block starts or ends. The link in m_href
// outlives blocks, so one <a> around two paragraphs marks the text of both.
class Builder {
public:
    void token(const Token& token)
    {
        if (token.kind == Token::Text) {
            if (m_inTitle) {
                // Title text is gathered raw, and finish() collapses its whitespace.
                m_doc.title += token.text;
                return;
            }
            if (m_skipDepth > 0)
                return;
            text(token.text);
            return;
        }
        const std::string& name = token.name;
        if (name == "title") {
            m_inTitle = token.kind == Token::StartTag;
            return;
        }
        if (name == "head" || name == "textarea") {
            // This is set to 1 or 0 and not counted, so repeated start tags need just one end tag
            // to show text again.
            m_skipDepth = token.kind == Token::StartTag ? 1 : 0;
            return;
        }
        if (token.kind == Token::EndTag) {
            if (name == "a")
                m_href.clear();
            else if (headingLevel(name) || startsBlock(name))
                endBlock();
            return;
        }
        if (const int32_t level = headingLevel(name)) {
            // endBlock() resets m_heading, so the new level must be stored after it.
            endBlock();
            m_heading = level;
        } else if (startsBlock(name)) {
            endBlock();
        } else if (name == "br") {
            TextRun run;
            run.lineBreak = true;
            addRun(std::move(run));
            // Counts the break as a space, so whitespace right after a <br> does not indent the
            // new line.
            m_lastSpace = true;
        } else if (name == "a") {
            const std::string* href = attribute(token, "href");
            // An <a> without href also ends the link before it, since links do not nest here.
            m_href = href ? *href : std::string();
        } else if (name == "input") {
            if (isTextInput(attribute(token, "type")) && m_doc.blocks.size() < kMaxBlocks) {
                endBlock();
                Block input;
                input.kind = Block::Input;
                if (const std::string* value = attribute(token, "value"))
                    input.value = collapse(value->substr(0, std::min<size_t>(value->size(), 1024)));
                m_doc.blocks.push_back(std::move(input));
            }
        } else if (name == "img") {
            const std::string* src = attribute(token, "src");
            if (src && !src->empty() && m_doc.blocks.size() < kMaxBlocks) {
                // Closing the block also clears the heading level, so text after an image inside a
                // heading goes on as a paragraph. m_href is untouched and still applies to the
                // image.
                endBlock();
                Block image;
                image.kind = Block::Image;
                image.src = *src;
                image.href = m_href;
                m_doc.blocks.push_back(std::move(image));
            }
        }
    }

    // Closes the block still open at the end of the input. The document is moved out, so the
    // builder is spent afterwards.
    Document finish()
    {
        endBlock();
        m_doc.title = collapse(m_doc.title);
        return std::move(m_doc);
    }

    // A space is written only when another character follows and something precedes it, so "  a \n
    // b " becomes "a b".
    static std::string collapse(const std::string& text)
    {
        std::string out;
        bool space = true;
        for (char c : text) {
            if (isSpace(c)) {
                space = true;
                continue;
            }
            if (space && !out.empty())
                out += ' ';
            space = false;
            out += c;
        }
        return out;
    }

private:
    // m_lastSpace carries over from one call to the next, so "a " and " b" from two tokens still
    // give one space between them.
    void text(const std::string& raw)
    {
        std::string collapsed;
        for (char c : raw) {
            if (isSpace(c)) {
                if (!m_lastSpace)
                    collapsed += ' ';
                m_lastSpace = true;
                continue;
            }
            m_lastSpace = false;
            collapsed += c;
        }
        // A lone space is kept only inside an open block, where it separates words, as between
        // "</b>" and "<i>". Between blocks it would open an empty paragraph.
        if (collapsed.empty() || collapsed == " ")
            if (!m_open || collapsed.empty())
                return;
        // A piece that would pass the limit is dropped whole; a shorter one later may still fit.
        if (m_textSize + collapsed.size() > kMaxText)
            return;
        m_textSize += collapsed.size();
        if (m_open && !m_current.runs.empty()) {
            TextRun& last = m_current.runs.back();
            // Text with the same link joins the last run, so dropped tags do not split it:
            // "a<b>b</b>" is one run, "ab".
            if (!last.lineBreak && last.href == m_href) {
                last.text += collapsed;
                return;
            }
        }
        TextRun run;
        run.text = std::move(collapsed);
        run.href = m_href;
        addRun(std::move(run));
    }

    void addRun(TextRun run)
    {
        if (m_runCount >= kMaxRuns)
            return;
        // The kind and level are fixed when the first run arrives, so an empty <div></div> leaves
        // no block behind.
        if (!m_open) {
            m_current = Block();
            m_current.kind = m_heading ? Block::Heading : Block::Paragraph;
            m_current.level = m_heading;
            m_open = true;
        }
        ++m_runCount;
        m_current.runs.push_back(std::move(run));
    }

    // May be called with no block open, as nested start tags do; then it only resets the state.
    void endBlock()
    {
        if (m_open) {
            // Spaces at the block's ends do not show.
            std::vector<TextRun>& runs = m_current.runs;
            while (!runs.empty() && !runs.back().lineBreak && runs.back().text == " ")
                runs.pop_back();
            // Looking at one character is enough, because text() never leaves two collapsible
            // spaces in a row.
            if (!runs.empty() && !runs.back().lineBreak && !runs.back().text.empty()
                && runs.back().text.back() == ' ')
                runs.back().text.pop_back();
            if (!runs.empty() && !runs.front().lineBreak && !runs.front().text.empty()
                && runs.front().text.front() == ' ')
                runs.front().text.erase(0, 1);
            if (!runs.empty() && m_doc.blocks.size() < kMaxBlocks)
                m_doc.blocks.push_back(std::move(m_current));
        }
        m_open = false;
        m_heading = 0;
        m_lastSpace = true;
    }

    Document m_doc;
    Block m_current;
    bool m_open = false;
    bool m_inTitle = false;
    bool m_lastSpace = true;
    int32_t m_heading = 0;
    int32_t m_skipDepth = 0;
    std::string m_href;
    // Counts runs over the whole page and is not lowered when endBlock() removes some.
    size_t m_runCount = 0;
    size_t m_textSize = 0;
};

} // namespace

Document parseDocument(std::string_view html)
{
    Builder builder;
    tokenize(html, [&](const Token& token) { builder.token(token); });
    return builder.finish();
}

// Blank lines make no block, and a carriage return before the newline is removed: "a\r\n\nb" gives
// the paragraphs "a" and "b".
Document plainTextDocument(std::string_view text)
{
    Document doc;
    size_t at = 0;
    while (at <= text.size() && doc.blocks.size() < kMaxBlocks) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string line(text.substr(at, end - at));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            Block block;
            TextRun run;
            run.text = std::move(line);
            block.runs.push_back(std::move(run));
            doc.blocks.push_back(std::move(block));
        }
        // When no newline is left, end is the text's size, so this lands one past it and ends the
        // loop.
        at = end + 1;
    }
    return doc;
}

} // namespace webpage
