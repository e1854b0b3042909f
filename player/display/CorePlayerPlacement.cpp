// player/display/CorePlayerPlacement.cpp: creating, moving and removing
// the display nodes of character instances, for the timeline's placement
// tags, its root node and script-made display objects.
//
// Depth rules: timeline children keep their tag depths in ascending order;
// children script inserted carry -61440 and stay where they were put. A
// placement links the new node in front of the first child whose depth is
// not below its own; content of version 6 and later refuses a second
// instance at a depth, older content keeps both (the new one first).
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/DisplayScriptHooks.h"
#include "player/display/FilterListHooks.h"
#include "player/display/PerspectiveProjection.h"
#include "player/display/PlaceInfo.h"
#include "player/display/PlayerRebuilds.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/display/TextFieldNodeHooks.h"
#include "player/display/VideoNodeHooks.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/TagCodes.h"
#include "runtime/gc/GC.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// The load, unload and construct clip events.
constexpr uint32_t kLoadClipEvent = 1;
constexpr uint32_t kUnloadClipEvent = 4;
constexpr uint32_t kConstructClipEvent = 0x200;

// A sprite whose first frame places a sprite (its own symbol, say) would
// run first frames without end inside one tag: past this nesting a placed
// sprite shows its first frame at its first advance instead.
constexpr int32_t kMostNestedFirstFrames = 24;

bool isOwnTimelineKind(int32_t kind)
{
    return kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot
        || kind == CharacterDefinition::kButton;
}

// Kinds whose character a move never replaces with one of another kind.
bool keepsItsKind(int32_t kind)
{
    return kind == CharacterDefinition::kEditText || kind == CharacterDefinition::kButton
        || kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kTextLine;
}

// A private copy made for this instance goes with it: a timeline that
// wraps a bitmap each time round its loop keeps as many records as before.
void adoptPrivateCopy(SObject* node, CharacterDefinition* character)
{
    if ((character->flags & CharacterDefinition::kPrivateCopy) && character->movie)
        node->adoptCharacter(character->movie->takeUnlistedCharacter(character));
}

int versionOf(const CharacterDefinition* character)
{
    return character && character->movie ? character->movie->version() : 0;
}

// The RECT that DefineScalingGrid's bytes hold.
bool readScalingGrid(const CharacterDefinition* character, SRECT* out)
{
    if (!character->scalingGrid || character->scalingGridLength <= 0)
        return false;
    BitReader r;
    r.init(character->scalingGrid, 0, character->scalingGridLength);
    r.readRect(out);
    return !r.error();
}

