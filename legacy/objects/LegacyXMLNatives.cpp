// legacy/objects/LegacyXMLNatives.cpp: the XMLNode and XML class (253), the
// node and document property dispatchers, and the flat token lister (300).
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyXMLDocument.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/legacy/StringBuilder16.h"
#include "player/core/legacy/StringRep16.h"
#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLParser.h"
#include "player/xml/XMLTag.h"
#include "player/xml/XMLTokens.h"
#include "runtime/gc/SystemAlloc.h"
#include "tools/debug/PlayerDebugger.h"

#include <cmath>

namespace {

enum : uint64_t {
    kXMLNodeConstructor = 0,
    kCloneNode = 1,
    kRemoveNode = 2,
    kInsertBefore = 3,
    kAppendChild = 4,
    kHasChildNodes = 5,
    kToString = 6,
    kGetNamespaceForPrefix = 7,
    kGetPrefixForNamespace = 8,
    kXMLConstructor = 9,
    kCreateElement = 10,
    kCreateTextNode = 11,
    kParseXML = 12,
    kLoadVarsConstructor = 13,
};

constexpr const char* kNodeProperties[]
    = { "attributes", "childNodes", "firstChild", "lastChild", "nextSibling", "nodeName", "nodeType",
          "nodeValue", "parentNode", "previousSibling", "prefix", "localName", "namespaceURI", nullptr };
enum NodeProperty : uint64_t {
    kAttributes,
    kChildNodes,
    kFirstChild,
    kLastChild,
    kNextSibling,
    kNodeName,
    kNodeType,
    kNodeValue,
    kParentNode,
    kPreviousSibling,
    kPrefix,
    kLocalName,
    kNamespaceURI,
};

constexpr const char* kDocumentProperties[]
    = { "contentType", "docTypeDecl", "ignoreWhite", "loaded", "status", "xmlDecl", nullptr };
enum DocumentProperty : uint64_t { kContentType, kDocTypeDecl, kIgnoreWhite, kLoaded, kStatus, kXmlDecl };

LegacyScriptObject* thisObject(LegacyNativeCall& call)
{
    const ScriptAtom self = call.thisValue.resolved();
    return self.isObject() ? self.objectValue() : nullptr;
}

// An unbound plain object, or one already of kind XML or XMLNode.
bool mayConstructOn(LegacyScriptObject* self)
{
    return self && (self->isUnboundPlainObject() || self->kind() == kKindXML || self->kind() == kKindXMLNode);
}

bool defined(const ScriptAtom& value)
{
    return !value.resolved().isUndefined();
}

void setStringResult(LegacyNativeCall& call, StringRep16* text)
{
    if (text)
        call.result.setStringRep(text);
    else
        call.result.setNull();
}

void setNodeResult(LegacyNativeCall& call, LegacyXMLNode* node)
{
    LegacyScriptObject* object = node ? node->getScriptObject(true) : nullptr;
    if (object)
        call.result.setObject(object);
    else
        call.result.setNull();
}

StringRep16* argumentText(LegacyNativeCall& call, int32_t index)
{
    return call.player->valueToString16(call.arguments[index].resolved());
}

void preconvertXMLArguments(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.methodId == kXMLNodeConstructor && call.argumentCount >= 2) {
        player->coerceObjectToNumberInPlace(call.arguments[0]);
        player->coerceObjectToStringInPlace(call.arguments[1]);
    } else if (call.methodId >= kGetNamespaceForPrefix && call.methodId <= kParseXML
        && call.argumentCount >= 1) {
        player->coerceObjectToStringInPlace(call.arguments[0]);
    }
}

void constructNode(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 2 || !defined(call.arguments[0]) || !defined(call.arguments[1])
        || !call.constructor || !mayConstructOn(self))
        return;
    const uint8_t type = uint8_t(uint32_t(player->valueToInteger(call.arguments[0].resolved())));
    StringRep16* text = argumentText(call, 1);
    LegacyXMLNode* node = LegacyXMLNode::create(player, type, 0, 0, nullptr);
    node->init(type, 0, 0, text, player, self);
    attachXMLNode(ScriptAtom::object(self), node);
    installXMLNodeProperties(self);
}

void constructDocument(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    StringRep16* text = call.argumentCount >= 1 && defined(call.arguments[0]) ? argumentText(call, 0)
                                                                              : player->emptyString16();
    if (!call.constructor || !mayConstructOn(self))
        return;
    // Attached before the parse, so that ignoreWhite on the prototype and
    // the id members reach this object.
    LegacyXMLDocument* document = LegacyXMLDocument::create(player, nullptr, self);
    attachXMLDocument(ScriptAtom::object(self), document);
    installXMLDocumentProperties(self);
    installXMLNodeProperties(self);
    if (text->length() > 0)
        document->parse(text, player);
}

} // namespace

