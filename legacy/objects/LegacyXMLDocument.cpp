// legacy/objects/LegacyXMLDocument.cpp: the legacy XML document, its parse
// and its settings.
#include "legacy/objects/LegacyXMLDocument.h"

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/SharedObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringBuilder16.h"
#include "player/core/legacy/StringRep16.h"
#include "player/xml/XMLParser16.h"
#include "player/xml/XMLTag16.h"
#include "player/xml/XMLTokens.h"
#include "runtime/gc/GC.h"

#include <cstring>

namespace {

// Whether node is a named element whose name begins with the units
// [name, name + length).
bool nameBeginsWith(LegacyXMLNode* node, const char16_t* name, uint32_t length)
{
    StringRep16* own = nullptr;
    if (!node || node->nodeType() != LegacyXMLNode::kElement || !node->getName(own))
        return false;
    return uint32_t(own->length()) >= length && std::memcmp(own->getChars(), name, size_t(length) * 2) == 0;
}

void setMarked(LegacyScriptObject* object, ScriptAtom name, ScriptAtom value)
{
    if (object->recordsChanges())
        SharedObject::markChanged(object, name, false);
    object->setMember(name, value, 0);
}

} // namespace

LegacyXMLDocument* LegacyXMLDocument::create(
    CorePlayer* player, StringRep16* text, LegacyScriptObject* scriptObject)
{
    auto* document
        = new (player->gc(), VHgc::AllocHasPointers | VHgc::AllocFinalized) LegacyXMLDocument(player);
    document->init(text, player, scriptObject);
    return document;
}

void LegacyXMLDocument::setStringField(StringRep16*& field, StringRep16* value)
{
    VHgc::GC::getGC(this)->writeBarrier(this, &field, value);
}

void LegacyXMLDocument::init(StringRep16* text, CorePlayer* player, LegacyScriptObject* scriptObject)
{
    LegacyXMLNode::init(kElement, 0, 0, nullptr, player, scriptObject);
    setStringField(contentType, nullptr);
    setStringField(xmlDecl, nullptr);
    setStringField(docTypeDecl, nullptr);
    loaded.reset();
    ignoreWhiteState = 2;
    contentTypeUnset = 1;
    status = 0;
    if (text && text->length() > 0)
        parse(text, player);
}

bool LegacyXMLDocument::effectiveIgnoreWhite()
{
    if (ignoreWhiteState != 2)
        return ignoreWhiteState == 0;
    LegacyScriptObject* object = getScriptObject(false);
    LegacyScriptObject* prototype = object ? object->getProtoObject() : nullptr;
    LegacyMemberRecord* member = prototype ? prototype->findMemberByName("ignoreWhite") : nullptr;
    if (!member || member->value.resolved().isUndefined())
        return false;
    return player()->valueToBoolean(member->value.resolved());
}

StringRep16* LegacyXMLDocument::effectiveContentType()
{
    if (contentTypeUnset == 0 && contentType)
        return contentType;
    LegacyScriptObject* object = getScriptObject(false);
    if (object && player()->currentQMVVersion() > 5) {
        LegacyScriptObject* prototype = object->getProtoObject();
        LegacyMemberRecord* member = prototype ? prototype->findMemberByName("contentType") : nullptr;
        if (member && !member->value.resolved().isUndefined())
            return player()->valueToString16(member->value.resolved());
    }
    return StringRep16::fromCString(
        player(), "application/x-www-form-urlencoded", player()->currentQMVVersion());
}

void LegacyXMLDocument::serialize(StringBuilder16& buffer)
{
    if (xmlDecl && xmlDecl->length() > 0)
        buffer.appendString(xmlDecl);
    if (docTypeDecl && docTypeDecl->length() > 0)
        buffer.appendString(docTypeDecl);
    LegacyXMLNode::serialize(buffer);
}

void LegacyXMLDocument::noteId(LegacyXMLNode* element)
{
    CorePlayer* owner = player();
    StringRep16* id = nullptr;
    if (!element->getAttribute(owner->internString("id"), id) || id->length() == 0)
        return;
    LegacyScriptObject* documentObject = getScriptObject(true);
    LegacyScriptObject* elementObject = element->getScriptObject(true);
    if (!documentObject || !elementObject)
        return;
    const ScriptAtom name = owner->internString16(id->getChars(), id->length());
    LegacyScriptObject* holder = documentObject;
    if (owner->currentQMVVersion() >= 8) {
        LegacyMemberRecord* map = documentObject->findMemberByName("idMap");
        if (map && map->value.resolved().isObject()) {
            holder = map->value.resolved().objectValue();
        } else {
            holder = owner->newLegacyObject(0);
            setMarked(documentObject, owner->internString("idMap"), ScriptAtom::object(holder));
        }
    }
    setMarked(holder, name, ScriptAtom::object(elementObject));
}

