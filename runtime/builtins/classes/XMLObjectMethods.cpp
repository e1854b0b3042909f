// runtime/builtins/classes/XMLObjectMethods.cpp: the native methods of XML.
#include <vector>

#include "gen/builtin/Array.h"
#include "gen/builtin/Function.h"
#include "gen/builtin/QName.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/builtins/classes/QNameClass.h"
#include "runtime/builtins/classes/QNameObject.h"
#include "runtime/builtins/classes/XMLClass.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/builtins/classes/XmlNames.h"
#include "runtime/builtins/classes/XmlValues.h"
#include "runtime/builtins/xml/E4XLists.h"
#include "runtime/builtins/xml/E4XNode.h"
#include "runtime/builtins/xml/E4XSerialiser.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/RCList.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The position among parent's children of the child anchorValue names (an
// XML value, or an XMLList of one item); -1 when it names none of them.
int32_t anchorPosition(TvmCore* core, const E4XNode* parent, Atom anchorValue)
{
    // The anchor stays null when the value is neither an XML nor a list of exactly one item, so an
    // empty or longer list counts as naming no child.
    const E4XNode* anchor = nullptr;
    if (XMLObject* x = asXml(core, anchorValue))
        anchor = x->node();
    else if (XMLListObject* l = asList(core, anchorValue); l && l->numItems() == 1)
        anchor = l->getNodeAt(0);
    if (!anchor)
        return -1;
    // Nodes are compared by identity: a copy with the same name and content does not match.
    // Children a, b, c with anchor c give 2.
    for (uint32_t k = 0; k < parent->childCount(); ++k)
        if (parent->getChildAt(k) == anchor)
            return int32_t(k);
    return -1;
}

// Compatibility bits that change the inserting methods: bit 0 keeps
// strings as text, bit 20 moves an inserted child out of its old parent.
constexpr uint32_t kKeepStringsAsText = 1u << 0;
constexpr uint32_t kMoveInsertedChild = 1u << 20;

bool isXmlValue(TvmCore* core, Atom value)
{
    return core->atomToXML(value) || core->atomToXMLList(value);
}

// Whether markup strings given to the inserting methods are parsed.
bool parsesInsertedStrings(TvmCore* core)
{
    // Both conditions must hold: bit 0 clear and the content version flag unset. When either
    // fails, convertInserted and replace leave a string as plain text instead of running it
    // through toXML.
    return (core->currentCompatibilityFlags() & kKeepStringsAsText) == 0 && !core->contentVersionFlag();
}

// A Namespace value is handed back as the same object, which matters in removeNamespaceFrom, where
// the result is compared by pointer. Anything else, a null Namespace included, goes through
// newNamespace.
Namespace* toNamespace(TvmCore* core, Atom value)
{
    if (atomIsNamespace(value) && !atomIsNull(value))
        return atomPointer<Namespace>(value);
    return core->newNamespace(value, Namespace::kPublic);
}

bool isOneOf(uint32_t kind, uint32_t mask)
{
    // This test works only because node kinds are separate bits, so one kind can be checked
    // against several joined with |.
    return (kind & mask) != 0;
}

constexpr uint32_t kTextKinds = kE4XText | kE4XCData;
constexpr uint32_t kUnnamedKinds = kE4XText | kE4XCData | kE4XComment;

bool samePrefix(Atom a, Atom b)
{
    // Identical atoms match first, which is how two undefined prefixes compare equal. After that
    // only non-null strings can match, by their characters, so an undefined prefix never equals an
    // empty string.
    if (a == b)
        return true;
    if (!atomIsString(a) || !atomIsString(b) || atomIsNull(a) || atomIsNull(b))
        return false;
    return String::fromAtom(a)->equals(String::fromAtom(b));
}

bool isEmptyPrefix(Atom prefix)
{
    // An undefined or null prefix is not an empty one: only a real string of length zero answers
    // true. Callers that treat the two alike must test for both.
    return atomIsString(prefix) && !atomIsNull(prefix) && String::fromAtom(prefix)->isEmpty();
}

ArrayObject* newArray(Toplevel* toplevel, const std::vector<Atom>& values)
{
    return builtinlib::Array_class<ArrayClass>(toplevel)->newArrayFromValues(
        values.data(), uint32_t(values.size()));
}

} // namespace

