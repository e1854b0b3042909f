// player/display/DisplayList.cpp: a display list's life, its view state and
// the weak references of its focus.
#include "player/display/DisplayList.h"

#include "platform/ios/PlatformView.h"
#include "player/core/CorePlayer.h"
#include "player/core/GPUListener.h"
#include "player/core/legacy/PlayerCoordinates.h"
#include "player/display/CachedSurfaceHooks.h"
#include "player/display/DisplayListEvents.h"
#include "player/display/RenderTarget.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"

#include <algorithm>
#include <cmath>

class DisplayList::GPUData final : public CorePlayer::GPUListener {
public:
    explicit GPUData(DisplayList& list)
        : m_list(list)
    {
    }
    void gpuReleased() override { m_list.dropGPUData(); }
    void gpuRebuilt() override { m_list.invalidateAll(); }

private:
    DisplayList& m_list;
};

DisplayList::DisplayList(CorePlayer* player, SObject* top)
    : m_player(player)
    , m_gpuData(std::make_unique<GPUData>(*this))
    , m_top(top)
{
    player->addGPUListener(m_gpuData.get());
    m_root = std::make_unique<VHgc::GCRoot>(player->gc(), this, sizeof(*this));
    m_events = std::make_unique<DisplayListEvents>(player->gc());
    m_stageMatrix.setIdentity(player);
    RenderTarget::assign(m_rootTarget, new RenderTarget(this, player));
    if (m_top) {
        m_top->setFlag(SObject::kVisible, true);
        m_top->setRenderTarget(m_rootTarget);
        relinkSubtree(m_top);
    }
    m_view = std::make_unique<View>(player, this);
}

DisplayList::~DisplayList()
{
    // A movie of the list's own goes first, while its nodes' list exists.
    m_ownRootMovie.reset();
    // What goes with the list needs no release of its own.
    m_player->removeGPUListener(m_gpuData.get());
    // The view releases its display context into the list first.
    m_view.reset();
    // Nodes may outlive the list: the targets they hold forget it, and
    // their render data, drawn for this list, goes now.
    m_rootTarget->setOwner(nullptr);
    for (const std::vector<SObject*>& nodes : m_cacheMatrixNodes)
        for (SObject* node : nodes)
            node->setCacheMatrixList(nullptr);
    if (m_top) {
        forgetOwnTargets(m_top);
        m_top->freeSubtreeEdges();
    }
    m_rootTarget->setPixelSurface(nullptr);
    if (m_top)
        m_top->setRenderTarget(nullptr);
    forgetFocusFrame();
    RenderTarget::assign(m_rootTarget, nullptr);
}

void DisplayList::dropGPUData()
{
    if (m_top) {
        CachedSurfaceHooks::releaseSubtreeSurfaces(m_top);
        // Each node that asks for a surface of its own asks again, as its
        // setter does, so that the calc pass makes it afresh. A stack of
        // its own: trees may be deeper than the call stack.
        std::vector<SObject*> pending { m_top };
        while (!pending.empty()) {
            SObject* node = pending.back();
            pending.pop_back();
            if (RenderTarget* own = node->ownTarget(); own && own->requestedReasons) {
                own->stateFlags |= RenderTarget::kTargetChanged;
                node->invalidate(SObject::kContentChanged);
            }
            for (SObject* child = node->firstChild(); child; child = child->nextSibling())
                pending.push_back(child);
        }
    }
    invalidateAll();
}

void DisplayList::forgetOwnTargets(SObject* node)
{
    if (RenderTarget* own = node->ownTarget(); own && own->owner() == this)
        own->setOwner(nullptr);
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        forgetOwnTargets(child);
}

ScriptPlayer* DisplayList::rootMovie() const
{
    return m_rootMovie ? m_rootMovie : m_player->rootMovie();
}

SRECT DisplayList::movieFrame() const
{
    SRECT frame;
    const ScriptPlayer* movie = rootMovie();
    frame.xmin = 0;
    frame.ymin = 0;
    frame.xmax = movie ? saturateInt32(int64_t(movie->stageWidth()) * 20) : 0;
    frame.ymax = movie ? saturateInt32(int64_t(movie->stageHeight()) * 20) : 0;
    return frame;
}

