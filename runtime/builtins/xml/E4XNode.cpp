// runtime/builtins/xml/E4XNode.cpp: names, prefixes, in-scope namespaces
// and the tree operations every node kind shares.
#include "runtime/builtins/xml/E4XNode.h"

#include <vector>

#include "gen/errors/ErrorIds.h"
#include "runtime/builtins/xml/E4XElementNode.h"
#include "runtime/builtins/xml/E4XLists.h"
#include "runtime/builtins/xml/E4XNodeExtra.h"
#include "runtime/builtins/xml/E4XValueNode.h"
#include "runtime/gc/MemoryListener.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// A prefix atom that is a non-empty String.
bool isNonEmptyPrefix(Atom prefix)
{
    // A string atom can still hold null, so that is ruled out before the String is read.
    return atomIsString(prefix) && !atomIsNull(prefix) && !String::fromAtom(prefix)->isEmpty();
}

bool samePrefix(Atom a, Atom b)
{
    if (a == b)
        return true;
    if (!atomIsString(a) || !atomIsString(b) || atomIsNull(a) || atomIsNull(b))
        return false;
    return String::fromAtom(a)->equals(String::fromAtom(b));
}

// Identical pointers settle the common case; otherwise the text is compared, with null URIs
// allowed on either side.
bool sameUri(const Namespace* a, const Namespace* b)
{
    return a->uri() == b->uri() || String::equalsNullable(a->uri(), b->uri());
}

} // namespace

E4XNode::E4XNode(E4XNode* parent)
{
    setParent(parent);
}

// Only a plain name is a counted reference held directly by the word, so only that is released.
// With the tag set the word points to a collected record, and releasing it as a String would be
// wrong.
E4XNode::~E4XNode()
{
    if (hasExtra()) {
        m_nameOrExtra = 0;
    } else {
        auto* name = reinterpret_cast<String*>(m_nameOrExtra);
        releaseFieldOfDying(this, &name);
        m_nameOrExtra = 0;
    }
    m_parent = nullptr;
}

bool E4XNode::gcTrace(VHgc::GC* gc, size_t)
{
    // Masking the tag lets one call trace both forms of the word, the plain String and the extra
    // record.
    gc->traceObjectPointer(reinterpret_cast<const void*>(m_nameOrExtra & ~kExtraTag));
    gc->traceObjectPointer(m_parent);
    return false;
}

void E4XNode::reportCreation(const char* category)
{
    if (VHgc::MemoryListener* listener = gc()->memoryListener()) [[unlikely]]
        listener->reportNamedObject(this, category, VHgc::GC::size(this));
}

// Changes only this node's upward pointer. The parent's child or attribute list is kept in step by
// the callers.
void E4XNode::setParent(E4XNode* parent)
{
    storeField(gc(), this, &m_parent, parent);
}

// --- Names ------------------------------------------------------------------------

void E4XNode::storePlainName(String* name)
{
    // The word holds the counted String itself (low bit clear).
    auto** field = reinterpret_cast<String**>(&m_nameOrExtra);
    storeCountedField(gc(), this, field, name);
}

// Moves a plain name into a new record and returns it; a node that already has one gets it back
// unchanged. A plain name carries no namespace, so publicNamespace is written beside it. An
// unnamed node gets a record with neither.
E4XNodeExtra* E4XNode::ensureExtra(TvmCore*, Namespace* publicNamespace)
{
    if (hasExtra())
        return extra();
    String* name = plainName();
    E4XNodeExtra* record = E4XNodeExtra::create(gc(), name, name ? publicNamespace : nullptr, nullptr);
    // The String is given up as a counted field before the tagged pointer goes in, because the
    // store that follows treats the word as a plain pointer. The record is made first, while the
    // word still holds the name.
    storePlainName(nullptr);
    storeField(gc(), this, &m_nameOrExtra, reinterpret_cast<uintptr_t>(record) | kExtraTag);
    return record;
}

// False means the node has no name, either because the word is zero or because its record holds
// none, and out is then untouched. A plain name is reported in the publicNamespace passed in, so
// two callers may see different namespaces for the same node.
bool E4XNode::getName(Multiname& out, Namespace* publicNamespace) const
{
    if (!m_nameOrExtra)
        return false;
    uint32_t flags = Multiname::kQualified;
    if (hasExtra()) {
        const E4XNodeExtra* record = extra();
        if (!record->name())
            return false;
        out = Multiname(record->ns(), record->name());
    } else {
        out = Multiname(publicNamespace, plainName());
    }
    if (getKind() == kE4XAttribute)
        flags |= Multiname::kAttribute;
    out.setFlags(flags);
    return true;
}