// Prepares a value for appendChild, prependChild and the two insertChild methods. It may shorten a
// child list as a side effect, so callers run it before they read a child count or look up an
// anchor; a position taken earlier could be one too high.
Atom XMLObject::convertInserted(Atom value)
{
    TvmCore* core = this->core();
    // XML and XMLList values pass through untouched, so the caller inserts the given node itself
    // and not a copy. Everything else is turned into a string and then parsed.
    if (parsesInsertedStrings(core) && !isXmlValue(core, value))
        value = xmlClass()->toXML(core->atomToString(value)->toAtom())->toAtom();
    // With bit 20 set, an XML value is detached from its present parent before it is inserted
    // elsewhere, so it does not stay listed under both. A negative child index means there is no
    // position to delete from, and the node is left as it is.
    if (core->currentCompatibilityFlags() & kMoveInsertedChild) {
        if (XMLObject* x = asXml(core, value)) {
            E4XNode* child = x->node();
            const int32_t position = child->childIndex();
            if (position >= 0)
                child->parent()->deleteChildAt(uint32_t(position));
        }
    }
    return value;
}

// --- Names and text ----------------------------------------------------------------------

String* XMLObject::toString()
{
    E4XSerialiser serialiser(xmlClass(), m_publicNamespace);
    return serialiser.toString(m_node);
}

String* XMLObject::toXMLString()
{
    E4XSerialiser serialiser(xmlClass(), m_publicNamespace);
    return serialiser.toXMLString(m_node);
}

String* XMLObject::describeForDebugger() const
{
    E4XSerialiser serialiser(xmlClass(), m_publicNamespace);
    return serialiser.describeForDebugger(this, m_node);
}

bool XMLObject::hasOwnProperty(Atom p0)
{
    return hasE4X(toE4XName(p0));
}

// XML answers like a list of one item, so index 0 is the only enumerable property. The argument is
// compared as a string, so the number 0 and the string "0" both give true.
bool XMLObject::propertyIsEnumerable(Atom p0)
{
    return core()->atomToString(p0)->equalsLatin1("0");
}

String* XMLObject::nodeKind()
{
    return m_node->nodeKindString(core());
}

Atom XMLObject::localName()
{
    // Null covers two cases: a node that has no name at all, and one whose name carries no local
    // part.
    Multiname name;
    if (!getName(name) || !name.name())
        return kNullObjectAtom;
    return name.name()->toAtom();
}

Atom XMLObject::name()
{
    Multiname name;
    if (!getName(name))
        return kNullObjectAtom;
    return QNameObject::fromMultiname(builtinlib::QName_class<QNameClass>(toplevel()), name)->toAtom();
}

int32_t XMLObject::childIndex()
{
    return m_node->childIndex();
}

bool XMLObject::hasComplexContent()
{
    return m_node->hasComplexContent();
}

bool XMLObject::hasSimpleContent()
{
    return m_node->hasSimpleContent();
}

Atom XMLObject::parent()
{
    XMLObject* p = parentObject();
    return p ? p->toAtom() : kUndefinedAtom;
}

bool XMLObject::contains(Atom p0)
{
    // Identity is tested first, which spares the comparison of a tree with itself. Otherwise a
    // different XML object still counts as contained when its node is equal by equalsNode; a value
    // that asXml does not accept gives false.
    if (p0 == toAtom())
        return true;
    XMLObject* other = asXml(core(), p0);
    return other && m_node->equalsNode(toplevel(), core(), other->node());
}

XMLObject* XMLObject::copy()
{
    return deepCopyObject();
}

// --- Queries ------------------------------------------------------------------------------

XMLListObject* XMLObject::attribute(Atom p0)
{
    ScriptObject* qname = toplevel()->toAttributeName(p0);
    return getE4X(static_cast<QNameObject*>(qname)->name());
}

XMLListObject* XMLObject::attributes()
{
    return getE4X(toE4XName(core()->internStringLatin1("@*")->toAtom()));
}

XMLListObject* XMLObject::children()
{
    return getE4X(toE4XName(core()->charString('*')->toAtom()));
}

