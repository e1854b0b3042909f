// runtime/builtins/xml/E4XElementNode.cpp
#include "runtime/builtins/xml/E4XElementNode.h"

#include <functional>
#include <unordered_set>
#include <utility>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/xml/E4XLists.h"
#include "runtime/builtins/xml/E4XNodeExtra.h"
#include "runtime/builtins/xml/E4XTag.h"
#include "runtime/builtins/xml/E4XValueNode.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Undefined and null prefixes match by atom identity only. Two real strings match by content, so
// separately built copies of one prefix count as equal.
bool prefixesEqual(Atom a, Atom b)
{
    if (a == b)
        return true;
    if (!atomIsString(a) || !atomIsString(b) || atomIsNull(a) || atomIsNull(b))
        return false;
    return String::fromAtom(a)->equals(String::fromAtom(b));
}

using QualifiedName = std::pair<const String*, const String*>;
// Hashes the two addresses and not the characters, so both strings must be interned before they
// are put in the set; only then does equal text mean an equal key.
struct QualifiedNameHash {
    size_t operator()(const QualifiedName& q) const
    {
        return std::hash<const void*>()(q.first) * 31 + std::hash<const void*>()(q.second);
    }
};

// How a start-tag attribute name reads: "xmlns" or "xmlns:" and a
// prefix (the first five characters in any case) is a declaration.
enum class DeclarationName { None, Default, Prefixed, PrefixMissing };

DeclarationName declarationOf(const String* name)
{
    const int32_t n = name->length();
    if (n < 5 || !name->matchesLatin1IgnoreCase("xmlns", 5, 0))
        return DeclarationName::None;
    if (n == 5)
        return DeclarationName::Default;
    // Index 5 exists here because n is at least 6. "xmlnsfoo" has another character there and
    // stays an ordinary attribute; "xmlns:" has n == 6, so no prefix follows the colon; "xmlns:p"
    // has n == 7 and declares p.
    if (name->charCodeAt(5) != ':')
        return DeclarationName::None;
    return n == 6 ? DeclarationName::PrefixMissing : DeclarationName::Prefixed;
}

} // namespace

E4XElementNode* E4XElementNode::create(VHgc::GC* gc, E4XNode* parent)
{
    return new (gc, kNodeFlags) E4XElementNode(parent);
}

E4XElementNode::E4XElementNode(E4XNode* parent)
    : E4XNode(parent)
{
    reportCreation(".mem.xml.element");
}

E4XElementNode::~E4XElementNode()
{
    // The lists are collected objects of their own, so the fields are only cleared here and
    // nothing is freed through them.
    m_attributes = nullptr;
    m_namespaces = nullptr;
    m_children = 0;
}

bool E4XElementNode::gcTrace(VHgc::GC* gc, size_t cursor)
{
    E4XNode::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_attributes);
    // The tag bit is masked off so that the collector gets the true address, whether the word
    // holds a lone child or a list; an empty word gives null.
    gc->traceObjectPointer(reinterpret_cast<const void*>(m_children & ~kSingleChildTag));
    gc->traceObjectPointer(m_namespaces);
    return false;
}

// Every change to the children word outside the destructor comes through here, so that the store
// goes through storeField with this object as the owner.
void E4XElementNode::storeChildren(uintptr_t word)
{
    storeField(gc(), this, &m_children, word);
}

uint32_t E4XElementNode::attributeCount() const
{
    return m_attributes ? m_attributes->list.length() : 0;
}

E4XNode* E4XElementNode::getAttributeAt(uint32_t i) const
{
    // With no list the count is 0, so this range test also keeps the null m_attributes from being
    // read.
    return i < attributeCount() ? m_attributes->list.get(i) : nullptr;
}

uint32_t E4XElementNode::numNamespaces() const
{
    return m_namespaces ? m_namespaces->list.length() : 0;
}

uint32_t E4XElementNode::numChildren() const
{
    if (!m_children)
        return 0;
    // The tag has to be tested before the word is used as a list: childList() gives null while a
    // single child sits in the word.
    if (hasSingleChild())
        return 1;
    return childList()->list.length();
}

E4XNode* E4XElementNode::getChildAt(uint32_t i) const
{
    if (i >= numChildren())
        return nullptr;
    if (hasSingleChild())
        return singleChild();
    return childList()->list.get(i);
}

void E4XElementNode::clearChildren()
{
    storeChildren(0);
}