void E4XNode::setName(TvmCore* core, String* name, Namespace* ns)
{
    // Names are kept interned, so that equalsNode can compare them by pointer.
    if (name && !name->isInterned())
        name = core->internString(name);
    // Once a node has a record it keeps it, even for a null or plain name, since the record may
    // also hold the notification function.
    if (hasExtra()) {
        extra()->setName(name);
        extra()->setNamespace(ns);
        return;
    }
    if (!name && !ns) {
        storePlainName(nullptr);
        return;
    }
    // The short form fits when no information is lost: no namespace, the unnamed public one, or an
    // empty URI with an empty string prefix. An empty URI with an undefined prefix does not meet
    // the last test.
    const bool plain = !ns || ns->isUnnamedPublic()
        || (ns->uri()->isEmpty() && atomIsString(ns->prefix()) && !atomIsNull(ns->prefix())
            && String::fromAtom(ns->prefix())->isEmpty());
    if (plain) {
        storePlainName(name);
        return;
    }
    E4XNodeExtra* record = E4XNodeExtra::create(gc(), name, ns, nullptr);
    storePlainName(nullptr);
    storeField(gc(), this, &m_nameOrExtra, reinterpret_cast<uintptr_t>(record) | kExtraTag);
}

void E4XNode::setNameFromMultiname(TvmCore* core, const Multiname* name)
{
    if (!name) {
        setName(core, nullptr, nullptr);
        return;
    }
    setName(core, name->name(), name->namespaceAt(0));
}

// Splits name and finds the namespace its prefix is bound to. name is changed in place to the
// local part: "a:b" looks up "a" and leaves "b". A name without a colon is left as it is. Null
// means that no namespace applies, and the caller chooses what to use then.
Namespace* E4XNode::resolvePrefix(
    TvmCore* core, Toplevel* toplevel, String*& name, bool isAttribute, const E4XDeclaringPath* path) const
{
    // A qualified name has at most one colon, with a name on each side: a
    // name like "xml:a:b" is refused here, or it would be written back as
    // text that no longer parses.
    const int32_t colon = name->indexOfCharCode(':', 0, name->length());
    // Refuses ":b" (colon at 0), "a:" (colon 1, length 2) and "a:b:c" (a second colon found from
    // index 2).
    if (colon == 0
        || (colon > 0
            && (colon + 1 == name->length() || name->indexOfCharCode(':', colon + 1, name->length()) >= 0)))
        toplevel->throwTypeError1(errors::kError1084, name);
    String* prefix = core->emptyString();
    if (colon > 0) {
        prefix = core->internSubstring(name, 0, colon);
        name = core->internSubstring(name, colon + 1, name->length());
    }
    // A default declaration does not apply to attributes, so an unprefixed one never reaches the
    // search.
    if (isAttribute && prefix->isEmpty())
        return nullptr;

    // The first declaration of node that binds the prefix.
    auto declarationIn = [&](const E4XNode* node) -> Namespace* {
        const uint32_t n = node->numNamespaces();
        for (uint32_t i = 0; i < n; ++i) {
            Namespace* ns = node->getNamespaces()->list.get(i);
            const Atom p = ns->prefix();
            // An unprefixed name matches a declaration whose prefix is the empty string, null or
            // undefined; a prefixed one needs a string with equal text.
            const bool match = prefix->isEmpty()
                ? !isNonEmptyPrefix(p)
                : atomIsString(p) && !atomIsNull(p) && String::fromAtom(p)->equals(prefix);
            if (match)
                return ns;
        }
        return nullptr;
    };
    // With a path the enclosing elements come from it and not from parent pointers. It is read
    // from its last entry to its first, so the last one wins. An attribute has no declarations of
    // its own and looks at its element before the path.
    if (path) {
        if (Namespace* ns = declarationIn(this))
            return ns;
        if (getKind() == kE4XAttribute && parent())
            if (Namespace* ns = declarationIn(parent()))
                return ns;
        for (size_t i = path->count; i-- > 0;)
            if (Namespace* ns = declarationIn(path->elements[i]))
                return ns;
    } else {
        for (const E4XNode* node = this; node; node = node->parent())
            if (Namespace* ns = declarationIn(node))
                return ns;
    }
    // The prefix "xml" keeps its name, so the serialiser writes it back.
    if (prefix->equalsLatin1("xml"))
        return Namespace::create(core->gc(), core->constant(ConstantString::xml)->toAtom(),
            core->constant(ConstantString::xmlPrefixUri), Namespace::kPublic, core->currentApiVersion());
    // This comes after the search and the "xml" case, so only an unbound prefix raises 1083. name
    // is already the local part here.
    if (!prefix->isEmpty())
        toplevel->throwTypeError2(errors::kError1083, prefix, name);
    return nullptr;
}

