// runtime/builtins/classes/XMLConversions.cpp: ToXML and ToXMLList, and the
// call and construct operations of the XML and XMLList classes built on
// them. Both conversions parse text as the content of a wrapper element
// that declares the default XML namespace.
#include "gen/builtin/XML.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/classes/XMLListClass.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/builtins/xml/E4XValueNode.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Null raises TypeError 1009, undefined 1010.
void refuseNullOrUndefined(Toplevel* toplevel, Atom value)
{
    // The call and construct operations below never trigger these errors, since
    // firstArgumentOrEmpty has already replaced null and undefined; they are for direct callers of
    // toXML and toXMLList.
    if (value == kUndefinedAtom)
        toplevel->throwTypeError(errors::kError1010);
    if (atomIsNull(value))
        toplevel->throwTypeError(errors::kError1009);
}

// The first argument; nothing, null and undefined give the empty String.
Atom firstArgumentOrEmpty(TvmCore* core, int32_t argc, const Atom* argv)
{
    // argv[0] is the receiver, so the first argument is argv[1], and it is read only when argc
    // says it is there.
    const Atom value = argc >= 1 ? argv[1] : kUndefinedAtom;
    return atomIsNullOrUndefined(value) ? core->emptyString()->toAtom() : value;
}

// True for text wrapped in "<>" and "</>" with nothing outside them, not even whitespace. The
// minimum of 5 keeps the two marks from overlapping: the shortest match is "<></>".
bool startsAndEndsAsList(String* s)
{
    const int32_t n = s->length();
    return n >= 5 && s->charCodeAt(0) == '<' && s->charCodeAt(1) == '>' && s->charCodeAt(n - 3) == '<'
        && s->charCodeAt(n - 2) == '/' && s->charCodeAt(n - 1) == '>';
}

// The one element among the wrapper's children; whitespace text, comments,
// PIs and CDATA are passed over. TypeError 1088 for other text, a second
// element or none.
E4XNode* soleElement(Toplevel* toplevel, const E4XNode* wrapper)
{
    // Stays null until an element is met, which lets the loop detect a second one and the end
    // detect none.
    E4XNode* element = nullptr;
    for (uint32_t i = 0, n = wrapper->childCount(); i < n; ++i) {
        E4XNode* child = wrapper->getChildAt(i);
        const uint32_t kind = child->getKind();
        if (kind == kE4XText) {
            String* value = child->getValue();
            // A text node without a value counts as empty and is passed over.
            if (value && !value->isEmpty() && !value->isWhitespace())
                toplevel->throwTypeError(errors::kError1088);
        } else if (kind == kE4XElement) {
            if (element)
                toplevel->throwTypeError(errors::kError1088);
            element = child;
        }
    }
    if (!element)
        toplevel->throwTypeError(errors::kError1088);
    return element;
}

} // namespace

// --- XML --------------------------------------------------------------------------------

XMLObject* XMLClass::toXML(Atom value)
{
    Toplevel* toplevel = this->toplevel();
    TvmCore* core = this->core();
    refuseNullOrUndefined(toplevel, value);
    // An XML value comes back as the same object; construct relies on this when it decides to
    // copy.
    if (ScriptObject* x = core->atomToXML(value))
        return static_cast<XMLObject*>(x);
    if (ScriptObject* l = core->atomToXMLList(value)) {
        auto* list = static_cast<XMLListObject*>(l);
        if (list->numItems() != 1)
            toplevel->throwTypeError(errors::kError1088);
        return list->getItem(0);
    }
    String* text = core->atomToString(value);
    // The parse may give null; this is handled below like a wrapper without children.
    XMLObject* parsed = XMLObject::parse(this, text, toplevel->defaultXmlNamespace());
    const E4XNode* wrapper = parsed ? parsed->node() : nullptr;
    const uint32_t n = wrapper ? wrapper->childCount() : 0;
    E4XNode* node;
    if (n == 0)
        node = E4XValueNode::create(core->gc(), kE4XText, nullptr, core->emptyString());
    else if (n == 1)
        node = wrapper->getChildAt(0);
    else
        node = soleElement(toplevel, wrapper);
    // The wrapper only served the parse; without this the result would still name it as its
    // parent.
    node->setParent(nullptr);
    return XMLObject::create(this, node);
}

