// player/display/natives/ContainerObject.cpp
#include "player/display/natives/ContainerObject.h"

#include <cmath>
#include <string>
#include <vector>

#include "gen/platform/Point.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/services/GrowableArray.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayScriptHooks.h"
#include "player/display/SObject.h"
#include "player/display/natives/LegacyDisplayProperties.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/TextSnapshotObject.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/StringCopies.h"

namespace tvmplus {

namespace {

// Numbers of the errors script receives: 2006 is raised as a RangeError in this class, the other
// five as ArgumentErrors.
constexpr int32_t kIndexOutOfBounds = 2006;
constexpr int32_t kChildOfItself = 2024;
constexpr int32_t kNotAChild = 2025;
constexpr int32_t kChildOfDescendant = 2150;
constexpr int32_t kLegacyMovieMoved = 2180;
constexpr int32_t kStageAsChild = 3783;
// The sandbox verdict of a caller that may not reach a child: plain refusal.
constexpr int32_t kSandboxAccess = 2;
// Content from this version on may not move a placed legacy movie.
constexpr int kLegacyMoviesPinnedFrom = 10;

// The QMV version of the running code (0 without running code).
int callingQmvVersion(TvmCore* core)
{
    // Without a calling context the version is 0, which stays below kLegacyMoviesPinnedFrom, so
    // checkAddable does not raise 2180 for such calls.
    auto* calling = static_cast<PlayerCodeContext*>(core->currentCodeContext());
    SecurityContext* context = calling ? calling->securityContext() : nullptr;
    return context ? context->qmvVersion() : 0;
}

} // namespace

ContainerObject::ContainerObject(VTable* vtable, ScriptObject* delegate)
    : InteractiveObject(vtable, delegate)
{
}

// Raises on the first rule broken, before the tree is touched, so a refused add leaves both
// parents as they were. The order decides which error script sees: adding a container to itself at
// index 99 reports 2024, not 2006.
void ContainerObject::checkAddable(DisplayObjectObject* child, bool withIndex, int32_t index)
{
    PlayerToplevel* toplevel = playerToplevel();
    // Has to come first, since the checks below dereference child.
    toplevel->checkNull(child, "child");
    if (toplevel->platformClass(platformlib::classes::Stage)->isInstance(child->toAtom()))
        toplevel->throwArgumentError(kStageAsChild);
    if (child == this)
        toplevel->throwArgumentError(kChildOfItself);
    // A legacy movie a loader placed stays where it is for newer content.
    if (child->node() && child->node()->parent()
        && toplevel->platformClass(platformlib::classes::TVM1Movie)->isInstance(child->toAtom())
        && callingQmvVersion(core()) >= kLegacyMoviesPinnedFrom)
        toplevel->throwArgumentError(kLegacyMovieMoved);
    // An index equal to the count is allowed and appends: with 3 children, 0 to 3 pass while -1
    // and 4 raise. Index 0 fits even an empty container, so it skips the count.
    if (withIndex && index != 0 && (index < 0 || index > getNumChildren()))
        toplevel->throwRangeError(kIndexOutOfBounds);
    // Putting an ancestor below its own descendant would close the parent chain into a loop, which
    // walks up or down the tree could not leave.
    if (node() && child->node() && child->node()->contains(node()))
        toplevel->throwArgumentError(kChildOfDescendant);
}

DisplayObjectObject* ContainerObject::addChild(DisplayObjectObject* child)
{
    checkAddable(child, false, 0);
    // If either object has no node there is nothing to link; the call still returns child, with no
    // error.
    if (node() && child->node())
        corePlayer()->insertChild(child->node(), node(), uint32_t(getNumChildren()), true);
    return child;
}

DisplayObjectObject* ContainerObject::addChildAt(DisplayObjectObject* child, int32_t index)
{
    checkAddable(child, true, index);
    // checkAddable has refused negative indices by now, so the cast to unsigned keeps the value.
    if (node() && child->node())
        corePlayer()->insertChild(child->node(), node(), uint32_t(index), true);
    return child;
}

DisplayObjectObject* ContainerObject::removeChild(DisplayObjectObject* child)
{
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(child, "child");
    // Only a direct child qualifies: a grandchild, an object without a node, or a call on a
    // container without one all end in 2025.
    if (!node() || !child->node() || child->node()->parent() != node())
        toplevel->throwArgumentError(kNotAChild);
    corePlayer()->removeChild(child->node(), true);
    // Edges and cached surfaces go only after the removal, once the subtree no longer belongs to
    // this container.
    child->node()->freeSubtreeEdges();
    CachedSurfaceHooks::releaseSubtreeSurfaces(child->node());
    return child;
}

// Turns a script index into a node by the child list. The last valid index is count - 1, unlike
// addChildAt; without a node every index raises 2006. Callers still test the result for null.
SObject* ContainerObject::childNodeAt(int32_t index)
{
    if (!node() || index < 0 || uint32_t(index) >= uint32_t(getNumChildren()))
        playerToplevel()->throwRangeError(kIndexOutOfBounds);
    return node()->childAt(uint32_t(index));
}

DisplayObjectObject* ContainerObject::removeChildAt(int32_t index)
{
    SObject* child = childNodeAt(index);
    // Access is settled before anything changes: a sandbox violation or a null answer leaves the
    // child in its place.
    DisplayObjectObject* object = childForCaller(child, "removeChildAt", true);
    if (!object)
        return nullptr;
    corePlayer()->removeChild(child, true);
    child->freeSubtreeEdges();
    CachedSurfaceHooks::releaseSubtreeSurfaces(child);
    return object;
}

DisplayObjectObject* ContainerObject::childObjectAt(int32_t index)
{
    SObject* child = childNodeAt(index);
    return child ? DisplayObjectObject::of(child->scriptObject()) : nullptr;
}

DisplayObjectObject* ContainerObject::childForCaller(SObject* child, const char* api, bool needsContext)
{
    // SecurityError 2000 when no script code is running.
    const SecurityContext* caller = playerToplevel()->currentSecurityContext();
    DisplayObjectObject* object = child ? DisplayObjectObject::of(child->scriptObject()) : nullptr;
    if (!caller || !object)
        return nullptr;
    const SecurityContext* own = object->securityContext();
    // An object without a context of its own is handed out by getChildAt, but removeChildAt and
    // getChildByName answer null for it. This branch also keeps own from being dereferenced as
    // null below.
    if (!own)
        return needsContext ? nullptr : object;
    if (!object->accessibleTo(caller))
        playerToplevel()->throwSandboxViolation(kSandboxAccess, api, caller->getUrl(), own->getUrl());
    return object;
}

// Both ends are inclusive, and INT32_MAX as endIndex means up to the last child. With 5 children,
// (1, 3) removes three and (2, INT32_MAX) removes those at 2, 3 and 4. On an empty container (0,
// INT32_MAX) does nothing, while (0, 0) raises 2006.
void ContainerObject::removeChildren(int32_t beginIndex, int32_t endIndex)
{
    const int32_t count = getNumChildren();
    if (beginIndex < 0 || endIndex < 0 || endIndex < beginIndex
        || (endIndex != INT32_MAX && endIndex >= count))
        playerToplevel()->throwRangeError(kIndexOutOfBounds);
    if (!node())
        return;
    // Collected first: the listeners of each removal may change the chain.
    std::vector<SObject*> doomed;
    int32_t position = 0;
    for (SObject* child = node()->firstChild(); child && position <= endIndex;
         child = child->nextSibling(), ++position)
        if (position >= beginIndex)
            doomed.push_back(child);
    // The parent is tested again for each child because a listener of an earlier removal may
    // already have moved it elsewhere.
    for (SObject* child : doomed)
        if (child->parent() == node()) {
            corePlayer()->removeChild(child, true);
            child->freeSubtreeEdges();
            CachedSurfaceHooks::releaseSubtreeSurfaces(child);
        }
}

int32_t ContainerObject::getNumChildren()
{
    // Not a pure read: a count of zero on a stale list triggers a rebuild, while a nonzero count
    // is returned without one.
    if (!node())
        return 0;
    // The count follows every insertion and removal, stale list or not.
    if (node()->childListCount() == 0 && node()->hasFlag(SObject::kChildListStale))
        node()->rebuildChildList();
    return int32_t(node()->childListCount());
}

DisplayObjectObject* ContainerObject::getChildAt(int32_t index)
{
    // Tested before the index, so a caller without a context gets null even for an index that
    // would otherwise raise 2006.
    if (!playerToplevel()->currentSecurityContext())
        return nullptr;
    return childForCaller(childNodeAt(index), "getChildAt", false);
}

// Gives -1 when child is not in the chain, and also for a null child, since the loop ends before
// it could match null. getChildIndex relies on this for objects without a node.
int32_t ContainerObject::chainIndexOf(SObject* child)
{
    int32_t position = 0;
    for (SObject* at = node() ? node()->firstChild() : nullptr; at; at = at->nextSibling(), ++position)
        if (at == child)
            return position;
    return -1;
}

int32_t ContainerObject::getChildIndex(DisplayObjectObject* child)
{
    playerToplevel()->checkNull(child, "child");
    const int32_t position = chainIndexOf(child->node());
    if (position < 0)
        playerToplevel()->throwArgumentError(kNotAChild);
    return position;
}

// Expects a node that is already a child here and an index the caller has checked; it tests
// neither.
void ContainerObject::moveChild(SObject* child, int32_t index)
{
    // The same parent: insertChild raises no events.
    corePlayer()->insertChild(child, node(), uint32_t(index), false);
}

void ContainerObject::setChildIndex(DisplayObjectObject* child, int32_t index)
{
    PlayerToplevel* toplevel = playerToplevel();
    toplevel->checkNull(child, "child");
    // The child is already counted, so the count itself is out of range here: with 3 children the
    // last index is 2. A container without a node has a count of 0 and raises for every index,
    // which is why node() is used below without a test.
    if (index < 0 || index >= getNumChildren())
        toplevel->throwRangeError(kIndexOutOfBounds);
    int32_t current = -1;
    // While the list is stale its order cannot be relied on, so the position comes from the
    // sibling chain instead.
    if (node()->hasFlag(SObject::kChildListStale)) {
        current = chainIndexOf(child->node());
    } else {
        const std::vector<SObject*> children = node()->childList();
        for (size_t i = 0; i < children.size(); ++i)
            if (children[i] == child->node())
                current = int32_t(i);
    }
    if (current < 0)
        toplevel->throwArgumentError(kNotAChild);
    if (current != index)
        moveChild(child->node(), index);
}

DisplayObjectObject* ContainerObject::getChildByName(String* name)
{
    playerToplevel()->checkNull(name, "name");
    if (!node())
        return nullptr;
    // Exact and case-sensitive, in chain order.
    const StringUtf8Copy wanted(name);
    // The view borrows the bytes held by wanted, which therefore has to outlive the loop.
    const std::string_view text(wanted.c_str());
    // The first child with the name decides the answer: if the caller may not have it, later
    // children of the same name are not tried.
    for (SObject* child = node()->firstChild(); child; child = child->nextSibling())
        if (child->hasTextName() && child->name().resolved().stringValue()->utf8() == text)
            return childForCaller(child, "getChildByName", true);
    return nullptr;
}

void ContainerObject::swapChildren(DisplayObjectObject* child1, DisplayObjectObject* child2)
{
    // Both positions are read before either move, so a bad second child raises with the order
    // unchanged. For A B C D, swapping A (0) and C (2) gives B C A D after the first move and C B
    // A D after the second.
    const int32_t index1 = getChildIndex(child1);
    const int32_t index2 = getChildIndex(child2);
    moveChild(child1->node(), index2);
    moveChild(child2->node(), index1);
}

void ContainerObject::swapChildrenAt(int32_t index1, int32_t index2)
{
    // Both nodes are fetched first because the first move shifts the siblings between the two
    // places, after which index2 may name another child.
    SObject* first = childNodeAt(index1);
    SObject* second = childNodeAt(index2);
    if (first)
        moveChild(first, index2);
    if (second)
        moveChild(second, index1);
}

bool ContainerObject::contains(DisplayObjectObject* child)
{
    playerToplevel()->checkNull(child, "child");
    return node() && child->node() && node()->contains(child->node());
}

void ContainerObject::setMouseChildren(bool value)
{
    if (getMouseChildren() == value)
        return;
    setFlag(kMouseChildren, value);
    // The cached pointer hit may name a child that is no longer a target.
    if (DisplayList* list = displayListOf())
        list->clearHitCache();
}

std::vector<DisplayObjectObject*> ContainerObject::objectsUnderPoint(ScriptObject* point)
{
    playerToplevel()->checkNull(point, "point");
    // A point at x = 10.7 becomes 10 pixels, then 200 twips; -3.9 truncates toward zero and
    // becomes -60. Results beyond the int32 range are saturated.
    platformlib::PointSlotsAccess<> fields(point);
    // Whole pixels, then twips.
    const SPOINT stage { saturateDoubleToInt32(std::trunc(fields.x()) * 20),
        saturateDoubleToInt32(std::trunc(fields.y()) * 20) };
    std::vector<SObject*> hits;
    if (node())
        node()->collectObjectsUnderPoint(stage, &hits);
    // Hits without a script object are dropped. No access check is made here; both callers apply
    // accessibleTo to what they get.
    std::vector<DisplayObjectObject*> objects;
    for (SObject* hit : hits)
        if (DisplayObjectObject* object = DisplayObjectObject::of(hit->scriptObject()))
            objects.push_back(object);
    return objects;
}

namespace {

// A snapshot finds its container again from above its movie's root, so the
// root is the first level of its path; a container outside its movie's
// root is found from the top of its own tree.
SObject* snapshotRoot(SObject* container)
{
    const ScriptThread* thread = container->thread();
    const ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    SObject* movieRoot = movie ? movie->rootObject() : nullptr;
    if (movieRoot && movieRoot->parent() && movieRoot->contains(container))
        return movieRoot->parent();
    // Reached when there is no movie root, when that root has no parent, or when the container
    // lies outside it. A container that is itself the top has nothing above it, and the answer is
    // null.
    SObject* top = container;
    while (top->parent())
        top = top->parent();
    return top == container ? nullptr : top;
}

} // namespace

TextSnapshotObject* ContainerObject::getTextSnapshot()
{
    SObject* container = node();
    CorePlayer* player = corePlayer();
    if (!container || !player)
        return nullptr;
    std::unique_ptr<TextSnapshotRecord> record
        = TextSnapshotRecord::create(player, container, false, snapshotRoot(container));
    return record ? TextSnapshotObject::create(toplevel(), std::move(record)) : nullptr;
}

bool ContainerObject::getTabChildren()
{
    // The property has an unset state besides true and false; comparing with False makes unset
    // read as true.
    return readLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::TabChildren)
        != LegacyBoolean::False;
}

