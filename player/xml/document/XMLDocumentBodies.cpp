// player/xml/document/XMLDocumentBodies.cpp: the script half of
// XMLDocument: construction, node factories, the document's text and
// parseXML, which builds the tree from the tokens of an XMLParser.
#include "gen/errors/ErrorIds.h"
#include "gen/platform/XMLParser.h"
#include "gen/platform/XMLTag.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/xml/document/XMLNodeTree.h"
#include "player/xml/document/XMLParserObject.h"
#include "player/xml/document/XMLTagObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotConversions.h"
#include "runtime/vm/exec/AotProperties.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

using platformlib::XMLNodeDispatch;

namespace {

// The document's status codes (its k* constants).
enum ParseStatus : int32_t {
    kNoError = 0,
    kEndOfDocument = -1,
    kUnterminatedCdata = -2,
    kUnterminatedXmlDeclaration = -3,
    kUnterminatedDoctypeDeclaration = -4,
    kUnterminatedComment = -5,
    kMalformedElement = -6,
    kOutOfMemory = -7,
    kUnterminatedAttributeValue = -8,
    kUnterminatedElement = -9,
    kElementNeverBegun = -10,
    kUnterminatedProcessingInstruction = -11,
};

// The Error id a failed parse raises. An end tag that matches no open
// element has no message of its own; it is a malformed element.
int32_t errorIdOf(int32_t status)
{
    switch (status) {
    case kUnterminatedCdata:
        return 1091;
    case kUnterminatedXmlDeclaration:
        return 1092;
    case kUnterminatedDoctypeDeclaration:
        return 1093;
    case kUnterminatedComment:
        return 1094;
    case kOutOfMemory:
        return 1000;
    case kUnterminatedAttributeValue:
        return 1095;
    case kUnterminatedElement:
        return 1096;
    case kUnterminatedProcessingInstruction:
        return 1097;
    default:
        return 1090;
    }
}

template <class Object> Object* newInternal(Toplevel* toplevel, Atom (*make)(Toplevel*, int32_t, Atom*))
{
    Atom argv[] = { kNullObjectAtom };
    return static_cast<Object*>(atomPointer<ScriptObject>(make(toplevel, 0, argv)));
}

// No children (the former ones keep their own links), the child list
// emptied, no attributes.
void dropChildrenAndAttributes(BodyScope& s, XMLNodeObject* self)
{
    XMLNodeFields fields(self);
    fields.setFirstChild(nullptr);
    fields.setLastChild(nullptr);
    const Atom list = callByDispatchId(s.toplevel(), self, XMLNodeDispatch::childNodes_get);
    if (atomIsObject(list))
        static_cast<ArrayObject*>(atomPointer<ScriptObject>(list))->setLength(0);
    callByDispatchId(s.toplevel(), self, XMLNodeDispatch::attributes_set, kNullObjectAtom);
}

// The first step of parseXML: no children (the former ones keep their own
// links), the list emptied, no attributes, no declarations.
void resetTree(BodyScope& s, XMLNodeObject* self)
{
    dropChildrenAndAttributes(s, self);
    XMLDocumentFields document(self);
    document.setXmlDecl(kNullObjectAtom);
    document.setDocTypeDecl(kNullObjectAtom);
}

// After a failed parse: an empty element without name, links or value.
void resetToEmptyElement(BodyScope& s, XMLNodeObject* self)
{
    XMLNodeFields fields(self);
    fields.setNodeType(kElementNode);
    fields.setNextSibling(nullptr);
    fields.setPreviousSibling(nullptr);
    fields.setParentNode(nullptr);
    dropChildrenAndAttributes(s, self);
    fields.setNodeName(s.core()->emptyString());
    fields.setNodeValue(nullptr);
}

// parent.appendChild(node) for a node parseXML has just made. No script
// code has seen node, so it is no ancestor of parent and has no parent of
// its own: when parent is a plain XMLNode (whose appendChild is XMLNode's),
// linking node last is all appendChild would do, without the walk to the
// root that would make deep documents quadratic.
void appendNew(Toplevel* toplevel, XMLNodeObject* parent, XMLNodeObject* node)
{
    if (!parent)
        toplevel->throwTypeError(errors::kError1009);
    if (parent->vtable() != node->vtable()) {
        callByDispatchId(toplevel, parent, XMLNodeDispatch::appendChild, node->toAtom());
        return;
    }
    XMLNodeFields fields(parent);
    XMLNodeObject* last = fields.lastChild();
    if (last)
        XMLNodeFields(last).setNextSibling(node);
    else
        fields.setFirstChild(node);
    XMLNodeFields(node).setPreviousSibling(last);
    XMLNodeFields(node).setParentNode(parent);
    fields.setLastChild(node);
    if (ArrayObject* list = fields.childNodes_())
        list->push(node->toAtom());
}

} // namespace

