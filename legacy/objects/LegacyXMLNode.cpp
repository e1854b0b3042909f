// legacy/objects/LegacyXMLNode.cpp: the legacy XML node tree, its text
// escaping and its markup.
#include "legacy/objects/LegacyXMLNode.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyXMLDocument.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringBuilder16.h"
#include "player/core/legacy/StringRep16.h"
#include "player/xml/XMLParser16.h"
#include "player/xml/XMLTag16.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"

#include <cstring>
#include <vector>

using VHgc::GC;

namespace {

// These two types keep their slot in a parent's child list, but version-5 content skips them when
// linking siblings, and elsewhere they get no script wrapper.
bool isPlaceholder(uint8_t type)
{
    return type == LegacyXMLNode::kDeclarationPlaceholder || type == LegacyXMLNode::kDoctypePlaceholder;
}

// Makes a new string of length units beginning at start. It checks no bounds, so callers must have
// fitted the range to the text beforehand.
StringRep16* substring(CorePlayer* player, StringRep16* text, int32_t start, int32_t length)
{
    return StringRep16::fromUtf16N(player, text->getChars() + start, length, player->currentQMVVersion());
}

// The position of the first ':' that splits a name: one that is not its
// last character; -1 when none.
int32_t splitColon(const StringRep16* name)
{
    const char16_t* units = name->getChars();
    // Stopping one unit short keeps a trailing colon as part of the name: "a:b" splits at 1, "a:"
    // gives -1, and ":a" splits at 0 with an empty prefix.
    for (int32_t i = 0; i + 1 < name->length(); ++i)
        if (units[i] == u':')
            return i;
    return -1;
}

bool startsWith(const StringRep16* text, const char16_t* prefix, int32_t count)
{
    // The length test comes first so that memcmp, which counts bytes and so takes two per unit,
    // cannot read past a shorter text.
    return text->length() >= count && std::memcmp(text->getChars(), prefix, size_t(count) * 2) == 0;
}

bool sameText(const StringRep16* a, const char16_t* units, int32_t count)
{
    return a->length() == count && std::memcmp(a->getChars(), units, size_t(count) * 2) == 0;
}

// Walks node and its ancestors' attributes newest first; visit answers
// true to stop the walk.
template <class Visit> bool walkDeclarations(LegacyXMLNode* node, Visit visit)
{
    static constexpr char16_t kXmlns[] = u"xmlns";
    for (; node; node = node->parent()) {
        LegacyScriptObject* attributes = node->attributesObject();
        if (!attributes)
            continue;
        LegacyScriptObject::Iterator members;
        // Passing true asks for the newest member first, whereas setAttributesFrom passes false
        // for insertion order. The order decides which declaration wins when several on one node
        // match.
        LegacyScriptObject::beginIteration(members, attributes, true);
        while (LegacyMemberRecord* member = LegacyScriptObject::nextProperty(members)) {
            const ScriptAtom name = member->getName();
            if (!name.isText())
                continue;
            StringRep16* text = name.stringValue();
            if (!startsWith(text, kXmlns, 5))
                continue;
            // A name is a prefixed declaration only when something follows the colon, so "xmlns:a"
            // with 7 units is one, while "xmlns" and "xmlns:" count as default. Visitors rely on
            // this: when isDefault is false they may read from unit 6 and find at least one unit
            // there.
            const bool isDefault = text->length() < 7 || text->getChars()[5] != u':';
            if (visit(text, isDefault, member->value.resolved()))
                return true;
        }
    }
    return false;
}

} // namespace

LegacyXMLNode* LegacyXMLNode::create(
    CorePlayer* player, uint8_t type, int32_t sliceStart, int32_t sliceLength, StringRep16* text)
{
    // The flags have the collector scan the node for pointers and run its destructor, which the
    // counted references need.
    auto* node = new (player->gc(), VHgc::AllocHasPointers | VHgc::AllocFinalized) LegacyXMLNode(player);
    node->init(type, sliceStart, sliceLength, text, player, nullptr);
    return node;
}

LegacyXMLNode::LegacyXMLNode(CorePlayer* player)
    : m_player(player)
{
}

