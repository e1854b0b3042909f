// player/display/SObject.cpp: a node's life, links, child list, auxiliary
// record and cached paths. Changes and bounds: SObjectBounds.cpp.
#include "player/display/SObject.h"

#include "render/bitmap/core/FrameSource.h"
#include "render/bitmap/core/SBitmapCore.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/SetAtomWithBarrier.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/RenderTarget.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/core/FrameSource.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>
#include <cstring>

namespace {

// The record every node reads until it needs its own; never written, so one
// serves every player.
const SObjectAuxiliaryData kSharedAuxiliaryData;

// The tag depends on the record's alignment leaving bit 0 clear. A record at 0x1000 is linked as
// 0x1001: hasPrivateAux() sees the set bit and auxPointer() masks it off before reading. The cast
// drops const, so writes have to go through ensureAux(), which swaps in a private record first.
SObjectAuxiliaryData* sharedAuxiliaryLink()
{
    return reinterpret_cast<SObjectAuxiliaryData*>(reinterpret_cast<uintptr_t>(&kSharedAuxiliaryData) | 1);
}

} // namespace

// The record is visited in one go, so the cursor is unused. A member added to the record that
// points at a collected object needs a line here, or its target can be swept while the node still
// names it.
bool SObjectAuxiliaryData::gcTrace(VHgc::GC* gc, size_t)
{
    gc->traceObjectPointer(maskLink);
    gc->traceObjectPointer(matrix3DObject);
    gc->traceObjectPointer(dropTarget);
    gc->traceObjectPointer(auxObject);
    return false;
}

// aux() follows the link without a null check, so m_aux has to name the shared record from
// construction on.
SObject::SObject(CharacterDefinition* character)
    : m_character(character)
    , m_characterType(character ? character->kind : -1)
    , m_aux(sharedAuxiliaryLink())
{
}

void SObject::setCharacter(CharacterDefinition* character)
{
    m_character = character;
    m_characterType = character ? character->kind : -1;
}

// Defined here because the header only forward-declares CharacterDefinition, and delete needs the
// complete type to run its destructor.
void SObject::OwnCharacterDeleter::operator()(CharacterDefinition* character) const
{
    delete character;
}

void SObject::adoptCharacter(std::unique_ptr<CharacterDefinition> own)
{
    if (!own)
        return;
    // The node is pointed at the new character before the reset below deletes a copy adopted
    // earlier, so m_character does not name freed memory in between. The two unique_ptr types have
    // different deleters, hence release() and reset() rather than a move.
    setCharacter(own.get());
    m_ownCharacter.reset(own.release());
}

SObject* SObject::create(VHgc::GC* gc, CharacterDefinition* character)
{
    return new (gc, VHgc::AllocZero | VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced)
        SObject(character);
}

// This also runs for a node that release() was not called on, so it repeats the steps that let go
// of outside holders. After release() the thread, both targets and the script object are already
// null and those steps find nothing; the metadata is still bound then, and its count is given up
// here.
SObject::~SObject()
{
    // Whichever of a node and its thread goes first clears the other's link.
    // A timeline of its own that the player placed (a clip script made and
    // let go, never added) ends with it; a movie's own timeline is the
    // movie's to end.
    if (m_thread && m_thread->rootObject() == this) {
        // Cleared before the player ends the timeline, so that nothing done there can reach this
        // dying node through the thread's root.
        m_thread->setRootObject(nullptr);
        if (CorePlayer* player = m_thread->player(); player && m_thread->movie() != m_thread)
            player->endCollectedTimeline(m_thread);
    }
    freeEdges();
    if (DisplayList* list = cacheMatrixList())
        list->removeBitmapCacheObject(this);
    RenderTarget::assign(m_renderTarget, nullptr);
    RenderTarget::assign(m_ownTarget, nullptr);
    releaseWordOfDying(this, m_name.word);
    // A weak reference is a plain collected object: nothing to release.
    if (hasFlag(kWeakScriptObject))
        m_scriptObject = nullptr;
    else
        tvmplus::releaseFieldOfDying(this, &m_scriptObject);
    tvmplus::releaseFieldOfDying(this, &m_metadata);
}

