// player/xml/document/XMLParserObject.h
//
// XMLParserObject: an instance of the package-internal vexa.xml.XMLParser,
// the tokenizer parseXML drives: one E4XParser over the source text, which
// the object owns (made by startParse, released when a later startParse
// replaces it or when the object dies). The parser lives inside the object,
// so no memory outside the collector's hangs on an object that waits for
// its sweep.
//
// Invariants:
//  1. m_parser reads m_source (the parser's own input: the source, or the
//     part of it before its first NUL), a counted reference the object
//     holds for as long as the parser exists, so the text outlives every
//     token read.
//  2. getNext before any startParse raises TypeError 2007 naming "parser".
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/builtins/xml/E4XParser.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class String;
class XMLTagObject;

class XMLParserObject final : public ScriptObject {
public:
    XMLParserObject(VTable* vtable, ScriptObject* delegate);
    ~XMLParserObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives (declaration order) ---------------------------------------

    // A new tokenizer over source (TypeError 2007 naming "source" when
    // null); with ignoreWhite the whitespace before every token is skipped,
    // so a whitespace-only text disappears and other texts keep their
    // trailing whitespace.
    void startParse(String* source, bool ignoreWhite);
    // The next token into tag: on status 0 its type, text, empty flag and
    // attributes (a plain Object, later pairs of one name winning, or null
    // without attributes); any other status leaves tag as it was.
    int32_t getNext(XMLTagObject* tag);

private:
    std::optional<E4XParser> m_parser;
    String* m_source = nullptr;
};

} // namespace tvmplus