void ContainerObject::setTabChildren(bool value)
{
    // The old value has to be read before the write. The write happens even when the value seems
    // equal, so setting true on an unset property stores it but sends no event. Listeners run
    // after the write and read the new value.
    const bool before = getTabChildren();
    writeLegacyDisplayBoolean(corePlayer(), node(), LegacyDisplayProperty::TabChildren, value);
    if (before == value)
        return;
    if (CorePlayer* player = corePlayer())
        if (DisplayScriptHooks* hooks = player->displayScriptHooks())
            hooks->dispatchEventOfType(node(), "tabChildrenChange", true, false);
}

ArrayObject* ContainerObject::getObjectsUnderPoint(ScriptObject* point)
{
    const std::vector<DisplayObjectObject*> objects = objectsUnderPoint(point);
    const SecurityContext* caller = callerSecurityContext();
    ArrayObject* list = arrayClassOf(playerToplevel())->newArray();
    // Objects the caller may not reach are left out silently; areInaccessibleObjectsUnderPoint
    // tells script whether that happened.
    for (DisplayObjectObject* object : objects)
        if (object->accessibleTo(caller))
            list->push(object->toAtom());
    return list;
}

bool ContainerObject::areInaccessibleObjectsUnderPoint(ScriptObject* point)
{
    const SecurityContext* caller = callerSecurityContext();
    for (DisplayObjectObject* object : objectsUnderPoint(point))
        if (!object->accessibleTo(caller))
            return true;
    return false;
}