bool SObject::gcTrace(VHgc::GC* gc, size_t)
{
    gc->traceObjectPointer(m_parent);
    gc->traceObjectPointer(m_nextSibling);
    gc->traceObjectPointer(m_firstChild);
    // The low three bits of the word are its tag, not part of the address: 0x2005 stands for an
    // object at 0x2000. A name whose kind holds no pointer must not be handed to the collector.
    if (m_name.carriesPointer())
        gc->traceObjectPointer(reinterpret_cast<const void*>(uintptr_t(m_name.word & ~uint64_t(7))));
    gc->traceObjectPointer(m_scriptObject);
    gc->traceObjectPointer(m_metadata);
    // The shared default is a static outside collector memory, so it is not traced.
    if (hasPrivateAux())
        gc->traceObjectPointer(auxPointer());
    gc->traceObjectPointer(m_childList);
    gc->traceObjectPointer(m_paths[0]);
    gc->traceObjectPointer(m_paths[1]);
    return false;
}

// Takes down this node alone: m_firstChild is not touched, and the children go on naming it as
// their parent. The steps that go through the auxiliary record have to come before
// dropPrivateAux().
void SObject::release()
{
    if (m_released)
        return;
    // Set before the teardown, so a call that comes back here from one of the steps below returns
    // at once.
    m_released = true;
    VHgc::GC* gc = VHgc::GC::getGC(this);
    // Weak holders (a display list's focus) read null from now on.
    gc->removeWeakRef(this, false);
    // The partner of a mask relation forgets it.
    if (SObject* partner = maskLink()) {
        // The relation is undone on the partner only if it still points back. If it has since been
        // linked to another node, its link and its kMask flag belong to that newer relation and
        // are left alone.
        if (partner->maskLink() == this) {
            partner->setMaskLink(nullptr);
            partner->setFlag(kMask, false);
            partner->invalidate(kContentChanged);
        }
        setMaskLink(nullptr);
    }
    // Its render data goes now, not when it is swept: the raster's records
    // name the player, which a later sweep may outlive.
    freeEdges();
    // A root of its thread's timeline detaches from it and stops it.
    if (m_thread && m_thread->rootObject() == this) {
        m_thread->setRootObject(nullptr);
        m_thread->stop();
    }
    m_thread = nullptr;
    setName(ScriptAtom::undefined());
    RenderTarget::assign(m_renderTarget, nullptr);
    RenderTarget::assign(m_ownTarget, nullptr);
    if (DisplayList* list = cacheMatrixList())
        list->removeBitmapCacheObject(this);
    // The frame source and its core go with the node, on the player's
    // thread, not in a later sweep.
    attachFrameSource(nullptr);
    if (SBitmapCore* core = aux().videoCore) {
        // A core that is not null proves the record is private, so ensureAux() allocates nothing
        // here. The field is emptied before the delete so that it does not name a dead core.
        ensureAux()->videoCore = nullptr;
        delete core;
    }
    // Has to precede dropPrivateAux(): afterwards aux() reads the shared default, whose drop
    // target is null, and the setter would return early without giving up the count.
    setDropTarget(nullptr);
    dropPrivateAux();
    setScriptObject(nullptr);
    // Unlinked from the parent's chain, not only cut off from it: a released
    // node that kept its place would end the chain and lose the siblings
    // after it.
    if (m_parent)
        m_parent->removeChild(this);
    // removeChild() has already done this for a node with a parent; the line covers one without.
    m_nextSibling = nullptr;
    m_flags |= kDetached;
}

// Walks the whole chain, so the cost grows with the number of children. The child's own
// m_nextSibling is not reset, so it must be null on entry, or the siblings behind it would come
// along.
void SObject::appendChild(SObject* child)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    SObject** link = &m_firstChild;
    // The write barrier needs the object that contains the written link. With children A and B the
    // walk ends with owner B and link at B's m_nextSibling; with none, owner is this node and link
    // is m_firstChild.
    SObject* owner = this;
    while (*link) {
        owner = *link;
        link = &(*link)->m_nextSibling;
    }
    gc->writeBarrier(owner, link, child);
    gc->writeBarrier(child, &child->m_parent, this);
    child->m_flags &= ~uint32_t(kDetached);
    noteChildAppended(child);
}

bool SObject::removeChild(SObject* child)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    SObject* owner = this;
    for (SObject** link = &m_firstChild; *link; owner = *link, link = &(*link)->m_nextSibling) {
        if (*link != child)
            continue;
        // Reads the child's successor before it is cleared below: removing B from A, B, C makes
        // A's link name C. When the child is first, the owner is this node.
        gc->writeBarrier(owner, link, child->m_nextSibling);
        child->m_parent = nullptr;
        child->m_nextSibling = nullptr;
        invalidateChildList();
        return true;
    }
    return false;
}

