// player/display/DisplayListTabOrder.cpp: tab order and keyboard
// navigation among the interactive nodes of a display list.
//
// The tab order is computed afresh for every move: the tabbable nodes in
// display order, keyed by their tab index or, without tab indexes, by their
// position (xmin / 3 + ymin * 2), sorted stably. Once any node has a tab
// index only indexed nodes count and their keys become their positions.
// Content of version 9 and later hears of each keyboard move first and may
// prevent it.
#include "player/display/DisplayList.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "platform/ios/PlatformView.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"

#include <algorithm>
#include <cstring>

namespace {

// The depth of the movie roots that the root-movies-only option keeps.
constexpr int32_t kRootMovieDepth = 2130706429;
// The key codes here and below are passed along with the focus change event, so that a handler can
// tell which key caused the move.
constexpr int32_t kTabKey = 9;
// Up, down, right, left.
constexpr int32_t kArrowKeys[4] = { 38, 40, 39, 37 };
// Handlers that make a clip act as a button.
constexpr const char* kButtonHandlers[]
    = { "onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut" };

bool isClip(int32_t kind)
{
    return kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot
        || kind == CharacterDefinition::kMovieRoot;
}

int32_t positionKey(int32_t x, int32_t y)
{
    // One step down weighs as much as six to the right: a node at 0, 60 and one at 360, 0 both get
    // key 120, and the stable sort then leaves them in display order. The sum is formed in 64 bits
    // and saturated.
    return saturateInt32(int64_t(x) / 3 + int64_t(y) * 2);
}

bool overlaps(int32_t aMin, int32_t aMax, int32_t bMin, int32_t bMax)
{
    // Edges that only touch do not overlap: 0 to 10 and 10 to 20 give false.
    return aMin < bMax && bMin < aMax;
}

int32_t gap(int32_t aMin, int32_t aMax, int32_t bMin, int32_t bMax)
{
    // At most one of the two differences is positive for well-formed ranges, and both are zero or
    // less when the ranges meet. For 0 to 10 against 25 to 30 the gap is 15.
    const int64_t after = int64_t(aMin) - bMax;
    const int64_t before = int64_t(bMin) - aMax;
    return saturateInt32(std::max<int64_t>({ 0, after, before }));
}

bool isInRootMovie(const SObject* node)
{
    // The depth tested below belongs to the root of the node's movie, not to the node. A node
    // without a thread, movie or root object counts as outside.
    const ScriptPlayer* movie = node->thread() ? node->thread()->movie() : nullptr;
    const SObject* root = movie ? movie->rootObject() : nullptr;
    return root && root->depth == kRootMovieDepth;
}

} // namespace

bool DisplayList::legacyBoolean(SObject* node, const char* name, bool fallback) const
{
    // What a node without a timeline keeps of these (its tabEnabled).
    if (!node->thread())
        return std::strcmp(name, "tabEnabled") == 0 && node->ownTabEnabled() >= 0 ? node->ownTabEnabled() != 0
                                                                                  : fallback;
    // From here on the node has a timeline, and the value is read from its script object.
    LegacyScriptObject* object = node->thread() ? m_player->clipScriptObject(node->thread()) : nullptr;
    ScriptAtom value = ScriptAtom::undefined();
    if (!object || !m_player->getPropertyByName(object, name, &value))
        return fallback;
    // A property that is missing, undefined or null gives the fallback, so callers choose the
    // default. Any other value is converted, so an explicit false overrides a fallback of true.
    const uint32_t type = value.resolved().typeCode();
    if (type == kAtomTypeUndefined || type == kAtomTypeNull)
        return fallback;
    return m_player->valueToBoolean(value);
}

bool DisplayList::parentsLetChildrenFocus(SObject* node) const
{
    // Only ancestors are asked, not the node itself, and a single one that refuses is enough. A
    // null node gives true.
    for (SObject* parent = node ? node->parent() : nullptr; parent; parent = parent->parent())
        if (!legacyBoolean(parent, "tabChildren", true))
            return false;
    return true;
}

bool DisplayList::actsAsButton(SObject* node) const
{
    if (!isClip(node->characterType()) || !node->thread())
        return false;
    LegacyScriptObject* object = m_player->clipScriptObject(node->thread());
    if (!object)
        return false;
    // A handler counts only if its value is an object, so a property of that name holding a number
    // or string does not turn the clip into a button.
    for (const char* handler : kButtonHandlers) {
        ScriptAtom value = ScriptAtom::undefined();
        if (m_player->getPropertyByName(object, handler, &value) && value.resolved().isObject())
            return true;
    }
    return false;
}