LegacyXMLNode::~LegacyXMLNode()
{
    // The three counted references must be given up here, because collecting the node's memory
    // does not by itself lower the counts of the objects they name.
    releasePointerOfDying(this, m_attributes);
    releasePointerOfDying(this, m_childNodesArray);
    releasePointerOfDying(this, m_scriptObject);
    // The children array is collected with the node; only the node
    // refers to it.
    m_children = nullptr;
}

void LegacyXMLNode::setLink(LegacyXMLNode*& field, LegacyXMLNode* value)
{
    // Pointer fields are stored through the barrier with this node as the container, so that an
    // incremental mark cannot miss a value placed in a node it has already scanned. A plain
    // assignment would bypass that.
    GC::getGC(this)->writeBarrier(this, &field, value);
}

void LegacyXMLNode::setString(StringRep16*& field, StringRep16* value)
{
    GC::getGC(this)->writeBarrier(this, &field, value);
}

void LegacyXMLNode::setCounted(LegacyScriptObject*& field, LegacyScriptObject* value)
{
    // Unlike the plain barrier, this one also adjusts reference counts: the new value gains a
    // reference and the old one loses its own. It must be paired with the releases in the
    // destructor.
    GC::getGC(this)->writeBarrierRC(this, &field, value);
}

void LegacyXMLNode::init(uint8_t type, int32_t sliceStart, int32_t sliceLength, StringRep16* text,
    CorePlayer* player, LegacyScriptObject* scriptObject)
{
    m_player = player;
    clearLinks();
    setLink(m_firstChild, nullptr);
    dropAttributes();
    setCounted(m_childNodesArray, nullptr);
    setCounted(m_scriptObject, nullptr);
    setString(m_prefixCache, nullptr);
    setString(m_localNameCache, nullptr);
    setString(m_namespaceURICache, nullptr);
    m_childCount = 0;
    m_nodeType = type;
    m_textState = type == kElement ? kTextName : kTextValue;
    m_sliceStart = sliceStart;
    m_sliceLength = sliceLength;
    setString(m_text, nullptr);
    if (text) {
        // The slice fields are already set above, so an element's name is assigned with clearSlice
        // false to keep them. A null text leaves m_text null, and getName and getValue then both
        // answer false.
        if (type == kElement)
            setName(text, false);
        else
            setTextRaw(text, kTextValue, sliceStart, sliceLength);
    }
    setCounted(m_scriptObject, scriptObject);
}

void LegacyXMLNode::setTextRaw(StringRep16* text, uint8_t state, int32_t sliceStart, int32_t sliceLength)
{
    // Text, state and slice are replaced together because the slice has meaning only for the
    // string it was measured on. The name caches are left alone here; only setName and init clear
    // them.
    setString(m_text, text);
    m_textState = state;
    m_sliceStart = sliceStart;
    m_sliceLength = sliceLength;
}

void LegacyXMLNode::clearLinks()
{
    setLink(m_nextSibling, nullptr);
    setLink(m_previousSibling, nullptr);
    setLink(m_parent, nullptr);
}

bool LegacyXMLNode::resolveText(StringRep16*& out) const
{
    // A nonzero length selects part of m_text: with "<a>hi</a>", start 3 and length 2 give "hi". A
    // range that does not fit leaves out as the caller set it, which is why getName and getValue
    // preset it to the empty string. The sum is formed in 64 bits so that large offsets cannot
    // overflow.
    if (m_sliceLength != 0) {
        if (m_sliceStart >= 0 && m_sliceLength > 0
            && int64_t(m_text->length()) >= int64_t(m_sliceStart) + m_sliceLength)
            out = substring(m_player, m_text, m_sliceStart, m_sliceLength);
        return true;
    }
    // With length 0 the start tells two cases apart: 0 means the whole string is the text, and
    // anything else means an empty slice inside a larger source.
    out = m_sliceStart != 0 ? m_player->emptyString16() : m_text;
    return true;
}