// The script-visible list is not updated here, unlike in appendChild(), so the caller has to call
// noteChildAppended() or invalidateChildList(). That after is a child of this node is not checked.
void SObject::linkChildAfter(SObject* child, SObject* after)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    SObject* owner = after ? after : this;
    SObject** link = after ? &after->m_nextSibling : &m_firstChild;
    // The child takes over the old successor before the link is overwritten; the other way round
    // the rest of the chain would be lost. Linking X after A in A, B first gives X to B, then A to
    // X.
    gc->writeBarrier(child, &child->m_nextSibling, *link);
    gc->writeBarrier(owner, link, child);
    gc->writeBarrier(child, &child->m_parent, this);
    child->m_flags &= ~uint32_t(kDetached);
}

// While cutParentLink() is in force on a node, the climb ends there.
SObject* SObject::top()
{
    SObject* node = this;
    while (node->m_parent)
        node = node->m_parent;
    return node;
}

// Climbs from node towards the root, so the cost is node's depth rather than the size of this
// subtree. Null gives false.
bool SObject::contains(const SObject* node) const
{
    for (; node; node = node->m_parent)
        if (node == this)
            return true;
    return false;
}

bool SObject::isStageVideoPlaceholder() const
{
    return m_characterType == CharacterDefinition::kVideo && m_character
        && (m_character->flags & CharacterDefinition::kStageVideo) != 0;
}

// Returns a copy, so a caller may change the tree while walking it.
std::vector<SObject*> SObject::childList()
{
    if (hasFlag(kChildListStale))
        rebuildChildList();
    return std::vector<SObject*>(m_childList, m_childList + m_childListCount);
}

// An index past the end gives null. childListCount() does not rebuild and reads 0 after an
// invalidation, so it is dependable only once this or childList() has brought the list up to date.
SObject* SObject::childAt(uint32_t index)
{
    if (hasFlag(kChildListStale))
        rebuildChildList();
    return index < m_childListCount ? m_childList[index] : nullptr;
}

// capacity must be at least m_childListCount, as the listed entries are copied without a check.
// The old array is left to the collector.
void SObject::growChildList(uint32_t capacity)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    auto* grown = static_cast<SObject**>(gc->alloc(sizeof(SObject*) * capacity, VHgc::AllocHasPointers));
    for (uint32_t i = 0; i < m_childListCount; ++i)
        grown[i] = m_childList[i];
    gc->writeBarrier(this, &m_childList, grown);
    m_childListCapacity = capacity;
}

void SObject::appendToChildList(SObject* child)
{
    // Growth goes 2, 4, 8 and so on, unless rebuildChildList() has set an exact size.
    if (m_childListCount == m_childListCapacity)
        growChildList(m_childListCapacity ? m_childListCapacity * 2 : 2);
    // The slot lies in the array, a collected block of its own, so the barrier names the array and
    // not the node.
    VHgc::GC::getGC(this)->writeBarrier(m_childList, &m_childList[m_childListCount], child);
    ++m_childListCount;
}

void SObject::rebuildChildList()
{
    m_childListCount = 0;
    // Decides whether stage-video placeholders are left out: version 13 skips them, version 12
    // lists them, and a node without a thread skips them too.
    const bool olderVideoRules = !m_thread || getContentVersion() > 12;
    const auto listed = [olderVideoRules](const SObject* child) {
        return !(child->m_characterType == CharacterDefinition::kVideo && child->m_character
            && (child->m_character->flags & CharacterDefinition::kStageVideo) && olderVideoRules);
    };
    // A timeline's first frame places every child before the list is read:
    // counted first, the list is made once at its size rather than grown
    // through each doubling.
    uint32_t count = 0;
    for (const SObject* child = m_firstChild; child; child = child->m_nextSibling)
        count += listed(child) ? 1 : 0;
    // With 5 listed children and room for 2, this makes one array of 5. The count was zeroed
    // above, so no old entries are copied; a larger array is kept as it is.
    if (count > m_childListCapacity)
        growChildList(count);
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
        if (listed(child))
            appendToChildList(child);
    m_flags &= ~uint32_t(kChildListStale);
}

void SObject::noteChildAppended(SObject* child)
{
    // Appending to a stale list would pass off a partial list as the whole. The child is already
    // on the chain, so the next rebuild picks it up.
    if (hasFlag(kChildListStale)) {
        invalidateChildList();
        return;
    }
    appendToChildList(child);
}

void SObject::invalidateChildList()
{
    // Emptied, not only marked: an entry must never outlive its place on
    // the chain, which is what keeps it alive.
    if (m_childList)
        std::fill(m_childList, m_childList + m_childListCount, nullptr);
    m_childListCount = 0;
    m_flags |= kChildListStale;
}