Atom XMLClass::call(int32_t argc, Atom* argv)
{
    return toXML(firstArgumentOrEmpty(core(), argc, argv))->toAtom();
}

Atom XMLClass::construct(int32_t argc, Atom* argv)
{
    const Atom value = firstArgumentOrEmpty(core(), argc, argv);
    XMLObject* x = toXML(value);
    // For these arguments toXML returned an existing object, the value itself or the list's one
    // item, so it is copied. Parsed text already gave a new node.
    if (core()->atomToXML(value) || core()->atomToXMLList(value))
        x = x->deepCopyObject();
    return x->toAtom();
}

// --- XMLList ------------------------------------------------------------------------

XMLListObject* XMLListClass::toXMLList(Atom value)
{
    Toplevel* toplevel = this->toplevel();
    TvmCore* core = this->core();
    refuseNullOrUndefined(toplevel, value);
    if (ScriptObject* l = core->atomToXMLList(value))
        return static_cast<XMLListObject*>(l);
    // The new list holds the value itself, not a copy. It targets the value's parent, or null
    // without one, and takes the value's name as its property if it has one.
    if (ScriptObject* object = core->atomToXML(value)) {
        auto* x = static_cast<XMLObject*>(object);
        XMLObject* parent = x->parentObject();
        Multiname name;
        const bool named = x->getName(name);
        XMLListObject* list = XMLListObject::create(
            this, parent ? parent->toAtom() : kNullObjectAtom, named ? &name : nullptr);
        list->append(value);
        return list;
    }
    String* text = core->atomToString(value);
    // Drops the two marks: "<><a/><b/></>" has 13 characters, so substring(2, 10) leaves
    // "<a/><b/>".
    if (startsAndEndsAsList(text))
        text = text->substring(2, text->length() - 3);
    Namespace* dxns = toplevel->defaultXmlNamespace();
    XMLClass* xml = builtinlib::XML_class<XMLClass>(toplevel);
    XMLObject* parsed = XMLObject::parse(xml, text, dxns);
    XMLListObject* list = XMLListObject::create(this, kNullObjectAtom, nullptr);
    // Text that gives no parse result makes an empty list rather than an error.
    if (!parsed)
        return list;
    E4XNode* wrapper = parsed->node();
    Namespace* pub = toplevel->publicNamespace();
    // The count is taken once and the index runs on while children are detached, so this relies on
    // setParent leaving the wrapper's own child array as it is.
    for (uint32_t i = 0, n = wrapper->childCount(); i < n; ++i) {
        E4XNode* child = wrapper->getChildAt(i);
        child->setParent(nullptr);
        // Once detached, the child no longer reaches the wrapper's declaration of the default
        // namespace, so it gets the namespace directly.
        child->addInScopeNamespace(core, dxns, pub);
        list->appendNode(child);
    }
    return list;
}

Atom XMLListClass::call(int32_t argc, Atom* argv)
{
    return toXMLList(firstArgumentOrEmpty(core(), argc, argv))->toAtom();
}

Atom XMLListClass::construct(int32_t argc, Atom* argv)
{
    const Atom value = firstArgumentOrEmpty(core(), argc, argv);
    // toXMLList would hand back the argument itself; the separate list keeps later additions to
    // the result out of the argument.
    if (core()->atomToXMLList(value)) {
        XMLListObject* list = XMLListObject::create(this, kNullObjectAtom, nullptr);
        list->append(value);
        return list->toAtom();
    }
    return toXMLList(value)->toAtom();
}

} // namespace tvmplus
