// runtime/builtins/classes/XMLListObject.h
//
// XMLListObject: an instance of XMLList, the E4X list: XML items in order,
// with the target object and target property it came from, so that an
// assignment through an empty list can create the missing nodes.
//
// An entry of the item list is an XML object atom or a bare node: the
// E4XNode pointer tagged 7 (the number kind), never seen by script code.
// Query results hold bare nodes; getItem wraps one on first access and
// keeps the object in the entry, so one item always yields one object.
//
// After a single XML item is appended the target may be stale
// (targetPending); fixTargetObject brings it up to date before it is read.
//
// Invariants:
//  1. The target object is null or an XML or XMLList object, counted.
//  2. The target property's name and namespace are counted; a namespace
//     set is a plain reference. No name and no flags means none; no name
//     with flags the any-name.
#pragma once

#include <cstdint>

#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ArrayObject;
class E4XNode;
class Namespace;
class XMLClass;
class XMLListClass;
class XMLObject;

class XMLListObject final : public ScriptObject {
public:
    // A new empty list; targetProperty null for none.
    static XMLListObject* create(XMLListClass* cls, Atom targetObject, const Multiname* targetProperty);

    XMLListObject(VTable* vtable, ScriptObject* delegate);
    ~XMLListObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    XMLListClass* xmlListClass() const;
    XMLClass* xmlClass() const;

    // --- Items ------------------------------------------------------------------

    uint32_t numItems() const { return m_items.length(); }
    // E4X [[Append]]: a list's entries (and its target), an XML value, or
    // nothing for any other value.
    void append(Atom value);
    void appendNode(E4XNode* node);
    // The entries of list, leaving this list's target as it is.
    void appendEntries(const XMLListObject* list);
    // The item's object, wrapping a bare node on first access; null past
    // the end.
    XMLObject* getItem(uint32_t index);
    // The item's node; null past the end.
    E4XNode* getNodeAt(uint32_t index) const;
    void removeItemAt(uint32_t index);

    // --- Target -----------------------------------------------------------------

    Atom targetObject() const { return m_targetObject; }
    // False when there is none.
    bool targetProperty(Multiname& out) const;
    void fixTargetObject();
    // E4X [[ResolveValue]]: an XML or XMLList object, or null.
    ScriptObject* resolveValue();

    // E4X [[DeepCopy]].
    XMLListObject* deepCopy();
    // E4X [[Equals]] with value.
    bool equals(Atom value);
    // The items' markup, one per line.
    void writeXMLString(TextWriter& writer);

    // --- Object protocol ------------------------------------------------------

    // 0 before the constructor has finished (the late-report flag is set).
    uint64_t memorySize() const override;
    // The item storage, then the base object's buffers; nothing before the
    // constructor has finished (the late-report flag is set).
    void visitOwnedBuffers(OwnedBufferVisitor& visitor) const override;
    // Whether a size or buffer query came before the constructor finished.
    bool lateReportPending() const { return m_lateReport; }
    Atom getDescendants(const Multiname* name) override;
    Atom callProperty(const Multiname* name, int32_t argc, Atom* argv) override;
    Atom getAtomProperty(Atom name) override;
    void setAtomProperty(Atom name, Atom value) override;
    bool deleteAtomProperty(Atom name) override;
    bool hasAtomProperty(Atom name) override;
    Atom getMultinameProperty(const Multiname* name) override;
    void setMultinameProperty(const Multiname* name, Atom value) override;
    bool deleteMultinameProperty(const Multiname* name) override;
    bool hasMultinameProperty(const Multiname* name) override;
    Atom getUintProperty(uint32_t index) override;
    void setUintProperty(uint32_t index, Atom value) override;
    bool deleteUintProperty(uint32_t index) override;
    bool hasUintProperty(uint32_t index) override;
    // ToPrimitive is the text: a public valueOf or toString would name
    // children here.
    Atom defaultValue() override;
    String* defaultStringValue() override;
    Atom nextName(int32_t index) override;
    Atom nextValue(int32_t index) override;
    int32_t nextNameIndex(int32_t index) override;

    // --- E4X operations on names already in E4X form -----------------------

    XMLListObject* getE4X(const Multiname& name);
    void putE4X(const Multiname& name, Atom value);
    bool deleteE4X(const Multiname& name);
    bool hasE4X(const Multiname& name);
    XMLListObject* descendantsE4X(const Multiname& name);

    // --- Natives ------------------------------------------------------------------

    String* toString();
    bool hasOwnProperty(Atom p0);
    bool propertyIsEnumerable(Atom p0);
    XMLListObject* attribute(Atom p0);
    XMLListObject* attributes();
    XMLListObject* child(Atom p0);
    XMLListObject* children();
    XMLListObject* comments();
    bool contains(Atom p0);
    XMLListObject* copy();
    XMLListObject* descendants(Atom p0);
    XMLListObject* elements(Atom p0);
    bool hasComplexContent();
    bool hasSimpleContent();
    int32_t length();
    Atom name();
    XMLListObject* normalize();
    Atom parent();
    XMLListObject* processingInstructions(Atom p0);
    XMLListObject* text();
    String* toXMLString();
    XMLObject* addNamespace(Atom p0);
    XMLObject* appendChild(Atom p0);
    int32_t childIndex();
    ArrayObject* inScopeNamespaces();
    Atom insertChildAfter(Atom p0, Atom p1);
    Atom insertChildBefore(Atom p0, Atom p1);
    String* nodeKind();
    Atom _namespace(Atom p0, int32_t p1);
    Atom localName();
    ArrayObject* namespaceDeclarations();
    XMLObject* prependChild(Atom p0);
    XMLObject* removeNamespace(Atom p0);
    XMLObject* replace(Atom p0, Atom p1);
    XMLObject* setChildren(Atom p0);
    void setLocalName(Atom p0);
    void setName(Atom p0);
    void setNamespace(Atom p0);

private:
    static constexpr Atom kBareNodeTag = kNumberKind;
    static bool isBareNode(Atom entry) { return atomKind(entry) == kBareNodeTag; }
    static E4XNode* bareNode(Atom entry) { return reinterpret_cast<E4XNode*>(entry & ~Atom(7)); }
    static Atom bareEntry(E4XNode* node) { return reinterpret_cast<uintptr_t>(node) | kBareNodeTag; }

    void setTargetProperty(const Multiname* name);
    // The public namespace the item's object has, or would have when made.
    Namespace* publicNamespaceOfItem(uint32_t index) const;
    void putByIndex(uint32_t index, Atom value);
    bool deleteByIndex(uint32_t index);
    // The one item of a single-item method; TypeError 1086 naming method
    // for any other length.
    XMLObject* singleItem(const char* method);
    // A new list whose target object is this list.
    XMLListObject* newGathering(const Multiname* property);
    XMLListObject* newList(Atom target, const Multiname* property);

    Atom m_targetObject = kNullObjectAtom; // counted
    String* m_targetName = nullptr; // counted
    void* m_targetNamespace = nullptr; // a counted Namespace, or a NamespaceSet with kNamespaceSet
    uint32_t m_targetFlags = 0;
    bool m_targetPending = false;
    // Set once the constructor has finished: before that, size and buffer
    // queries (from a memory listener told of the new object) answer
    // nothing and set m_lateReport, and the constructor reports then.
    bool m_constructed = false;
    mutable bool m_lateReport = false;
    AtomList m_items;
};

} // namespace tvmplus