int SObject::getContentVersion() const
{
    if (!m_thread)
        return 43;
    const ScriptPlayer* movie = m_thread->movie();
    return movie ? movie->version() : 0;
}

// The cached target paths stay as they are; clearing them takes a separate dropCachedPaths() call.
void SObject::setName(ScriptAtom name)
{
    setAtomWithBarrier(&m_name, name.resolved());
}

void SObject::setScriptObject(tvmplus::ScriptObject* object)
{
    // Retained before the old binding is released, so that binding the same object again cannot
    // take its count to zero in between.
    if (object)
        tvmplus::retainCounted(object);
    // A weak reference held here is dropped without a release.
    if (!hasFlag(kWeakScriptObject))
        tvmplus::releaseCounted(m_scriptObject);
    m_flags &= ~uint32_t(kWeakScriptObject);
    VHgc::GC::getGC(this)->writeBarrier(this, &m_scriptObject, object);
}

void SObject::setWeakScriptObject(tvmplus::ScriptObject* object)
{
    // Lets go of the old binding while the flag still tells whether it was counted. Setting
    // kWeakScriptObject first would skip the release of a strong one.
    setScriptObject(nullptr);
    if (!object)
        return;
    // The reference, not its target, is what the node's trace keeps alive.
    auto* ref = reinterpret_cast<tvmplus::ScriptObject*>(VHgc::GC::getWeakRef(object));
    m_flags |= uint32_t(kWeakScriptObject);
    VHgc::GC::getGC(this)->writeBarrier(this, &m_scriptObject, ref);
}

// Valid only while kWeakScriptObject is set, since the field is read as a weak reference without a
// check; scriptObject() tests the flag first.
tvmplus::ScriptObject* SObject::weakScriptObject() const
{
    const auto* ref = reinterpret_cast<const VHgc::GCWeakRef*>(m_scriptObject);
    return ref ? static_cast<tvmplus::ScriptObject*>(ref->get()) : nullptr;
}

void SObject::setMetadata(tvmplus::ScriptObject* object)
{
    if (object)
        tvmplus::retainCounted(object);
    tvmplus::releaseCounted(m_metadata);
    VHgc::GC::getGC(this)->writeBarrier(this, &m_metadata, object);
}

// A fresh record needs no copying, because the shared one holds the same defaults. A reference
// taken from aux() before the first call here goes on naming the shared record and does not see
// later writes.
SObjectAuxiliaryData* SObject::ensureAux()
{
    if (!hasPrivateAux()) {
        VHgc::GC* gc = VHgc::GC::getGC(this);
        auto* record = new (gc, VHgc::AllocHasPointers | VHgc::AllocFinalized | VHgc::AllocTraced)
            SObjectAuxiliaryData();
        gc->writeBarrier(this, &m_aux, record);
    }
    return auxPointer();
}

void SObject::dropPrivateAux()
{
    // The record is left to the collector: other code may still read it
    // within this call.
    m_aux = sharedAuxiliaryLink();
}

void SObject::attachFrameSource(FrameSource* source)
{
    FrameSource* old = aux().frameSource;
    if (old == source)
        return;
    if (source)
        source->retain();
    // The new source is retained and stored before the old one is released, so the field does not
    // name a source that may just have gone. Detaching a node that has none returns above and
    // makes no record.
    ensureAux()->frameSource = source;
    if (old)
        old->release();
}

SBitmapCore* SObject::videoCore()
{
    if (!aux().videoCore)
        ensureAux()->videoCore = new SBitmapCore();
    return aux().videoCore;
}

void SObject::setAuxData(TextFieldAuxData* data)
{
    ensureAux()->auxData = data;
}

void SObject::setAuxObject(VHgc::RCObject* object)
{
    if (aux().auxObject == object)
        return;
    SObjectAuxiliaryData* record = ensureAux();
    tvmplus::storeCountedField(VHgc::GC::getGC(this), record, &record->auxObject, object);
}

void SObject::setTabIndex(int32_t index)
{
    if (aux().tabIndex != index)
        ensureAux()->tabIndex = index;
}

// The unset bit outranks the other: flags of 0x2, the default, give -1, while 0x1 gives 1 and 0x0
// gives 0.
int8_t SObject::ownFocusRect() const
{
    const uint32_t bits = aux().auxFlags;
    if (bits & SObjectAuxiliaryData::kFocusRectUnset)
        return -1;
    return (bits & SObjectAuxiliaryData::kFocusRectOn) ? 1 : 0;
}