// Walks from this node to the root, so a nearer declaration is in the list before a farther one
// and hides it: with p bound to u1 here and to u2 on the parent, only u1 is added. Entries the
// caller already put in the list hide others in the same way.
void E4XNode::collectInScopeNamespaces(TvmCore*, RCList<Namespace*>& list) const
{
    for (const E4XNode* node = this; node; node = node->parent()) {
        const uint32_t n = node->numNamespaces();
        for (uint32_t i = 0; i < n; ++i) {
            Namespace* ns = node->getNamespaces()->list.get(i);
            bool shadowed = false;
            for (uint32_t j = 0, m = list.length(); j < m && !shadowed; ++j) {
                const Namespace* held = list.get(j);
                // Without a prefix there is nothing to compare but the URI, so such a namespace is
                // left out when its URI is already listed.
                shadowed = ns->prefix() == kUndefinedAtom ? sameUri(held, ns)
                                                          : samePrefix(held->prefix(), ns->prefix());
            }
            if (!shadowed)
                list.add(ns);
        }
    }
}

// --- Tree operations ------------------------------------------------------------------

bool E4XNode::isSelfOrAncestor(const E4XNode* node) const
{
    for (const E4XNode* n = this; n; n = n->parent())
        if (n == node)
            return true;
    return false;
}

void E4XNode::deleteChildAt(uint32_t index)
{
    if (index >= numChildren())
        return;
    // The child has to be read before the removal, after which the index names its next sibling.
    if (E4XNode* child = getChildAt(index))
        child->setParent(nullptr);
    removeChildAt(index);
}

void E4XNode::insertNodes(Toplevel* toplevel, uint32_t index, E4XNode* const* nodes, uint32_t count)
{
    if (getKind() != kE4XElement || count == 0)
        return;
    // All nodes are checked before the first is inserted, so an error leaves the tree as it was.
    // Inserting this node or one of its ancestors would make a cycle, and the walks up and down
    // the tree would not end.
    for (uint32_t j = 0; j < count; ++j)
        if (isSelfOrAncestor(nodes[j]))
            toplevel->throwTypeError(errors::kError1118);
    if (numChildren() == 0) {
        auto* element = static_cast<E4XElementNode*>(this);
        element->ensureChildList();
    }
    for (uint32_t j = 0; j < count; ++j) {
        nodes[j]->setParent(this);
        // index + j keeps the nodes in their given order: two nodes at index 3 land at 3 and 4. An
        // index past the end appends.
        insertChildAt(index + j, nodes[j]);
    }
}

E4XNode* E4XNode::replaceWithNode(Toplevel* toplevel, uint32_t index, E4XNode* node)
{
    if (getKind() != kE4XElement)
        return nullptr;
    // Only elements take children, so no other kind of node can be an ancestor.
    if (node->getKind() == kE4XElement && isSelfOrAncestor(node))
        toplevel->throwTypeError(errors::kError1118);
    // An index past the end is pulled back to the end and an empty slot is appended there, so the
    // code below can treat it as a replacement. With 2 children, index 9 becomes 2 and the
    // returned previous node is null.
    if (index >= childCount()) {
        index = childCount();
        ensureChildList();
        setChildAt(index, nullptr);
    }
    E4XNode* previous = getChildAt(index);
    node->setParent(this);
    // Replacing a node by itself must not clear the parent set just above.
    if (previous && previous != node)
        previous->setParent(nullptr);
    setChildAt(index, node);
    return previous;
}

E4XNode* E4XNode::replaceWithText(TvmCore* core, uint32_t index, String* text)
{
    if (getKind() != kE4XElement)
        return nullptr;
    if (index >= childCount()) {
        index = childCount();
        ensureChildList();
        setChildAt(index, nullptr);
    }
    E4XNode* previous = getChildAt(index);
    // The text node is created with this element as its parent, so it needs no setParent call.
    E4XNode* node = E4XValueNode::create(core->gc(), kE4XText, this, text);
    if (previous)
        previous->setParent(nullptr);
    setChildAt(index, node);
    return previous;
}

