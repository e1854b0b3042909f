// platform/linux/webview/HtmlPage.h
//
// The page model of the stage web view's engine and its parser. Pages come
// from anywhere (servers, files, script strings), so the parser takes any
// bytes: it never fails, keeps no nesting stack that input could grow, and
// bounds what one page may hold (kMaxBlocks, kMaxRuns, kMaxText).
//
// What it understands: the title; headings h1 to h6; paragraphs (p, div,
// li, blockquote, pre and the like start a new block); line breaks; links
// (a with href); images (img with src); text inputs (input of a text kind,
// its value shown, a box of its own line). Character references (named ones of
// the common set, decimal and hex) are decoded. Script and style contents
// are skipped: no page script ever runs. Other tags are dropped and their
// text flows into the block they are in. Whitespace collapses as in HTML.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace webpage {

// A run of text in one style; a link run carries its href (as written).
struct TextRun {
    std::string text; // UTF-8, whitespace collapsed
    std::string href; // empty: not a link
    bool lineBreak = false; // a <br>: text is empty
};

struct Block {
    enum Kind : uint8_t { Paragraph, Heading, Image, Input };
    Kind kind = Paragraph;
    int32_t level = 0; // headings: 1..6
    std::vector<TextRun> runs;
    std::string src; // images
    std::string href; // an image inside a link
    std::string value; // inputs: the text shown in the box
};

struct Document {
    std::string title;
    std::vector<Block> blocks;
};

inline constexpr size_t kMaxBlocks = 4096;
inline constexpr size_t kMaxRuns = 65536;
inline constexpr size_t kMaxText = 1 << 20;

// One token of the tolerant tokenizer.
struct Token {
    enum Kind : uint8_t { Text, StartTag, EndTag };
    Kind kind = Text;
    std::string name; // tags: lower case
    std::string text; // text: decoded
    std::vector<std::pair<std::string, std::string>> attributes; // names lower case, values decoded
    bool selfClosing = false;
};

void tokenizeInto(std::string_view input, std::vector<Token>& out);

// Decodes character references of text (a '&' that starts none stays).
std::string decodeReferences(std::string_view text);

Document parseDocument(std::string_view html);
// Text of another MIME type ("text/plain" and the like): one paragraph a
// line, the lines kept as they are.
Document plainTextDocument(std::string_view text);

} // namespace webpage