// The cached-surface settings a placement carries: cacheAsBitmap, the
// opaque background (content of version 11 on) and the filter list, in
// that order, on the node's own target. A move replaces a filter list only
// when it differs from the node's, and a move without one (or with an
// empty one) clears the node's filters; content before version 12 makes
// the filters the only reason a moved node asks for.
void applySurfaceSettings(CorePlayer* player, SObject* node, const PlaceInfo& info, int version, bool move)
{
    bool changed = false;
    // The surface follows what changed on the next calc pass.
    const auto settle = [&](bool any) {
        if (!any)
            return;
        node->ownTarget()->stateFlags |= RenderTarget::kTargetChanged;
        player->raiseCachedSurfaces();
    };
    if (info.flags & PlaceInfo::kHasCacheAsBitmap) {
        RenderTarget* own = node->ensureOwnTarget(player);
        const uint32_t before = own->requestedReasons;
        if (info.cacheAsBitmap)
            own->requestedReasons |= RenderTarget::kCacheAsBitmap;
        else
            own->requestedReasons &= ~RenderTarget::kCacheAsBitmap;
        changed |= own->requestedReasons != before;
    }
    if ((info.flags & PlaceInfo::kHasOpaqueBackground) && version >= 11) {
        RenderTarget* own = node->ensureOwnTarget(player);
        const uint32_t before = own->requestedReasons, colourBefore = own->opaqueColor;
        // A colour of alpha 0 clears the background.
        if (info.opaqueBackground >> 24) {
            own->requestedReasons |= RenderTarget::kOpaqueBackground;
            own->opaqueColor = info.opaqueBackground & 0xFFFFFF;
        } else {
            own->requestedReasons &= ~RenderTarget::kOpaqueBackground;
        }
        changed |= own->requestedReasons != before || own->opaqueColor != colourBefore;
    }
    // Without the filters' table no list can be copied or compared: the
    // node's filters stay as they are.
    const FilterListHooks* lists = filterListHooks();
    if (!lists || !lists->clone || !lists->count) {
        settle(changed);
        return;
    }
    const bool carried = (info.flags & PlaceInfo::kHasFilterList) && info.filters;
    const int32_t count = carried ? lists->count(info.filters) : 0;
    bool filtersChanged = false;
    if (count > 0) {
        RenderTarget* own = node->ensureOwnTarget(player);
        if (!own->filters || !lists->equals || !lists->equals(own->filters, info.filters)) {
            if (own->filters)
                lists->destroy(own->filters);
            own->filters = lists->clone(info.filters);
            filtersChanged = true;
        }
        const uint32_t before = own->requestedReasons;
        if (move && version < 12)
            own->requestedReasons = RenderTarget::kHasFilters;
        else
            own->requestedReasons |= RenderTarget::kHasFilters;
        changed |= own->requestedReasons != before;
    } else if (move) {
        RenderTarget* own = node->ownTarget();
        if (own && own->filters) {
            lists->destroy(own->filters);
            own->filters = nullptr;
            own->requestedReasons &= ~RenderTarget::kHasFilters;
            filtersChanged = true;
        }
    }
    if (filtersChanged)
        if (const CachedSurfaceHooks* cached = CachedSurfaceHooks::installed();
            cached && cached->filtersChanged)
            cached->filtersChanged(node, player);
    settle(changed || filtersChanged);
}

} // namespace

PlacedTimelines::PlacedTimelines() = default;
PlacedTimelines::~PlacedTimelines()
{
    clear();
}

ScriptThread* PlacedTimelines::adopt(std::unique_ptr<ScriptThread> thread)
{
    ScriptThread* adopted = thread.get();
    adopted->setPlacedSlot(m_owned.size());
    m_owned.push_back(std::move(thread));
    ++m_live;
    return adopted;
}

std::unique_ptr<ScriptThread> PlacedTimelines::take(const ScriptThread* thread)
{
    // A slot another list gave, or none, is not this list's.
    const size_t slot = thread ? thread->placedSlot() : ScriptThread::kNotPlaced;
    if (slot >= m_owned.size() || m_owned[slot].get() != thread)
        return nullptr;
    std::unique_ptr<ScriptThread> taken = std::move(m_owned[slot]);
    taken->setPlacedSlot(ScriptThread::kNotPlaced);
    --m_live;
    // Closed up once the gaps outnumber the timelines, so a list that
    // churns stays within twice its live size.
    if (m_owned.size() > 64 && m_owned.size() > 2 * m_live) {
        size_t kept = 0;
        for (auto& owned : m_owned)
            if (owned) {
                owned->setPlacedSlot(kept);
                m_owned[kept++] = std::move(owned);
            }
        m_owned.resize(kept);
    }
    return taken;
}

void PlacedTimelines::clear()
{
    auto owned = std::move(m_owned);
    m_owned.clear();
    m_live = 0;
    for (auto& thread : owned)
        if (thread)
            thread->setPlacedSlot(ScriptThread::kNotPlaced);
    owned.clear();
}

ScriptThread* CorePlayer::adoptThread(std::unique_ptr<ScriptThread> thread)
{
    return m_placedTimelines.adopt(std::move(thread));
}

void CorePlayer::destroyPlacedThread(ScriptThread* thread)
{
    if (!thread)
        return;
    thread->destroy();
    if (auto owned = m_placedTimelines.take(thread))
        m_retiredTimelines.push_back(std::move(owned));
}

