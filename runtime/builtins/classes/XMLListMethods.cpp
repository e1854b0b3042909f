// runtime/builtins/classes/XMLListMethods.cpp: the native methods of
// XMLList. Most gather the answers of the items into a new list; the
// single-item methods act on the one item of a one-item list and refuse
// every other list with TypeError 1086.
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/QNameObject.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Answers XMLList's methods by asking the items, along three paths. Gathering queries start a list
// with newGathering and append each item's non-empty answer in list order, while attribute,
// attributes, children and descendants turn their argument into a name and leave the search to
// getE4X or descendantsE4X. Methods that make sense for one XML value go through singleItem, which
// throws unless there is exactly one entry, so getItem(0) is valid after it; the method name
// passed in goes into the error. Text and content tests look at node kinds, and normalize edits
// the list in place.
XMLObject* XMLListObject::singleItem(const char* method)
{
    if (numItems() != 1)
        toplevel()->throwTypeError(errors::kError1086, method);
    return getItem(0);
}

// The gathering queries keep this list as the target of their answer:
// the items' answers give their entries only.
XMLListObject* XMLListObject::newGathering(const Multiname* property)
{
    return newList(toAtom(), property);
}

// --- Text ----------------------------------------------------------------------------------

String* XMLListObject::toString()
{
    // Content that is not simple prints as markup. Otherwise the items' strings are joined without
    // a separator: text "a", a comment and text "b" give "ab", and an empty list gives the empty
    // String.
    if (!hasSimpleContent())
        return toXMLString();
    TvmCore* core = this->core();
    String* text = core->emptyString();
    for (uint32_t i = 0; i < numItems(); ++i) {
        const uint32_t kind = getNodeAt(i)->getKind();
        if (kind != kE4XComment && kind != kE4XProcessingInstruction)
            text = core->concatStrings(text, getItem(i)->toString());
    }
    return text;
}

String* XMLListObject::toXMLString()
{
    // The writer fills a byte buffer that is decoded as UTF-8 only once, at the end.
    TvmCore* core = this->core();
    StringBuffer buffer(core->gc());
    TextWriter writer(&buffer, core);
    writeXMLString(writer);
    return core->newStringUTF8(buffer.bytes(), buffer.length());
}

// --- Tests ----------------------------------------------------------------------------------

bool XMLListObject::hasOwnProperty(Atom p0)
{
    Multiname name;
    toplevel()->toXmlName(p0, name);
    return hasE4X(name);
}

bool XMLListObject::propertyIsEnumerable(Atom p0)
{
    // The argument is converted to a number and checked against the list's range: with two items,
    // "1" gives true and "2" false. Text that is no number becomes NaN, which fails both
    // comparisons.
    const double index = core()->atomToNumber(p0);
    return index >= 0 && index < double(numItems());
}

bool XMLListObject::contains(Atom p0)
{
    TvmCore* core = this->core();
    // equals answers with an atom, so it is compared with kTrueAtom; a bare test of the atom would
    // not tell true from false. The first match ends the search.
    for (uint32_t i = 0; i < numItems(); ++i)
        if (core->equals(getItem(i)->toAtom(), p0) == kTrueAtom)
            return true;
    return false;
}

bool XMLListObject::hasComplexContent()
{
    // Must stay in step with hasSimpleContent: for no items or several, the two give opposite
    // answers. A single item is judged by its own node, so one element need not count as complex,
    // whereas among several items one element is enough.
    const uint32_t n = numItems();
    if (n == 0)
        return false;
    if (n == 1)
        return getNodeAt(0)->hasComplexContent();
    for (uint32_t i = 0; i < n; ++i)
        if (getNodeAt(i)->getKind() == kE4XElement)
            return true;
    return false;
}

bool XMLListObject::hasSimpleContent()
{
    // toString depends on an empty list being simple; it then yields the empty String instead of
    // calling toXMLString.
    const uint32_t n = numItems();
    if (n == 0)
        return true;
    if (n == 1)
        return getNodeAt(0)->hasSimpleContent();
    for (uint32_t i = 0; i < n; ++i)
        if (getNodeAt(i)->getKind() == kE4XElement)
            return false;
    return true;
}

int32_t XMLListObject::length()
{
    return int32_t(numItems());
}

// --- Queries ----------------------------------------------------------------------------------

