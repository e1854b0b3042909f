// player/display/buttons/ButtonTrackingHitTest.cpp
//
// The interactive hit test: which object pointer input goes to. It rests
// on the shape hit test (SObjectHitTest.cpp) and adds the rules of
// interactive objects: only sprites, buttons and text fields are targets,
// a sprite whose mouseChildren is off takes the hits of its children, a
// node inside a button is part of the button's look, and mouseEnabled off
// makes an object transparent to the pointer (its children may still be
// hit). Older content without script objects takes clips that handle
// pointer events and button characters.
//
// Points are in raster units of the display list's root target.
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/NodeState.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/display/TouchSearch.h"
#include "player/display/buttons/ButtonRecords.h"
#include "player/input/InputScriptHooks.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/GCWeakRef.h"

#include <cmath>

namespace {

using Interactive = InputScriptHooks::Interactive;

bool isSprite(int32_t type)
{
    return type == CharacterDefinition::kSprite || type == CharacterDefinition::kLoadedMovieRoot;
}

// What one search reads once: the list (for the older content's clip
// handlers) and the script side's settings.
struct Search {
    DisplayList* list = nullptr;
    InputScriptHooks* hooks = nullptr;
    SObject* root = nullptr;
    // The point in the root target's units, where masks are tested: below a
    // cached node the search's point is in its surface's units.
    SPOINT stagePoint { 0, 0 };
    // A 3D node the point lies off: of its children only the 3D ones can
    // be hit, each finding the stage point on its own plane.
    const SObject* offPictureOf = nullptr;

