// runtime/builtins/classes/XMLObject.h
//
// XMLObject: an instance of XML, a thin script object over one E4X node.
// Many objects may stand for one node; every search for "the same XML
// value" (child positions, insertion points, cycle checks) compares nodes.
// Names read from the node through this object report the public
// namespace of the code that made it.
//
// Property access follows E4X: names become XML names, a name that is an
// array index addresses the value as a one-item list (index 0 is the object
// itself; assigning by index is TypeError 1087), other names select
// attributes or children and answer a new XMLListObject. Changes made
// through this object are reported to the notification functions on the
// changed node and its ancestors, innermost first; an exception thrown by
// one of them leaves the change made and passes out of the operation.
//
// Invariants:
//  1. The node is never null and never changes.
//  2. The public namespace is a counted reference; the node is traced.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

class ArrayObject;
class E4XNode;
class FunctionObject;
class Namespace;
class XMLClass;
class XMLListObject;
class XMLListClass;

class XMLObject final : public ScriptObject {
public:
    // A new object of cls over node, reporting names in the running code's
    // public namespace.
    static XMLObject* create(XMLClass* cls, E4XNode* node);
    // The parsing constructor: text parsed under cls's settings, with
    // defaultNamespace (null: none) wrapping it as ToXML and ToXMLList need.
    // Null when the text holds nothing to parse.
    static XMLObject* parse(XMLClass* cls, String* text, Namespace* defaultNamespace);

    XMLObject(VTable* vtable, ScriptObject* delegate, E4XNode* node, Namespace* publicNamespace);
    ~XMLObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    E4XNode* node() const { return m_node; }
    Namespace* publicNamespace() const { return m_publicNamespace; }
    XMLClass* xmlClass() const;
    XMLListClass* xmlListClass() const;
    uint32_t kind() const;
    // The node's name in this object's public namespace; false without one.
    bool getName(Multiname& out) const;

    // A new object over node, with this object's public namespace.
    XMLObject* wrap(E4XNode* node) const;
    // A new object over a deep copy of the node.
    XMLObject* deepCopyObject() const;
    // A new object over the parent node; null without a parent.
    XMLObject* parentObject() const;
    // Releases the tree under the node at once (System.disposeXML).
    void dispose();
    // For the debugger: the debug name, the node kind and, for an element,
    // its start tag alone, e.g. "XML@1f2e0 element <a x=\"1\">".
    String* describeForDebugger() const;

    // --- Object protocol ------------------------------------------------------

    uint64_t memorySize() const override;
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
    // What getE4X finds under node (its attributes for an attribute name,
    // else its children), appended to into as bare nodes; pub is the
    // public namespace of the item node stands for.
    static void appendMatches(
        const E4XNode* node, const Multiname& name, Namespace* pub, XMLListObject* into);
    void putE4X(const Multiname& name, Atom value);
    bool deleteE4X(const Multiname& name);
    bool hasE4X(const Multiname& name);
    XMLListObject* descendantsE4X(const Multiname& name);
    // What descendantsE4X finds under node, appended to into as bare nodes.
    static void appendDescendants(
        TvmCore* core, const E4XNode* node, const Multiname& name, Namespace* pub, XMLListObject* into);
    // name made E4X form (the running code's default namespace added).
    Multiname toE4XName(const Multiname& name);
    Multiname toE4XName(Atom name);

    // --- Notifications ----------------------------------------------------------

    // Whether node or an ancestor has a notification function.
    static bool hasNotificationInChain(const E4XNode* node);
    // Reports a change of this object's node (target: a new object for it).
    void notifyNodeChange(const char* kind, Atom value, Atom detail);
    // Reports a change of a child: value must be an XML or XMLList value
    // (else nothing is sent); detail a new object for detailNode, or
    // undefined without one.
    void notifyChildChange(const char* kind, Atom value, const E4XNode* detailNode);
    // Calls the function of start and of each ancestor holding one,
    // innermost first, with (currentTarget, kind, target, value, detail).
    static void dispatchNotification(
        Toplevel* toplevel, E4XNode* start, XMLObject* target, const char* kind, Atom value, Atom detail);

    // --- Natives ------------------------------------------------------------------

    String* toString();
    bool hasOwnProperty(Atom p0);
    bool propertyIsEnumerable(Atom p0);
    XMLObject* addNamespace(Atom p0);
    XMLObject* appendChild(Atom p0);
    XMLListObject* attribute(Atom p0);
    XMLListObject* attributes();
    XMLListObject* child(Atom p0);
    int32_t childIndex();
    XMLListObject* children();
    XMLListObject* comments();
    bool contains(Atom p0);
    XMLObject* copy();
    XMLListObject* descendants(Atom p0);
    XMLListObject* elements(Atom p0);
    bool hasComplexContent();
    bool hasSimpleContent();
    ArrayObject* inScopeNamespaces();
    Atom insertChildAfter(Atom p0, Atom p1);
    Atom insertChildBefore(Atom p0, Atom p1);
    Atom localName();
    Atom name();
    Atom _namespace(Atom p0, int32_t p1);
    ArrayObject* namespaceDeclarations();
    String* nodeKind();
    XMLObject* normalize();
    Atom parent();
    XMLListObject* processingInstructions(Atom p0);
    XMLObject* prependChild(Atom p0);
    XMLObject* removeNamespace(Atom p0);
    XMLObject* replace(Atom p0, Atom p1);
    XMLObject* setChildren(Atom p0);
    void setLocalName(Atom p0);
    void setName(Atom p0);
    void setNamespace(Atom p0);
    XMLListObject* text();
    String* toXMLString();
    FunctionObject* notification();
    Atom setNotification(Atom p0);

    // --- Node values (E4X [[Insert]] and [[Replace]] of script values) ------

    // value (XML, XMLList or anything else as its string) inserted among
    // node's children at index.
    static void insertValue(Toplevel* toplevel, E4XNode* node, uint32_t index, Atom value);
    // value put at index of node's children (past the end appends); the
    // node that was there, or null. pastValue is the detail of a "textSet"
    // sent for a new text node that replaced nothing.
    static E4XNode* replaceValue(
        Toplevel* toplevel, E4XNode* node, uint32_t index, Atom value, Atom pastValue);

private:
    XMLListObject* newList(Atom target, const Multiname* property);
    // The value an inserting method stores (markup parsed under the
    // old-content switches; a child moved out of its parent under bit 20).
    Atom convertInserted(Atom value);
    // Removes every match of name below the lowest one, searching from the
    // last child; the lowest index, or -1.
    int32_t removeLaterMatches(const Multiname& name);
    void normalizeNode();
    void removeNamespaceFrom(Namespace* ns);
    XMLListObject* descendantsOf(const Multiname& name);

    E4XNode* m_node; // traced
    Namespace* m_publicNamespace; // counted
};

} // namespace tvmplus