void XMLDocument_construct(XMLNodeObject* self, String* p_source, MethodEnv* env)
{
    BodyScope s(env);
    XMLDocumentFields document(self);
    document.setXmlDecl(kNullObjectAtom);
    document.setDocTypeDecl(kNullObjectAtom);
    document.setIdMap(ObjectCreators::current()->newObject(s.toplevel())->toAtom());
    document.setIgnoreWhite(false);
    Atom argv[] = { self->toAtom(), s.atom(kElementNode), s.core()->emptyString()->toAtom() };
    callSuperConstructor(env, self->toAtom(), 2, argv);
    XMLNodeFields(self).setNodeName(nullptr);
    if (p_source)
        callByDispatchId(s.toplevel(), self, platformlib::XMLDocumentDispatch::parseXML, p_source->toAtom());
}

XMLNodeObject* XMLDocument_createElement(XMLNodeObject*, String* p_name, MethodEnv* env)
{
    BodyScope s(env);
    return newXMLNode(s.toplevel(), s, kElementNode, p_name);
}

XMLNodeObject* XMLDocument_createTextNode(XMLNodeObject*, String* p_text, MethodEnv* env)
{
    BodyScope s(env);
    return newXMLNode(s.toplevel(), s, kTextNode, p_text);
}

String* XMLDocument_toString(XMLNodeObject* self, MethodEnv* env)
{
    BodyScope s(env);
    TvmCore* core = s.core();
    XMLDocumentFields document(self);
    String* text = core->emptyString();
    if (!atomIsNullOrUndefined(document.xmlDecl()))
        text = appendString(core, text, aotToString(s.frame(), document.xmlDecl()));
    if (!atomIsNullOrUndefined(document.docTypeDecl()))
        text = appendString(core, text, aotToString(s.frame(), document.docTypeDecl()));
    XMLNodeObject* child = XMLNodeFields(self).firstChild();
    if (!child)
        return appendText(core, text, "<>");
    for (; child; child = XMLNodeFields(child).nextSibling()) {
        const Atom part = callByDispatchId(s.toplevel(), child, XMLNodeDispatch::toString);
        text = appendString(core, text, s.to<String*>(part));
        pollInterrupt(env);
    }
    return text;
}

void XMLDocument_parseXML(XMLNodeObject* self, String* p_source, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    TvmCore* core = s.core();
    XMLDocumentFields document(self);
    // 1. Reset.
    resetTree(s, self);
    // 2. The tokenizer and its record; the document is the current parent.
    auto* parser = newInternal<XMLParserObject>(toplevel, &platformlib::XMLParser_new<>);
    parser->startParse(p_source, document.ignoreWhite());
    auto* tag = newInternal<XMLTagObject>(toplevel, &platformlib::XMLTag_new<>);
    XMLNodeObject* parent = self;
    int32_t pending = kNoError;
    LateName late(s);
    const Atom idName = core->internStringLatin1("id")->toAtom();
    // 3. Token by token.
    int32_t status;
    while ((status = parser->getNext(tag)) == kNoError) {
        switch (tag->getType()) {
        case 1: {
            String* value = tag->getValue();
            XMLNodeObject* node = newXMLNode(toplevel, s, kElementNode, value);
            const Atom attrs = tag->getAttrs();
            if (attrs != kNullObjectAtom) {
                if (aotInOperator(s.frame(), idName, attrs))
                    late.set(document.idMap(), late.get(attrs, idName), node->toAtom());
                XMLNodeFields(node).setAttributes_(attrs);
            }
            if (value && value->length() > 0 && value->charCodeAt(0) == '/') {
                if (!parent)
                    toplevel->throwTypeError(errors::kError1009);
                String* open = XMLNodeFields(parent).nodeName();
                if (open && open->equals(value->substring(1, value->length())))
                    parent = XMLNodeFields(parent).parentNode();
                else
                    pending = kElementNeverBegun;
                break;
            }
            appendNew(toplevel, parent, node);
            if (!tag->getEmpty())
                parent = node;
            break;
        }
        case 3:
        case 4:
            appendNew(toplevel, parent, newXMLNode(toplevel, s, kTextNode, tag->getValue()));
            break;
        case 10:
            document.setDocTypeDecl(s.atom(tag->getValue()));
            break;
        case 13: {
            String* declarations = atomIsNullOrUndefined(document.xmlDecl())
                ? core->emptyString()
                : aotToString(s.frame(), document.xmlDecl());
            String* declaration = appendText(
                core, appendString(core, appendText(core, nullptr, "<?"), tag->getValue()), "?>");
            document.setXmlDecl(appendString(core, declarations, declaration)->toAtom());
            break;
        }
        default:
            break;
        }
    }
    // 4. The result.
    int32_t result = status;
    if (status == kEndOfDocument)
        result = parent != self ? int32_t(kUnterminatedElement) : pending;
    if (result == kNoError)
        return;
    // 5. A failure leaves an empty element.
    resetToEmptyElement(s, self);
    toplevel->throwError(errorIdOf(result));
}

} // namespace tvmplus