void SObject::setOwnFocusRect(int8_t setting)
{
    const uint32_t mode = setting < 0 ? SObjectAuxiliaryData::kFocusRectUnset
                                      : (setting ? SObjectAuxiliaryData::kFocusRectOn : 0);
    // The mask 3 clears both focus bits and keeps the rest: flags 0x12 with setting 1 become 0x11,
    // so the tabEnabled bits survive.
    const uint32_t bits = (aux().auxFlags & ~uint32_t(3)) | mode;
    if (bits != aux().auxFlags)
        ensureAux()->auxFlags = bits;
}

int8_t SObject::ownTabEnabled() const
{
    const uint32_t bits = aux().auxFlags;
    if (!(bits & SObjectAuxiliaryData::kTabEnabledSet))
        return -1;
    return (bits & SObjectAuxiliaryData::kTabEnabledOn) ? 1 : 0;
}

void SObject::setOwnTabEnabled(bool enabled)
{
    // The set bit goes in whatever the value, so an explicit false differs from never set, and
    // there is no way back to unset here. From 0x02, true gives 0x32 and a later false gives 0x12.
    const uint32_t bits = aux().auxFlags | SObjectAuxiliaryData::kTabEnabledSet;
    const uint32_t value
        = enabled ? bits | SObjectAuxiliaryData::kTabEnabledOn : bits & ~SObjectAuxiliaryData::kTabEnabledOn;
    if (value != aux().auxFlags)
        ensureAux()->auxFlags = value;
}

void SObject::setColorTransform(const ColorTransform& transform)
{
    ColorTransform value = transform;
    // The flags are worked out on a copy before the comparison, so stale flags in the argument are
    // neither stored nor taken for a change.
    value.updateFlags();
    if (value == aux().colorTransform)
        return;
    invalidate();
    ensureAux()->colorTransform = value;
}

void SObject::setDropTarget(tvmplus::ScriptObject* object)
{
    if (aux().dropTarget == object)
        return;
    SObjectAuxiliaryData* record = ensureAux();
    tvmplus::storeCountedField(VHgc::GC::getGC(this), record, &record->dropTarget, object);
}

// Writes one side of the relation. The partner's link and the kMask flag are set separately, as
// release() does when it undoes a pair.
void SObject::setMaskLink(SObject* node)
{
    if (aux().maskLink == node)
        return;
    SObjectAuxiliaryData* record = ensureAux();
    VHgc::GC::getGC(this)->writeBarrier(record, &record->maskLink, node);
}

// Unlike setColorTransform(), this does not invalidate the node.
void SObject::setScale9Grid(const SRECT& grid)
{
    const SRECT& now = aux().scale9Grid;
    if (now.xmin != grid.xmin || now.xmax != grid.xmax || now.ymin != grid.ymin || now.ymax != grid.ymax)
        ensureAux()->scale9Grid = grid;
}

// Adds to counts without resetting it, so the caller starts from zero. The tally is handed a
// non-const node even though this walk is const.
void SObject::sumListenerCounts(ListenerCounts& counts, ListenerTally tally, void* context) const
{
    const ListenerCounts own = tally(context, const_cast<SObject*>(this));
    counts.touch += own.touch;
    counts.gesture += own.gesture;
    for (const SObject* child = m_firstChild; child; child = child->m_nextSibling)
        child->sumListenerCounts(counts, tally, context);
}

// On a miss, out keeps what it held.
bool SObject::cachedPath(char separator, std::string* out) const
{
    const char* path = m_paths[pathSlot(separator)];
    if (!path)
        return false;
    *out = path;
    return true;
}

void SObject::storeCachedPath(char separator, const std::string& path)
{
    VHgc::GC* gc = VHgc::GC::getGC(this);
    // One byte more than the length takes the terminating zero, which cachedPath() needs to find
    // the end: "a.b" takes 4 bytes. The block holds no pointers, so it is allocated without
    // AllocHasPointers.
    auto* copy = static_cast<char*>(gc->alloc(path.size() + 1));
    std::memcpy(copy, path.c_str(), path.size() + 1);
    gc->writeBarrier(this, &m_paths[pathSlot(separator)], copy);
}

// Goes through the whole subtree because a descendant's target path runs through this node. The
// texts themselves are left to the collector.
void SObject::dropCachedPaths()
{
    m_paths[0] = m_paths[1] = nullptr;
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
        child->dropCachedPaths();
}
