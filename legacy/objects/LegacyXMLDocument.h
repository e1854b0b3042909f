// legacy/objects/LegacyXMLDocument.h
//
// LegacyXMLDocument: the document node of the older script generation's
// XML tree (wrapped by a legacy object of kind XML, 10), its parse through
// the player's UTF-16 flat tokenizer, and the document settings that fall
// back to the prototype while never assigned (ignoreWhite, contentType).
//
// After a parse the document has no name (text state 0) and serialises as
// its declarations followed by its children. A parse error is reported
// only through status; the tree read before it stays.
#pragma once

#include "legacy/objects/LegacyXMLNode.h"

#include <optional>

struct LegacyNativeCall;

class LegacyXMLDocument : public LegacyXMLNode {
public:
    // Parse statuses beyond the tokenizer's own.
    static constexpr int32_t kElementNotClosed = -9;
    static constexpr int32_t kEndTagUnmatched = -10;

    static LegacyXMLDocument* create(CorePlayer* player, StringRep16* text, LegacyScriptObject* scriptObject);
    ~LegacyXMLDocument() override = default;

    void init(StringRep16* text, CorePlayer* player, LegacyScriptObject* scriptObject);
    void parse(StringRep16* text, CorePlayer* player);
    bool effectiveIgnoreWhite();
    StringRep16* effectiveContentType();
    void serialize(StringBuilder16& buffer) override;
    bool isDocument() const override { return true; }
    int32_t getStatus() const { return status; }

    int32_t ignoreWhiteState = 2; // 0 true, 1 false, 2 the prototype's
    int32_t contentTypeUnset = 1;
    StringRep16* contentType = nullptr;
    StringRep16* xmlDecl = nullptr;
    StringRep16* docTypeDecl = nullptr;
    std::optional<bool> loaded;
    int32_t status = 0;

    // Stores through the collector's barrier.
    void setStringField(StringRep16*& field, StringRep16* value);

private:
    explicit LegacyXMLDocument(CorePlayer* player)
        : LegacyXMLNode(player)
    {
    }
    void noteId(LegacyXMLNode* element);
};

// The record as the object's native data, and the object's kind: 11 / 10.
void attachXMLNode(ScriptAtom objectAtom, LegacyXMLNode* node);
void attachXMLDocument(ScriptAtom objectAtom, LegacyXMLDocument* document);
// The record of an object of kind 10 or 11 / of kind 10; else null.
LegacyXMLNode* nodeOf(ScriptAtom atom);
LegacyXMLDocument* documentOf(ScriptAtom atom);
// The property getter/setter pairs on object's prototype, once per
// prototype.
void installXMLNodeProperties(LegacyScriptObject* object);
void installXMLDocumentProperties(LegacyScriptObject* object);
void xmlNodeProperty(LegacyNativeCall& call);
void xmlDocumentProperty(LegacyNativeCall& call);
// The markup of a node or document (its toString), made with the node's
// player version; null for anything else.
StringRep16* legacyXMLText(LegacyScriptObject* object);