XMLListObject* XMLObject::child(Atom p0)
{
    uint32_t index;
    // A name that reads as an array index selects a child by position: child(1) and child("1")
    // both give a list holding the second child. An index past the end gives an empty list, not an
    // error. Other names go through the normal property lookup.
    if (core()->atomToString(p0)->toArrayIndex(index)) {
        XMLListObject* list = newList(kNullObjectAtom, nullptr);
        if (E4XNode* c = m_node->getChildAt(index))
            list->appendNode(c);
        return list;
    }
    return getE4X(toE4XName(p0));
}

XMLListObject* XMLObject::descendants(Atom p0)
{
    return descendantsE4X(toE4XName(p0));
}

XMLListObject* XMLObject::elements(Atom p0)
{
    const Multiname name = toE4XName(p0);
    XMLListObject* list = newList(toAtom(), nullptr);
    for (uint32_t i = 0; i < m_node->childCount(); ++i) {
        E4XNode* c = m_node->getChildAt(i);
        // The kind is tested as well as the name, so even a name that matches everything yields
        // elements only. Just the direct children are looked at; descendants is the deep search.
        if (c->getKind() == kE4XElement && xmlChildMatches(name, c, m_publicNamespace))
            list->appendNode(c);
    }
    return list;
}

XMLListObject* XMLObject::comments()
{
    XMLListObject* list = newList(toAtom(), nullptr);
    for (uint32_t i = 0; i < m_node->childCount(); ++i)
        if (m_node->getChildAt(i)->getKind() == kE4XComment)
            list->appendNode(m_node->getChildAt(i));
    return list;
}

XMLListObject* XMLObject::text()
{
    XMLListObject* list = newList(toAtom(), nullptr);
    for (uint32_t i = 0; i < m_node->childCount(); ++i)
        if (isOneOf(m_node->getChildAt(i)->getKind(), kTextKinds))
            list->appendNode(m_node->getChildAt(i));
    return list;
}

XMLListObject* XMLObject::processingInstructions(Atom p0)
{
    const Multiname name = toE4XName(p0);
    XMLListObject* list = newList(toAtom(), nullptr);
    // An attribute name can match no processing instruction, so the result is an empty list
    // without a walk over the children.
    if (name.isAttribute())
        return list;
    for (uint32_t i = 0; i < m_node->childCount(); ++i) {
        E4XNode* c = m_node->getChildAt(i);
        if (c->getKind() == kE4XProcessingInstruction && xmlNamedMatches(name, c, m_publicNamespace))
            list->appendNode(c);
    }
    return list;
}

// --- Namespaces ------------------------------------------------------------------------------

ArrayObject* XMLObject::inScopeNamespaces()
{
    RCList<Namespace*> inScope(core()->gc(), E4XSerialiser::kListCapacity);
    m_node->collectInScopeNamespaces(core(), inScope);
    std::vector<Atom> values;
    for (uint32_t i = 0; i < inScope.length(); ++i)
        values.push_back(inScope.get(i)->toAtom());
    // The result is never an empty array: a node with no namespace in scope reports the public
    // namespace.
    if (values.empty())
        values.push_back(toplevel()->publicNamespace()->toAtom());
    return newArray(toplevel(), values);
}

// Gives the namespaces this element adds to what its parent already has in scope. Nodes of other
// kinds give an empty array, and an element without a parent is compared with an empty list, so
// only the empty URI test can drop one of its entries.
ArrayObject* XMLObject::namespaceDeclarations()
{
    std::vector<Atom> values;
    if (m_node->getKind() != kE4XElement)
        return newArray(toplevel(), values);
    RCList<Namespace*> atParent(core()->gc(), E4XSerialiser::kListCapacity);
    if (E4XNode* p = m_node->parent())
        p->collectInScopeNamespaces(core(), atParent);
    for (uint32_t i = 0; i < m_node->numNamespaces(); ++i) {
        Namespace* ns = m_node->getNamespaces()->list.get(i);
        bool declared;
        // A prefixed declaration is left out only when the parent has the same prefix bound to the
        // same URI. If the parent binds a to u1 and this element binds a to u2, the entry is
        // reported, because the prefix has a new meaning here.
        if (atomIsString(ns->prefix()) && !isEmptyPrefix(ns->prefix())) {
            declared = true;
            for (uint32_t j = 0; j < atParent.length() && declared; ++j) {
                const Namespace* held = atParent.get(j);
                declared = !(samePrefix(held->prefix(), ns->prefix()) && held->uri() == ns->uri());
            }
        } else {
            // Without a usable prefix the URI alone decides. An empty URI is not reported, nor is
            // one the parent holds under whatever prefix: a parent with p bound to u hides an
            // unprefixed u declared here.
            declared = !ns->uri()->isEmpty();
            for (uint32_t j = 0; j < atParent.length() && declared; ++j)
                declared = atParent.get(j)->uri() != ns->uri();
        }
        if (declared)
            values.push_back(ns->toAtom());
    }
    return newArray(toplevel(), values);
}