void LegacyXMLNode::setName(StringRep16* name, bool clearSlice)
{
    // All three caches derive from the name, so they go before the new one is stored; otherwise
    // getPrefix and its companions would keep answering for the old name.
    setString(m_prefixCache, nullptr);
    setString(m_localNameCache, nullptr);
    setString(m_namespaceURICache, nullptr);
    setString(m_text, name);
    m_textState = kTextName;
    // A caller that passes a complete name needs the slice cleared, or resolveText would cut the
    // new string with the old offsets.
    if (clearSlice)
        m_sliceStart = m_sliceLength = 0;
}

void LegacyXMLNode::setValue(StringRep16* value)
{
    setTextRaw(value, kTextValue, 0, 0);
}

bool LegacyXMLNode::getName(StringRep16*& out)
{
    if (m_textState != kTextName || !m_text)
        return false;
    out = m_player->emptyString16();
    return resolveText(out);
}

bool LegacyXMLNode::getValue(StringRep16*& out)
{
    if ((m_textState != kTextValue && m_textState != kTextUndecoded) || !m_text)
        return false;
    out = m_player->emptyString16();
    resolveText(out);
    // The decoded text replaces the source slice and the state becomes kTextValue, so decoding
    // happens once. A second pass would change the meaning: "&amp;lt;" decodes to "&lt;", which
    // must not become "<". The node also stops referring to the source string here.
    if (m_textState == kTextUndecoded && m_sliceLength != 0) {
        unescapeText(m_player, out);
        setTextRaw(out, kTextValue, 0, 0);
    }
    return true;
}

bool LegacyXMLNode::getPrefix(StringRep16*& out)
{
    if (m_prefixCache) {
        out = m_prefixCache;
        return true;
    }
    StringRep16* name = nullptr;
    if (!getName(name))
        return false;
    // For "soap:Body" the colon is at 4, so the prefix is the first 4 units. A name without a
    // splitting colon has the empty prefix, which is cached like any other and later matches
    // default declarations.
    const int32_t colon = splitColon(name);
    out = colon < 0 ? m_player->emptyString16() : substring(m_player, name, 0, colon);
    setString(m_prefixCache, out);
    return true;
}

bool LegacyXMLNode::getLocalName(StringRep16*& out)
{
    if (m_localNameCache) {
        out = m_localNameCache;
        return true;
    }
    StringRep16* name = nullptr;
    if (!getName(name))
        return false;
    const int32_t colon = splitColon(name);
    // With "soap:Body" this takes 9 - 4 - 1 = 4 units from position 5, giving "Body". Without a
    // colon the name string itself is shared, not copied.
    out = colon < 0 ? name : substring(m_player, name, colon + 1, name->length() - colon - 1);
    setString(m_localNameCache, out);
    return true;
}

bool LegacyXMLNode::getNamespaceURI(StringRep16*& out)
{
    if (m_namespaceURICache) {
        out = m_namespaceURICache;
        return true;
    }
    StringRep16* prefix = nullptr;
    if (!getPrefix(prefix))
        return false;
    // The empty string stands when no declaration matches, and that result is cached too. Changing
    // an xmlns attribute or moving the node afterwards therefore does not alter the answer until
    // the name is assigned again.
    out = m_player->emptyString16();
    findNamespaceForPrefix(this, prefix, out);
    setString(m_namespaceURICache, out);
    return true;
}

LegacyScriptObject* LegacyXMLNode::getAttributesObject()
{
    // The object is made on first demand. Code that only reads attributes tests m_attributes or
    // calls attributesObject instead, so that a mere look does not create an empty one.
    if (!m_attributes)
        setCounted(m_attributes, m_player->newLegacyObject(0));
    return m_attributes;
}

void LegacyXMLNode::dropAttributes()
{
    setCounted(m_attributes, nullptr);
}

void LegacyXMLNode::setAttributesFrom(LegacyScriptObject* object)
{
    dropAttributes();
    if (!object)
        return;
    // The members are read before any is written, so an object that is its
    // own source cannot change under the copy.
    std::vector<std::pair<ScriptAtom, ScriptAtom>> members;
    LegacyScriptObject::Iterator iterator;
    LegacyScriptObject::beginIteration(iterator, object, false);
    while (LegacyMemberRecord* member = LegacyScriptObject::nextProperty(iterator))
        members.emplace_back(member->getName(), member->value.resolved());
    // The object is created inside the loop, so a source without members leaves this node with no
    // attributes object at all.
    for (const auto& [name, value] : members)
        getAttributesObject()->setMember(name, value, 0);
}

