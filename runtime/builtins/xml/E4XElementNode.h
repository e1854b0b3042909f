// runtime/builtins/xml/E4XElementNode.h
//
// E4XElementNode: an element, with its attribute nodes, its own namespace
// declarations (inherited ones are found by walking up) and its children.
//
// The children word: 0 no children; low bit 1 exactly one child, stored in
// the word itself; otherwise an E4XNodeList. The list is made only when a
// second child arrives or an index operation needs it, so the many
// elements with one text child make no list.
#pragma once

#include "runtime/builtins/xml/E4XNode.h"

namespace tvmplus {

struct E4XTag;

class E4XElementNode final : public E4XNode {
public:
    static E4XElementNode* create(VHgc::GC* gc, E4XNode* parent);
    ~E4XElementNode() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    uint32_t getKind() const override { return kE4XElement; }
    uint32_t attributeCount() const override;
    E4XNodeList* getAttributes() const override { return m_attributes; }
    E4XNode* getAttributeAt(uint32_t i) const override;
    uint32_t numNamespaces() const override;
    E4XNamespaceList* getNamespaces() const override { return m_namespaces; }
    uint32_t numChildren() const override;
    E4XNode* getChildAt(uint32_t i) const override;
    void clearChildren() override;
    void setChildAt(uint32_t i, E4XNode* node) override;
    void insertChildAt(uint32_t i, E4XNode* node) override;
    void removeChildAt(uint32_t i) override;
    void ensureChildList() override;
    void addAttribute(E4XNode* node) override;
    void setNotification(TvmCore* core, ScriptObject* function, Namespace* publicNamespace) override;
    ScriptObject* getNotification() const override;
    void addInScopeNamespace(TvmCore* core, Namespace* ns, Namespace* publicNamespace) override;
    void appendChildNode(E4XNode* node) override;

    // The namespace declarations and attribute nodes of a parsed start
    // tag: "xmlns" and "xmlns:p" (any case) declare through the core's
    // namespace factory (a declaration it refuses is skipped); the other
    // pairs become attributes named through resolvePrefix. TypeError 1084
    // for "xmlns:" alone, 1104 for a repeated qualified name (named with
    // tagName, as written).
    void copyTagAttributes(TvmCore* core, Toplevel* toplevel, const E4XTag& tag, Namespace* publicNamespace,
        const E4XDeclaringPath* path = nullptr);

    // The child list; null while the children fit the children word.
    E4XNodeList* getChildList() const { return childList(); }

    // The attribute list with room for capacity, made when there is none.
    E4XNodeList* ensureAttributeList(uint32_t capacity);
    // The declaration list with room for capacity, made when there is none.
    E4XNamespaceList* ensureNamespaceList(uint32_t capacity);

private:
    explicit E4XElementNode(E4XNode* parent);

    static constexpr uintptr_t kSingleChildTag = 1;
    bool hasSingleChild() const { return (m_children & kSingleChildTag) != 0; }
    E4XNode* singleChild() const { return reinterpret_cast<E4XNode*>(m_children & ~kSingleChildTag); }
    E4XNodeList* childList() const
    {
        return hasSingleChild() ? nullptr : reinterpret_cast<E4XNodeList*>(m_children);
    }
    void storeChildren(uintptr_t word);

    E4XNodeList* m_attributes = nullptr;
    E4XNamespaceList* m_namespaces = nullptr;
    uintptr_t m_children = 0;
};

} // namespace tvmplus
