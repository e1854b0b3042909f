// player/display/SObjectSubtree.cpp: node operations over a subtree that
// the render passes, input and unloading share: whether a sprite acts as a
// button, the bounds a scale-9 grid is laid over, the render target made on
// demand, and the two ways children are taken down.
#include <algorithm>

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/MorphInterpolation.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/SObjectScriptQueries.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace {

const SObjectScriptQueries* g_queries = nullptr;

// The press, release, roll and drag events of the legacy clip-event set.
constexpr uint32_t kPointerClipEvents = 0x3FC00;
// The unload clip event.
constexpr uint32_t kUnloadClipEvent = 4;
// Children of content up to this version add their bounds to a scale-9
// parent's without their own matrix.
constexpr int kLastUntransformedScale9Version = 11;

bool isClipKind(int32_t kind)
{
    return kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot;
}

bool isTextKind(int32_t kind)
{
    return kind == CharacterDefinition::kStaticText || kind == CharacterDefinition::kEditText
        || kind == CharacterDefinition::kTextLine;
}

// What a node itself adds to the bounds a scale-9 grid is laid over.
SRECT scale9ContentBounds(const SObject* node, CorePlayer* player)
{
    const int32_t kind = node->characterType();
    // A sprite that acts as a button is measured whole, in its own space.
    if (kind != CharacterDefinition::kButton && node->actsAsButton(player)) {
        MATRIX identity;
        identity.setIdentity(player);
        return node->getTreeBounds(identity, true);
    }
    if (kind == CharacterDefinition::kButton || isTextKind(kind))
        return SRECT {};
    if (kind == CharacterDefinition::kMorphShape && node->character()) {
        const CharacterDefinition* morph = node->character();
        const SRECT& start = morph->edgeBounds.isEmpty() ? morph->bounds : morph->edgeBounds;
        const SRECT& end = morph->endEdgeBounds.isEmpty() ? morph->endBounds : morph->endEdgeBounds;
        return interpolateRect(start, end, node->ratio());
    }
    return node->getLocalBounds(0);
}

// A child of content older than version 12 (or of no movie) keeps its
// bounds in its own space when its parent lays a grid over them.
bool addsBoundsUntransformed(const SObject* child)
{
    const ScriptThread* thread = child->thread();
    const ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    return !movie || movie->version() <= kLastUntransformedScale9Version;
}

// A removed child's timeline ends with it (a movie's own timeline is the
// movie's to end).
void endPlacedTimeline(CorePlayer* player, SObject* node)
{
    ScriptThread* thread = node->thread();
    if (player && thread && thread->rootObject() == node && thread->movie() != thread)
        player->destroyPlacedThread(thread);
}

} // namespace

void registerSObjectScriptQueries(const SObjectScriptQueries* queries)
{
    g_queries = queries;
}

const SObjectScriptQueries* sobjectScriptQueries()
{
    return g_queries;
}

bool SObject::actsAsButton(CorePlayer* player) const
{
    if (!isClipKind(m_characterType) || !m_thread)
        return false;
    if (tvmplus::ScriptObject* object = scriptObject())
        return g_queries && g_queries->spriteInButtonMode && g_queries->spriteInButtonMode(object);
    const ScriptPlayer* movie = m_thread->movie();
    if (hasFlag(kTX3Thread) || (movie && movie->isTX3()))
        return false;
    // The clip actions its placements gave and the handlers of its legacy
    // object.
    uint32_t events = m_thread->clipEvents().allEventFlags();
    if (LegacyScriptObject* legacy = player ? player->clipScriptObject(m_thread) : nullptr)
        events |= legacy->computeClipEventBits();
    return (events & kPointerClipEvents) != 0;
}

SRECT SObject::getScale9Bounds(CorePlayer* player) const
{
    SRECT out = scale9ContentBounds(this, player);
    for (const SObject* child = m_firstChild; child; child = child->m_nextSibling) {
        SRECT r = scale9ContentBounds(child, player);
        if (r.isEmpty())
            continue;
        if (!addsBoundsUntransformed(child)) {
            SRECT moved;
            child->matrix.transformRect(r, &moved);
            r = moved;
        }
        rectUnion(&out, out, r);
    }
    return out;
}

bool SObject::isDescendantOf(const SObject* other) const
{
    return other && other->contains(this);
}

RenderTarget* SObject::getRenderTarget(CorePlayer* player)
{
    if (!m_renderTarget && player)
        setRenderTarget(new RenderTarget(player->mainDisplayList(), player));
    return m_renderTarget;
}

