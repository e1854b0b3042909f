// text/classic/HtmlImport.h
//
// HtmlImport: one run of a field's HTML import, from the first token to the
// last. It reads the tokens of the player's flat tokenizer and turns tags
// into format changes, line breaks, tabs and image placeholders, inserting
// text with the field's current formats.
//
// Invariants while it runs:
//  1. The stack holds at least the base entry (no tag name) until finish().
//  2. Every push copies the field's current formats and every pop restores
//     them, so an unmatched closing tag changes nothing.
//  3. Nothing is inserted while the top entry's state is kNone.
#pragma once

#include <cstdint>

#include "text/classic/ECharFormat.h"
#include "text/classic/FormatStackEntry.h"

class RichEdit;
class XMLTag;

class HtmlImport {
public:
    // The states of a stack entry: its style's display value, or kIgnore for
    // a tag outside the table without a style.
    enum State : int32_t { kBlock = 0, kInline = 1, kNone = 2, kIgnore = 3 };

    explicit HtmlImport(RichEdit& field);
    ~HtmlImport();
    HtmlImport(const HtmlImport&) = delete;
    HtmlImport& operator=(const HtmlImport&) = delete;

    // Reads text to its end into the field (which is empty and selected at
    // 0 when this is called).
    void run(const char* text);

private:
    void onText(const char* text);
    void onTag(XMLTag& tag);
    void onUnknownTag(XMLTag& tag);

    // One tag of the table each; index is the tag's place in it.
    void paragraph(XMLTag& tag);
    void endParagraph();
    void anchor(XMLTag& tag);
    void font(XMLTag& tag);
    void style(const char* name, uint32_t flag);
    void listItem(XMLTag& tag);
    void endListItem();
    void textFormat(XMLTag& tag);
    void image(XMLTag& tag);

    // Inserts one character unless the top state hides text.
    void insertCharacter(uint16_t code);
    // A line feed where line breaks count: movies up to 6, multiline fields.
    void lineBreak();
    // Closes a paragraph the break format ends (the </p> path).
    void closeParagraphBreak();
    void push(const char* tag);
    void pop();
    // Pops the top entry when its name equals name (without case).
    void popIfNamed(const char* name);
    bool topIsNamed(const char* name) const;
    int32_t topState() const;
    // Applies the class style of a "class" attribute; whether one applied.
    bool applyClassStyle(XMLTag& tag);

    RichEdit& m_field;
    int m_version;
    FormatStackEntry* m_stack = nullptr;
    ECharFormat m_breakFormat {};
    bool m_paragraphOpen = false;
    bool m_styledBlock = false;
    bool m_beforeText = true;
};