XMLListObject* XMLListObject::attribute(Atom p0)
{
    // toAttributeName gives a QName object, and its name drives the same lookup that attributes
    // uses.
    ScriptObject* qname = toplevel()->toAttributeName(p0);
    return getE4X(static_cast<QNameObject*>(qname)->name());
}

XMLListObject* XMLListObject::attributes()
{
    Multiname name;
    // "@*" is the E4X name that matches every attribute.
    toplevel()->toXmlName(core()->internStringLatin1("@*")->toAtom(), name);
    return getE4X(name);
}

XMLListObject* XMLListObject::children()
{
    Multiname name;
    // "*" without "@" matches children of any name, not attributes.
    toplevel()->toXmlName(core()->charString('*')->toAtom(), name);
    return getE4X(name);
}

XMLListObject* XMLListObject::child(Atom p0)
{
    XMLListObject* list = newGathering(nullptr);
    // Unlike the gathering loops below, this one asks items of every kind and passes the argument
    // on unconverted, leaving its meaning to each item's child method.
    for (uint32_t i = 0; i < numItems(); ++i) {
        XMLListObject* found = getItem(i)->child(p0);
        if (found->numItems() > 0)
            list->appendEntries(found);
    }
    return list;
}

XMLListObject* XMLListObject::elements(Atom p0)
{
    Multiname name;
    toplevel()->toXmlName(p0, name);
    // The converted name is only recorded as the new list's property; the items are given p0
    // itself.
    XMLListObject* list = newGathering(&name);
    for (uint32_t i = 0; i < numItems(); ++i) {
        // Items that are not elements add nothing to the answer.
        if (getNodeAt(i)->getKind() != kE4XElement)
            continue;
        XMLListObject* found = getItem(i)->elements(p0);
        if (found->numItems() > 0)
            list->appendEntries(found);
    }
    return list;
}

XMLListObject* XMLListObject::comments()
{
    // No single name describes the result, so the list is made without a property;
    // processingInstructions and text do the same.
    XMLListObject* list = newGathering(nullptr);
    for (uint32_t i = 0; i < numItems(); ++i) {
        if (getNodeAt(i)->getKind() != kE4XElement)
            continue;
        XMLListObject* found = getItem(i)->comments();
        if (found->numItems() > 0)
            list->appendEntries(found);
    }
    return list;
}

XMLListObject* XMLListObject::processingInstructions(Atom p0)
{
    XMLListObject* list = newGathering(nullptr);
    for (uint32_t i = 0; i < numItems(); ++i) {
        if (getNodeAt(i)->getKind() != kE4XElement)
            continue;
        // p0 is handed on as it came, so each item's own method applies the name filter.
        XMLListObject* found = getItem(i)->processingInstructions(p0);
        if (found->numItems() > 0)
            list->appendEntries(found);
    }
    return list;
}

XMLListObject* XMLListObject::text()
{
    XMLListObject* list = newGathering(nullptr);
    for (uint32_t i = 0; i < numItems(); ++i) {
        if (getNodeAt(i)->getKind() != kE4XElement)
            continue;
        // Entries are taken over one by one and not joined; adjacent text stays separate unless
        // normalize is called.
        XMLListObject* found = getItem(i)->text();
        if (found->numItems() > 0)
            list->appendEntries(found);
    }
    return list;
}

XMLListObject* XMLListObject::descendants(Atom p0)
{
    Multiname name;
    // Converted once here, so the whole search uses one name.
    toplevel()->toXmlName(p0, name);
    return descendantsE4X(name);
}

XMLListObject* XMLListObject::copy()
{
    return deepCopy();
}

Atom XMLListObject::parent()
{
    // A parent is reported only when all items share it. The nodes are compared, since they hold
    // the parent link; an empty list, differing parents or a shared null parent all give
    // undefined.
    const uint32_t n = numItems();
    if (n == 0)
        return kUndefinedAtom;
    const E4XNode* p = getNodeAt(0)->parent();
    for (uint32_t i = 1; i < n; ++i)
        if (getNodeAt(i)->parent() != p)
            return kUndefinedAtom;
    return p ? getItem(0)->parent() : kUndefinedAtom;
}

