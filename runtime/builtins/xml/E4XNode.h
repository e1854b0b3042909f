// runtime/builtins/xml/E4XNode.h
//
// E4XNode: one node of an E4X tree (element, attribute, text, CDATA,
// comment, processing instruction). Script XML values point at nodes;
// nodes carry no script identity, so every search for "the same XML value"
// compares nodes.
//
// The name word (nameOrExtra): 0 no name; low bit 0 a counted pointer to
// the interned local name, whose namespace is the reader's public
// namespace; low bit 1 a pointer to an E4XNodeExtra record (name,
// namespace, notification function). A node that has a record keeps it.
//
// Invariants:
//  1. Only elements (E4XElementNode) have attributes, declarations and
//     children; the other kinds answer 0 or null to every list operation
//     and ignore every list change.
//  2. An attribute or child held by an element has it as parent, except
//     inside the operations below (which set the parent first) and after
//     unlinkTree.
//  3. Names are interned, so local names compare by pointer.
//  4. Strings, namespaces and functions in nodes are counted references;
//     the parent is traced but not counted (nodes are not counted objects).
//
// Operations that recurse over a tree (deepCopy, equalsNode, the
// serialiser) test the native stack; those that need no order of their own
// (unlinkTree, memorySize) walk the tree without recursion, so any depth
// the parser builds is safe.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/builtins/xml/E4XNodeKind.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class E4XNamespaceList;
class E4XNodeExtra;
class E4XNodeList;
class Multiname;
class Namespace;
class ScriptObject;
class String;
class Toplevel;
class TvmCore;
template <class T> class RCList;

class E4XNode;

// The elements that declare namespaces on the path above a node being
// built, outermost first.
struct E4XDeclaringPath {
    const E4XNode* const* elements;
    size_t count;
};

class E4XNode : public VHgc::GCFinalizedObject {
public:
    static constexpr uint32_t kNodeFlags
        = VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced;

    ~E4XNode() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Virtual operations: what elements and value kinds do differently ------

    virtual String* getValue() const { return nullptr; }
    virtual void setValue(String*) { }
    virtual uint32_t getKind() const = 0;
    virtual uint32_t attributeCount() const { return 0; }
    virtual E4XNodeList* getAttributes() const { return nullptr; }
    virtual E4XNode* getAttributeAt(uint32_t) const { return nullptr; }
    virtual uint32_t numNamespaces() const { return 0; }
    virtual E4XNamespaceList* getNamespaces() const { return nullptr; }
    virtual uint32_t numChildren() const { return 0; }
    // Null when i is not below the child count.
    virtual E4XNode* getChildAt(uint32_t) const { return nullptr; }
    virtual void clearChildren() { }
    // i = length appends.
    virtual void setChildAt(uint32_t, E4XNode*) { }
    virtual void insertChildAt(uint32_t, E4XNode*) { }
    virtual void removeChildAt(uint32_t) { }
    virtual void ensureChildList() { }
    // Appends; does not set the parent.
    virtual void addAttribute(E4XNode*) { }
    virtual void setNotification(TvmCore*, ScriptObject*, Namespace*) { }
    virtual ScriptObject* getNotification() const { return nullptr; }
    // ECMA-357 [[AddInScopeNamespace]].
    virtual void addInScopeNamespace(TvmCore*, Namespace*, Namespace*) { }
    // Sets node's parent to this element and appends it.
    virtual void appendChildNode(E4XNode*) { }

    uint32_t childCount() const { return numChildren(); }

    // --- Names ---------------------------------------------------------------