Atom XMLObject::_namespace(Atom p0, int32_t p1)
{
    RCList<Namespace*> inScope(core()->gc(), E4XSerialiser::kListCapacity);
    m_node->collectInScopeNamespaces(core(), inScope);
    // A nonzero p1 means that p0 is a prefix to look up; otherwise p0 is ignored and the namespace
    // of the node's own name is returned. The lookup comes before the test of the kind, so it also
    // works on text and comments. An unknown prefix gives undefined, while a node without a name
    // gives null.
    if (p1) {
        String* prefix = core()->internString(core()->atomToString(p0));
        for (uint32_t i = 0; i < inScope.length(); ++i)
            if (samePrefix(inScope.get(i)->prefix(), prefix->toAtom()))
                return inScope.get(i)->toAtom();
        return kUndefinedAtom;
    }
    if (isOneOf(m_node->getKind(), kUnnamedKinds | kE4XProcessingInstruction))
        return kNullObjectAtom;
    Multiname name;
    if (!getName(name))
        return kNullObjectAtom;
    E4XSerialiser serialiser(xmlClass(), m_publicNamespace);
    return serialiser.getNamespaceFor(name, inScope)->toAtom();
}

XMLObject* XMLObject::addNamespace(Atom p0)
{
    Namespace* ns = toNamespace(core(), p0);
    m_node->addInScopeNamespace(core(), ns, m_publicNamespace);
    notifyNodeChange("namespaceAdded", ns->toAtom(), kUndefinedAtom);
    return this;
}

XMLObject* XMLObject::removeNamespace(Atom p0)
{
    if (m_node->getKind() != kE4XElement)
        return this;
    removeNamespaceFrom(toNamespace(core(), p0));
    return this;
}

// Removes ns from this element and then from the elements below it. A declaration that the
// element's own name or one of its attributes uses is kept, but this stops neither the walk into
// the children nor their own removals.
void XMLObject::removeNamespaceFrom(Namespace* ns)
{
    // The recursion follows the tree, as deep as the parser allows.
    core()->stackCheck(nullptr);
    E4XNamespaceList* declarations = m_node->getNamespaces();
    // Only the element's own declarations are collected, not those inherited from its ancestors,
    // so the usage test below is made against what this element itself declares.
    RCList<Namespace*> own(core()->gc(), E4XSerialiser::kListCapacity);
    for (uint32_t i = 0; i < m_node->numNamespaces(); ++i)
        own.add(declarations->list.get(i));
    E4XSerialiser serialiser(xmlClass(), m_publicNamespace);
    Multiname name;
    bool inUse = getName(name) && serialiser.getNamespaceFor(name, own) == ns;
    // The loop ends at the first attribute that uses the namespace, and does not run at all when
    // the element's name already does.
    for (uint32_t i = 0; i < m_node->attributeCount() && !inUse; ++i) {
        Multiname attributeName;
        inUse = m_node->getAttributeAt(i)->getName(attributeName, m_publicNamespace)
            && serialiser.getNamespaceFor(attributeName, own) == ns;
    }
    if (!inUse && declarations) {
        RCList<Namespace*>& list = declarations->list;
        for (uint32_t k = 0; k < list.length(); ++k) {
            const Namespace* held = list.get(k);
            if (held->uri() != ns->uri() && !String::equalsNullable(held->uri(), ns->uri()))
                continue;
            // A namespace with an undefined prefix matches on the URI alone, so the first
            // declaration with that URI goes. With a prefix given, both have to agree. The loop is
            // left right after removeAt, so at most one declaration is removed per element and no
            // shifted index is ever read.
            if (ns->prefix() == kUndefinedAtom || samePrefix(ns->prefix(), held->prefix())) {
                list.removeAt(k);
                break;
            }
            if (isEmptyPrefix(held->prefix()))
                break;
        }
    }
    // Children are handled before the notification below, so the deepest elements report first.
    // Each element visited reports namespaceRemoved, whether or not its list changed.
    for (uint32_t i = 0; i < m_node->childCount(); ++i) {
        E4XNode* child = m_node->getChildAt(i);
        if (child->getKind() == kE4XElement)
            wrap(child)->removeNamespaceFrom(ns);
    }
    notifyNodeChange("namespaceRemoved", ns->toAtom(), kUndefinedAtom);
}

