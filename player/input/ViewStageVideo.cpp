// player/input/ViewStageVideo.cpp: the view's side of stage video: how
// many stage videos the stage offers, their list, the pixel rectangles of
// their viewports and the planes attached in depth order.
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayList.h"
#include "player/display/PlaceInfo.h"
#include "player/display/SObject.h"
#include "player/display/VideoNodeHooks.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptObject.h"

#include <cmath>
#include <vector>

namespace {

// From this content version on the stage offers a software stage video.
constexpr int32_t kLastVersionWithoutStageVideo = 25;
constexpr int32_t kEmptyMarker = 0x7ffffff;
constexpr double kStageToView = 20.0;

int32_t roundToInt(double value)
{
    return int32_t(std::nearbyint(value));
}

} // namespace

// --- The list -------------------------------------------------------------------------------

StageVideoEntry::StageVideoEntry() = default;

StageVideoEntry::~StageVideoEntry()
{
    releaseObject();
}

void StageVideoEntry::keepAlive(VHgc::GC* gc)
{
    if (gc && !root)
        root = std::make_unique<VHgc::GCRoot>(gc, this, sizeof(*this));
}

void StageVideoEntry::holdObject(tvmplus::ScriptObject* made)
{
    tvmplus::retainCounted(made);
    tvmplus::ScriptObject* old = object;
    object = made;
    tvmplus::releaseCounted(old);
}

void StageVideoEntry::releaseObject()
{
    // The root goes first: the object may hold the last share of this entry.
    root.reset();
    tvmplus::ScriptObject* old = object;
    object = nullptr;
    tvmplus::releaseCounted(old);
}

StageVideoState::~StageVideoState()
{
    clear();
}

void StageVideoState::clear()
{
    // A script object may keep its entry: it must reach neither the list
    // nor a node or plane that may go once the list lets go of them.
    for (const std::shared_ptr<StageVideoEntry>& entry : owned) {
        entry->next = nullptr;
        entry->placeholder = nullptr;
        entry->plane = nullptr;
        entry->releaseObject();
    }
    owned.clear();
    head = nullptr;
}

int32_t StageVideoState::count() const
{
    int32_t n = 0;
    for (const StageVideoEntry* e = head; e; e = e->next)
        ++n;
    return n;
}

StageVideoEntry* StageVideoState::at(int32_t index) const
{
    StageVideoEntry* e = head;
    for (int32_t i = 0; e && i < index; ++i)
        e = e->next;
    return index < 0 ? nullptr : e;
}

int32_t StageVideoState::indexOf(const StageVideoEntry* entry) const
{
    int32_t i = 0;
    for (const StageVideoEntry* e = head; e; e = e->next, ++i)
        if (e == entry)
            return i;
    return -1;
}

StageVideoEntry* StageVideoState::findByPlaceholder(const SObject* node) const
{
    for (StageVideoEntry* e = head; e; e = e->next)
        if (node && e->placeholder == node)
            return e;
    return nullptr;
}

StageVideoEntry* StageVideoState::findByPlane(const IVideoPlane* plane) const
{
    for (StageVideoEntry* e = head; e; e = e->next)
        if (plane && e->plane == plane)
            return e;
    return nullptr;
}

void StageVideoState::addAtHead(std::shared_ptr<StageVideoEntry> entry)
{
    entry->next = head;
    head = entry.get();
    owned.insert(owned.begin(), std::move(entry));
}

// --- The view -------------------------------------------------------------------------------

StageVideoState& View::stageVideo()
{
    if (!m_stageVideo)
        m_stageVideo = std::make_shared<StageVideoState>();
    return *m_stageVideo;
}

std::shared_ptr<StageVideoState> View::sharedStageVideo()
{
    stageVideo();
    return m_stageVideo;
}

void View::releaseStageVideoNodes()
{
    if (!m_stageVideo)
        return;
    const auto detachPlanes = videoNodeHooks().detachPlanes;
    for (StageVideoEntry* e = m_stageVideo->head; e; e = e->next) {
        SObject* node = e->placeholder;
        e->placeholder = nullptr;
        if (!node || node->isReleased())
            continue;
        if (detachPlanes)
            detachPlanes(node);
        node->release();
    }
}

bool View::softwareStageVideo() const
{
    const CTGlobals* globals = m_player->globals();
    return globals && globals->softwareStageVideo();
}