void ContainerObject::stopAllMovieClips()
{
    // Depth first with a stack of child positions, not recursion: a tree
    // may be deeper than the native stack.
    const SecurityContext* caller = callerSecurityContext();
    // Holds one entry for each level from this container down to current; the last is the next
    // child position to visit in current. If this has a childless container A and then a
    // non-container B, the stack goes 0, then 1 0 inside A, 1 once A is done, 2 past B, and then
    // empty.
    GrowableArray positions;
    positions.append(0);
    ContainerObject* current = this;
    while (!positions.empty() && current) {
        const int32_t p = int32_t(positions.removeLast());
        // All children are done, so current itself is stopped now. Its entry is already popped,
        // which leaves the parent's entry on top for the climb.
        if (p >= current->getNumChildren()) {
            if (auto* clip = dynamic_cast<MovieClipObject*>(current))
                clip->stop();
            // The walk ends at the container it began with and does not climb into that
            // container's own parent.
            current = current == this ? nullptr : current->parentObject();
            continue;
        }
        // The next position is saved before descending, so the walk resumes at the following
        // sibling when it comes back up.
        positions.append(uint32_t(p + 1));
        // Subtrees of content the caller may not reach are left running.
        auto* child = dynamic_cast<ContainerObject*>(current->childObjectAt(p));
        if (child && child->accessibleTo(caller)) {
            positions.append(0);
            current = child;
        }
    }
}

} // namespace tvmplus