bool DisplayList::isTabEnabled(SObject* node, int32_t* tabIndex) const
{
    // The index is written before any test, so the caller gets it even when the result is false.
    // The top node always reports -1.
    if (tabIndex)
        *tabIndex = node == m_top ? -1 : node->tabIndex();
    const int32_t kind = node->characterType();
    if (kind == CharacterDefinition::kButton || kind == CharacterDefinition::kEditText || actsAsButton(node))
        return legacyBoolean(node, "tabEnabled", true);
    if (kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot) {
        // A plain clip without a tab index has to ask for tabbing with tabEnabled, since the
        // fallback here is false. A clip with a tab index is tabbable unless tabEnabled turns it
        // off. Buttons, text fields and clips acting as buttons were settled above, where tabbing
        // is on by default.
        if (node->tabIndex() < 0 && !legacyBoolean(node, "tabEnabled", false))
            return false;
        return legacyBoolean(node, "tabEnabled", true);
    }
    return false;
}

int32_t DisplayList::collectTabbable(
    SObject* node, bool* explicitIndex, bool rootMoviesOnly, std::vector<SObject*>& out) const
{
    // Depth first in display order. The walk keeps its own stack, so a
    // deeply nested tree cannot exhaust the native one.
    std::vector<SObject*> pending;
    // The walk begins with the children, so the node passed in is never collected itself.
    SObject* child = node->firstChild();
    while (child || !pending.empty()) {
        // At the end of a sibling chain the walk resumes with the sibling that was set aside when
        // it last went down a level.
        if (!child) {
            child = pending.back();
            pending.pop_back();
            continue;
        }
        SObject* next = child->nextSibling();
        // The first tab index met discards what was gathered so far, because none of those nodes
        // has an index. This comes before the visibility test, so a hidden node with an index
        // switches the mode as well.
        if (child->tabIndex() >= 0 && !*explicitIndex) {
            *explicitIndex = true;
            out.clear();
        }
        // Skipping a node here skips its whole subtree.
        if (!child->hasFlag(SObject::kVisible) || (rootMoviesOnly && !isInRootMovie(child))) {
            child = next;
            continue;
        }
        if (isTabEnabled(child, nullptr) && !(*explicitIndex && child->tabIndex() < 0))
            out.push_back(child);
        // A button's children are never visited, a clip's depend on its tabChildren, and other
        // kinds are always entered.
        const int32_t kind = child->characterType();
        bool descend = true;
        if (kind == CharacterDefinition::kButton)
            descend = false;
        else if (isClip(kind))
            descend = legacyBoolean(child, "tabChildren", true);
        if (descend && child->firstChild()) {
            // Only a real sibling is pushed, so a popped entry is never null.
            if (next)
                pending.push_back(next);
            next = child->firstChild();
        }
        child = next;
    }
    return int32_t(out.size());
}

std::vector<DisplayList::TabEntry> DisplayList::buildTabOrder() const
{
    std::vector<SObject*> nodes;
    bool explicitIndex = false;
    // The top node's index is never considered, as the walk starts below it.
    collectTabbable(m_top, &explicitIndex, rootMoviesOnly, nodes);
    std::vector<TabEntry> order;
    order.reserve(nodes.size());
    for (SObject* node : nodes) {
        const SRECT bounds = surfaceBounds(node);
        // Keys are all of one kind within a list: once an index was found, only indexed nodes
        // remain, and otherwise no node has one.
        const int32_t key = node->tabIndex() >= 0 ? node->tabIndex() : positionKey(bounds.xmin, bounds.ymin);
        order.push_back({ node, bounds, key });
    }
    std::stable_sort(
        order.begin(), order.end(), [](const TabEntry& a, const TabEntry& b) { return a.key < b.key; });
    // Renumbering gives nodes that share a tab index different keys, so that a strict comparison
    // can step between them. Indexes 5, 5 and 9 become 0, 1 and 2.
    if (explicitIndex)
        for (size_t i = 0; i < order.size(); ++i)
            order[i].key = int32_t(i);
    return order;
}