void LegacyXMLNode::addParsedAttributes(const XMLTag16Attribute* list)
{
    dropAttributes();
    const int version = m_player->currentQMVVersion();
    for (const XMLTag16Attribute* each = list; each; each = each->next) {
        // Attribute names are interned because they serve as member keys; the values are ordinary
        // strings made for the current content version.
        const ScriptAtom name
            = m_player->internString16(each->name, int32_t(std::char_traits<char16_t>::length(each->name)));
        ScriptAtom value = ScriptAtom::undefined();
        value.setStringRep(StringRep16::fromUtf16(m_player, each->value, version));
        getAttributesObject()->setMember(name, value, 0);
    }
}

bool LegacyXMLNode::getAttribute(ScriptAtom name, StringRep16*& out)
{
    // A missing attribute, or no attributes object, answers false and leaves out untouched, so
    // callers can tell it from an attribute whose value is empty.
    LegacyMemberRecord* record = m_attributes ? m_attributes->findMember(name) : nullptr;
    if (!record)
        return false;
    out = m_player->valueToString16(record->value.resolved());
    return true;
}

LegacyScriptObject* LegacyXMLNode::getChildNodesArray()
{
    if (!m_childNodesArray) {
        ScriptAtom array = ScriptAtom::undefined();
        array.setNewArray(m_player);
        // The array must be stored before refreshing, since refreshChildNodes returns at once
        // while the field is null.
        setCounted(m_childNodesArray, array.objectValue());
        refreshChildNodes();
    }
    return m_childNodesArray;
}

void LegacyXMLNode::refreshChildNodes()
{
    if (!m_childNodesArray)
        return;
    // The same array is emptied and refilled, so a reference script already holds shows the new
    // children. Once the array exists, each successful tree change costs a pass over the whole
    // list and makes wrappers for children that lack one.
    m_childNodesArray->setLength(0, true);
    for (uint32_t i = 0; i < m_childCount; ++i) {
        LegacyXMLNode* child = m_children[i];
        LegacyScriptObject* object
            = isPlaceholder(child->m_nodeType) ? nullptr : child->getScriptObject(true);
        // A child without a wrapper is pushed as undefined and not skipped, so positions in the
        // script array match those in m_children.
        m_childNodesArray->push(object ? ScriptAtom::object(object) : ScriptAtom::undefined(), 4);
    }
}

LegacyScriptObject* LegacyXMLNode::getScriptObject(bool create)
{
    if (m_scriptObject || !create)
        return m_scriptObject;
    if (isPlaceholder(m_nodeType) && m_player->currentQMVVersion() != 5)
        return nullptr;
    LegacyScriptObject* object = m_player->newLegacyObject(0);
    if (isDocument()) {
        // A document built outside script (the bundle's resources, a save
        // slot) is wrapped as an XML object.
        m_player->setProtoFromGlobalClassName(object, "XML", false);
        attachXMLDocument(ScriptAtom::object(object), static_cast<LegacyXMLDocument*>(this));
        installXMLDocumentProperties(object);
    } else {
        m_player->setProtoFromGlobalClassName(object, "XMLNode", false);
        attachXMLNode(ScriptAtom::object(object), this);
    }
    installXMLNodeProperties(object);
    // Caching the wrapper makes later calls return the same object, so a node keeps one identity
    // in script.
    setCounted(m_scriptObject, object);
    return object;
}

bool LegacyXMLNode::isSelfOrAncestor(const LegacyXMLNode* node) const
{
    // A node without children is no one's ancestor; a fresh node from the
    // parser or a clone needs no walk up a tree as deep as its text.
    if (node && node->m_childCount == 0)
        return node == this;
    // The walk begins at this node itself, so a node also cannot be appended to itself. It runs up
    // the parent links until the root, whose parent is null.
    for (const LegacyXMLNode* each = this; each; each = each->m_parent)
        if (each == node)
            return true;
    return false;
}

int32_t LegacyXMLNode::indexOfChild(const LegacyXMLNode* child) const
{
    for (uint32_t i = 0; i < m_childCount; ++i)
        if (m_children[i] == child)
            return int32_t(i);
    return -1;
}