E4XNode* E4XNode::deepCopy(
    TvmCore* core, Toplevel* toplevel, Namespace* publicNamespace, bool ignoreComments, bool ignorePIs) const
{
    // The copy recurses once per level of the tree, so the stack is checked on each entry.
    core->stackCheck(nullptr);
    VHgc::GC* gc = core->gc();
    const uint32_t kind = getKind();
    E4XNode* copy = kind == kE4XElement ? static_cast<E4XNode*>(E4XElementNode::create(gc, nullptr))
                                        : E4XValueNode::create(gc, kind, nullptr, getValue());
    Multiname name;
    // Reading and writing the name with the same publicNamespace carries it over in either form.
    // The copy has no parent, and a notification function is not carried over.
    if (getName(name, publicNamespace))
        copy->setName(core, name.name(), name.namespaceAt(0));
    if (kind != kE4XElement)
        return copy;

    auto* element = static_cast<E4XElementNode*>(copy);
    if (const uint32_t n = numNamespaces()) {
        RCList<Namespace*>& to = element->ensureNamespaceList(n)->list;
        // The Namespace objects themselves are shared with the source; only the list is new.
        // Inherited declarations are not gathered.
        for (uint32_t i = 0; i < n; ++i)
            to.add(getNamespaces()->list.get(i));
    }
    if (const uint32_t n = attributeCount()) {
        E4XNodeList* to = element->ensureAttributeList(n);
        for (uint32_t i = 0; i < n; ++i) {
            E4XNode* attribute
                = getAttributeAt(i)->deepCopy(core, toplevel, publicNamespace, ignoreComments, ignorePIs);
            // deepCopy returns a node without a parent, and adding to the list directly does not
            // set one.
            attribute->setParent(copy);
            to->list.add(attribute);
        }
    }
    if (const uint32_t n = numChildren()) {
        // Making the list first sends every append below to it. If all children are comments or
        // instructions that are skipped, it stays empty and counts as no children.
        copy->ensureChildList();
        for (uint32_t i = 0; i < n; ++i) {
            const E4XNode* child = getChildAt(i);
            const uint32_t childKind = child->getKind();
            if ((childKind == kE4XComment && ignoreComments)
                || (childKind == kE4XProcessingInstruction && ignorePIs))
                continue;
            copy->appendChildNode(
                child->deepCopy(core, toplevel, publicNamespace, ignoreComments, ignorePIs));
        }
    }
    return copy;
}

// Compares kind, name, value, attributes and children; namespace declarations and prefixes take no
// part. The cheap tests come first, so that most differing nodes are told apart before the
// recursion.
bool E4XNode::equalsNode(Toplevel* toplevel, TvmCore* core, const E4XNode* other) const
{
    core->stackCheck(nullptr);
    if (this == other)
        return true;
    if (getKind() != other->getKind())
        return false;
    Multiname a, b;
    // The reader's namespace does not matter: both plain names get the same.
    Namespace* pub = core->publicNamespace();
    const bool namedA = getName(a, pub);
    const bool namedB = other->getName(b, pub);
    if (namedA != namedB)
        return false;
    if (namedA) {
        const Namespace* na = a.namespaceAt(0);
        const Namespace* nb = b.namespaceAt(0);
        const bool sameNs = na == nb || (na && nb && String::equalsNullable(na->uri(), nb->uri()));
        // The pointer comparison is enough because setName interns every name.
        if (a.name() != b.name() || !sameNs || a.isAttribute() != b.isAttribute())
            return false;
    }
    if (attributeCount() != other->attributeCount() || numChildren() != other->numChildren())
        return false;
    const String* va = getValue();
    const String* vb = other->getValue();
    if (va != vb && (!va || !vb || !va->equals(vb)))
        return false;
    const uint32_t attributes = attributeCount();
    // Attributes may stand in any order, so each is sought among all of the other node's. Children
    // further down must match position by position.
    for (uint32_t i = 0; i < attributes; ++i) {
        bool found = false;
        for (uint32_t j = 0; j < attributes && !found; ++j)
            found = getAttributeAt(i)->equalsNode(toplevel, core, other->getAttributeAt(j));
        if (!found)
            return false;
    }
    const uint32_t children = numChildren();
    for (uint32_t i = 0; i < children; ++i)
        if (!getChildAt(i)->equalsNode(toplevel, core, other->getChildAt(i)))
            return false;
    return true;
}

// True for text, CDATA and attributes, and for an element without element children, including an
// empty one. A comment child does not change the answer.
bool E4XNode::hasSimpleContent() const
{
    const uint32_t kind = getKind();
    if (kind == kE4XComment || kind == kE4XProcessingInstruction)
        return false;
    for (uint32_t i = 0, n = numChildren(); i < n; ++i)
        if (getChildAt(i)->getKind() == kE4XElement)
            return false;
    return true;
}