int32_t View::stageVideoCapacity()
{
    if (!m_player->supportsStageVideo())
        return 0;
    const bool software = softwareStageVideo();
    const StageVideoHooks& hooks = stageVideoHooks();
    if (m_context && !software && hooks.planeCount) {
        const int32_t planes = hooks.planeCount(m_context);
        if (planes != 0)
            return planes < 0 ? 0 : planes;
    }
    return software || m_player->currentQMVVersion() > kLastVersionWithoutStageVideo ? 1 : 0;
}

bool View::syncStageVideos()
{
    StageVideoState& state = stageVideo();
    // 1. Make a display context first: the planes come from it.
    if (!m_context) {
        state.creatingForStageVideo = true;
        ensureDisplay(false);
    }
    // 2. When the number of planes changed, build the stage videos again.
    const int32_t n = stageVideoCapacity();
    if (n != state.stageVideoCount) {
        releaseStageVideos();
        state.dirty = true;
        if (n > 0)
            m_player->stageVideosRebuilt();
        const StageVideoScriptHooks& scripts = stageVideoScriptHooks();
        for (int32_t i = 0; i < n; ++i) {
            auto entry = std::make_shared<StageVideoEntry>();
            entry->keepAlive(m_player->gc());
            if (tvmplus::ScriptObject* made = scripts.create ? scripts.create(m_player, entry) : nullptr)
                entry->holdObject(made);
            state.addAtHead(std::move(entry));
        }
        state.stageVideoCount = n;
    }
    for (StageVideoEntry* e = state.head; e; e = e->next)
        if (!e->placeholder)
            e->placeholder = placeStageVideoPlaceholder();
    // 3. Done creating; report whether any stage video exists.
    state.creatingForStageVideo = false;
    return state.head != nullptr;
}

SObject* View::placeStageVideoPlaceholder()
{
    SObject* root = m_list->top();
    if (!root)
        return nullptr;
    PlaceInfo info;
    info.character = m_player->stageVideoCharacter();
    info.depth = m_player->nextStageVideoDepth();
    return m_player->placeObject(root, info);
}

void View::releaseStageVideos()
{
    StageVideoState& state = stageVideo();
    // A StageVideo script code still holds keeps working as a plain object:
    // without plane and placeholder its setters only store. The view's own
    // placeholder nodes leave the tree, so rebuilds do not pile them up.
    for (StageVideoEntry* e = state.head; e; e = e->next) {
        e->plane = nullptr;
        SObject* node = e->placeholder;
        e->placeholder = nullptr;
        if (node && node->parent() && !node->isReleased())
            m_player->removeChildNode(node);
    }
    state.clear();
    state.stageVideoCount = 0;
}

SRECT View::stageVideoPixelRect(const double viewport[4], bool shown) const
{
    const SRECT empty { 0, 0, 0, 0 };
    if (!shown || !(viewport[2] - viewport[0] > 0) || !(viewport[3] - viewport[1] > 0))
        return empty;
    for (int i = 0; i < 4; ++i)
        if (viewport[i] == double(kEmptyMarker))
            return { kEmptyMarker, kEmptyMarker, kEmptyMarker, kEmptyMarker };
    MATRIX m;
    m_list->getViewMatrix(&m);
    const auto term = [&m](int32_t word, float asFloat) {
        return m.isFloat() ? double(asFloat) : double(word) / MATRIX::kOne;
    };
    const double a = term(m.a, m.fa()) * kStageToView;
    const double b = term(m.b, m.fb()) * kStageToView;
    const double c = term(m.c, m.fc()) * kStageToView;
    const double d = term(m.d, m.fd()) * kStageToView;
    const double tx = m.tx;
    const double ty = m.ty;
    double xmin = 0;
    double xmax = 0;
    double ymin = 0;
    double ymax = 0;
    const double xs[2] = { viewport[0], viewport[2] };
    const double ys[2] = { viewport[1], viewport[3] };
    bool first = true;
    for (double x : xs)
        for (double y : ys) {
            const double px = a * x + c * y + tx;
            const double py = b * x + d * y + ty;
            xmin = first ? px : std::min(xmin, px);
            xmax = first ? px : std::max(xmax, px);
            ymin = first ? py : std::min(ymin, py);
            ymax = first ? py : std::max(ymax, py);
            first = false;
        }
    return { roundToInt(xmin), roundToInt(xmax), roundToInt(ymin), roundToInt(ymax) };
}

