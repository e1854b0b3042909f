// legacy/objects/LegacyXMLNode.h
//
// LegacyXMLNode: a node of the older script generation's XML tree, wrapped
// lazily by a legacy object of kind XMLNode (11) whose prototype is the
// global "XMLNode" class's.
//
// Text is not copied out of parsed source: a parsed node holds the whole
// source string and a (start, length) slice of it, cut on the first read;
// entity references of a text node are decoded on its first value read
// (text state 3 -> 2).
//
// Invariants:
//  1. A node is at most once in one parent's children, and its parent is
//     that parent. firstChild/nextSibling/previousSibling follow the list,
//     except that in version-5 content the declaration (4) and DOCTYPE (5)
//     placeholders are left out of the chain (their own links are null).
//  2. A node has a name only in text state 1 and a value only in states 2
//     and 3: assigning one removes the other.
//  3. The prefix, local name and namespace caches are cleared only when the
//     name is assigned.
//  4. No tree change makes a node its own ancestor.
//
// Nodes are collected objects, scanned for their pointers; the children
// live in a collected array that only the node refers to. The counted
// references (attributes, childNodes array, script object) are stored
// through the counting barrier and released by the destructor.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>

class CorePlayer;
class LegacyScriptObject;
class StringBuilder16;
class StringRep16;
struct XMLTag16Attribute;

class LegacyXMLNode : public VHgc::GCFinalizedObject {
public:
    enum : uint8_t { kTextNone = 0, kTextName = 1, kTextValue = 2, kTextUndecoded = 3 };
    enum : uint8_t { kElement = 1, kText = 3, kDeclarationPlaceholder = 4, kDoctypePlaceholder = 5 };

    static LegacyXMLNode* create(
        CorePlayer* player, uint8_t type, int32_t sliceStart, int32_t sliceLength, StringRep16* text);
    ~LegacyXMLNode() override;

    void init(uint8_t type, int32_t sliceStart, int32_t sliceLength, StringRep16* text, CorePlayer* player,
        LegacyScriptObject* scriptObject);

    void setName(StringRep16* name, bool clearSlice);
    void setValue(StringRep16* value);
    bool getName(StringRep16*& out);
    bool getValue(StringRep16*& out);
    bool getPrefix(StringRep16*& out);
    bool getLocalName(StringRep16*& out);
    bool getNamespaceURI(StringRep16*& out);

    LegacyScriptObject* getAttributesObject();
    // A copy of object's members in its insertion order; null: none.
    void setAttributesFrom(LegacyScriptObject* object);
    // The tokenizer's list, from its head.
    void addParsedAttributes(const XMLTag16Attribute* list);
    bool getAttribute(ScriptAtom name, StringRep16*& out);
    // The attributes object, or null while there is none.
    LegacyScriptObject* attributesObject() const { return m_attributes; }

    LegacyScriptObject* getChildNodesArray();
    void refreshChildNodes();
    // The cached wrapper; with create, one is made when allowed (types 4
    // and 5 get none outside version-5 content).
    LegacyScriptObject* getScriptObject(bool create);

    void appendChild(LegacyXMLNode* child);
    void insertBefore(LegacyXMLNode* child, LegacyXMLNode* before);
    void removeChild(LegacyXMLNode* child);
    void removeAllChildren();
    LegacyXMLNode* clone(bool deep);

    virtual void serialize(StringBuilder16& buffer);
    virtual bool isDocument() const { return false; }

    uint8_t nodeType() const { return m_nodeType; }
    uint8_t textState() const { return m_textState; }
    void setTextState(uint8_t state) { m_textState = state; }
    LegacyXMLNode* parent() const { return m_parent; }
    LegacyXMLNode* firstChild() const { return m_firstChild; }
    LegacyXMLNode* nextSibling() const { return m_nextSibling; }
    LegacyXMLNode* previousSibling() const { return m_previousSibling; }
    uint32_t childCount() const { return m_childCount; }
    LegacyXMLNode* childAt(uint32_t index) const
    {
        return index < m_childCount ? m_children[index] : nullptr;
    }
    StringRep16* textString() const { return m_text; }
    CorePlayer* player() const { return m_player; }
    // Whether node is this node or one of its ancestors.
    bool isSelfOrAncestor(const LegacyXMLNode* node) const;

protected:
    explicit LegacyXMLNode(CorePlayer* player);
    // The text that the slice names; false leaves out unchanged.
    bool resolveText(StringRep16*& out) const;
    void setTextRaw(StringRep16* text, uint8_t state, int32_t sliceStart, int32_t sliceLength);
    void dropAttributes();
    void clearLinks();

private:
    // The node with its text and attributes, without links or children.
    LegacyXMLNode* shallowCopy();
    // The node's own markup before and after its children.
    void openMarkup(StringBuilder16& buffer);
    void closeMarkup(StringBuilder16& buffer);
    void linkAt(uint32_t index);
    void insertAt(uint32_t index, LegacyXMLNode* child);
    void eraseAt(uint32_t index);
    int32_t indexOfChild(const LegacyXMLNode* child) const;
    void setLink(LegacyXMLNode*& field, LegacyXMLNode* value);
    void setString(StringRep16*& field, StringRep16* value);
    void setCounted(LegacyScriptObject*& field, LegacyScriptObject* value);

    CorePlayer* m_player;
    LegacyXMLNode* m_nextSibling = nullptr;
    LegacyXMLNode* m_previousSibling = nullptr;
    LegacyXMLNode* m_parent = nullptr;
    LegacyXMLNode* m_firstChild = nullptr;
    LegacyScriptObject* m_attributes = nullptr; // counted
    StringRep16* m_text = nullptr;
    int32_t m_sliceStart = 0;
    int32_t m_sliceLength = 0;
    uint8_t m_textState = kTextName;
    uint8_t m_nodeType = kElement;
    StringRep16* m_prefixCache = nullptr;
    StringRep16* m_localNameCache = nullptr;
    StringRep16* m_namespaceURICache = nullptr;
    LegacyScriptObject* m_childNodesArray = nullptr; // counted
    LegacyScriptObject* m_scriptObject = nullptr; // counted
    // A collected array of m_childCapacity entries.
    LegacyXMLNode** m_children = nullptr;
    uint32_t m_childCount = 0;
    uint32_t m_childCapacity = 0;
};

// The five markup characters as named references; the string is kept when
// it holds none of them.
void escapeText(CorePlayer* player, StringRep16*& string);
// Named and numeric references decoded; the text ends at a reference that
// decodes to 0.
void unescapeText(CorePlayer* player, StringRep16*& string);
// The namespace declared for prefix on node or its ancestors, newest
// attribute first; false leaves out unchanged.
bool findNamespaceForPrefix(LegacyXMLNode* node, StringRep16* prefix, StringRep16*& out);
// The prefix declared for uri, "" for a default declaration; null: none.
StringRep16* findPrefixForNamespace(LegacyXMLNode* node, StringRep16* uri);