void installXMLNodeProperties(LegacyScriptObject* object)
{
    if (object->addNativeProperties(kNodeProperties, xmlNodeProperty, 0))
        if (CorePlayer* player = object->player())
            player->debugger().reportGetterValues(object);
}

void installXMLDocumentProperties(LegacyScriptObject* object)
{
    if (object->addNativeProperties(kDocumentProperties, xmlDocumentProperty, 0))
        if (CorePlayer* player = object->player())
            player->debugger().reportGetterValues(object);
}

void xmlNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    preconvertXMLArguments(call);
    LegacyScriptObject* self = thisObject(call);
    LegacyXMLNode* node = nodeOf(call.thisValue);
    LegacyXMLDocument* document = documentOf(call.thisValue);
    switch (call.methodId) {
    case kXMLNodeConstructor:
        constructNode(call, self);
        return;
    case kXMLConstructor:
        constructDocument(call, self);
        return;
    case kLoadVarsConstructor:
        if (call.constructor && self && self->isUnboundPlainObject())
            self->setKind(kKindLoadVars);
        return;
    default:
        break;
    }
    if (call.methodId >= kCreateElement && call.methodId <= kParseXML) {
        if (!document || call.argumentCount < 1 || !defined(call.arguments[0]))
            return;
        StringRep16* text = argumentText(call, 0);
        if (call.methodId == kParseXML) {
            document->parse(text, player);
            return;
        }
        const uint8_t type = call.methodId == kCreateElement ? LegacyXMLNode::kElement : LegacyXMLNode::kText;
        setNodeResult(call, LegacyXMLNode::create(player, type, 0, 0, text));
        return;
    }
    if (!node)
        return;
    switch (call.methodId) {
    case kCloneNode: {
        const bool deep = call.argumentCount >= 1 && player->valueToBoolean(call.arguments[0].resolved());
        setNodeResult(call, node->clone(deep));
        return;
    }
    case kRemoveNode:
        if (LegacyXMLNode* parent = node->parent())
            parent->removeChild(node);
        return;
    case kInsertBefore: {
        if (call.argumentCount < 2 || !defined(call.arguments[0]))
            return;
        LegacyXMLNode* child = nodeOf(call.arguments[0]);
        const ScriptAtom before = call.arguments[1].resolved();
        if (!child || before.typeCode() == kAtomTypeNull)
            return;
        // Anything but a node appends.
        node->insertBefore(child, nodeOf(before));
        return;
    }
    case kAppendChild:
        if (call.argumentCount >= 1 && defined(call.arguments[0]))
            if (LegacyXMLNode* child = nodeOf(call.arguments[0]))
                node->appendChild(child);
        return;
    case kHasChildNodes:
        call.result.setBoolean(node->childCount() > 0);
        return;
    case kToString: {
        StringBuilder16 buffer(128);
        node->serialize(buffer);
        call.result.setStringRep(StringRep16::fromUtf16N(
            node->player(), buffer.items(), buffer.count(), node->player()->currentQMVVersion()));
        return;
    }
    case kGetNamespaceForPrefix: {
        call.result.setNull();
        if (call.argumentCount < 1 || !defined(call.arguments[0]))
            return;
        StringRep16* found = player->emptyString16();
        findNamespaceForPrefix(node, argumentText(call, 0), found);
        if (found->length() > 0)
            call.result.setStringRep(found);
        return;
    }
    case kGetPrefixForNamespace:
        call.result.setNull();
        if (call.argumentCount >= 1 && defined(call.arguments[0]))
            setStringResult(call, findPrefixForNamespace(node, argumentText(call, 0)));
        return;
    default:
        return;
    }
}

void xmlNodeProperty(LegacyNativeCall& call)
{
    LegacyXMLNode* node = nodeOf(call.thisValue);
    if (!node)
        return;
    CorePlayer* player = call.player;
    const uint64_t property = call.methodId / 2;
    const bool setter = call.methodId % 2 == 1;
    const bool hasArgument = call.argumentCount >= 1 && defined(call.arguments[0]);
    if (setter) {
        if (!hasArgument)
            return;
        const ScriptAtom value = call.arguments[0].resolved();
        if (property == kAttributes && value.isObject())
            node->setAttributesFrom(value.objectValue());
        else if (property == kNodeName)
            node->setName(player->valueToString16(value), true);
        else if (property == kNodeValue)
            node->setValue(player->valueToString16(value));
        return;
    }
    StringRep16* text = nullptr;
    switch (property) {
    case kAttributes:
        call.result.setObject(node->getAttributesObject());
        break;
    case kChildNodes:
        call.result.setObject(node->getChildNodesArray());
        break;
    case kFirstChild:
        setNodeResult(call, node->firstChild());
        break;
    case kLastChild: {
        LegacyXMLNode* last = node->firstChild();
        while (last && last->nextSibling())
            last = last->nextSibling();
        setNodeResult(call, last);
        break;
    }
    case kNextSibling:
        setNodeResult(call, node->nextSibling());
        break;
    case kParentNode:
        setNodeResult(call, node->parent());
        break;
    case kPreviousSibling:
        setNodeResult(call, node->previousSibling());
        break;
    case kNodeName:
        setStringResult(call, node->getName(text) ? text : nullptr);
        break;
    case kNodeType:
        call.result.setInt(node->nodeType(), player);
        break;
    case kNodeValue:
        setStringResult(call, node->getValue(text) ? text : nullptr);
        break;
    case kPrefix:
        setStringResult(call, node->getPrefix(text) ? text : nullptr);
        break;
    case kLocalName:
        setStringResult(call, node->getLocalName(text) ? text : nullptr);
        break;
    case kNamespaceURI:
        setStringResult(call, node->getNamespaceURI(text) ? text : nullptr);
        break;
    default:
        break;
    }
}