void DisplayList::tabToNext(bool backward, int32_t* wrap)
{
    // A caller that passes wrap is told -1 or 1 when the search runs off an end, and the focus
    // then stays put. Without it the search goes round to the other end.
    if (wrap)
        *wrap = 0;
    const int version = currentVersion();
    // 1. A focused text field takes the tab focus, and its bounds are the start.
    if (SObject* text = textFocus()) {
        // The text field's bounds are measured now because focusNode stores an empty rectangle for
        // text fields.
        setTabFocus(text);
        focusBounds = surfaceBounds(text);
    }
    // 2. Where the search starts: the focused node's tab index or position key.
    SObject* focused = tabFocus();
    int32_t start = -1;
    if (version >= 9) {
        const int64_t v = rasterValue;
        // This is the position key of the point at -10 * rasterValue on both axes. With
        // rasterValue 1 it is -3 - 20 = -23, so a node placed slightly above or left of the
        // origin, with a key of -20 say, is still found by a forward move; a start of -1 would
        // pass it over.
        start = saturateInt32(-10 * v / 3 - 20 * v);
    }
    // The position comes from the bounds remembered when the focus was set, not from where the
    // node is now.
    if (focused)
        start = focused->tabIndex() >= 0 ? focused->tabIndex()
                                         : positionKey(focusBounds.xmin, focusBounds.ymin);
    // 3. Older content drops the button focus highlight first.
    if (version <= 8)
        setButtonFocusState(nullptr, false, kKeyboard);
    // 4. Build the tab order; an empty one clears the focus.
    const std::vector<TabEntry> order = buildTabOrder();
    // With nothing to tab to, the tab focus is cleared in every version. Newer content is then
    // told, and the button highlight goes only if the event is not prevented.
    if (order.empty()) {
        setTabFocus(nullptr);
        focusBounds = SRECT();
        if (wrap)
            *wrap = backward ? -1 : 1;
        if (version >= 9 && !dispatchFocusChange(nullptr, kKeyboard, kTabKey))
            setButtonFocusState(nullptr, false, kKeyboard);
        return;
    }
    // 5. Find the focused node in the order and start from its key.
    const int32_t count = int32_t(order.size());
    int32_t focusedAt = -1;
    for (int32_t i = 0; i < count; ++i)
        if (order[size_t(i)].node == focused)
            focusedAt = i;
    // The keys of indexed nodes were renumbered, so the start must be the node's place in the
    // order. In the list 5, 5, 9 the last node starts from 2; its raw index 9 would mean nothing
    // among keys 0 to 2.
    if (focused && focused->tabIndex() >= 0 && focusedAt >= 0)
        start = order[size_t(focusedAt)].key;
    // 6. Past either end: a wrap is reported when asked, else the other end.
    int32_t chosen = -1;
    bool wrapped = false;
    // The -1 returned when wrap is given leaves no target, and wrapped stops the move in step 8.
    auto pastEnd = [&](int32_t otherEnd, int32_t direction) {
        if (wrap) {
            *wrap = direction;
            wrapped = true;
            return int32_t(-1);
        }
        return otherEnd;
    };
    if (backward) {
        // The loop condition on chosen ends the scan at the first hit, which is the nearest
        // smaller key because the order is sorted.
        for (int32_t i = count - 1; i >= 0 && chosen < 0; --i)
            if (order[size_t(i)].key < start)
                chosen = i;
        if (chosen < 0)
            chosen = pastEnd(count - 1, -1);
        // The focused node can match its own search when it has moved since its bounds were
        // remembered, or when going round the end leads back to it. One more step gets past it; a
        // list of one node with no wrap pointer comes back to that node.
        if (chosen >= 0 && order[size_t(chosen)].node == focused)
            chosen = chosen > 0 ? chosen - 1 : pastEnd(count - 1, -1);
    } else {
        for (int32_t i = 0; i < count && chosen < 0; ++i)
            if (order[size_t(i)].key > start)
                chosen = i;
        if (chosen < 0)
            chosen = pastEnd(0, 1);
        if (chosen >= 0 && order[size_t(chosen)].node == focused)
            chosen = chosen + 1 < count ? chosen + 1 : pastEnd(0, 1);
    }
    SObject* target = chosen >= 0 ? order[size_t(chosen)].node : nullptr;
    // 7. Newer content dispatches the focus change, which may end the move here.
    if (version >= 9) {
        // A true result means that the content prevented the move. The wrap report is cleared as
        // well, so the caller does not act on a wrap that was refused. The target is null here
        // when the search ran off the end.
        if (dispatchFocusChange(target, kKeyboard, kTabKey)) {
            if (wrap)
                *wrap = 0;
            return;
        }
        setButtonFocusState(nullptr, false, kKeyboard);
    }
    // 8. Move the tab focus to the chosen node, unless the search wrapped.
    if (wrapped || !target)
        return;
    setTabFocus(target);
    focusBounds = order[size_t(chosen)].bounds;
    // The highlight, text focus and last focus are set here. focusNode writes the tab focus and
    // its bounds again, with empty bounds for a text field.
    focusNode(target, kKeyboard, false, nullptr);
}