void DisplayList::setViewRectangle(const SRECT& rect, int32_t quality, uint32_t flags)
{
    viewRect = rect;
    viewQuality = quality;
    viewRectFlags = flags;
    // The quality level is the anti-aliasing shift: low draws whole pixels,
    // medium 2x2, high 4x4, then 8x8 and 16x16 sub-pixels.
    const int32_t shift = std::clamp(quality, 0, 4);
    // The rectangle is the part of the movie to show, in twips, fitted to
    // the client's pixels; with the show-region flag it is the region of
    // the stage whose corner goes to the origin.
    const SRECT client = m_viewClient ? m_viewClient->getClientRect() : SRECT();
    if (flags & kShowRegion) {
        // The stage matrix takes the view in pixels: the region's twips,
        // given as they are, would move its corner twenty times too far.
        const auto pixels = [](int32_t twips) { return int32_t(std::floor(twips / 20.0)); };
        const SRECT region = rect.isEmpty()
            ? rect
            : SRECT { pixels(rect.xmin), pixels(rect.xmax), pixels(rect.ymin), pixels(rect.ymax) };
        updateStageMatrix(movieFrame(), region, shift, flags);
    } else
        updateStageMatrix(rect, client, shift, flags);
}

void DisplayList::redraw(bool now)
{
    ++(now ? redrawsNow : redrawsScheduled);
    if (m_platformView)
        m_platformView->redraw(now);
}

void DisplayList::reset()
{
    setFocusNode(nullptr);
    setTabFocus(nullptr);
    setTextFocus(nullptr);
    setWeak(m_buttonFocus, nullptr);
    setWeak(m_lastFocus, nullptr);
    setWeak(m_savedTabFocus, nullptr);
    focusRect = SRECT();
    forgetFocusFrame();
    focusBounds = SRECT();
    focusRectBounds = SRECT();
    savedFocusBounds = SRECT();
    focusRectMode = 0;
    keyState = -1;
    zoomRect = SRECT();
    drawRoot = nullptr;
    m_buttonTracks[0] = m_buttonTracks[1] = ButtonTrack();
    m_hitCache = HitCache();
    if (m_top) {
        m_top->setRenderTarget(m_rootTarget);
        relinkSubtree(m_top);
    }
}

void DisplayList::forgetNodesInside(SObject* subtree)
{
    // The rectangle drawn around a node that left is not drawn again.
    if (SObject* focused = focusNode(); focused && subtree->contains(focused))
        clearFocusRectArea(focused);
    // Nor does the pointer keep tracking a button that left.
    forgetButtonNode(subtree);
    for (int which = 0; which < 2; ++which) {
        std::vector<SObject*> inside;
        for (SObject* node : m_cacheMatrixNodes[which])
            if (node->isDescendantOf(subtree))
                inside.push_back(node);
        for (SObject* node : inside)
            removeBitmapCacheObject(node);
    }
}

void DisplayList::clearFocusRectArea(SObject* node)
{
    if (!node || !m_rootTarget)
        return;
    if (!focusRect.isEmpty())
        m_rootTarget->invalidateRect(focusRect, true);
    else if (!node->deviceBounds.isEmpty())
        m_rootTarget->invalidateRect(node->deviceBounds, true);
    focusRect = SRECT();
}

SObject* DisplayList::weakTarget(VHgc::GCWeakRef* ref)
{
    return ref ? ref->getAs<SObject>() : nullptr;
}

void DisplayList::setWeak(VHgc::GCWeakRef*& ref, SObject* node)
{
    ref = node ? VHgc::GC::getWeakRef(node) : nullptr;
}

namespace {

// Buttons, sprites and fields by what the pointer finds of them; other
// nodes by their own bounds.
SRECT pointerBoundsUnder(const SObject* node, const MATRIX& m)
{
    const int32_t type = node->characterType();
    if (type == CharacterDefinition::kButton || type == CharacterDefinition::kSprite
        || type == CharacterDefinition::kLoadedMovieRoot || type == CharacterDefinition::kEditText) {
        const SRECT found = node->getSurfaceBoundsUnder(m, false);
        if (!found.isEmpty())
            return found;
    }
    SRECT out;
    m.transformRect(node->bounds, &out);
    return out;
}

} // namespace

SRECT DisplayList::surfaceBounds(SObject* node) const
{
    // At or under a 3D node the 2D matrices no longer say where the node
    // shows: its bounds go through the projection, and the rectangle is
    // their box on the stage.
    MATRIX toSpace;
    if (m_player && m_player->coordinates().nearest3DSpace(node, &toSpace)) {
        MATRIX identity;
        identity.setIdentity(m_player);
        return m_player->coordinates().localRectOnStage(node, pointerBoundsUnder(node, identity));
    }
    MATRIX composed = node->matrix;
    for (SObject* parent = node->parent(); parent; parent = parent->parent()) {
        MATRIX outer = parent->matrix; // concat may change its operands' form
        MATRIX::concat(composed, outer, &composed);
    }
    return pointerBoundsUnder(node, composed);
}

int DisplayList::currentVersion() const
{
    return m_player->currentQMVVersion();
}