    Interactive interactiveOf(SObject* node) const
    {
        return hooks && node && node->isScriptContent() ? hooks->interactiveOf(node) : Interactive();
    }
    // Neither the parent nor the stage keeps the pointer from its children.
    bool childrenReachable(SObject* node) const
    {
        SObject* parent = node->parent();
        return (!parent || interactiveOf(parent).mouseChildren)
            && (!root || interactiveOf(root).mouseChildren);
    }
    bool actsAsButton(SObject* node) const { return list && list->actsAsButton(node); }
};

bool scripted(const SObject* node)
{
    return node->isScriptContent();
}

// Whether the shape test of node's subtree hits point.
bool shapeHits(const Search& s, SObject* node, const TransformState& parent, SPOINT point,
    TouchSearch* nearest, bool clipShape)
{
    SObject* hit = nullptr;
    node->hitTestShape(&hit, parent, point, nearest, false, clipShape, nullptr, &s.stagePoint);
    return hit != nullptr;
}

// A subtree that stands for another node's hit area without being drawn
// (a hit-test state not shown, a button record's temporary node) draws
// into the target of the node it stands for; its render data is made for
// the one test and dropped, since no calc pass frees it when the node it
// stands for moves.
class StandIn {
public:
    StandIn(SObject* subtree, RenderTarget* target)
        : m_subtree(subtree)
        , m_detached(!subtree->parent())
    {
        if (m_detached && target)
            lend(subtree, target);
    }
    ~StandIn()
    {
        if (m_detached)
            m_subtree->freeSubtreeEdges();
    }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

private:
    static void lend(SObject* node, RenderTarget* target)
    {
        if (!node->renderTarget())
            node->setRenderTarget(target);
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            lend(child, target);
    }
    SObject* m_subtree;
    bool m_detached;
};

// Whether a sprite's hit area covers the stage point: the area is tested
// where it stands on the stage, whoever its parent is.
bool hitAreaHits(const Search& s, SObject* area, SObject* owner, bool clipShape)
{
    if (area->isReleased())
        return false;
    StandIn standIn(area, owner->renderTarget());
    SObject* hit = nullptr;
    area->hitTestShape(&hit, stateUpToStage(MATRIX(), area), s.stagePoint, nullptr, false, clipShape, nullptr,
        &s.stagePoint);
    return hit != nullptr;
}

// The clip an older clip's legacy "hitArea" property names, or null.
SObject* legacyHitArea(SObject* node)
{
    CorePlayer* player = nodePlayer(node);
    LegacyScriptObject* object
        = player && node->thread() ? player->clipScriptObject(node->thread()) : nullptr;
    ScriptAtom value = ScriptAtom::undefined();
    if (!object || !player->getPropertyByName(object, "hitArea", &value))
        return nullptr;
    const ScriptAtom resolved = value.resolved();
    LegacyScriptObject* clip = resolved.isObject() ? resolved.objectValue() : nullptr;
    ScriptThread* thread = clip ? clip->getScriptThread() : nullptr;
    SObject* area = thread ? thread->rootObject() : nullptr;
    return area && area->displayList() == node->displayList() ? area : nullptr;
}

bool hasButtonRecords(const CharacterDefinition* button)
{
    const uint8_t* data = nullptr;
    int32_t length = 0;
    return button && button->movie && buttonrecords::definitionBytes(button, &data, &length);
}

// Whether a button of older content is hit: each record with the hit-test
// flag whose character exists is shape-tested as a temporary node in the
// button's state; the first hit decides.
bool legacyButtonHits(const Search& s, SObject* button, const TransformState& state, SPOINT point,
    TouchSearch* nearest, bool clipShape)
{
    CharacterDefinition* character = button->character();
    ScriptPlayer* movie = character ? character->movie : nullptr;
    CorePlayer* player = nodePlayer(button);
    if (!movie || !player)
        return false;
    ButtonRecordReader records(character, buttonContentVersion(character));
    ButtonRecord record;
    while (records.next(&record)) {
        if (!(record.flags & buttonflags::kHitTest))
            continue;
        CharacterDefinition* shown = movie->findCharacter(record.characterId);
        if (!shown || shown == character)
            continue;
        SObject* temporary = SObject::create(player->gc(), shown);
        temporary->addFlags(SObject::kDetached);
        temporary->setFlag(SObject::kVisible, true);
        temporary->depth = button->depth + record.depth;
        temporary->matrix = record.matrix;
        temporary->setColorTransform(record.colorTransform);
        temporary->bounds = shown->bounds;
        temporary->edgeBounds = shown->edgeBounds;
        temporary->setThread(button->thread());
        bool hit = false;
        {
            StandIn standIn(temporary, button->renderTarget());
            hit = shapeHits(s, temporary, state, point, nearest, clipShape);
        }
        temporary->release();
        if (hit)
            return true;
    }
    return false;
}

void search(const Search& s, SObject* node, SObject** result, const TransformState& parent, SPOINT point,
    TouchSearch* nearest, bool clipShape, bool buttonOnly);
void searchNode(const Search& s, SObject* node, SObject** result, const TransformState& parent,
    const TransformState& state, SPOINT outer, SPOINT point, TouchSearch* nearest, TouchSearch* inner,
    bool clipShape, bool buttonOnly);

// Children in order into result, a later hit replacing an earlier one;
// a clip layer that misses skips the siblings it clips, and then each clip
// layer is itself tested as a clip shape.
void searchChildren(const Search& s, SObject* node, SObject** result, const TransformState& state,
    SPOINT point, TouchSearch* nearest, bool buttonOnly)
{
    if (s.offPictureOf == node) {
        for (SObject* child = node->firstChild(); child; child = child->nextSibling())
            if (child->is3DActive() && child->clipDepth() == 0)
                search(s, child, result, state, point, nullptr, false, buttonOnly);
        return;
    }
    for (SObject* child = node->firstChild(); child;) {
        if (child->clipDepth() != 0) {
            child = child->hitTestSubtree(state, nullptr, point, false, nullptr);
            continue;
        }
        search(s, child, result, state, point, nearest, false, buttonOnly);
        child = child->nextSibling();
    }
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        if (child->clipDepth() != 0)
            search(s, child, result, state, point, nearest, true, buttonOnly);
}

void search(const Search& s, SObject* node, SObject** result, const TransformState& parent, SPOINT point,
    TouchSearch* nearest, bool clipShape, bool buttonOnly)
{
    // 1. Invisible nodes, video placeholders and masks in 3D take no hit.
    if (!node->hasFlag(SObject::kVisible) || node->isStageVideoPlaceholder() || node->hasMaskIn3D())
        return;
    // 2. Outside its mask the node and its subtree miss.
    if (node->hasFlag(SObject::kMask)) {
        clipShape = true;
    } else if (SObject* mask = node->getActiveMask()) {
        if (!mask->hitTestSubtree(stateUpToStage(MATRIX(), mask), nullptr, s.stagePoint, true, nullptr))
            return;
    }
    // 3. A 3D projection, a surface or a scroll window clips the node, and
    // its content and children are searched where drawing put them (the
    // shape test maps from the parent's units itself).
    TransformState state = nodeStateUnder(node, parent);
    const MATRIX incoming = state.matrix;
    const SPOINT outer = point;
    bool through3D = false;
    if (!node->mapHitIntoOwnTarget(&state.matrix, &point, s.stagePoint, &through3D)) {
        // Off a 3D node's own picture its 3D children may still be hit
        // (they draw their own polygons), under the node's rules for its
        // children; its own text is not there.
        if (through3D && node->characterType() != CharacterDefinition::kEditText) {
            Search off = s;
            off.offPictureOf = node;
            searchNode(
                off, node, result, parent, state, outer, point, nullptr, nullptr, clipShape, buttonOnly);
        }
        return;
    }
    MovedTouchSearch moved;
    TouchSearch* inner = through3D ? nullptr : moved.begin(nearest, outer, point, incoming, state.matrix);
    searchNode(s, node, result, parent, state, outer, point, nearest, inner, clipShape, buttonOnly);
    moved.end();
}

// search after the node's own step: state and point in the units its
// content was drawn in, outer the point in its parent's.
void searchNode(const Search& s, SObject* node, SObject** result, const TransformState& parent,
    const TransformState& state, SPOINT outer, SPOINT point, TouchSearch* nearest, TouchSearch* inner,
    bool clipShape, bool buttonOnly)
{
    const int32_t type = node->characterType();
    // 4. Text fields are hit inside their bounds; one that cannot be
    // selected, only over a link when it was static text or belongs to
    // older content.
    if (type == CharacterDefinition::kEditText) {
        if (scripted(node)
            && (!s.interactiveOf(node).mouseEnabled || !s.childrenReachable(node) || node->isInButton()))
            return;
        const TextFieldNodeHooks& text = textFieldNodeHooks();
        const uint32_t flags = text.textFlags ? text.textFlags(node) : 0;
        const bool noSelect = flags & TextFieldNodeHooks::kNoSelect;
        const bool linkOnly = noSelect && ((flags & TextFieldNodeHooks::kWasStatic) || !scripted(node));
        if (!node->hitTestNode(state, nullptr, point, nullptr, false))
            return;
        if (linkOnly) {
            MATRIX inverse;
            SPOINT local;
            if (!text.linkAt || !state.matrix.invert(&inverse, nodePlayer(node)))
                return;
            inverse.transformPoint(point, &local);
            if (!text.linkAt(node, local))
                return;
        }
        *result = node;
        return;
    }
    if (scripted(node)) {
        // 5. Text lines test their shape; sprites search their children.
        if (type == CharacterDefinition::kTextLine) {
            if (shapeHits(s, node, parent, outer, nearest, clipShape))
                *result = node;
            return;
        }
        if (isSprite(type)) {
            if (!s.childrenReachable(node) || node->isInButton())
                return;
            const Interactive own = s.interactiveOf(node);
            if (own.mouseChildren) {
                SObject* child = nullptr;
                searchChildren(s, node, &child, state, point, inner, buttonOnly);
                if (child) {
                    *result = child;
                    return;
                }
            }
            if (!own.mouseEnabled)
                return;
            if (type == CharacterDefinition::kLoadedMovieRoot && node->scriptObject())
                return;
            // A hit area stands for the sprite's own drawing.
            const bool hit = own.hitArea && own.hitArea != node
                ? hitAreaHits(s, own.hitArea, node, clipShape)
                : shapeHits(s, node, parent, outer, nearest, clipShape);
            if (hit)
                *result = node;
            return;
        }
    } else if (isSprite(type) && s.actsAsButton(node)) {
        // 9. An older clip that handles the pointer takes what its shape
        // covers, children included, or what the clip its "hitArea" names
        // covers.
        SObject* area = legacyHitArea(node);
        const bool hit = area && area != node ? hitAreaHits(s, area, node, clipShape)
                                              : shapeHits(s, node, parent, outer, nearest, clipShape);
        if (hit)
            *result = node;
        return;
    }
    // 6. A button is hit where its hit-test state lies, not where its shown
    // state draws; one of the current script generation without a
    // hit-test state is hit nowhere.
    if (type == CharacterDefinition::kButton) {
        const CharacterDefinition* character = node->character();
        const bool tx3 = scripted(node) || (character && character->movie && character->movie->isTX3());
        if (tx3) {
            const Interactive own = s.interactiveOf(node);
            if (!own.mouseEnabled || !s.childrenReachable(node) || !own.hitTestState)
                return;
            SObject* hitState = own.hitTestState;
            if (hitState->isReleased())
                return;
            bool hit = false;
            {
                StandIn standIn(hitState, node->renderTarget());
                hit = shapeHits(s, hitState, state, point, inner, clipShape);
            }
            if (hit)
                *result = node;
        } else if (!hasButtonRecords(character)) {
            // A button node made without a definition has nothing but what
            // it shows.
            if (shapeHits(s, node, parent, outer, nearest, clipShape))
                *result = node;
        } else if (legacyButtonHits(s, node, state, point, inner, clipShape)) {
            *result = node;
        }
        return;
    }
    // 7. Search the children.
    searchChildren(s, node, result, state, point, inner, buttonOnly);
}

// The node a touch candidate stands for: itself or the nearest ancestor that
// pointer input goes to.
SObject* interactiveOwner(DisplayList& list, SObject* node)
{
    for (SObject* at = node; at && at != list.top(); at = at->parent()) {
        const int32_t type = at->characterType();
        if (type == CharacterDefinition::kButton || list.actsAsButton(at)
            || (isSprite(type) && at->isScriptContent() && !at->isInButton()))
            return at;
    }
    return nullptr;
}

int64_t area(const SRECT& r)
{
    return r.isEmpty() ? 0 : (int64_t(r.xmax) - r.xmin) * (int64_t(r.ymax) - r.ymin);
}

bool inside(const SRECT& inner, const SRECT& outer)
{
    return !inner.isEmpty() && !outer.isEmpty() && inner.xmin >= outer.xmin && inner.xmax <= outer.xmax
        && inner.ymin >= outer.ymin && inner.ymax <= outer.ymax;
}

} // namespace