void DisplayList::moveFocusInDirection(int direction)
{
    if (direction < 0 || direction > 3)
        return;
    const int version = currentVersion();
    if (version <= 8)
        setButtonFocusState(nullptr, false, kKeyboard);
    SObject* focused = tabFocus();
    // The starting rectangle is copied because focusBounds is overwritten once a node is chosen.
    const SRECT f = focusBounds;
    const bool vertical = direction <= 1;
    const TabEntry* best = nullptr;
    // True when candidate c beats the current best b.
    auto beats = [&](const TabEntry& c, const TabEntry& b) {
        // Sharing a column with the focus on a vertical move, or a row on a horizontal one,
        // outranks any distance.
        const bool cOverlaps = vertical ? overlaps(c.bounds.xmin, c.bounds.xmax, f.xmin, f.xmax)
                                        : overlaps(c.bounds.ymin, c.bounds.ymax, f.ymin, f.ymax);
        const bool bOverlaps = vertical ? overlaps(b.bounds.xmin, b.bounds.xmax, f.xmin, f.xmax)
                                        : overlaps(b.bounds.ymin, b.bounds.ymax, f.ymin, f.ymax);
        if (cOverlaps != bOverlaps)
            return cOverlaps;
        // This extra rule applies only when moving down between nodes outside the focus's column.
        // With a focus bottom of 100, a node starting at 90 beats one starting at 120, whatever
        // their distances.
        if (!cOverlaps && direction == 1) {
            const bool cAbove = c.bounds.ymin <= f.ymax;
            const bool bAbove = b.bounds.ymin <= f.ymax;
            if (cAbove != bAbove)
                return cAbove;
        }
        auto distance = [&](const SRECT& r) {
            return vectorLength(gap(r.xmin, r.xmax, f.xmin, f.xmax), gap(r.ymin, r.ymax, f.ymin, f.ymax));
        };
        // Distance runs between the nearest edges, so overlapping boxes are 0 apart. The strict
        // comparison keeps the earlier node in tab order on a tie.
        return distance(c.bounds) < distance(b.bounds);
    };
    const std::vector<TabEntry> order = buildTabOrder();
    for (const TabEntry& entry : order) {
        if (entry.node == focused)
            continue;
        const SRECT& r = entry.bounds;
        // Up and down both compare bottom edges, right compares right edges and left compares left
        // edges. A box that overlaps the focus is therefore still a candidate if its edge lies
        // further in that direction.
        const bool candidate = direction == 0 ? r.ymax < f.ymax
            : direction == 1                  ? r.ymax > f.ymax
            : direction == 2                  ? r.xmax > f.xmax
                                              : r.xmin < f.xmin;
        if (candidate && (!best || beats(entry, *best)))
            best = &entry;
    }
    if (best) {
        if (version >= 9) {
            if (dispatchFocusChange(best->node, kKeyboard, kArrowKeys[direction]))
                return;
            setButtonFocusState(nullptr, false, kKeyboard);
        }
        setTabFocus(best->node);
        focusBounds = best->bounds;
    } else if (focused && version >= 9) {
        // With nothing in that direction, newer content keeps its focus and highlight as they are.
        // Older content goes on, because its highlight was dropped at the start and has to be put
        // back on the focused node.
        return;
    }
    focusNode(tabFocus(), kKeyboard, false, nullptr);
}

void DisplayList::focusNode(SObject* node, int kind, bool pressed, SObject* /*related*/)
{
    // The steps below run whatever this call decides, so the tab focus moves to the node even if
    // the call returns early.
    setButtonFocusState(node, pressed, kind);
    setWeak(m_lastFocus, node);
    setTabFocus(node);
    // A text field or a null node leaves empty bounds; tabToNext measures a focused text field
    // again when it needs them.
    focusBounds
        = !node || node->characterType() == CharacterDefinition::kEditText ? SRECT() : surfaceBounds(node);
    if (m_platformView)
        m_platformView->focusIn();
}