void View::updateStageVideoPlanes()
{
    StageVideoState& state = stageVideo();
    if (!state.dirty)
        return;
    const StageVideoHooks& hooks = stageVideoHooks();
    // 1. Repaint everything, with a context to attach the planes to.
    m_list->invalidateAll();
    if (!m_context)
        ensureDisplay(false);
    VHgc::TelemetrySession* telemetry = CorePlayer::telemetryOf(m_player);
    VHgc::TelemetrySpan span(telemetry, ".rend.stagevideo");
    const auto detach = [&](int32_t index) {
        if (m_context && hooks.attachPlane)
            hooks.attachPlane(m_context, nullptr, index);
        if (index == 0)
            state.softwarePlane = nullptr;
    };
    const bool software = softwareStageVideo();
    // 2. Place each stage video's plane, in depth order.
    if (state.head && syncStageVideos()) {
        // 2.1. Each video's rectangle in pixels.
        for (StageVideoEntry* e = state.head; e; e = e->next)
            e->pixelRect = stageVideoPixelRect(e->viewport, e->shown);
        // 2.2. Collect the videos that have a plane.
        struct Collected {
            StageVideoEntry* entry;
            int32_t depth;
        };
        std::vector<Collected> planes;
        for (StageVideoEntry* e = state.head; e; e = e->next)
            if (e->plane)
                planes.push_back({ e, e->depth });
        // 2.3. Stable: a bubble sort that swaps only strictly greater depths.
        for (bool swapped = true; swapped;) {
            swapped = false;
            for (size_t i = 1; i < planes.size(); ++i)
                if (planes[i - 1].depth > planes[i].depth) {
                    std::swap(planes[i - 1], planes[i]);
                    swapped = true;
                }
        }
        // 2.4. Attach and place each plane; the first left over is drawn in software.
        for (int32_t l = 0; l < int32_t(planes.size()); ++l) {
            StageVideoEntry* e = planes[size_t(l)].entry;
            bool taken = false;
            if (!software && m_context && hooks.attachPlane)
                taken = hooks.attachPlane(m_context, e->plane, l);
            if (l == 0 && !taken)
                state.softwarePlane = e->plane;
            if (hooks.placePlane) {
                StageVideoPlacement placement {};
                placement.pixelRect = e->pixelRect;
                placement.stageViewport = { roundToInt(e->viewport[0]), roundToInt(e->viewport[2]),
                    roundToInt(e->viewport[1]), roundToInt(e->viewport[3]) };
                placement.pan[0] = float(e->pan[0]);
                placement.pan[1] = float(e->pan[1]);
                placement.zoom[0] = float(e->zoom[0]);
                placement.zoom[1] = float(e->zoom[1]);
                placement.index = l;
                hooks.placePlane(e->plane, placement);
            }
        }
        // 2.5. Detach the planes no video uses now.
        for (int32_t i = int32_t(planes.size()); i < state.stageVideoCount; ++i)
            detach(i);
        state.attachedPlanes = state.stageVideoCount;
    } else {
        // 3. Without stage videos, detach every plane.
        for (int32_t i = 0; i < state.attachedPlanes; ++i)
            detach(i);
        state.attachedPlanes = 0;
    }
    // 4. The planes are current.
    state.dirty = false;
}

IVideoPlane* View::getVideoPlane()
{
    const bool software = softwareStageVideo();
    const StageVideoHooks& hooks = stageVideoHooks();
    TMutex::Hold hold(m_mutex);
    if (!software && m_context && hooks.hardwarePlane)
        if (IVideoPlane* plane = hooks.hardwarePlane(m_context))
            return plane;
    return hooks.softwarePlane ? hooks.softwarePlane(this, software) : nullptr;
}

MediaDecoder* View::createVideoDecoder(int32_t codec, bool preferHardware)
{
    MediaDecoder* decoder = nullptr;
    if (!(softwareStageVideo() && preferHardware)) {
        const StageVideoHooks& hooks = stageVideoHooks();
        TMutex::Hold hold(m_mutex);
        if (m_context && hooks.createDecoder)
            decoder = hooks.createDecoder(m_context, codec, preferHardware);
    }
    if (decoder || preferHardware)
        return decoder;
    return m_client->createVideoDecoder(codec);
}

void View::detachStageVideo(StageVideoEntry* entry)
{
    StageVideoState& state = stageVideo();
    const int32_t index = state.indexOf(entry);
    if (index < 0)
        return;
    const StageVideoHooks& hooks = stageVideoHooks();
    if (m_context && hooks.attachPlane)
        hooks.attachPlane(m_context, nullptr, index);
    if (index == 0)
        state.softwarePlane = nullptr;
}