void CorePlayer::endCollectedTimeline(ScriptThread* thread)
{
    // Only the player's own lists are touched: the sweep that runs this may
    // already have destroyed any other collected object. The root has let
    // go of the timeline, so its teardown walks no node; the nodes below
    // the root, dead in the same sweep, may still read the timeline until
    // the next reap, which comes after every destructor of that sweep.
    auto owned = m_placedTimelines.take(thread);
    if (!owned)
        return;
    thread->destroy();
    m_retiredTimelines.push_back(std::move(owned));
}

void CorePlayer::reapRetiredTimelines()
{
    // Moved out first: a timeline's teardown may start a collection whose
    // sweep retires more of them.
    auto retired = std::move(m_retiredTimelines);
    m_retiredTimelines.clear();
    retired.clear();
}

SObject* CorePlayer::placeObject(SObject* parent, const PlaceInfo& info)
{
    CharacterDefinition* character = info.character;
    // Every caller looks the character up first: a placement without one
    // is the same inconsistency as an exhausted heap.
    if (!character) {
        abortExecution();
        return nullptr;
    }
    // A sprite inside an instance of itself would nest without end, one
    // level with every frame it shows: such a placement is refused as well.
    if (character->kind == CharacterDefinition::kSprite)
        for (const SObject* at = parent; at; at = at->parent())
            if (at->character() == character)
                return nullptr;
    // 1. Refusals, while finding the insertion point.
    SObject* after = nullptr;
    if (parent) {
        int32_t greatest = INT32_MIN;
        for (SObject* child = parent->firstChild(); child; child = child->nextSibling()) {
            if (child->depth > 0 && child->depth < greatest)
                return nullptr;
            greatest = std::max(greatest, child->depth);
            if (child->depth == info.depth && versionOf(child->character()) >= 6)
                return nullptr;
            if (child->depth >= info.depth)
                break;
            after = child;
        }
    }
    // 2. Create the node and link it under its parent, or mark it detached.
    SObject* node = SObject::create(m_gc, character);
    if (parent) {
        parent->linkChildAfter(node, after);
        parent->invalidateChildList();
        if (parent->renderTarget())
            node->setRenderTarget(parent->renderTarget());
    } else {
        node->addFlags(SObject::kDetached);
    }
    if (info.metadata)
        node->setMetadata(info.metadata);
    node->depth = info.depth;
    node->matrix = info.matrix;
    node->setRatio(info.ratio);
    node->setFlag(SObject::kScriptCreated, (info.flags & PlaceInfo::kCreatedByScript) != 0);
    node->setFlag(SObject::kScriptTransform, info.locked);
    node->setFlag(SObject::kVisible, true);
    node->setFlag(SObject::kOwnsCharacter, (character->flags & CharacterDefinition::kPrivateCopy) != 0);
    adoptPrivateCopy(node, character);
    node->setFlag(SObject::kLoadedMovieRoot, character->kind == CharacterDefinition::kLoadedMovieRoot);
    node->setClipDepth((info.flags & PlaceInfo::kHasClipDepth) ? info.clipDepth : 0);
    node->setBlendMode(info.blendMode);
    applySurfaceSettings(this, node, info, versionOf(character), false);
    if ((info.flags & PlaceInfo::kHasVisible) && versionOf(character) >= 11)
        node->setFlag(SObject::kVisible, info.visible != 0);
    node->setColorTransform(info.colorTransform);
    // The definition's rectangles (and DefineShape4's stroke-scaling bits)
    // are the node's own bounds until its content gives others.
    node->bounds = character->bounds;
    node->edgeBounds = character->edgeBounds;
    if (character->kind == CharacterDefinition::kShape && character->tagCode == kTagDefineShape4)
        node->lineScaling = character->shapeFlags & 0x3;
    if (SRECT grid; readScalingGrid(character, &grid))
        node->setScale9Grid(grid);
    if (info.scriptObject)
        node->setScriptObject(info.scriptObject);
    // 3. Name it: the placed name, or a made-up one for the kinds that need one.
    const int32_t kind = character->kind;
    if (info.name.isText())
        node->setName(info.name);
    else if (isOwnTimelineKind(kind) || (kind == CharacterDefinition::kEditText && versionOf(character) >= 6)
        || (character->movie && character->movie->isTX3()))
        nameNewInstance(node);
    // 4. Share the parent's timeline and mark the node for drawing under its transform.
    node->setThread(parent ? parent->thread() : nullptr);
    node->updateCachedTransform(this);
    node->invalidate(SObject::kContentChanged);
    node->addFlags(SObject::kRefreshArea);
    // 5. What each kind needs more; timeline kinds get a thread of their own.
    ScriptPlayer* movie = character->movie;
    DisplayList* list = parent && parent->thread() && parent->thread()->displayList()
        ? parent->thread()->displayList()
        : mainDisplayList();
    const auto ownThread = [&](int16_t status) {
        ScriptThread* thread = adoptThread(std::make_unique<ScriptThread>(this));
        thread->setMovie(movie);
        thread->setDisplayList(list);
        thread->setDepth(info.depth);
        thread->setRootObject(node);
        thread->setStatus(status);
        node->setThread(thread);
        return thread;
    };
    switch (kind) {
    case CharacterDefinition::kShape:
    case CharacterDefinition::kStaticText:
    case CharacterDefinition::kMorphShape:
    case CharacterDefinition::kBitmapShape:
        if (movie && movie->isTX3())
            initPlacedNode(node);
        break;
    case CharacterDefinition::kButton: {
        // A button placed again where the pointer tracks one keeps the
        // tracked state; otherwise it starts up. Legacy buttons show that
        // state's records at once; a button of the current script
        // generation gets its states from its script object.
        const int32_t state = list ? list->adoptTrackedButton(node) : 1;
        if (!(movie && movie->isTX3())) {
            setButtonState(node, state, false);
            if (abortFlag())
                return nullptr;
        }
    }
        [[fallthrough]];
    case CharacterDefinition::kEditText:
    case CharacterDefinition::kVideo:
        // A text field is made from its definition as its node is placed:
        // script and drawing both find the definition's text and settings.
        if (kind == CharacterDefinition::kEditText) {
            if (const auto placed = textFieldNodeHooks().placed)
                placed(node, this);
            m_rebuilds->notePlacedEditTextInRebuild();
        }
        // Content of version 6 and later gives them a timeline that never
        // runs tags; button states and text objects come with their own builders.
        if (versionOf(character) >= 6 || kind == CharacterDefinition::kVideo) {
            ownThread(ScriptThread::kNeverRuns);
            if (!m_rebuilds->rebuilding())
                initPlacedNode(node);
        }
        // A timeline video gets its stream's decoder and shows the frame
        // its placement names.
        if (kind == CharacterDefinition::kVideo) {
            const VideoNodeHooks& video = videoNodeHooks();
            if (video.placed)
                video.placed(node, this);
            if (video.showFrame)
                video.showFrame(node, this, node->ratio());
        }
        break;
    case CharacterDefinition::kSprite: {
        // The definition itself may ask for a cached surface.
        if (character->spriteFlags & 0x1E)
            node->ensureOwnTarget(this);
        ScriptThread* thread = ownThread(0);
        if (movie) {
            const StreamReader& source = movie->reader();
            const uint8_t* base = source.buffer() ? source.buffer()->data() : nullptr;
            const int64_t start = base && character->data ? character->data - base : 0;
            thread->attachTagData(source, int32_t(std::clamp<int64_t>(start, 0, INT32_MAX)),
                character->data ? character->tagDataLength : 0, character->frameCount, character->fileOffset);
        }
        if (info.clipActions) {
            thread->clipEvents().addClipActions(
                info.clipActions, info.clipActionsLength, info.version, info.fileOffset, this);
            // The clip hears it is constructed, then loaded; a sprite of
            // tags, or of content up to version 5, has had its load.
            ThreadHandleRef held(thread);
            thread->fireClipEvent(kConstructClipEvent);
            if (!held.died())
                thread->fireClipEvent(kLoadClipEvent);
            // A handler that took the clip down leaves nothing to start.
            if (held.died())
                break;
            thread->setFlag(
                ScriptThread::kLoadEventFired, character->tagDataLength > 0 || versionOf(character) <= 5);
        }
        // A TX3 sprite without tags and with one frame is never advanced.
        if (movie && movie->isTX3() && character->tagDataLength <= 0 && character->frameCount == 1
            && !info.clipActions)
            m_threadRegistry->unregisterThread(thread);
        startOwnTimeline(node, thread);
        break;
    }
    case CharacterDefinition::kLoadedMovieRoot:
        // The loaded movie's own timeline is never taken or reset here: it
        // roots the movie's first instance and may still be reading the
        // movie as it arrives (a reset would detach its reader mid-load).
        // Another instance of the root (a script instance of the movie's
        // document class) plays a timeline of its own over the movie's tags
        // once the whole movie is in, and none before.
        if (movie && movie->completelyLoaded() && movie->rootObject() != node) {
            ScriptThread* thread = ownThread(0);
            thread->attachTagData(movie->reader(), movie->startPosition(),
                movie->limit() - movie->startPosition(), movie->totalFrames(), movie->fileOffset());
            startOwnTimeline(node, thread);
        }
        // Every instance of a loaded movie's root projects its 3D content
        // as the movie's own stage would: the default field of view,
        // centred on the movie's stage rectangle. Before the movie's header
        // has arrived that rectangle is unknown, and the root gets its
        // default on first need instead of one centred on nothing.
        if (!node->ownProjection() && movie && !movie->frameRect().isEmpty())
            node->setOwnProjection(new PerspectiveProjection(PerspectiveProjection::forMovieRoot(
                PerspectiveProjection::kDefaultFieldOfViewDegrees, float(node->rasterFactor3D()),
                movie->frameRect(), list ? list->getProjectionViewMatrix() : MATRIX::identity())));
        break;
    default:
        // Movie roots, fonts, bitmaps, sounds and binary data need nothing
        // more.
        break;
    }
    // 6. Hand back the new node.
    return node;
}