void LegacyXMLDocument::parse(StringRep16* text, CorePlayer* owner)
{
    // 1. The whole content goes; the settings stay.
    const int version = owner->currentQMVVersion();
    setStringField(docTypeDecl, nullptr);
    setStringField(xmlDecl, nullptr);
    clearLinks();
    removeAllChildren();
    dropAttributes();
    if (!text)
        text = owner->emptyString16();
    setTextRaw(text, kTextNone, 0, 0);
    // 2. The tokenizer borrows the source's units; the string is immutable
    // and held by this node for the whole parse.
    const char16_t* source = text->getChars();
    XMLParser16 tokenizer;
    tokenizer.setInput(source, version, owner->useCodePage(), effectiveIgnoreWhite());
    // 3. The tokens, into the tree.
    LegacyXMLNode* current = this;
    XMLTag16 tag;
    int result = 0;
    for (;;) {
        result = tokenizer.getNext(tag);
        if (result != kXMLToken)
            break;
        const int32_t start = int32_t(tag.textOffset);
        const int32_t length = int32_t(tag.textLength);
        if (tag.type == kXMLElement && tag.endTag) {
            const char16_t* name = source + start + 1;
            const uint32_t nameLength = tag.textLength - 1;
            if (current != this && nameBeginsWith(current, name, nameLength)) {
                current = current->parent();
                continue;
            }
            result
                = nameBeginsWith(current->parent(), name, nameLength) ? kElementNotClosed : kEndTagUnmatched;
            break;
        }
        switch (tag.type) {
        case kXMLElement: {
            LegacyXMLNode* element = LegacyXMLNode::create(owner, kElement, start, length, text);
            element->addParsedAttributes(tag.attributes);
            current->appendChild(element);
            noteId(element);
            if (!tag.empty)
                current = element;
            break;
        }
        case kXMLDoctype:
            setStringField(docTypeDecl, StringRep16::fromUtf16N(owner, source + start, length, version));
            if (version == 5)
                current->appendChild(
                    LegacyXMLNode::create(owner, kDoctypePlaceholder, 0, 0, owner->emptyString16()));
            break;
        case kXMLDeclaration: {
            StringRep16* declaration = StringRep16::fromUtf16N(owner, source + start, length, version);
            setStringField(xmlDecl, xmlDecl ? StringRep16::concat(owner, xmlDecl, declaration) : declaration);
            if (version == 5)
                current->appendChild(
                    LegacyXMLNode::create(owner, kDeclarationPlaceholder, 0, 0, owner->emptyString16()));
            break;
        }
        case kXMLText:
        case kXMLCData: {
            LegacyXMLNode* node = LegacyXMLNode::create(owner, kText, start, length, text);
            if (tag.type == kXMLText && tag.hasReference)
                node->setTextState(kTextUndecoded);
            current->appendChild(node);
            break;
        }
        default:
            break;
        }
    }
    // 4. A clean end needs every element closed.
    if (result == kXMLEnd)
        result = current == this ? 0 : kElementNotClosed;
    status = result;
}

void attachXMLNode(ScriptAtom objectAtom, LegacyXMLNode* node)
{
    LegacyScriptObject* object = objectAtom.resolved().objectValue();
    object->setNativeDataTraced(node);
    object->setKind(kKindXMLNode);
}

void attachXMLDocument(ScriptAtom objectAtom, LegacyXMLDocument* document)
{
    LegacyScriptObject* object = objectAtom.resolved().objectValue();
    object->setNativeDataTraced(document);
    object->setKind(kKindXML);
}

LegacyXMLNode* nodeOf(ScriptAtom atom)
{
    const ScriptAtom value = atom.resolved();
    if (!value.isObject())
        return nullptr;
    LegacyScriptObject* object = value.objectValue();
    if (object->kind() != kKindXML && object->kind() != kKindXMLNode)
        return nullptr;
    return static_cast<LegacyXMLNode*>(object->nativeData());
}

LegacyXMLDocument* documentOf(ScriptAtom atom)
{
    const ScriptAtom value = atom.resolved();
    if (!value.isObject() || value.objectValue()->kind() != kKindXML)
        return nullptr;
    return static_cast<LegacyXMLDocument*>(value.objectValue()->nativeData());
}

StringRep16* legacyXMLText(LegacyScriptObject* object)
{
    LegacyXMLNode* node = object ? nodeOf(ScriptAtom::object(object)) : nullptr;
    if (!node)
        return nullptr;
    StringBuilder16 buffer(128);
    node->serialize(buffer);
    return StringRep16::fromUtf16N(
        node->player(), buffer.items(), buffer.count(), node->player()->currentQMVVersion());
}