// Afterwards childList() is never null, which the index operations below rely on. A lone child
// moves into the new list as entry 0, so its index does not change.
void E4XElementNode::ensureChildList()
{
    if (hasSingleChild()) {
        E4XNode* only = singleChild();
        E4XNodeList* list = E4XNodeList::create(gc(), 2);
        list->list.add(only);
        storeChildren(reinterpret_cast<uintptr_t>(list));
    } else if (!m_children) {
        storeChildren(reinterpret_cast<uintptr_t>(E4XNodeList::create(gc(), 1)));
    }
}

// Replaces entry i, or appends when i equals the length; a larger i is ignored. The node's parent
// is left alone, so the caller sets it. Replacing a lone child stays in the word and makes no
// list.
void E4XElementNode::setChildAt(uint32_t i, E4XNode* node)
{
    if (i == 0 && hasSingleChild()) {
        storeChildren(reinterpret_cast<uintptr_t>(node) | kSingleChildTag);
        return;
    }
    ensureChildList();
    GCList<E4XNode*>& list = childList()->list;
    if (i == list.length())
        list.add(node);
    else if (i < list.length())
        list.set(i, node);
}

// An index past the end is clamped to the length and so appends: with 2 children, inserting at 7
// puts the node at 2. The parent is the caller's task.
void E4XElementNode::insertChildAt(uint32_t i, E4XNode* node)
{
    ensureChildList();
    GCList<E4XNode*>& list = childList()->list;
    list.insert(i < list.length() ? i : list.length(), node);
}

// Taking out the last child leaves an empty list and not a zero word; numChildren() gives 0 for
// both. The removed node keeps its parent pointer here, and deleteChildAt is the form that clears
// it.
void E4XElementNode::removeChildAt(uint32_t i)
{
    ensureChildList();
    GCList<E4XNode*>& list = childList()->list;
    if (i < list.length())
        list.removeAt(i);
}

// Unlike the index operations, this sets the parent itself. The first child goes into the word
// with the tag, the second makes the list, and later ones are added to it.
void E4XElementNode::appendChildNode(E4XNode* node)
{
    node->setParent(this);
    if (!m_children) {
        storeChildren(reinterpret_cast<uintptr_t>(node) | kSingleChildTag);
        return;
    }
    ensureChildList();
    childList()->list.add(node);
}

// The capacity counts only when the list is made; an existing list comes back unchanged. A request
// for 0 is raised to 1.
E4XNodeList* E4XElementNode::ensureAttributeList(uint32_t capacity)
{
    if (!m_attributes)
        storeField(gc(), this, &m_attributes, E4XNodeList::create(gc(), capacity ? capacity : 1));
    return m_attributes;
}

E4XNamespaceList* E4XElementNode::ensureNamespaceList(uint32_t capacity)
{
    if (!m_namespaces)
        storeField(gc(), this, &m_namespaces, E4XNamespaceList::create(gc(), capacity ? capacity : 1));
    return m_namespaces;
}

void E4XElementNode::addAttribute(E4XNode* node)
{
    ensureAttributeList(1)->list.add(node);
}

// The function can only be held in the extra record, so a node with a plain name is moved to one
// first. publicNamespace becomes the namespace of that plain name.
void E4XElementNode::setNotification(TvmCore* core, ScriptObject* function, Namespace* publicNamespace)
{
    ensureExtra(core, publicNamespace)->setNotification(function);
}

ScriptObject* E4XElementNode::getNotification() const
{
    return hasExtra() ? extra()->notification() : nullptr;
}