void CorePlayer::startOwnTimeline(SObject* node, ScriptThread* thread)
{
    ThreadHandleRef held(thread);
    if (!m_rebuilds->rebuilding())
        initPlacedNode(node);
    // The first frame is shown before the placing tag returns.
    if (!held.died() && !thread->hasFlag(ScriptThread::kSkipNextAdvance)
        && m_firstFrameNesting < kMostNestedFirstFrames) {
        node->updateCachedTransform(this);
        // Counted however the run is left (an abort unwinds through it).
        struct Nesting {
            int32_t& depth;
            explicit Nesting(int32_t& d)
                : depth(++d)
            {
            }
            ~Nesting() { --depth; }
        } nesting(m_firstFrameNesting);
        thread->seek(0, false);
    }
    if (!held.died())
        thread->setFlag(ScriptThread::kSkipNextAdvance, false);
}

SObject* CorePlayer::moveObject(SObject* parent, const PlaceInfo& info)
{
    if (!parent)
        return nullptr;
    SObject* node = nullptr;
    for (SObject* child = parent->firstChild(); child; child = child->nextSibling())
        if (child->depth == info.depth) {
            node = child;
            break;
        }
    if (!node || node->hasFlag(SObject::kScriptTransform))
        return nullptr;
    // A shape given only a new matrix is moved: its render data may follow
    // the move (SObject::moveKeptEdges checks what else it rests on).
    const bool onlyMoved = (info.flags & ~(PlaceInfo::kMove | PlaceInfo::kHasMatrix)) == 0
        && node->characterType() == CharacterDefinition::kShape;
    node->invalidate(onlyMoved ? SObject::kPositionChanged : SObject::kContentChanged);
    if ((info.flags & PlaceInfo::kHasCharacter) && info.character) {
        const int32_t oldKind = node->characterType();
        const int32_t newKind = info.character->kind;
        if (oldKind == newKind || (!keepsItsKind(oldKind) && !keepsItsKind(newKind))) {
            node->setCharacter(info.character);
            node->setFlag(
                SObject::kOwnsCharacter, (info.character->flags & CharacterDefinition::kPrivateCopy) != 0);
            adoptPrivateCopy(node, info.character);
        }
    }
    if (info.flags & PlaceInfo::kHasMatrix) {
        node->setMatrixAndProperties(info.matrix);
        node->updateCachedTransform(this);
    }
    if (info.flags & PlaceInfo::kHasColorTransform)
        node->setColorTransform(info.colorTransform);
    if (info.flags & PlaceInfo::kHasRatio) {
        node->setRatio(info.ratio);
        if (node->characterType() == CharacterDefinition::kVideo)
            if (const auto show = videoNodeHooks().showFrame)
                show(node, this, info.ratio);
    }
    if (info.flags & PlaceInfo::kHasBlendMode)
        node->setBlendMode(info.blendMode);
    applySurfaceSettings(this, node, info, node->getContentVersion(), true);
    if ((info.flags & PlaceInfo::kHasVisible) && node->getContentVersion() >= 11)
        node->setFlag(SObject::kVisible, info.visible != 0);
    return node;
}

