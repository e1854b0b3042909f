// player/display/CorePlayerChildren.cpp: the two primitives that insert a
// child at a position and remove it, shared by the timeline and the
// container methods, with the events they raise.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/DisplayScriptHooks.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "runtime/gc/GC.h"

#include <cstring>

namespace {

constexpr int32_t kCyclicInsertion = 2150;
constexpr int32_t kRecursionOverflow = 2094;

// The listener tallies of node's subtree, as the script side counts them.
SObject::ListenerCounts subtreeTallies(DisplayScriptHooks* hooks, SObject* node)
{
    SObject::ListenerCounts counts;
    if (!hooks)
        return counts;
    const auto tally = [](void* context, SObject* n) {
        SObject::ListenerCounts own;
        static_cast<DisplayScriptHooks*>(context)->listenerCounts(n, &own.touch, &own.gesture);
        return own;
    };
    node->sumListenerCounts(counts, tally, hooks);
    return counts;
}

void adjustTallies(DisplayList* list, const SObject::ListenerCounts& counts, int sign)
{
    if (!list)
        return;
    list->touchListeners += sign * counts.touch;
    list->gestureListeners += sign * counts.gesture;
}

} // namespace

CorePlayer::ChildStatus CorePlayer::insertChild(SObject* child, SObject* parent, uint32_t index, bool notify)
{
    if (!child || !parent)
        return ChildStatus::Done;
    // 1. Leaving the old parent; events only when the parent changes.
    if (SObject* old = child->parent(); old && old != parent && notify && m_displayHooks) {
        m_displayHooks->dispatchEventOfType(child, "removed", true, false);
        if (isClosing())
            return ChildStatus::Done;
        if (m_displayLists->listShowing(child))
            m_displayHooks->dispatchEventOfTypeToSubtree(child, "removedFromStage");
    }
    // Checked whether or not the child has a parent, and after the
    // listeners ran: a detached child put below its own descendant would
    // make a loop of the tree.
    if (child == parent || child->contains(parent)) {
        if (m_displayHooks)
            m_displayHooks->throwScriptError(
                parent, DisplayScriptHooks::ErrorClass::ArgumentError, kCyclicInsertion);
        return ChildStatus::Cyclic;
    }
    DisplayList* oldList = m_displayLists->listShowing(child);
    DisplayList* newList = m_displayLists->listShowing(parent);
    const bool hadParent = child->parent() != nullptr;
    const bool moved = child->parent() != parent;
    SObject::ListenerCounts tallies;
    if (oldList != newList)
        tallies = subtreeTallies(m_displayHooks, child);
    if (SObject* old = child->parent()) {
        // What it drew where it was is painted over; the calc pass paints
        // it at its new place.
        child->invalidateTargetAreas();
        if (!old->removeChild(child)) {
            setAbortFlag(true);
            return ChildStatus::Missing;
        }
        // A child may come from a parent on no display list (a loaded
        // movie's content before it is shown).
        if (oldList != newList && oldList) {
            adjustTallies(oldList, tallies, -1);
            oldList->forgetNodesInside(child);
        }
    }
    // 2. The link to insert after.
    SObject* after = nullptr;
    const bool listUsable = !parent->hasFlag(SObject::kChildListStale) && index <= parent->childListCount()
        && parent->childListCount() > 0;
    if (index > 0 && listUsable) {
        after = parent->childAt(index - 1);
    } else {
        SObject* node = parent->firstChild();
        for (uint32_t i = 0; i < index && node; ++i) {
            after = node;
            node = node->nextSibling();
        }
    }
    // 3. Link the child after its sibling and give it a script depth.
    const bool atEnd = (after ? after->nextSibling() : parent->firstChild()) == nullptr;
    const bool listWasCurrent = !parent->hasFlag(SObject::kChildListStale);
    parent->linkChildAfter(child, after);
    child->depth = SObject::kScriptDepth;
    // 4. A child that joins a list with a cacheAsBitmapMatrix is
    // registered with it.
    if (!oldList && newList)
        newList->addBitmapCacheObject(child);
    if (oldList != newList)
        adjustTallies(newList, tallies, +1);
    // A subtree shown on another list now: its timelines track their
    // buttons there, and its surfaces belong to that list.
    if (newList && oldList != newList)
        child->setDisplayListRecursive(newList);
    // 5. Redraw the child and its area under its new transform.
    child->invalidate(SObject::kContentChanged);
    child->addFlags(SObject::kRefreshArea | SObject::kScriptTransform);
    // 6. Rebuild the child list, unless the child was simply appended to a current one.
    if (!(atEnd && listWasCurrent))
        parent->invalidateChildList();
    else
        parent->noteChildAppended(child);
    // 7. Mark the parent and its ancestors as changed.
    parent->markAncestorsDirty();
    parent->addFlags(SObject::kDescendantChanged);
    // 8. A shape follows its parent's timeline.
    if (child->characterType() == CharacterDefinition::kShape && child->scriptObject())
        child->setThread(parent->thread());
    // 9. Dispatch added, and addedToStage when the parent is on a display list.
    if (notify && m_displayHooks && (moved || !hadParent)) {
        m_displayHooks->dispatchEventOfType(child, "added", true, false);
        if (DisplayList* list = m_displayLists->listShowing(child)) {
            m_displayHooks->registerBroadcastListeners(child, list);
            m_displayHooks->dispatchEventOfTypeToSubtree(child, "addedToStage");
        }
    }
    return ChildStatus::Done;
}