void SObject::findInteractiveAt(SObject** result, const TransformState& parent, SPOINT point,
    TouchSearch* nearest, bool clipShape, bool buttonOnly)
{
    Search s;
    s.list = displayList();
    if (s.list) {
        s.hooks = s.list->player()->inputScriptHooks();
        s.root = s.list->top();
    }
    s.stagePoint = point;
    search(s, this, result, parent, point, nearest, clipShape, buttonOnly);
}

bool SObject::isInButton() const
{
    const SObject* up = m_parent;
    return up && up->characterType() == CharacterDefinition::kButton;
}

SPOINT DisplayList::viewToRaster(SPOINT viewPoint) const
{
    const int64_t scale = m_rootTarget->rasterScale();
    return SPOINT { saturateInt32(viewPoint.x * scale), saturateInt32(viewPoint.y * scale) };
}

SObject* DisplayList::hitTestMouse(SPOINT viewPoint, int mode)
{
    if (!m_top)
        return nullptr;
    SObject* result = nullptr;
    m_top->findInteractiveAt(
        &result, stateUpToStage(MATRIX(), m_top), viewToRaster(viewPoint), nullptr, false, mode == 1);
    return result == m_top ? nullptr : result;
}

SObject* DisplayList::hitTestPoint(SPOINT viewPoint)
{
    if (!m_top)
        return nullptr;
    SObject* hit = nullptr;
    m_top->hitTestShape(
        &hit, stateUpToStage(MATRIX(), m_top), viewToRaster(viewPoint), nullptr, false, false, nullptr);
    return hit;
}