XMLListObject* XMLListObject::normalize()
{
    // Joins runs of adjacent text and CDATA entries, drops empty ones and normalizes elements
    // through their own method. For example, text "a", CDATA "b", an element and an empty text end
    // as "ab" and the element. The list itself is changed and returned, so numItems() must be read
    // anew on every pass.
    TvmCore* core = this->core();
    uint32_t i = 0;
    while (i < numItems()) {
        E4XNode* node = getNodeAt(i);
        const uint32_t kind = node->getKind();
        if (kind == kE4XElement) {
            getItem(i)->normalize();
            ++i;
            continue;
        }
        if (kind != kE4XText && kind != kE4XCData) {
            ++i;
            continue;
        }
        // The first node of a run stays and collects the values of the rest. Deleting at i + 1
        // brings the next entry into that place, so i stands still until the run ends.
        while (i + 1 < numItems()) {
            E4XNode* next = getNodeAt(i + 1);
            if (next->getKind() != kE4XText && next->getKind() != kE4XCData)
                break;
            // A node may have no value; it then counts as the empty String so that the joining can
            // go on.
            String* value = node->getValue() ? node->getValue() : core->emptyString();
            if (String* more = next->getValue())
                value = core->concatStrings(value, more);
            node->setValue(value);
            deleteByIndex(i + 1);
        }
        // Checked after joining, so a run of empty nodes vanishes as a whole. i does not move
        // after a deletion, because the following entry now sits at i.
        if (!node->getValue() || node->getValue()->isEmpty())
            deleteByIndex(i);
        else
            ++i;
    }
    return this;
}

// --- Single-item methods ------------------------------------------------------------------------

Atom XMLListObject::name()
{
    // The string is the name that error 1086 reports, so it has to match the method called by the
    // script.
    return singleItem("name")->name();
}

Atom XMLListObject::localName()
{
    return singleItem("localName")->localName();
}

XMLObject* XMLListObject::addNamespace(Atom p0)
{
    return singleItem("addNamespace")->addNamespace(p0);
}

XMLObject* XMLListObject::appendChild(Atom p0)
{
    // The returned XMLObject is whatever the item's method gives, not this list.
    return singleItem("appendChild")->appendChild(p0);
}

int32_t XMLListObject::childIndex()
{
    // Called only for its check; the index then comes straight from the node. Without it,
    // getNodeAt(0) would be reached on an empty list.
    singleItem("childIndex");
    return getNodeAt(0)->childIndex();
}

ArrayObject* XMLListObject::inScopeNamespaces()
{
    return singleItem("inScopeNamespaces")->inScopeNamespaces();
}

Atom XMLListObject::insertChildAfter(Atom p0, Atom p1)
{
    // The one-item check comes first, so on any other list neither argument is looked at.
    return singleItem("insertChildAfter")->insertChildAfter(p0, p1);
}

Atom XMLListObject::insertChildBefore(Atom p0, Atom p1)
{
    return singleItem("insertChildBefore")->insertChildBefore(p0, p1);
}

String* XMLListObject::nodeKind()
{
    // As in childIndex, this is just the check, and the node supplies the answer.
    singleItem("nodeKind");
    return getNodeAt(0)->nodeKindString(core());
}

Atom XMLListObject::_namespace(Atom p0, int32_t p1)
{
    // The error carries the script name "namespace", without the underscore of the C++ name.
    return singleItem("namespace")->_namespace(p0, p1);
}

ArrayObject* XMLListObject::namespaceDeclarations()
{
    return singleItem("namespaceDeclarations")->namespaceDeclarations();
}

XMLObject* XMLListObject::prependChild(Atom p0)
{
    return singleItem("prependChild")->prependChild(p0);
}

XMLObject* XMLListObject::removeNamespace(Atom p0)
{
    return singleItem("removeNamespace")->removeNamespace(p0);
}

XMLObject* XMLListObject::replace(Atom p0, Atom p1)
{
    // This replaces something inside the one item, not the entry in this list.
    return singleItem("replace")->replace(p0, p1);
}

XMLObject* XMLListObject::setChildren(Atom p0)
{
    return singleItem("setChildren")->setChildren(p0);
}

void XMLListObject::setLocalName(Atom p0)
{
    // The item is changed directly, with no copy made here, so the new name shows wherever that
    // item is used.
    singleItem("setLocalName")->setLocalName(p0);
}

void XMLListObject::setName(Atom p0)
{
    singleItem("setName")->setName(p0);
}

void XMLListObject::setNamespace(Atom p0)
{
    singleItem("setNamespace")->setNamespace(p0);
}

} // namespace tvmplus