void DisplayList::activateFocus()
{
    SObject* node = tabFocus();
    if (node && (node->characterType() == CharacterDefinition::kButton || actsAsButton(node))) {
        // A press followed at once by a release stands for one activation, and the click event
        // comes after both.
        setButtonFocusState(node, true, kActivation);
        setButtonFocusState(node, false, kActivation);
        if (m_focusDispatch)
            m_focusDispatch(m_focusDispatchContext, node, "click", nullptr, 0);
    }
    // The two calls above leave keyState at 0, so it has to be reset after them. It is reset even
    // when nothing was activated.
    keyState = -1;
}

void DisplayList::resyncFocus()
{
    for (const TabEntry& entry : buildTabOrder()) {
        // The match is by position, not by node, so a node that now fills exactly the remembered
        // rectangle takes over the focus.
        if (entry.bounds == focusBounds) {
            setTabFocus(entry.node);
            return;
        }
    }
    // Clearing the focus first makes the forward move begin at the start of the order, unless a
    // text field holds the text focus.
    setTabFocus(nullptr);
    tabToNext(false, nullptr);
}

void DisplayList::setButtonFocusState(SObject* node, bool pressed, int kind)
{
    const int version = currentVersion();
    // This relies on the kinds from kKeyboard to kProgrammaticAlt being consecutive. They send no
    // event from here; the keyboard moves above have already dispatched theirs.
    const bool programmatic = kind >= kKeyboard && kind <= kProgrammaticAlt;
    // A text field of this list takes the text focus and returns without touching the button
    // highlight. Choosing the field that already has it does nothing.
    if (node && node->characterType() == CharacterDefinition::kEditText && node->top() == m_top) {
        if (textFocus() == node)
            return;
        if (version >= 9 && !programmatic && dispatchFocusChange(node, kind, 0))
            return;
        moveTextFocus(node);
        node->invalidate();
        // The pointer is tested against the rectangle of the previous highlight, with the maximum
        // edges excluded.
        const SPOINT pointer = m_player->pointerPosition();
        if (!focusRectBounds.isEmpty() && pointer.x >= focusRectBounds.xmin
            && pointer.x < focusRectBounds.xmax && pointer.y >= focusRectBounds.ymin
            && pointer.y < focusRectBounds.ymax)
            focusRectMode = 2;
        return;
    }
    focusRectMode = 0;
    // Only a press takes the focus away from a text field; merely highlighting a button leaves it
    // there. If the content prevents the change, the method ends before the highlight moves.
    if (pressed && textFocus()) {
        if (version >= 9 && !programmatic && dispatchFocusChange(node, kind, 0))
            return;
        moveTextFocus(nullptr);
    }
    // No node clears the highlight; other nodes that are neither buttons
    // nor clips leave it.
    if (node && node->characterType() != CharacterDefinition::kButton && !isClip(node->characterType()))
        return;
    // The old node is invalidated while it can still be reached, before the weak reference is
    // replaced.
    if (SObject* old = buttonFocus(); old && old != node)
        old->invalidate();
    setWeak(m_buttonFocus, node);
    // A negative value on the node means that it has no setting of its own and follows the list's;
    // 0 turns the rectangle off and a positive value turns it on.
    const bool showRect = node && (node->ownFocusRect() < 0 ? focusRectSetting : node->ownFocusRect() != 0);
    if (showRect) {
        focusRectBounds = surfaceBounds(node);
        redraw(false);
    } else {
        focusRectBounds = SRECT();
    }
    // The new focus and rectangle are stored before this call, so whatever it runs finds them in
    // place. keyState is written afterwards.
    m_player->doActions(0);
    keyState = pressed ? 1 : 0;
}

bool DisplayList::dispatchFocusChange(SObject* node, int kind, int32_t keyCode)
{
    // False means that the change may go ahead, so kinds other than pointer and keyboard, or a
    // list without a dispatcher, never hold it up.
    if ((kind != kPointer && kind != kKeyboard) || !m_focusDispatch)
        return false;
    // The event is sent from the node that has the tab focus, or from the root movie's root object
    // when none has. The node about to receive the focus goes along as the related one and may be
    // null.
    SObject* owner = tabFocus();
    if (!owner) {
        const ScriptPlayer* movie = rootMovie();
        owner = movie ? movie->rootObject() : nullptr;
    }
    const ScriptThread* thread = owner ? owner->thread() : nullptr;
    const ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    if (!movie || !movie->isTX3())
        return false;
    // Only the keyboard event carries the key code; the mouse event passes 0.
    if (kind == kKeyboard)
        return m_focusDispatch(m_focusDispatchContext, owner, "keyFocusChange", node, keyCode);
    return m_focusDispatch(m_focusDispatchContext, owner, "mouseFocusChange", node, 0);
}