CorePlayer::ChildStatus CorePlayer::removeChild(SObject* child, bool notify)
{
    if (!child || !child->parent())
        return ChildStatus::Done;
    // 1. A child already being removed is removed again only by a recursion: an error.
    if (child->hasFlag(SObject::kRemoving)) {
        if (m_displayHooks)
            m_displayHooks->throwScriptError(
                child, DisplayScriptHooks::ErrorClass::Error, kRecursionOverflow);
        return ChildStatus::Reentrant;
    }
    struct Removing {
        SObject* node;
        explicit Removing(SObject* n)
            : node(n)
        {
            node->setFlag(SObject::kRemoving, true);
        }
        ~Removing() { node->setFlag(SObject::kRemoving, false); }
    } removing(child);
    // 2. Dispatch removed, and removedFromStage when the child is on a display list.
    if (notify && child->scriptObject() && m_displayHooks) {
        m_displayHooks->dispatchEventOfType(child, "removed", true, false);
        if (m_displayLists->listShowing(child))
            m_displayHooks->dispatchEventOfTypeToSubtree(child, "removedFromStage");
    }
    // 3. The pointer's target leaves the tree: its path is kept.
    if (trackedPointerNode && child->contains(trackedPointerNode) && m_displayHooks) {
        std::vector<SObject*> path;
        m_displayHooks->buildPropagationPath(trackedPointerNode, path);
        auto* stored = static_cast<SObject**>(
            m_gc->alloc(sizeof(SObject*) * (path.empty() ? 1 : path.size()), VHgc::AllocHasPointers));
        if (!path.empty())
            std::memcpy(stored, path.data(), sizeof(SObject*) * path.size());
        m_pointerPath = stored;
        m_pointerPathLength = uint32_t(path.size());
    }
    // 4. A listener may have taken the child away meanwhile.
    SObject* parent = child->parent();
    if (!parent)
        return ChildStatus::Done;
    DisplayList* list = m_displayLists->listShowing(child);
    child->invalidateTargetAreas();
    child->invalidate(SObject::kContentChanged);
    child->addFlags(SObject::kScriptTransform);
    child->depth = SObject::kScriptDepth;
    if (!parent->removeChild(child))
        return ChildStatus::Missing;
    child->addFlags(SObject::kDetached);
    // A node its parent's timeline placed (a shape, a text, a bitmap: a
    // clip has a timeline of its own) followed that timeline only while
    // under it (step 8 of the insertion): out of the tree the link would
    // outlive the timeline, which unlinks only the nodes still beneath it.
    if (child->thread() && child->thread() == parent->thread())
        child->setThread(nullptr);
    if (list) {
        adjustTallies(list, subtreeTallies(m_displayHooks, child), -1);
        list->forgetNodesInside(child);
    }
    if (trackedPointerNode && child->contains(trackedPointerNode))
        trackedPointerNode = nullptr;
    return ChildStatus::Done;
}

std::vector<SObject*> CorePlayer::pointerPath() const
{
    return std::vector<SObject*>(m_pointerPath, m_pointerPath + m_pointerPathLength);
}