void LegacyXMLNode::insertAt(uint32_t index, LegacyXMLNode* child)
{
    // Handles only the array and count; the caller sets the parent and then calls linkAt for the
    // sibling chain. The index must not exceed m_childCount, and an index equal to it appends.
    GC* gc = GC::getGC(this);
    if (m_childCount == m_childCapacity) {
        // Doubling; a list past the implementation limit ends in the
        // heap's too-large abort.
        const uint64_t capacity = m_childCapacity ? uint64_t(m_childCapacity) * 2 : 4;
        if (capacity > (uint64_t(1) << 28))
            VHgc::abortTooLargeAllocation();
        // The new array is filled completely before m_children points to it. The barriers name
        // grown as the container, because the pointers live in that array and not in the node.
        auto** grown = static_cast<LegacyXMLNode**>(
            gc->alloc(size_t(capacity) * sizeof(LegacyXMLNode*), VHgc::AllocHasPointers | VHgc::AllocZero));
        for (uint32_t i = 0; i < m_childCount; ++i)
            gc->writeBarrier(grown, &grown[i], m_children[i]);
        gc->writeBarrier(this, &m_children, grown);
        m_childCapacity = uint32_t(capacity);
    }
    // Shifting runs from the end so that no entry is overwritten before it is moved: inserting x
    // at 1 in [a, b, c] moves c, then b, and gives [a, x, b, c].
    for (uint32_t i = m_childCount; i > index; --i)
        gc->writeBarrier(m_children, &m_children[i], m_children[i - 1]);
    gc->writeBarrier(m_children, &m_children[index], child);
    ++m_childCount;
}

void LegacyXMLNode::eraseAt(uint32_t index)
{
    GC* gc = GC::getGC(this);
    for (uint32_t i = index; i + 1 < m_childCount; ++i)
        gc->writeBarrier(m_children, &m_children[i], m_children[i + 1]);
    --m_childCount;
    // The count is already lowered, so this is the vacated last slot. Clearing it keeps the spare
    // capacity from holding a removed node alive.
    gc->writeBarrier(m_children, &m_children[m_childCount], static_cast<LegacyXMLNode*>(nullptr));
}

void LegacyXMLNode::linkAt(uint32_t index)
{
    // The node must already be in m_children at this index, because its neighbours are found by
    // position. Links are updated on both sides, so the neighbours' chain stays consistent in
    // either direction.
    LegacyXMLNode* node = m_children[index];
    LegacyXMLNode* previous = nullptr;
    LegacyXMLNode* next = nullptr;
    if (m_player->currentQMVVersion() == 5) {
        if (isPlaceholder(node->m_nodeType)) {
            node->setLink(node->m_nextSibling, nullptr);
            node->setLink(node->m_previousSibling, nullptr);
            return;
        }
        // The search passes over placeholders in both directions. For [declaration, a, b] and
        // index 1, no previous node is found, so a becomes m_firstChild, and b becomes its next
        // sibling.
        for (uint32_t i = index; i-- > 0 && !previous;)
            if (!isPlaceholder(m_children[i]->m_nodeType))
                previous = m_children[i];
        for (uint32_t i = index + 1; i < m_childCount && !next; ++i)
            if (!isPlaceholder(m_children[i]->m_nodeType))
                next = m_children[i];
    } else {
        previous = index > 0 ? m_children[index - 1] : nullptr;
        next = index + 1 < m_childCount ? m_children[index + 1] : nullptr;
    }
    node->setLink(node->m_previousSibling, previous);
    if (previous)
        previous->setLink(previous->m_nextSibling, node);
    else
        setLink(m_firstChild, node);
    node->setLink(node->m_nextSibling, next);
    if (next)
        next->setLink(next->m_previousSibling, node);
}