// Not the plain opposite of hasSimpleContent: comments and processing instructions give false for
// both.
bool E4XNode::hasComplexContent() const
{
    if (getKind() != kE4XElement)
        return false;
    for (uint32_t i = 0, n = numChildren(); i < n; ++i)
        if (getChildAt(i)->getKind() == kE4XElement)
            return true;
    return false;
}

// Searches the parent's children from the start, so the cost grows with their number. -1 stands
// for a root, an attribute, or a node its parent does not list.
int32_t E4XNode::childIndex() const
{
    if (!m_parent || getKind() == kE4XAttribute)
        return -1;
    for (uint32_t i = 0, n = m_parent->numChildren(); i < n; ++i)
        if (m_parent->getChildAt(i) == this)
            return int32_t(i);
    return -1;
}

String* E4XNode::nodeKindString(TvmCore* core) const
{
    switch (getKind()) {
    case kE4XAttribute:
        return core->constant(ConstantString::attribute);
    // CDATA is reported as text, so a caller cannot tell the two apart by this string.
    case kE4XText:
    case kE4XCData:
        return core->constant(ConstantString::text);
    case kE4XComment:
        return core->constant(ConstantString::comment);
    case kE4XProcessingInstruction:
        return core->constant(ConstantString::processingInstruction);
    default:
        return core->constant(ConstantString::element);
    }
}

// --- Whole trees, without recursion ------------------------------------------------------

void E4XNode::unlinkTree()
{
    VHgc::MemoryListener* listener = gc()->memoryListener();
    // Depth first by an explicit stack: a node's attributes and children
    // are unlinked before it is reported, as the recursive form did.
    struct Pending {
        E4XNode* node;
        bool expanded;
    };
    std::vector<Pending> stack { { this, false } };
    while (!stack.empty()) {
        Pending& top = stack.back();
        E4XNode* node = top.node;
        // Each node is met twice: first to push its attributes and children, then, when they are
        // all gone from the stack, to be unlinked itself. The flag is set before the pushes
        // because push_back may move the entries and leave top dangling; node is a copy for the
        // same reason.
        if (!top.expanded) {
            top.expanded = true;
            for (uint32_t i = node->attributeCount(); i-- > 0;)
                stack.push_back({ node->getAttributeAt(i), false });
            for (uint32_t i = node->numChildren(); i-- > 0;)
                stack.push_back({ node->getChildAt(i), false });
            continue;
        }
        stack.pop_back();
        // The starting node keeps its parent and children, and attributes keep their element.
        // Every other node loses both links. Clearing the children is harmless to the walk, since
        // they were popped earlier.
        if (node != this && node->getKind() != kE4XAttribute) {
            node->setParent(nullptr);
            node->clearChildren();
        }
        if (listener)
            listener->reportDeallocation(node, VHgc::GC::size(node));
    }
}

// Counts this node with its name, namespace, value and declarations, but not its attributes or
// children, which memorySize visits as nodes of their own.
uint64_t E4XNode::ownMemorySize() const
{
    uint64_t size = VHgc::GC::size(this);
    if (hasExtra()) {
        const E4XNodeExtra* record = extra();
        size += VHgc::GC::size(record);
        if (record->name())
            size += record->name()->memorySize();
        if (record->ns())
            size += record->ns()->deepMemorySize();
        if (record->notification())
            size += record->notification()->memorySize();
    } else if (String* name = plainName()) {
        size += name->memorySize();
    }
    if (const String* value = getValue())
        size += value->memorySize();
    for (uint32_t i = 0, n = numNamespaces(); i < n; ++i)
        size += VHgc::GC::size(getNamespaces()->list.get(i));
    return size;
}

uint64_t E4XNode::memorySize() const
{
    uint64_t total = 0;
    // An explicit stack keeps a very deep tree from using up the call stack. The order of visits
    // does not matter to a sum.
    std::vector<const E4XNode*> stack { this };
    while (!stack.empty()) {
        const E4XNode* node = stack.back();
        stack.pop_back();
        total += node->ownMemorySize();
        for (uint32_t i = 0, n = node->attributeCount(); i < n; ++i)
            stack.push_back(node->getAttributeAt(i));
        for (uint32_t i = 0, n = node->numChildren(); i < n; ++i)
            stack.push_back(node->getChildAt(i));
    }
    return total;
}

// Climbs to the root first, so any node of one tree gives the same total.
uint64_t E4XNode::treeMemorySize() const
{
    const E4XNode* root = this;
    while (root->parent())
        root = root->parent();
    return root->memorySize();
}

} // namespace tvmplus