SObject* DisplayList::findButtonAt(SPOINT viewPoint, int eventKind)
{
    if (!m_top)
        return nullptr;
    const SPOINT point = viewToRaster(viewPoint);
    const SRECT& stage = m_rootTarget->bounds();
    if (stage.isEmpty() || !rectHoldsPoint(stage, point))
        return nullptr;
    if (m_hitCache.valid && m_hitCache.kind == eventKind && m_hitCache.point.x == point.x
        && m_hitCache.point.y == point.y)
        return weakTarget(m_hitCache.node);
    // A search square of 40 pixels around the point.
    const int32_t scale = m_rootTarget->rasterScale();
    const int32_t half = saturateInt32(int64_t(20) * scale);
    const SRECT square { saturateInt32(int64_t(point.x) - half), saturateInt32(int64_t(point.x) + half),
        saturateInt32(int64_t(point.y) - half), saturateInt32(int64_t(point.y) + half) };
    TouchSearch nearby;
    TouchSearch::init(&nearby, point, half, half, square);
    SObject* exact = nullptr;
    m_top->findInteractiveAt(&exact, stateUpToStage(MATRIX(), m_top), point, &nearby, false, true);
    if (exact == m_top)
        exact = nullptr;
    SObject* candidate = nearby.best ? interactiveOwner(*this, nearby.best) : nullptr;
    SObject* found = exact;
    if (!exact) {
        found = candidate;
    } else if (candidate && candidate != exact) {
        // A small target inside a large one stands in for it only when it is
        // much smaller and close by.
        const SRECT exactBounds = exact->getTreeBounds(stateUpToStage(exact->matrix, exact).matrix, false);
        const SRECT candidateBounds
            = candidate->getTreeBounds(stateUpToStage(candidate->matrix, candidate).matrix, false);
        const double distance = nearby.bestDistance / scale;
        if (inside(candidateBounds, exactBounds) && area(exactBounds) > 20 * area(candidateBounds)
            && distance < 20)
            found = candidate;
    }
    m_hitCache.valid = true;
    m_hitCache.kind = eventKind;
    m_hitCache.point = point;
    setWeak(m_hitCache.node, found);
    return found;
}

void DisplayList::clearHitCache()
{
    m_hitCache = HitCache();
}