void LegacyXMLNode::appendChild(LegacyXMLNode* child)
{
    // Refusing this node and its ancestors is what keeps the parent links free of cycles; the
    // upward walks, which end only at a null parent, depend on it.
    if (!child || isSelfOrAncestor(child))
        return;
    if (child->m_parent) {
        // A node that is already a child here stays in place: appending it again does not move it
        // to the end.
        if (child->m_parent == this)
            return;
        // The old parent gives the node up first. Its removeChild clears the child's links, so it
        // has to run before the new parent is set.
        child->m_parent->removeChild(child);
    }
    insertAt(m_childCount, child);
    child->setLink(child->m_parent, this);
    linkAt(m_childCount - 1);
    refreshChildNodes();
}

void LegacyXMLNode::insertBefore(LegacyXMLNode* child, LegacyXMLNode* before)
{
    if (!before) {
        appendChild(child);
        return;
    }
    // Nothing changes when before belongs to another parent or when child is already in this list,
    // so this call cannot reorder siblings.
    if (!child || before->m_parent != this || child->m_parent == this || isSelfOrAncestor(child))
        return;
    if (child->m_parent)
        child->m_parent->removeChild(child);
    child->setLink(child->m_parent, this);
    // The position is looked up just before the insertion, after the child has left its old
    // parent. The new node takes the place of before, which moves one slot up.
    const int32_t found = indexOfChild(before);
    const uint32_t index = found < 0 ? m_childCount : uint32_t(found);
    insertAt(index, child);
    linkAt(index);
    refreshChildNodes();
}

void LegacyXMLNode::removeChild(LegacyXMLNode* child)
{
    if (!child || child->m_parent != this)
        return;
    const int32_t index = indexOfChild(child);
    if (index < 0)
        return;
    if (m_childCount == 1) {
        setLink(m_firstChild, nullptr);
    } else {
        // The neighbours are joined before the child's own links are cleared. A version-5
        // placeholder has null links and is not m_firstChild, so removing it leaves the chain as
        // it was.
        LegacyXMLNode* previous = child->m_previousSibling;
        LegacyXMLNode* next = child->m_nextSibling;
        if (previous)
            previous->setLink(previous->m_nextSibling, next);
        else if (m_firstChild == child)
            setLink(m_firstChild, next);
        if (next)
            next->setLink(next->m_previousSibling, previous);
    }
    eraseAt(uint32_t(index));
    child->clearLinks();
    refreshChildNodes();
}

void LegacyXMLNode::removeAllChildren()
{
    // Links go first, while the array still names the children. Entries are then dropped from the
    // end, where eraseAt has nothing to shift.
    for (uint32_t i = 0; i < m_childCount; ++i)
        m_children[i]->clearLinks();
    while (m_childCount)
        eraseAt(m_childCount - 1);
    setLink(m_firstChild, nullptr);
    refreshChildNodes();
}

LegacyXMLNode* LegacyXMLNode::shallowCopy()
{
    LegacyXMLNode* copy = create(m_player, m_nodeType, 0, 0, nullptr);
    StringRep16* text = m_text;
    // A whole-string text is duplicated, but a sliced one is shared: its string may be the entire
    // parsed source, and copying that for each node would be costly. The state and slice are
    // carried over, so an undecoded text stays undecoded in the copy.
    if (text && m_sliceLength == 0)
        text = StringRep16::fromUtf16N(
            m_player, text->getChars(), text->length(), m_player->currentQMVVersion());
    copy->setTextRaw(text, m_textState, m_sliceStart, m_sliceLength);
    copy->setAttributesFrom(m_attributes);
    return copy;
}

LegacyXMLNode* LegacyXMLNode::clone(bool deep)
{
    LegacyXMLNode* root = shallowCopy();
    if (!deep)
        return root;
    // Without recursion, for trees as deep as their text is long. Every
    // node met stays reachable: the sources from this node, the copies from
    // the root copy, which each is appended to as it is made; copying runs
    // no script.
    std::vector<std::pair<LegacyXMLNode*, LegacyXMLNode*>> pending { { this, root } };
    while (!pending.empty()) {
        const auto [source, copy] = pending.back();
        pending.pop_back();
        // Children are appended in source order, so siblings keep their order although the pending
        // stack takes the last pair first. Each copy is childless when appended, which lets
        // isSelfOrAncestor answer without walking up.
        for (uint32_t i = 0; i < source->m_childCount; ++i) {
            LegacyXMLNode* childCopy = source->m_children[i]->shallowCopy();
            copy->appendChild(childCopy);
            pending.emplace_back(source->m_children[i], childCopy);
        }
    }
    return root;
}