void XMLObject::setNamespace(Atom p0)
{
    if (isOneOf(m_node->getKind(), kUnnamedKinds | kE4XProcessingInstruction))
        return;
    TvmCore* core = this->core();
    Namespace* ns = core->newNamespace(p0, Namespace::kPublic);
    Multiname previous;
    // The local name is kept and only the namespace is replaced.
    if (getName(previous))
        m_node->setName(core, previous.name(), ns);
    // An attribute's namespace is declared on the element that owns it, when there is one; other
    // nodes take the declaration themselves.
    if (m_node->getKind() == kE4XAttribute) {
        if (E4XNode* p = m_node->parent())
            p->addInScopeNamespace(core, ns, m_publicNamespace);
    } else {
        m_node->addInScopeNamespace(core, ns, m_publicNamespace);
    }
    notifyNodeChange("namespaceSet", ns->toAtom(), kUndefinedAtom);
}

// --- Names ------------------------------------------------------------------------------------

void XMLObject::setLocalName(Atom p0)
{
    if (isOneOf(m_node->getKind(), kUnnamedKinds))
        return;
    TvmCore* core = this->core();
    String* local;
    // From a QName only the local name is used; its URI has no effect here.
    if (ScriptObject* qname = core->atomToQName(p0))
        local = static_cast<QNameObject*>(qname)->getLocalName();
    else
        local = core->internString(core->atomToString(p0));
    // The name is checked before anything is changed, so an invalid one such as "1a" raises
    // TypeError 1117 and leaves the node as it was. Text, CDATA and comments have already
    // returned, so for them a bad name raises nothing.
    if (!core->isXMLName(local->toAtom()))
        toplevel()->throwTypeError1(errors::kError1117, local);
    Multiname previous;
    if (!getName(previous))
        return;
    // Starting from a copy of the old name keeps its namespace, so only the local part differs.
    // The old name itself is still needed for the notification.
    Multiname renamed = previous;
    renamed.setName(core->internString(local));
    m_node->setNameFromMultiname(core, &renamed);
    notifyNodeChange(
        "nameSet", local->toAtom(), previous.name() ? previous.name()->toAtom() : kUndefinedAtom);
}

void XMLObject::setName(Atom p0)
{
    if (isOneOf(m_node->getKind(), kUnnamedKinds))
        return;
    TvmCore* core = this->core();
    QNameClass* qnameClass = builtinlib::QName_class<QNameClass>(toplevel());
    Atom used = p0;
    if (ScriptObject* given = core->atomToQName(p0)) {
        auto* q = static_cast<QNameObject*>(given);
        // A QName with a null URI is reduced to its local name, so the new QName is built as if a
        // plain string had been given. The reduced value is also what the notification reports.
        if (atomIsNull(q->getUri()))
            used = q->getLocalName()->toAtom();
    }
    QNameObject* qname = QNameObject::fromName(qnameClass, used, false);
    String* local = qname->getLocalName();
    if (!core->isXMLName(local->toAtom()))
        toplevel()->throwTypeError1(errors::kError1117, local);
    Multiname previous;
    if (!getName(previous))
        return;
    // A processing instruction takes the local name only; a namespace in the given name is dropped
    // and none is declared.
    if (m_node->getKind() == kE4XProcessingInstruction) {
        m_node->setName(core, core->internString(local), nullptr);
    } else {
        const Multiname name = qname->name();
        Namespace* ns = name.singleNamespace();
        m_node->setName(core, core->internString(local), ns);
        const Atom uri = qname->getUri();
        // A declaration is added only for a namespace with a non-empty URI. A name in no namespace
        // is set without touching the declarations.
        if (ns && atomIsString(uri) && !atomIsNull(uri) && !String::fromAtom(uri)->isEmpty()) {
            if (m_node->getKind() == kE4XAttribute) {
                if (E4XNode* p = m_node->parent())
                    p->addInScopeNamespace(core, ns, m_publicNamespace);
            } else {
                m_node->addInScopeNamespace(core, ns, m_publicNamespace);
            }
        }
    }
    notifyNodeChange("nameSet", used, previous.name() ? previous.name()->toAtom() : kUndefinedAtom);
}