void E4XElementNode::addInScopeNamespace(TvmCore* core, Namespace* ns, Namespace* publicNamespace)
{
    if (!ns || ns->prefix() == kUndefinedAtom)
        return;
    const bool emptyPrefix = atomIsString(ns->prefix()) && !atomIsNull(ns->prefix())
        && String::fromAtom(ns->prefix())->isEmpty();
    Multiname name;
    const bool named = getName(name, publicNamespace);
    const Namespace* own = named ? name.namespaceAt(0) : nullptr;
    // An element whose own name is in no namespace takes no default declaration, since its
    // unprefixed name would then read as belonging to that URI.
    if (emptyPrefix && own && own->uri()->isEmpty())
        return;

    // The last declaration of the same prefix goes when its URI differs.
    if (const uint32_t n = numNamespaces()) {
        RCList<Namespace*>& list = m_namespaces->list;
        for (uint32_t i = n; i-- > 0;) {
            Namespace* held = list.get(i);
            if (!prefixesEqual(held->prefix(), ns->prefix()))
                continue;
            if (!String::equalsNullable(held->uri(), ns->uri()))
                list.removeAt(i);
            break;
        }
    }
    ensureNamespaceList(1)->list.add(ns);

    // The element and its attributes named with that prefix lose it.
    auto unprefixed = [&](const Namespace* from) {
        // Same URI, kind and version, but an undefined prefix: the name still means the same thing
        // and no longer claims a prefix that ns now binds.
        return Namespace::create(core->gc(), kUndefinedAtom, from->uri(), from->kind(), from->apiVersion());
    };
    if (own && prefixesEqual(own->prefix(), ns->prefix()))
        setName(core, name.name(), unprefixed(own));
    for (uint32_t i = 0, n = attributeCount(); i < n; ++i) {
        E4XNode* attribute = getAttributeAt(i);
        Multiname attributeName;
        if (!attribute->getName(attributeName, publicNamespace))
            continue;
        const Namespace* attributeNs = attributeName.namespaceAt(0);
        if (attributeNs && prefixesEqual(attributeNs->prefix(), ns->prefix()))
            attribute->setName(core, attributeName.name(), unprefixed(attributeNs));
    }
}

void E4XElementNode::copyTagAttributes(TvmCore* core, Toplevel* toplevel, const E4XTag& tag,
    Namespace* publicNamespace, const E4XDeclaringPath* path)
{
    // Both lists are dropped first, so the result comes from this tag alone and nothing is added
    // to earlier contents.
    storeField(gc(), this, &m_attributes, static_cast<E4XNodeList*>(nullptr));
    storeField(gc(), this, &m_namespaces, static_cast<E4XNamespaceList*>(nullptr));

    // First pass: declarations, and a count of the attributes.
    const uint32_t pairs = tag.attributeCount();
    // Serves only as the capacity of the list and the set, and as the test for leaving early; the
    // second pass decides again which pairs are attributes.
    uint32_t attributes = 0;
    for (uint32_t i = 0; i < pairs; ++i) {
        String* name = tag.attributeName(i);
        Atom prefix = kUndefinedAtom;
        switch (declarationOf(name)) {
        case DeclarationName::None:
            ++attributes;
            continue;
        case DeclarationName::PrefixMissing:
            toplevel->throwTypeError1(errors::kError1084, name);
        case DeclarationName::Default:
            prefix = core->emptyString()->toAtom();
            break;
        case DeclarationName::Prefixed:
            // Skips the six characters of "xmlns:", so "xmlns:p" gives the prefix "p".
            prefix = core->internSubstring(name, 6, name->length())->toAtom();
            break;
        }
        Namespace* ns
            = core->newNamespacePrefixed(prefix, tag.attributeValue(i)->toAtom(), Namespace::kPublic);
        if (ns)
            addInScopeNamespace(core, ns, publicNamespace);
        else
            ++attributes;
    }
    if (attributes == 0)
        return;
    E4XNodeList* list = ensureAttributeList(attributes);

    // Second pass: every pair that does not read as a declaration. A
    // qualified name is (interned local name, interned URI), so a set of
    // pointer pairs finds a repeat in one probe, whatever the tag's size.
    std::unordered_set<QualifiedName, QualifiedNameHash> seen;
    seen.reserve(attributes);
    for (uint32_t i = 0; i < pairs; ++i) {
        String* name = tag.attributeName(i);
        if (declarationOf(name) != DeclarationName::None)
            continue;
        // The attribute gets this element as its parent before its prefix is resolved, because the
        // lookup reaches the element's declarations through it. Those are complete by now, so in
        // <a p:x="1" xmlns:p="u"> the later declaration still binds p.
        E4XNode* attribute = E4XValueNode::create(gc(), kE4XAttribute, this, tag.attributeValue(i));
        Namespace* ns = attribute->resolvePrefix(core, toplevel, name, true, path);
        if (!ns)
            ns = publicNamespace;
        auto interned = [&](String* text) { return text->isInterned() ? text : core->internString(text); };
        // By now resolvePrefix has cut name down to its local part, so p:x and q:x clash when p
        // and q are bound to the same URI, though the written names differ.
        if (!seen.insert({ interned(name), interned(ns->uri()) }).second)
            toplevel->throwTypeError2(errors::kError1104, name, tag.text);
        attribute->setName(core, name, ns);
        list->list.add(attribute);
    }
}

} // namespace tvmplus
