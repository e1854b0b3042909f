// player/xml/document/XMLNodeBodies.cpp: the script half of XMLNode,
// written against the generated prototypes. Calls on nodes that may be
// instances of script subclasses go through dispatch, as a script call
// does; every body makes a frame, so the recursive ones (toString,
// cloneNode) check the native stack at each level.
#include "gen/errors/ErrorIds.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/xml/document/XMLNodeClass.h"
#include "player/xml/document/XMLNodeTree.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/AotComparisons.h"
#include "runtime/vm/exec/AotConversions.h"
#include "runtime/vm/exec/AotEnumeration.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/ObjectCreators.h"

namespace tvmplus {

using platformlib::XMLNodeDispatch;

namespace {

Atom nodeAtom(XMLNodeObject* node)
{
    return node ? node->toAtom() : kNullObjectAtom;
}

// Error 2103 when node is self or one of its ancestors.
void checkNotAncestor(BodyScope& s, XMLNodeObject* self, XMLNodeObject* node)
{
    for (XMLNodeObject* p = self; p; p = XMLNodeFields(p).parentNode()) {
        if (p == node)
            s.toplevel()->throwError(2103);
        pollInterrupt(s.env());
    }
}

// The first index of list holding value (==), or -1.
int64_t indexIn(BodyScope& s, ArrayObject* list, XMLNodeObject* value)
{
    const Atom wanted = value->toAtom();
    const uint32_t length = list->getLength();
    for (uint32_t i = 0; i < length; ++i)
        if (aotEquals(s.frame(), list->getUintProperty(i), wanted))
            return i;
    return -1;
}

// Each property name of attributes (for-in order) with its value, as a
// script for-in loop that reads attributes[name] sees them.
template <class Visit> void forEachAttribute(BodyScope& s, Atom attributes, Visit visit)
{
    if (atomIsNullOrUndefined(attributes))
        return;
    LateName late(s);
    Atom cursor = attributes;
    int32_t index = 0;
    while (aotHasNext2(s.env(), &cursor, &index)) {
        String* name = aotToString(s.frame(), aotNextName(s.frame(), cursor, index));
        if (!visit(name, late.get(attributes, name->toAtom())))
            return;
    }
}

bool startsWithXmlns(String* name)
{
    return name->length() >= 5 && name->matchesLatin1("xmlns", 5, 0);
}

// The part of the name after "xmlns:", when it has that form.
bool isPrefixedXmlns(String* name)
{
    return name->length() >= 6 && name->charCodeAt(5) == ':';
}

// What the parent answers to the method dispatchId with argument; null
// without a parent. The lookups that find nothing on a node go up this way.
String* askParent(BodyScope& s, XMLNodeObject* self, uint32_t dispatchId, String* argument)
{
    XMLNodeObject* parent = XMLNodeFields(self).parentNode();
    if (!parent)
        return nullptr;
    return s.to<String*>(callByDispatchId(s.toplevel(), parent, dispatchId, s.atom(argument)));
}

} // namespace

void XMLNode_construct(XMLNodeObject* self, uint32_t p_type, String* p_value, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    XMLNodeFields(self).setAttributes_(kNullObjectAtom);
    callByDispatchId(s.toplevel(), self, XMLNodeDispatch::init, s.atom(p_type), s.atom(p_value));
}

ArrayObject* XMLNode_get_childNodes(XMLNodeObject* self, MethodEnv* env)
{
    BodyScope s(env);
    XMLNodeFields fields(self);
    if (!fields.childNodes_()) {
        ArrayObject* list = arrayClassOf(s.toplevel())->newArray();
        for (XMLNodeObject* child = fields.firstChild(); child; child = XMLNodeFields(child).nextSibling()) {
            list->push(child->toAtom());
            pollInterrupt(env);
        }
        fields.setChildNodes_(list);
    }
    return fields.childNodes_();
}

Atom XMLNode_get_attributes(XMLNodeObject* self, MethodEnv* env)
{
    BodyScope s(env);
    XMLNodeFields fields(self);
    if (atomIsNullOrUndefined(fields.attributes_()))
        fields.setAttributes_(ObjectCreators::current()->newObject(s.toplevel())->toAtom());
    return fields.attributes_();
}

void XMLNode_set_attributes(XMLNodeObject* self, Atom p_value, MethodEnv*)
{
    XMLNodeFields(self).setAttributes_(p_value);
}

void XMLNode_init(XMLNodeObject* self, uint32_t p_type, String* p_value, MethodEnv*)
{
    XMLNodeFields fields(self);
    fields.setNodeType(p_type);
    if (p_type == kElementNode)
        fields.setNodeName(p_value);
    else
        fields.setNodeValue(p_value);
}

bool XMLNode_hasChildNodes(XMLNodeObject* self, MethodEnv*)
{
    return XMLNodeFields(self).firstChild() != nullptr;
}

XMLNodeObject* XMLNode_cloneNode(XMLNodeObject* self, bool p_deep, MethodEnv* env)
{
    BodyScope s(env);
    XMLNodeFields fields(self);
    const uint32_t type = fields.nodeType();
    XMLNodeObject* clone
        = newXMLNode(s.toplevel(), s, type, type == kElementNode ? fields.nodeName() : fields.nodeValue());
    const Atom attributes = fields.attributes_();
    if (attributes != kNullObjectAtom) {
        ScriptObject* copy = ObjectCreators::current()->newObject(s.toplevel());
        callByDispatchId(s.toplevel(), clone, XMLNodeDispatch::attributes_set, copy->toAtom());
        LateName late(s);
        forEachAttribute(s, attributes, [&](String* name, Atom value) {
            late.set(copy->toAtom(), name->toAtom(), value);
            return true;
        });
    }
    if (p_deep) {
        for (XMLNodeObject* child = fields.firstChild(); child; child = XMLNodeFields(child).nextSibling()) {
            const Atom copied = callByDispatchId(s.toplevel(), child, XMLNodeDispatch::cloneNode, kTrueAtom);
            callByDispatchId(s.toplevel(), clone, XMLNodeDispatch::appendChild, copied);
            pollInterrupt(env);
        }
    }
    return clone;
}

void XMLNode_removeNode(XMLNodeObject* self, MethodEnv* env)
{
    BodyScope s(env);
    XMLNodeFields fields(self);
    XMLNodeObject* parent = fields.parentNode();
    if (!parent)
        return;
    XMLNodeFields parentFields(parent);
    XMLNodeObject* previous = fields.previousSibling();
    XMLNodeObject* next = fields.nextSibling();
    if (previous)
        XMLNodeFields(previous).setNextSibling(next);
    else
        parentFields.setFirstChild(next);
    if (next)
        XMLNodeFields(next).setPreviousSibling(previous);
    else
        parentFields.setLastChild(previous);
    // A list that script code emptied of this node loses nothing else.
    if (ArrayObject* list = parentFields.childNodes_()) {
        const int64_t index = indexIn(s, list, self);
        if (index >= 0)
            list->removeAt(int32_t(index));
    }
    fields.setParentNode(nullptr);
    fields.setPreviousSibling(nullptr);
    fields.setNextSibling(nullptr);
}

void XMLNode_insertBefore(XMLNodeObject* self, XMLNodeObject* p_node, XMLNodeObject* p_before, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    if (!p_before) {
        callByDispatchId(toplevel, self, XMLNodeDispatch::appendChild, nodeAtom(p_node));
        return;
    }
    XMLNodeFields before(p_before);
    if (before.parentNode() != self)
        toplevel->throwError(2102);
    if (!p_node)
        toplevel->throwTypeError(errors::kError1009);
    if (XMLNodeFields(p_node).parentNode() == self)
        toplevel->throwError(2102);
    checkNotAncestor(s, self, p_node);
    callByDispatchId(toplevel, p_node, XMLNodeDispatch::removeNode);
    XMLNodeFields fields(self);
    XMLNodeFields node(p_node);
    if (XMLNodeObject* previous = before.previousSibling())
        XMLNodeFields(previous).setNextSibling(p_node);
    else
        fields.setFirstChild(p_node);
    node.setPreviousSibling(before.previousSibling());
    node.setNextSibling(p_before);
    before.setPreviousSibling(p_node);
    node.setParentNode(self);
    if (ArrayObject* list = fields.childNodes_()) {
        const int64_t index = indexIn(s, list, p_before);
        if (index < 0)
            toplevel->throwError(2102);
        list->insertAt(int32_t(index), p_node->toAtom());
    }
}

void XMLNode_appendChild(XMLNodeObject* self, XMLNodeObject* p_node, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* toplevel = s.toplevel();
    checkNotAncestor(s, self, p_node);
    if (!p_node)
        toplevel->throwTypeError(errors::kError1009);
    if (XMLNodeFields(p_node).parentNode() == self)
        return;
    callByDispatchId(toplevel, p_node, XMLNodeDispatch::removeNode);
    XMLNodeFields fields(self);
    XMLNodeFields node(p_node);
    XMLNodeObject* last = fields.lastChild();
    if (last)
        XMLNodeFields(last).setNextSibling(p_node);
    else
        fields.setFirstChild(p_node);
    node.setPreviousSibling(last);
    node.setNextSibling(nullptr);
    node.setParentNode(self);
    fields.setLastChild(p_node);
    if (ArrayObject* list = fields.childNodes_())
        list->push(p_node->toAtom());
}

String* XMLNode_toString(XMLNodeObject* self, MethodEnv* env)
{
    BodyScope s(env);
    TvmCore* core = s.core();
    XMLNodeFields fields(self);
    if (fields.nodeType() != kElementNode)
        return escapeXMLEntities(core, fields.nodeValue());
    String* name = fields.nodeName();
    String* text = core->emptyString();
    if (name)
        text = appendString(core, appendText(core, text, "<"), name);
    forEachAttribute(s, fields.attributes_(), [&](String* attribute, Atom value) {
        text = appendString(core, appendText(core, text, " "), attribute);
        text = appendText(core, text, "=\"");
        text = appendString(core, text, escapeXMLEntities(core, aotToString(s.frame(), value)));
        text = appendText(core, text, "\"");
        return true;
    });
    XMLNodeObject* child = fields.firstChild();
    if (name)
        text = appendText(core, text, child ? ">" : " />");
    if (!child)
        return text;
    for (; child; child = XMLNodeFields(child).nextSibling()) {
        const Atom part = callByDispatchId(s.toplevel(), child, XMLNodeDispatch::toString);
        text = appendString(core, text, s.to<String*>(part));
        pollInterrupt(env);
    }
    if (name)
        text = appendText(core, appendString(core, appendText(core, text, "</"), name), ">");
    return text;
}

String* XMLNode_getNamespaceForPrefix(XMLNodeObject* self, String* p_prefix, MethodEnv* env)
{
    BodyScope s(env);
    bool found = false;
    String* answer = nullptr;
    forEachAttribute(s, XMLNodeFields(self).attributes_(), [&](String* name, Atom value) {
        if (!startsWithXmlns(name))
            return true;
        if (isPrefixedXmlns(name)) {
            if (!String::equalsNullable(name->substring(6, name->length()), p_prefix))
                return true;
        } else {
            if (!p_prefix)
                s.toplevel()->throwTypeError(errors::kError1009);
            if (!p_prefix->isEmpty())
                return true;
        }
        found = true;
        answer = s.to<String*>(value);
        return false;
    });
    return found ? answer : askParent(s, self, XMLNodeDispatch::getNamespaceForPrefix, p_prefix);
}

String* XMLNode_getPrefixForNamespace(XMLNodeObject* self, String* p_ns, MethodEnv* env)
{
    BodyScope s(env);
    bool found = false;
    String* answer = nullptr;
    forEachAttribute(s, XMLNodeFields(self).attributes_(), [&](String* name, Atom value) {
        if (!startsWithXmlns(name) || !aotEquals(s.frame(), value, s.atom(p_ns)))
            return true;
        found = true;
        answer = isPrefixedXmlns(name) ? name->substring(6, name->length()) : s.core()->emptyString();
        return false;
    });
    return found ? answer : askParent(s, self, XMLNodeDispatch::getPrefixForNamespace, p_ns);
}

String* XMLNode_get_localName(XMLNodeObject* self, MethodEnv*)
{
    String* name = XMLNodeFields(self).nodeName();
    if (!name)
        return nullptr;
    const int32_t colon = name->indexOfCharCode(':', 0, name->length());
    return colon < 0 ? name : name->substring(colon + 1, name->length());
}

String* XMLNode_get_prefix(XMLNodeObject* self, MethodEnv*)
{
    String* name = XMLNodeFields(self).nodeName();
    if (!name)
        return nullptr;
    const int32_t colon = name->indexOfCharCode(':', 0, name->length());
    return colon < 0 ? self->core()->emptyString() : name->substring(0, colon);
}

String* XMLNode_get_namespaceURI(XMLNodeObject* self, MethodEnv* env)
{
    BodyScope s(env);
    if (!XMLNodeFields(self).nodeName())
        return nullptr;
    const Atom prefix = callByDispatchId(s.toplevel(), self, XMLNodeDispatch::prefix_get);
    return s.to<String*>(
        callByDispatchId(s.toplevel(), self, XMLNodeDispatch::getNamespaceForPrefix, prefix));
}

} // namespace tvmplus