// --- Changes of children ------------------------------------------------------------------------

XMLObject* XMLObject::appendChild(Atom p0)
{
    const Atom value = convertInserted(p0);
    // The write goes through the list of all children, at the index just past the last one, so
    // three children mean index 3. The count is read after the conversion, which may have removed
    // a child of this very node.
    XMLListObject* children = this->children();
    children->setUintProperty(m_node->childCount(), value);
    return this;
}

XMLObject* XMLObject::prependChild(Atom p0)
{
    const Atom value = convertInserted(p0);
    insertValue(toplevel(), m_node, 0, value);
    notifyChildChange("nodeAdded", value, nullptr);
    return this;
}

Atom XMLObject::insertChildAfter(Atom p0, Atom p1)
{
    if (m_node->getKind() != kE4XElement)
        return kUndefinedAtom;
    TvmCore* core = this->core();
    // The conversion has to come before the anchor lookup. Take children a, b, c with bit 20 set,
    // and insert a after c: a is detached first, c is then found at 1, and the index is 2, the end
    // of b, c. Looked up earlier, c would be at 2 and the index 3, past the end.
    const Atom value = convertInserted(p1);
    uint32_t index = 0;
    // A null anchor means "after nothing", so the value becomes the first child. An anchor that is
    // not a child of this node gives undefined and inserts nothing.
    if (!atomIsNull(p0)) {
        const int32_t found = anchorPosition(core, m_node, p0);
        if (found < 0)
            return kUndefinedAtom;
        index = uint32_t(found) + 1;
    }
    insertValue(toplevel(), m_node, index, value);
    notifyChildChange("nodeAdded", value, nullptr);
    return toAtom();
}

Atom XMLObject::insertChildBefore(Atom p0, Atom p1)
{
    if (m_node->getKind() != kE4XElement)
        return kUndefinedAtom;
    TvmCore* core = this->core();
    const Atom value = convertInserted(p1);
    // A null anchor means "before nothing", so the value goes to the end. The count is taken after
    // the conversion for the same reason as in insertChildAfter.
    uint32_t index = m_node->childCount();
    if (!atomIsNull(p0)) {
        const int32_t found = anchorPosition(core, m_node, p0);
        if (found < 0)
            return kUndefinedAtom;
        index = uint32_t(found);
    }
    insertValue(toplevel(), m_node, index, value);
    notifyChildChange("nodeAdded", value, nullptr);
    return toAtom();
}

XMLObject* XMLObject::replace(Atom p0, Atom p1)
{
    if (m_node->getKind() != kE4XElement)
        return this;
    TvmCore* core = this->core();
    Toplevel* toplevel = this->toplevel();
    // The new value is complete before this node's children are changed, so a string that fails to
    // parse raises with the tree intact. XML and lists are deep-copied, unlike in the inserting
    // methods, so the caller's nodes stay where they are.
    Atom value;
    if (XMLObject* x = asXml(core, p1)) {
        value = x->deepCopyObject()->toAtom();
    } else if (XMLListObject* l = asList(core, p1)) {
        value = l->deepCopy()->toAtom();
    } else {
        value = core->atomToString(p1)->toAtom();
        if (parsesInsertedStrings(core))
            value = xmlClass()->toXML(value)->toAtom();
    }
    uint32_t index;
    // An index is tried first and replaces the child at that position. Any other p0 is taken as a
    // name, and the position then comes from removeLaterMatches; a negative one ends the call
    // without a replacement.
    if (core->atomToString(p0)->toArrayIndex(index)) {
        E4XNode* previous = replaceValue(toplevel, m_node, index, value, kUndefinedAtom);
        notifyChildChange("nodeChanged", value, previous);
        return this;
    }
    QNameObject* qname = QNameObject::fromName(builtinlib::QName_class<QNameClass>(toplevel), p0, false);
    const int32_t i = removeLaterMatches(qname->name());
    if (i < 0)
        return this;
    E4XNode* previous = replaceValue(toplevel, m_node, uint32_t(i), value, kUndefinedAtom);
    notifyChildChange(previous ? "nodeChanged" : "nodeAdded", value, previous);
    return this;
}