SObject* CorePlayer::removeObjectAtDepth(SObject* parent, int32_t depth, ScriptThread* thread)
{
    if (!parent)
        return nullptr;
    SObject* node = nullptr;
    for (SObject* child = parent->firstChild(); child; child = child->nextSibling())
        if (thread ? child->thread() == thread && child->thread()->rootObject() == child
                   : child->depth >= depth) {
            node = child;
            break;
        }
    if (!node || node->depth != depth || node->hasFlag(SObject::kRemoving))
        return nullptr;
    node->setFlag(SObject::kRemoving, true);
    if (removeChildNode(node))
        return node;
    node->setFlag(SObject::kRemoving, false);
    return nullptr;
}

bool CorePlayer::removeChildNode(SObject* child)
{
    SObject* parent = child->parent();
    // 1. The instance's timeline stops for good; its queued actions go.
    ScriptThread* thread = child->thread();
    const bool ownsTimeline = thread && thread->rootObject() == child && thread->movie() != thread;
    if (ownsTimeline && thread->hasFlag(ScriptThread::kRemovingThread))
        return false;
    const ScriptPlayer* movie = child->character() ? child->character()->movie : nullptr;
    const bool tx3 = movie && movie->isTX3();
    // TX3 content hears of the removal while it is still in the tree, so
    // "removed" bubbles through the parents it leaves. A movie's own root
    // goes with its movie and hears nothing. A listener that took the child
    // elsewhere ends this removal.
    const bool movieRoot = thread && thread->movie() == thread && thread->rootObject() == child;
    if (tx3 && !movieRoot && child->scriptObject() && m_displayHooks && !isClosing()) {
        const bool onStage = m_displayLists->listShowing(child) != nullptr;
        m_displayHooks->dispatchEventOfType(child, "removed", true, false);
        if (onStage && child->parent() == parent && !isClosing())
            m_displayHooks->dispatchEventOfTypeToSubtree(child, "removedFromStage");
        if (child->parent() != parent)
            return false;
    }
    // Legacy clips hear their unload event, children first; one whose
    // handlers (or a child's) still have to run waits below every timeline
    // depth until the player has run them (finishPendingUnloads).
    const int32_t kind = child->characterType();
    const bool legacyClip = !tx3 && !isShuttingDown()
        && (kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot);
    bool unloadPending = false;
    if (legacyClip) {
        ThreadHandleRef held(thread);
        unloadPending = child->unloadChildren(this);
        if (!child->hasFlag(SObject::kUnloadFired)) {
            child->addFlags(SObject::kUnloadFired);
            if (thread && !held.died())
                unloadPending = thread->fireClipEvent(kUnloadClipEvent) || unloadPending;
        }
        if (child->isReleased())
            return true;
    }
    if (ownsTimeline)
        thread->setFlag(ScriptThread::kRemovingThread, true);
    // What the clip queued no longer runs, unless its unload handling
    // waits; its load and unload actions stay (a movie's own timeline
    // outlives its root and runs them).
    if (legacyClip && !unloadPending && thread && thread->rootObject() == child)
        dropRemovedClipActions(thread);
    // Only a clip's own timeline can be found again to finish the removal;
    // a rebuild's leaving children sit in its holder, which lets them go:
    // neither can wait.
    if (unloadPending && ownsTimeline && parent && !m_rebuilds->rebuilding()) {
        SObject::moveToUnloadDepth(parent, child);
        m_unloadsPending = true;
        return false;
    }
    return finishChildRemoval(child);
}

