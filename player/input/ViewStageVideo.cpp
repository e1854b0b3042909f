// player/input/ViewStageVideo.cpp: the view's side of stage video: how
// many stage videos the stage offers, their list, the pixel rectangles of
// their viewports and the planes attached in depth order.
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/input/StageVideoHooks.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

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

StageVideoState::~StageVideoState()
{
    clear();
}

void StageVideoState::clear()
{
    while (head) {
        StageVideoEntry* next = head->next;
        delete head;
        head = next;
    }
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

void StageVideoState::addAtHead(std::unique_ptr<StageVideoEntry> entry)
{
    entry->next = head;
    head = entry.release();
}

// --- The view -------------------------------------------------------------------------------

StageVideoState& View::stageVideo()
{
    if (!m_stageVideo)
        m_stageVideo = std::make_shared<StageVideoState>();
    return *m_stageVideo;
}

int32_t View::stageVideoCapacity()
{
    StageVideoState& state = stageVideo();
    const StageVideoHooks& hooks = stageVideoHooks();
    if (m_context && !state.softwareSetting && hooks.planeCount) {
        const int32_t planes = hooks.planeCount(m_context);
        if (planes != 0)
            return planes < 0 ? 0 : planes;
    }
    return state.softwareSetting || m_player->currentQMVVersion() > kLastVersionWithoutStageVideo ? 1 : 0;
}

bool View::syncStageVideos()
{
    StageVideoState& state = stageVideo();
    // 1.
    if (!m_context) {
        state.creatingForStageVideo = true;
        ensureDisplay(false);
    }
    // 2.
    const int32_t n = stageVideoCapacity();
    if (n != state.stageVideoCount) {
        releaseStageVideos();
        state.dirty = true;
        for (int32_t i = 0; i < n; ++i)
            state.addAtHead(std::make_unique<StageVideoEntry>());
        state.stageVideoCount = n;
    }
    // 3.
    state.creatingForStageVideo = false;
    return state.head != nullptr;
}

void View::releaseStageVideos()
{
    StageVideoState& state = stageVideo();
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
    // 1.
    m_list->invalidateAll();
    if (!m_context)
        ensureDisplay(false);
    VHgc::TelemetrySession* telemetry = m_player->gc() ? m_player->gc()->telemetry() : nullptr;
    VHgc::TelemetrySpan span(telemetry, ".rend.stagevideo");
    const auto detach = [&](int32_t index) {
        if (m_context && hooks.attachPlane)
            hooks.attachPlane(m_context, nullptr, index);
        if (index == 0)
            state.softwarePlane = nullptr;
    };
    // 2.
    if (state.head && syncStageVideos()) {
        // 2.1.
        for (StageVideoEntry* e = state.head; e; e = e->next)
            e->pixelRect = stageVideoPixelRect(e->viewport, e->shown);
        // 2.2.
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
        // 2.4.
        for (int32_t l = 0; l < int32_t(planes.size()); ++l) {
            StageVideoEntry* e = planes[size_t(l)].entry;
            bool taken = false;
            if (!state.softwareSetting && m_context && hooks.attachPlane)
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
        // 2.5.
        for (int32_t i = int32_t(planes.size()); i < state.stageVideoCount; ++i)
            detach(i);
        state.attachedPlanes = state.stageVideoCount;
    } else {
        // 3.
        for (int32_t i = 0; i < state.attachedPlanes; ++i)
            detach(i);
        state.attachedPlanes = 0;
    }
    // 4.
    state.dirty = false;
}

IVideoPlane* View::getVideoPlane()
{
    StageVideoState& state = stageVideo();
    const StageVideoHooks& hooks = stageVideoHooks();
    TMutex::Hold hold(m_mutex);
    if (!state.softwareSetting && m_context && hooks.hardwarePlane)
        if (IVideoPlane* plane = hooks.hardwarePlane(m_context))
            return plane;
    return hooks.softwarePlane ? hooks.softwarePlane(this, state.softwareSetting) : nullptr;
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