XMLObject* XMLObject::setChildren(Atom p0)
{
    // Assigning to the name * hands the work to the ordinary property write, with all children as
    // its target.
    putE4X(toE4XName(core()->charString('*')->toAtom()), p0);
    return this;
}

XMLObject* XMLObject::normalize()
{
    normalizeNode();
    return this;
}

// Joins each run of neighbouring text and CDATA nodes into its first node, drops runs that are
// empty or only white space, and does the same in the child elements. Comments and processing
// instructions stay, and they separate runs.
void XMLObject::normalizeNode()
{
    // The recursion follows the tree, as deep as the parser allows.
    TvmCore* core = this->core();
    core->stackCheck(nullptr);
    // Asked once per element, so that wrapper objects for removed or changed nodes are made only
    // when somebody in the chain is to be notified.
    const bool report = hasNotificationInChain(m_node);
    uint32_t i = 0;
    while (i < m_node->childCount()) {
        E4XNode* child = m_node->getChildAt(i);
        const uint32_t kind = child->getKind();
        if (kind == kE4XElement) {
            wrap(child)->normalizeNode();
            ++i;
            continue;
        }
        if (!isOneOf(kind, kTextKinds)) {
            ++i;
            continue;
        }
        String* previous = child->getValue();
        String* value = previous ? previous : core->emptyString();
        // The following node is always the one at i + 1, because each deletion moves the rest
        // down. With "a", "b", "c" at 0 to 2, index 1 is deleted twice and node 0 ends up with
        // "abc". A null value adds nothing, but its node is still removed.
        while (i + 1 < m_node->childCount() && isOneOf(m_node->getChildAt(i + 1)->getKind(), kTextKinds)) {
            E4XNode* next = m_node->getChildAt(i + 1);
            if (String* more = next->getValue())
                value = core->concatStrings(value, more);
            m_node->deleteChildAt(i + 1);
            if (report)
                notifyChildChange("nodeRemoved", wrap(next)->toAtom(), nullptr);
        }
        // White space is judged on the joined text, not on each piece: " " followed by "a" is kept
        // as " a", while " " on its own is removed. After the removal i stays put, since the next
        // child now has that index.
        if (value->isEmpty() || value->isWhitespace()) {
            m_node->deleteChildAt(i);
            if (report)
                notifyChildChange("nodeRemoved", wrap(child)->toAtom(), nullptr);
            continue;
        }
        // This compares pointers: a node that had no text neighbours still holds the same string,
        // so it is neither written nor reported.
        if (value != previous) {
            child->setValue(value);
            if (report)
                wrap(child)->notifyNodeChange(
                    "textSet", value->toAtom(), previous ? previous->toAtom() : kUndefinedAtom);
        }
        ++i;
    }
}

// --- Notification function ------------------------------------------------------------------------

FunctionObject* XMLObject::notification()
{
    return static_cast<FunctionObject*>(m_node->getNotification());
}

Atom XMLObject::setNotification(Atom p0)
{
    // Null clears the notification function. Any other value must be a Function, and that is
    // checked before the node is touched, so ArgumentError 1508 leaves the previous function in
    // place.
    ScriptObject* f = nullptr;
    if (!atomIsNull(p0)) {
        if (!builtinlib::Function_class<ClassClosure>(toplevel())->isInstance(p0))
            toplevel()->throwArgumentErrorName(errors::kError1508, "f");
        f = atomPointer<ScriptObject>(p0);
    }
    m_node->setNotification(core(), f, m_publicNamespace);
    return kUndefinedAtom;
}

} // namespace tvmplus