    // The qualified name (a plain name in publicNamespace); false when the
    // node has none. Attribute nodes give attribute names.
    bool getName(Multiname& out, Namespace* publicNamespace) const;
    // Interns name; a namespace that is null, the unnamed public one or
    // one with empty prefix and URI keeps the plain form, any other makes
    // an extra record. A node with a record writes into it.
    void setName(TvmCore* core, String* name, Namespace* ns);
    void setNameFromMultiname(TvmCore* core, const Multiname* name);
    // Splits name ("p:local") at its first colon, replaces it with the
    // local part and answers the namespace bound to p in scope: null for an
    // attribute without prefix, and for an element without prefix outside
    // any default declaration; "xml" binds the XML namespace under the
    // prefix "xml". TypeError 1084 for a leading or trailing colon or a
    // second one, 1083 for an unbound prefix.
    // With path (the declaring elements above a node being built), only the
    // node, an attribute's element and path are looked at: a deep document
    // then costs no walk over every ancestor per tag.
    Namespace* resolvePrefix(TvmCore* core, Toplevel* toplevel, String*& name, bool isAttribute,
        const E4XDeclaringPath* path = nullptr) const;
    // The namespaces in scope, innermost first, one per prefix, appended
    // to list (whose entries take part in the test).
    void collectInScopeNamespaces(TvmCore* core, RCList<Namespace*>& list) const;

    // --- Tree operations -----------------------------------------------------

    E4XNode* parent() const { return m_parent; }
    void setParent(E4XNode* parent);
    // ECMA-357 [[DeleteByIndex]]: detaches child index when it exists.
    void deleteChildAt(uint32_t index);
    // ECMA-357 [[Insert]] of nodes (what an XML or XMLList value holds):
    // each gets this element as parent and goes in at index + j, not copied.
    // TypeError 1118 when one is this element or an ancestor of it.
    void insertNodes(Toplevel* toplevel, uint32_t index, E4XNode* const* nodes, uint32_t count);
    // ECMA-357 [[Replace]] with a node of any kind but attribute (TypeError
    // 1118 for this element or an ancestor); index past the end appends.
    // Answers the node that was there, or null.
    E4XNode* replaceWithNode(Toplevel* toplevel, uint32_t index, E4XNode* node);
    // [[Replace]] with a new text node holding text.
    E4XNode* replaceWithText(TvmCore* core, uint32_t index, String* text);
    // Whether node is this node or one of its ancestors.
    bool isSelfOrAncestor(const E4XNode* node) const;

    // ECMA-357 [[DeepCopy]]: a parentless copy sharing value Strings and
    // namespaces; comments and PIs are left out as ignoreComments and
    // ignoreProcessingInstructions say now.
    E4XNode* deepCopy(TvmCore* core, Toplevel* toplevel, Namespace* publicNamespace, bool ignoreComments,
        bool ignorePIs) const;
    // ECMA-357 [[Equals]]: attributes in any order, children in order.
    bool equalsNode(Toplevel* toplevel, TvmCore* core, const E4XNode* other) const;
    bool hasSimpleContent() const;
    bool hasComplexContent() const;
    // Position among the parent's children; -1 for attributes and orphans.
    int32_t childIndex() const;
    String* nodeKindString(TvmCore* core) const;

    // Gives the tree under this node back at once: every descendant loses
    // its parent and children (the node keeps its own); each released node
    // is reported to the memory listener. Walks without recursion.
    void unlinkTree();
    // The bytes behind this node and everything under it.
    uint64_t memorySize() const;
    uint64_t treeMemorySize() const;

protected:
    explicit E4XNode(E4XNode* parent);
    // The memory listener hears of each new node with its category.
    void reportCreation(const char* category);

    static constexpr uintptr_t kExtraTag = 1;
    bool hasExtra() const { return (m_nameOrExtra & kExtraTag) != 0; }
    E4XNodeExtra* extra() const { return reinterpret_cast<E4XNodeExtra*>(m_nameOrExtra & ~kExtraTag); }
    String* plainName() const { return hasExtra() ? nullptr : reinterpret_cast<String*>(m_nameOrExtra); }
    // The extra record, made (holding the plain name in publicNamespace)
    // when there is none.
    E4XNodeExtra* ensureExtra(TvmCore* core, Namespace* publicNamespace);
    // The node's own share of memorySize.
    uint64_t ownMemorySize() const;

private:
    void storePlainName(String* name);

    E4XNode* m_parent = nullptr;
    uintptr_t m_nameOrExtra = 0;
};

} // namespace tvmplus