void xmlDocumentProperty(LegacyNativeCall& call)
{
    LegacyXMLDocument* document = documentOf(call.thisValue);
    if (!document)
        return;
    CorePlayer* player = call.player;
    const uint64_t property = call.methodId / 2;
    if (call.methodId % 2 == 1) {
        if (call.argumentCount < 1 || !defined(call.arguments[0]))
            return;
        const ScriptAtom value = call.arguments[0].resolved();
        switch (property) {
        case kContentType:
            document->setStringField(document->contentType, player->valueToString16(value));
            document->contentTypeUnset = 0;
            break;
        case kDocTypeDecl:
            document->setStringField(document->docTypeDecl, player->valueToString16(value));
            break;
        case kIgnoreWhite:
            document->ignoreWhiteState = player->valueToBoolean(value) ? 0 : 1;
            break;
        case kLoaded:
            document->loaded = player->valueToBoolean(value);
            break;
        case kStatus: {
            const double number = player->valueToNumber(value, false);
            document->status = std::isfinite(number)
                ? int32_t(uint32_t(int64_t(std::fmod(std::trunc(number), 4294967296.0))))
                : 0;
            break;
        }
        case kXmlDecl:
            document->setStringField(document->xmlDecl, player->valueToString16(value));
            break;
        default:
            break;
        }
        return;
    }
    switch (property) {
    case kContentType:
        call.result.setStringRep(document->effectiveContentType());
        break;
    case kDocTypeDecl:
        if (document->docTypeDecl)
            call.result.setStringRep(document->docTypeDecl);
        break;
    case kIgnoreWhite:
        call.result.setBoolean(document->effectiveIgnoreWhite());
        break;
    case kLoaded:
        if (document->loaded)
            call.result.setBoolean(*document->loaded);
        break;
    case kStatus:
        call.result.setInt(document->status, player);
        break;
    case kXmlDecl:
        if (document->xmlDecl)
            call.result.setStringRep(document->xmlDecl);
        break;
    default:
        break;
    }
}

void xmlTokensNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.argumentCount != 3)
        return;
    player->coerceObjectToStringInPlace(call.arguments[0]);
    const ScriptAtom arrayValue = call.arguments[1].resolved();
    if (!arrayValue.isObject())
        return;
    LegacyScriptObject* array = arrayValue.objectValue();
    const bool ignoreWhite = player->valueToBoolean(call.arguments[2].resolved());
    const int version = player->currentQMVVersion();
    LegacyScriptObject* self = thisObject(call);
    SecurityContextScope scope(
        player, self ? self->getSecurityContextPtr() : player->currentSecurityContext());
    XMLParser tokenizer;
    // The tokenizer adopts the copy.
    char* text = player->valueToNewCString(call.arguments[0].resolved());
    tokenizer.setInput(text, version, player->useCodePage(), false, ignoreWhite);
    XMLTag tag;
    int result = 0;
    for (int32_t index = 0; (result = tokenizer.getNext(tag, XMLEntityTable::player())) == kXMLToken;
         ++index) {
        LegacyScriptObject* token = player->newLegacyObject(0);
        array->setMember(player->internString(std::to_string(index).c_str()), ScriptAtom::object(token), 0);
        token->setNumberByName("type", tag.type);
        token->setStringByName("value", tag.text ? tag.text : "");
        token->setBooleanByName("empty", tag.empty);
        LegacyScriptObject* attributes = player->newLegacyObject(0);
        token->setMemberByName("attrs", ScriptAtom::object(attributes), 0);
        for (const XMLTagAttribute* each = tag.attributes; each; each = each->next)
            attributes->setStringByName(each->name, each->value);
    }
    call.result.setInt(result == kXMLEnd ? 0 : result, player);
}