void LegacyXMLNode::openMarkup(StringBuilder16& buffer)
{
    if (m_nodeType != kElement) {
        StringRep16* value = nullptr;
        // The value is escaped in a local reference, so the node's stored text stays decoded. A
        // node with no value writes nothing.
        if (getValue(value)) {
            escapeText(m_player, value);
            buffer.appendString(value);
        }
        return;
    }
    StringRep16* name = nullptr;
    // An element without a name writes no opening or closing tag, but serialize still visits its
    // children.
    const bool named = getName(name);
    if (named) {
        buffer.appendChar(u'<');
        buffer.appendString(name);
    }
    if (m_attributes) {
        LegacyScriptObject::Iterator members;
        // Newest first, so attributes are written in the reverse of the order in which they were
        // added.
        LegacyScriptObject::beginIteration(members, m_attributes, true);
        while (LegacyMemberRecord* member = LegacyScriptObject::nextProperty(members)) {
            StringRep16* value = m_player->valueToString16(member->value.resolved());
            escapeText(m_player, value);
            buffer.appendChar(u' ');
            buffer.appendString(m_player->valueToString16(member->getName()));
            buffer.appendChars(u"=\"", 2);
            buffer.appendString(value);
            buffer.appendChar(u'"');
        }
    }
    // A childless element closes itself, as in <a />, and closeMarkup then writes nothing; one
    // with children ends its opening tag here and needs the later </a>.
    if (named)
        buffer.appendChars(m_childCount > 0 ? u">" : u" />", m_childCount > 0 ? 1 : 3);
}

void LegacyXMLNode::closeMarkup(StringBuilder16& buffer)
{
    StringRep16* name = nullptr;
    if (m_nodeType != kElement || m_childCount == 0 || !getName(name))
        return;
    buffer.appendChars(u"</", 2);
    buffer.appendString(name);
    buffer.appendChar(u'>');
}

void LegacyXMLNode::serialize(StringBuilder16& buffer)
{
    // Depth-first without recursion: a parsed tree may nest as deep as its
    // text is long. The nodes of the path live in a collected array (this
    // frame's local refers to it), since an attribute's text may run
    // script that detaches them from the tree.
    GC* gc = GC::getGC(this);
    // Entry d holds the index of the next child to visit for nodes[d]; the two arrays together
    // form the stack. For <a><b /></a> it grows to two entries while b is handled, then shrinks to
    // none.
    std::vector<uint32_t> next;
    uint32_t capacity = 16;
    auto** nodes = static_cast<LegacyXMLNode**>(
        gc->alloc(capacity * sizeof(LegacyXMLNode*), VHgc::AllocHasPointers | VHgc::AllocZero));
    openMarkup(buffer);
    gc->writeBarrier(nodes, &nodes[0], this);
    next.push_back(0);
    while (!next.empty()) {
        const size_t depth = next.size() - 1;
        LegacyXMLNode* node = nodes[depth];
        // The child count is read again on each turn, so the index stays within the list even if
        // script shortened it meanwhile. Nodes other than elements finish at once, and any
        // children they have are not written.
        if (node->m_nodeType != kElement || next[depth] >= node->m_childCount) {
            if (node->m_nodeType == kElement)
                node->closeMarkup(buffer);
            // Clearing the slot lets the collector reclaim a finished node that script has
            // detached.
            gc->writeBarrier(nodes, &nodes[depth], static_cast<LegacyXMLNode*>(nullptr));
            next.pop_back();
            continue;
        }
        // The index moves on before the child's markup is written, so returning to this level
        // continues with the following child.
        LegacyXMLNode* child = node->m_children[next[depth]++];
        child->openMarkup(buffer);
        // Room is made before the child is stored at nodes[next.size()]: with 16 levels in use the
        // array doubles to 32. The size limit is tested before the doubling.
        if (next.size() == capacity) {
            if (capacity > (uint32_t(1) << 28))
                VHgc::abortTooLargeAllocation();
            auto** grown = static_cast<LegacyXMLNode**>(gc->alloc(
                size_t(capacity) * 2 * sizeof(LegacyXMLNode*), VHgc::AllocHasPointers | VHgc::AllocZero));
            for (uint32_t i = 0; i < capacity; ++i)
                gc->writeBarrier(grown, &grown[i], nodes[i]);
            nodes = grown;
            capacity *= 2;
        }
        gc->writeBarrier(nodes, &nodes[next.size()], child);
        next.push_back(0);
    }
}