bool SObject::unloadChildren(CorePlayer* player, const UnloadEventFirer& fire)
{
    bool kept = false;
    SObject* child = m_firstChild;
    while (child) {
        SObject* next = child->m_nextSibling;
        const bool childKept = child->unloadChildren(player, fire);
        // Handlers may have run and taken either node down meanwhile.
        if (m_released || child->m_released || child->m_parent != this)
            break;
        if (DisplayList* list = child->displayList())
            list->forgetNodesInside(child);
        const int32_t kind = child->m_characterType;
        bool stays = false;
        if (isClipKind(kind)) {
            if (child->hasFlag(kUnloadFired)) {
                stays = true; // its handlers have not run yet
            } else {
                child->addFlags(kUnloadFired);
                const bool handled = fire
                    ? fire(child)
                    : (child->m_thread && child->m_thread->fireClipEvent(kUnloadClipEvent));
                // A later sprite stays with an earlier one that waits, so
                // the order of their unload events holds.
                stays = handled || childKept || kept;
            }
        } else if (kind == CharacterDefinition::kEditText) {
            stays = childKept;
        }
        if (stays) {
            kept = true;
        } else {
            // Its render data goes with it: the raster's records name the
            // player, which a later sweep may outlive. What it drew is
            // painted over.
            child->invalidateTargetAreas();
            child->freeSubtreeEdges();
            endPlacedTimeline(player, child);
            child->release();
        }
        child = next;
        // A handler may have unlinked the next sibling from this chain.
        if (child && child->m_parent != this)
            break;
    }
    invalidateChildList();
    markAncestorsDirty();
    return kept;
}

void SObject::moveToUnloadDepth(SObject* parent, SObject* node)
{
    if (!parent || !parent->removeChild(node))
        return;
    node->depth = int32_t(std::clamp<int64_t>(-int64_t(node->depth) - 1, INT32_MIN, INT32_MAX));
    // Its place among the children, which keep ascending depths.
    SObject* after = nullptr;
    for (SObject* child = parent->m_firstChild; child && child->depth < node->depth;
         child = child->m_nextSibling)
        after = child;
    parent->linkChildAfter(node, after);
    parent->invalidateChildList();
    parent->markAncestorsDirty();
}

void SObject::setDisplayListRecursive(DisplayList* list)
{
    // A stack of its own: trees may be deeper than the call stack.
    std::vector<SObject*> pending { this };
    while (!pending.empty()) {
        SObject* node = pending.back();
        pending.pop_back();
        for (SObject* child = node->m_firstChild; child; child = child->m_nextSibling)
            pending.push_back(child);
        bool changed = false;
        if (RenderTarget* own = node->m_ownTarget; own && own->owner() != list) {
            own->setOwner(list);
            changed = true;
        }
        // Only a timeline of its own: a shape shares its parent's.
        if (ScriptThread* thread = node->m_thread;
            thread && thread->rootObject() == node && thread->displayList() != list) {
            thread->setDisplayList(list);
            changed = true;
        }
        if (changed)
            node->freeEdges();
    }
}

void SObject::releaseChildren(CorePlayer* player, std::vector<SObject*>* visited)
{
    // Children before their parent, with a stack of its own: trees may be
    // deeper than the call stack. Each entry is a node and whether its
    // children have been pushed.
    std::vector<std::pair<SObject*, bool>> pending;
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
        child->invalidateTargetAreas();
        pending.emplace_back(child, false);
    }
    std::reverse(pending.begin(), pending.end());
    while (!pending.empty()) {
        auto [node, expanded] = pending.back();
        if (!expanded) {
            pending.back().second = true;
            std::vector<SObject*> below;
            for (SObject* child = node->m_firstChild; child; child = child->m_nextSibling)
                below.push_back(child);
            for (auto at = below.rbegin(); at != below.rend(); ++at)
                pending.emplace_back(*at, false);
            continue;
        }
        pending.pop_back();
        if (visited && std::find(visited->begin(), visited->end(), node) != visited->end()) {
            if (node->m_parent)
                node->m_parent->removeChild(node);
            continue;
        }
        if (DisplayList* list = node->displayList())
            list->forgetNodesInside(node);
        if (visited)
            visited->push_back(node);
        node->freeEdges();
        endPlacedTimeline(player, node);
        SObject* parent = node->m_parent;
        node->release();
        if (parent)
            parent->invalidateChildList();
    }
    invalidateChildList();
    markAncestorsDirty();
}