bool CorePlayer::finishChildRemoval(SObject* child)
{
    SObject* parent = child->parent();
    ScriptThread* thread = child->thread();
    const bool ownsTimeline = thread && thread->rootObject() == child && thread->movie() != thread;
    const ScriptPlayer* movie = child->character() ? child->character()->movie : nullptr;
    const bool tx3 = movie && movie->isTX3();
    // 2. What the subtree drew is painted over where it was.
    child->invalidateTargetAreas();
    if (DisplayList* list = m_displayLists->listShowing(child))
        list->forgetNodesInside(child);
    child->markAncestorsDirty();
    if (parent) {
        parent->removeChild(child);
        parent->invalidateChildList();
        parent->invalidate(SObject::kDescendantChanged);
    }
    child->addFlags(SObject::kDetached);
    child->freeSubtreeEdges();
    // 3. A node script still holds lives on detached; its timeline stays
    // stopped. Nodes that go leave the script binding's queues: none is
    // constructed or runs a frame script once it is gone.
    if (tx3 && child->scriptObject()) {
        if (ownsTimeline)
            thread->stop();
        else if (child->thread() && child->thread()->rootObject() != child)
            child->setThread(nullptr); // it followed its parent's timeline, which may end first
        return false;
    }
    if (m_vmBinding)
        m_vmBinding->forgetQueuedNodes(child);
    // 4. The subtree's timelines end with it. A node below that only
    // follows a timeline (its parent's) forgets it: the timeline ends with
    // this subtree, or outlives it, and the node must not name it once the
    // timeline is gone. A timeline's own root keeps its link, which its
    // destruction clears.
    std::vector<SObject*> pending { child };
    while (!pending.empty()) {
        SObject* at = pending.back();
        pending.pop_back();
        for (SObject* below = at->firstChild(); below; below = below->nextSibling())
            pending.push_back(below);
        ScriptThread* own = at->thread();
        if (own && own->rootObject() == at && own->movie() != own)
            destroyPlacedThread(own);
        else if (own && at != child)
            at->setThread(nullptr);
    }
    child->release();
    return true;
}

void CorePlayer::finishPendingUnloads()
{
    if (!m_unloadsPending)
        return;
    m_unloadsPending = false;
    // The parked clips: timelines being removed whose nodes still wait at
    // a negative depth. Collected first, as each removal changes the
    // registry and the trees.
    std::vector<std::unique_ptr<ThreadHandleRef>> parked;
    for (uint32_t slot = 1; slot < m_threadRegistry->threadSlots(); ++slot) {
        ScriptThread* thread = m_threadRegistry->threadAt(slot);
        SObject* node = thread ? thread->rootObject() : nullptr;
        if (node && thread->hasFlag(ScriptThread::kRemovingThread) && node->parent() && node->depth < 0
            && !node->isReleased())
            parked.push_back(std::make_unique<ThreadHandleRef>(thread));
    }
    // A clip parked inside another goes with it: its timeline has ended by
    // the time its turn comes.
    for (const auto& held : parked) {
        ScriptThread* thread = held->thread();
        SObject* node = thread && !thread->isDestroyed() ? thread->rootObject() : nullptr;
        if (node && node->parent() && !node->isReleased() && !node->parent()->isReleased())
            finishChildRemoval(node);
    }
}