void escapeText(CorePlayer* player, StringRep16*& string)
{
    static constexpr struct {
        char16_t unit;
        const char16_t* reference;
        int32_t length;
    } kNamed[] = { { u'"', u"&quot;", 6 }, { u'&', u"&amp;", 5 }, { u'\'', u"&apos;", 6 },
        { u'<', u"&lt;", 4 }, { u'>', u"&gt;", 4 } };
    const char16_t* units = string->getChars();
    const int32_t length = string->length();
    bool any = false;
    // A first pass looks for a character to replace, so text without one keeps its string and
    // costs no allocation.
    for (int32_t i = 0; i < length && !any; ++i)
        for (const auto& named : kNamed)
            any = any || units[i] == named.unit;
    if (!any)
        return;
    StringBuilder16 buffer(length + length / 2);
    for (int32_t i = 0; i < length; ++i) {
        bool replaced = false;
        for (const auto& named : kNamed)
            if (units[i] == named.unit) {
                // Only source units are examined, never the output, so the ampersand of a
                // reference just written is not escaped again: "a<b" becomes "a&lt;b".
                buffer.appendChars(named.reference, named.length);
                replaced = true;
                break;
            }
        if (!replaced)
            buffer.appendChar(units[i]);
    }
    string = StringRep16::fromUtf16N(player, buffer.items(), buffer.count(), player->currentQMVVersion());
}

void unescapeText(CorePlayer* player, StringRep16*& string)
{
    // The tokenizer's own decoding, so the document's texts and its
    // attribute values follow one set of rules.
    std::vector<char16_t> units(string->getChars(), string->getChars() + string->length() + 1);
    XMLParser16 parser;
    const int version = player->currentQMVVersion();
    // The empty input only sets up the parser with the content version and code-page setting; the
    // text itself goes to decodeEntities.
    parser.setInput(u"", version, player->useCodePage(), false);
    // A nonzero result means decoding failed, and the caller keeps its string with the references
    // as written.
    if (parser.decodeEntities(units.data()) != 0)
        return;
    // The length is taken from the terminator, since decoding can shorten the text: "a &lt; b" has
    // 8 units before and 5 after.
    string = StringRep16::fromUtf16(player, units.data(), version);
}

bool findNamespaceForPrefix(LegacyXMLNode* node, StringRep16* prefix, StringRep16*& out)
{
    CorePlayer* player = node->player();
    return walkDeclarations(node, [&](StringRep16* name, bool isDefault, ScriptAtom value) {
        // The empty prefix matches only default declarations. Otherwise the part after "xmlns:" is
        // compared: for "xmlns:soap" that is 10 - 6 = 4 units. The walk stops at the first match,
        // so a declaration on the node hides one on its ancestors.
        const bool matches
            = isDefault ? prefix->length() == 0 : sameText(prefix, name->getChars() + 6, name->length() - 6);
        if (matches)
            out = player->valueToString16(value);
        return matches;
    });
}

StringRep16* findPrefixForNamespace(LegacyXMLNode* node, StringRep16* uri)
{
    CorePlayer* player = node->player();
    // Null lasts only if no declaration has this namespace, which keeps that result apart from the
    // empty string of a default declaration.
    StringRep16* found = nullptr;
    walkDeclarations(node, [&](StringRep16* name, bool isDefault, ScriptAtom value) {
        // Each declaration's value is converted to text until one equals uri, unlike the lookup by
        // prefix, which converts only the value that matched.
        if (StringRep16::compare(player->valueToString16(value), uri) != 0)
            return false;
        found = isDefault ? player->emptyString16()
                          : StringRep16::fromUtf16N(
                              player, name->getChars() + 6, name->length() - 6, player->currentQMVVersion());
        return true;
    });
    return found;
}
