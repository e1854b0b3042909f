// render/gpu/device/display/StagePlane.cpp
#include "render/gpu/device/display/StagePlane.h"

#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "render/gpu/device/display/MediaPlaneHooks.h"
#include "render/software/surfaces/DisplayContext.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The supported colour-space codes in the order they are listed.
constexpr int32_t kSupportedColourSpaces[StagePlane::kColourSpaceCount] = { 0, 16, 1, 17, 2, 18, 3, 19 };

// Only zero or non-zero matters to getColourSpace: any offset other than 0 reads back as not full
// range.
constexpr float kVideoRangeLumaOffset = 16.0f;

// Truncates towards zero; values outside int32 (huge content sizes)
// clamp instead of overflowing, NaN gives 0.
int32_t truncateToInt(float value)
{
    // NaN is the one value unequal to itself. It has to leave here because clamp would pass it
    // through, and converting it to an integer is undefined.
    if (!(value == value))
        return 0;
    // Done in double because a float cannot hold INT32_MAX exactly; as a float bound it would
    // round up to 2^31 and the cast would overflow.
    const double t = std::trunc(double(value));
    return int32_t(std::clamp(t, double(INT32_MIN), double(INT32_MAX)));
}

// The per-axis factor of a zoom: no zooming out, at most 8 times in.
float zoomFactor(float zoom)
{
    // The result is the share of the content that stays visible along the axis: zoom 2 gives 0.5,
    // and zoom 20 is held at 0.125.
    if (zoom < 1.0f)
        return 1.0f;
    if (zoom > 8.0f)
        return 1.0f / 8.0f;
    return 1.0f / zoom;
}

// Moves the source edge by the distance its stage edge moved, in the
// source's scale; extents are the ones before clipping.
int32_t scaledMove(int64_t moved, int64_t sourceExtent, int64_t stageExtent)
{
    // Guards the division. The product is formed in 64 bits and divided last, so the fraction is
    // lost only once.
    if (stageExtent == 0)
        return 0;
    return int32_t(std::clamp<int64_t>(moved * sourceExtent / stageExtent, INT32_MIN, INT32_MAX));
}

} // namespace

StagePlane::StagePlane(View* view)
    : m_view(view)
{
}

StagePlane::~StagePlane() = default;

bool StagePlane::getColourSpace(int32_t& space, bool& fullRange)
{
    space = m_colourSpace;
    fullRange = m_lumaOffset == 0;
    return true;
}

bool StagePlane::setColourSpace(int32_t space, bool fullRange)
{
    m_colourSpace = space;
    m_lumaOffset = fullRange ? 0 : kVideoRangeLumaOffset;
    // The matrix is rebuilt together with the space and the offset, so the three stay consistent.
    // setVideoColour is the other way in and takes a ready-made matrix instead.
    fillYUVMatrix(space, !fullRange, m_colourMatrix);
    return true;
}

bool StagePlane::setPair(int32_t a, int32_t b)
{
    m_pair[0] = a;
    m_pair[1] = b;
    return true;
}

bool StagePlane::getSupportedColourSpace(uint32_t index, int32_t& code)
{
    // The index is unsigned, so this one comparison covers the whole range check.
    if (index >= uint32_t(kColourSpaceCount))
        return false;
    code = kSupportedColourSpaces[index];
    return true;
}

void StagePlane::setVideoColour(const float* matrix, int32_t colourSpaceCode, float lumaOffset)
{
    // A null matrix clears all nine entries, so no coefficients of an earlier video remain.
    if (matrix)
        std::memcpy(m_colourMatrix, matrix, sizeof m_colourMatrix);
    else
        std::fill(std::begin(m_colourMatrix), std::end(m_colourMatrix), 0.0f);
    // Only the plain codes 0 to 3 are kept. A listed code such as 17 is stored as -1, and the
    // range is carried by lumaOffset alone.
    m_colourSpace = colourSpaceCode >= 0 && colourSpaceCode <= 3 ? colourSpaceCode : -1;
    m_lumaOffset = lumaOffset;
}

void StagePlane::setZoomPan(double zoomX, double zoomY, double panX, double panY)
{
    m_zoomX = float(zoomX);
    m_zoomY = float(zoomY);
    m_panX = float(panX);
    m_panY = float(panY);
}

void StagePlane::windowFromClient(SRECT& window, SPOINT& offset)
{
    offset = {};
    if (m_view)
        window = m_view->client().getWindowRect();
    else
        window = { 0, 0, 0, 0 };
}

namespace stageplane {

// v0 + value x extent / stage, in 64 bits; a zero stage gives v0.
int32_t mapped(int32_t v0, int64_t value, int64_t extent, int64_t stage)
{
    // With a viewport starting at 240 and 1440 wide, and a stage 800 wide, stage x 400 maps to 240
    // + 400 * 1440 / 800 = 960.
    return saturateInt32(int64_t(v0) + (stage ? value * extent / stage : 0));
}

} // namespace stageplane

void StagePlane::mapIntoLetterbox(
    SRECT& s, const SRECT& window, int64_t stageWidth, int64_t stageHeight, uint32_t flags, bool sized)
{
    // An empty window counts as size 0, so its edge values never enter the subtraction.
    const int32_t width = window.isEmpty() ? 0 : saturateInt32(int64_t(window.xmax) - window.xmin);
    const int32_t height = window.isEmpty() ? 0 : saturateInt32(int64_t(window.ymax) - window.ymin);
    const SRECT v = DisplayContext::letterboxViewport(width, height, stageWidth, stageHeight);
    const int64_t vw = int64_t(v.xmax) - v.xmin;
    const int64_t vh = int64_t(v.ymax) - v.ymin;
    const bool scales = !(flags & kNoStageScaling);
    const SRECT unmapped = s;
    if (scales) {
        s.xmin = stageplane::mapped(v.xmin, unmapped.xmin, vw, stageWidth);
        s.ymin = stageplane::mapped(v.ymin, unmapped.ymin, vh, stageHeight);
    }
    // Without a size of its own the plane takes the stage's full extent from its already mapped
    // corner, and that extent is not scaled. A sized plane has its far edges mapped like the near
    // ones, or left alone under kNoStageScaling.
    if (!sized) {
        s.xmax = saturateInt32(int64_t(s.xmin) + stageWidth);
        s.ymax = saturateInt32(int64_t(s.ymin) + stageHeight);
    } else if (scales) {
        s.xmax = stageplane::mapped(v.xmin, unmapped.xmax, vw, stageWidth);
        s.ymax = stageplane::mapped(v.ymin, unmapped.ymax, vh, stageHeight);
    }
}

StagePlane::Geometry StagePlane::computeGeometry(bool sized)
{
    Geometry g;
    SRECT& s = g.stage;
    SRECT& r = g.source;
    // 1. The stage's rectangles; a plane without a depth stops here.
    const uint32_t flags = computeStageRect(s, r, sized);
    // Replaces whatever computeStageRect wrote to the stage rectangle; beyond this point only its
    // flags matter. Its source rectangle survives only on the return for depth -1, since step 4
    // overwrites it.
    s = m_stageViewport;
    if (m_depth == -1)
        return g;
    // 2. The window rectangle and its offset; full screen starts at the origin.
    SRECT& w = m_window;
    // w refers to m_window itself, so each computation that gets this far also refreshes what
    // windowRect() returns, even if the caller drops the result.
    SPOINT offset;
    windowFromClient(w, offset);
    if (!(flags & kKeepWindowRect) && m_view) {
        if (m_view->isFullScreen()) {
            // The offset must be taken before w is moved to the origin, as the old corner is gone
            // afterwards.
            offset.x -= w.xmin;
            offset.y -= w.ymin;
            if (!w.isEmpty())
                w = { 0, w.xmax - w.xmin, 0, w.ymax - w.ymin };
        } else {
            // Outside full screen the client rectangle replaces the one just fetched and the
            // offset is zero, so step 8 moves nothing.
            w = m_view->client().getClientRect();
            offset = {};
        }
    }
    // 3. Letterboxed without GPU compositing, the stage shows in the
    // window's letterbox viewport: stage coordinates map into it.
    if (m_view && m_view->isFullScreen() && !m_view->displayList().getGPUCompositing()) {
        const SRECT stage = m_view->stageContentRect();
        const int64_t stageWidth = stage.isEmpty() ? 0 : int64_t(stage.xmax) - stage.xmin;
        const int64_t stageHeight = stage.isEmpty() ? 0 : int64_t(stage.ymax) - stage.ymin;
        if (stageWidth > 0 && stageHeight > 0)
            mapIntoLetterbox(s, w, stageWidth, stageHeight, flags, sized);
    }
    // 4. Zoom about the content's centre, within its insets.
    const float ax = float(m_insets.left);
    const float ay = float(m_insets.top);
    const float bx = float(m_contentWidth - m_insets.right);
    const float by = float(m_contentHeight - m_insets.bottom);
    const float cx = (ax + bx) / 2;
    const float cy = (ay + by) / 2;
    const float hx = (bx - ax) / 2;
    const float hy = (by - ay) / 2;
    // For content 800 wide without insets, zoom 2 and pan 1: centre and half width are 400, the
    // factor is 0.5 and the shift is 200, giving source x 400 to 800. Pan 1 thus reaches the right
    // edge exactly, and the clamp keeps the source from leaving the inset area.
    const float fx = zoomFactor(m_zoomX);
    const float fy = zoomFactor(m_zoomY);
    const float shiftX = hx * (1 - fx) * std::clamp(m_panX, -1.0f, 1.0f);
    const float shiftY = hy * (1 - fy) * std::clamp(m_panY, -1.0f, 1.0f);
    // SRECT lists both x edges before the y edges: xmin, xmax, ymin, ymax.
    r = { truncateToInt(cx + (ax - cx) * fx + shiftX), truncateToInt(cx + (bx - cx) * fx + shiftX),
        truncateToInt(cy + (ay - cy) * fy + shiftY), truncateToInt(cy + (by - cy) * fy + shiftY) };
    // Empty content, or insets that use it up, leaves visible at 0.
    if (r.xmin >= r.xmax || r.ymin >= r.ymax)
        return g;
    // 5. A stage wholly outside the window is not shown.
    if (!(s.xmax > w.xmin && s.ymax >= 1 && s.xmin <= w.xmax && s.ymin <= w.ymax))
        return g;
    // 6. Clip the stage to the window, moving the source edges in step.
    if (flags & kClipToWindow) {
        // Both extents are measured before any edge moves, so that clipping one side does not
        // change the scale used for the other. A stage of 0 to 1000 in a window 800 wide with a
        // source of 0 to 500 loses 200 * 500 / 1000 = 100, so the source ends at 400.
        const int64_t sw = int64_t(s.xmax) - s.xmin;
        const int64_t sh = int64_t(s.ymax) - s.ymin;
        const int64_t rw = int64_t(r.xmax) - r.xmin;
        const int64_t rh = int64_t(r.ymax) - r.ymin;
        if (s.xmin < w.xmin) {
            r.xmin += scaledMove(0 - int64_t(s.xmin), rw, sw);
            s.xmin = 0;
        }
        if (s.xmax > w.xmax) {
            r.xmax -= scaledMove(int64_t(s.xmax) - w.xmax, rw, sw);
            s.xmax = w.xmax;
        }
        if (s.ymin < w.ymin) {
            r.ymin += scaledMove(0 - int64_t(s.ymin), rh, sh);
            s.ymin = 0;
        }
        if (s.ymax > w.ymax) {
            r.ymax -= scaledMove(int64_t(s.ymax) - w.ymax, rh, sh);
            s.ymax = w.ymax;
        }
    }
    // 7. Flip vertically within the window when asked.
    if (flags & kFlipInWindow) {
        // Both edges are computed before either is stored, since each new edge comes from the
        // opposite old one. With a window bottom of 600, 100 to 300 becomes 300 to 500.
        const int32_t ymin = w.ymax - s.ymax;
        const int32_t ymax = w.ymax - s.ymin;
        s.ymin = ymin;
        s.ymax = ymax;
    }
    // 8. Move into client coordinates; the plane is visible.
    if (!s.isEmpty()) {
        s.xmin += offset.x;
        s.xmax += offset.x;
        s.ymin += offset.y;
        s.ymax += offset.y;
    }
    // Set even when the stage rectangle is empty; in that case only the offset is skipped.
    g.visible = 1;
    return g;
}

void StagePlane::updatePlaneGeometry(bool force, bool sized)
{
    const Geometry g = computeGeometry(sized);
    // Depth is compared as well, so a change of depth alone still reaches applyGeometry.
    if (!force && g.stage == m_screen && g.source == m_source && g.visible == m_lastResult
        && m_depth == m_lastUpdatedDepth)
        return;
    // Stored before the call because applyGeometry takes no arguments and finds the new rectangles
    // in the members.
    m_screen = g.stage;
    m_source = g.source;
    m_lastResult = g.visible;
    m_lastUpdatedDepth = m_depth;
    applyGeometry();
}

// --- The buffer ring -------------------------------------------------------------------------

PlaneBuffer* BufferedStagePlane::acquireBuffer(int32_t width, int32_t height)
{
    int32_t slot = -1;
    // The search starts after the current buffer and wraps, so the one presented last is reused
    // only when no other slot is free. With a current index of 1 and two slots it starts at 0.
    const int32_t start = m_currentIndex + 1 >= m_bufferCount ? 0 : m_currentIndex + 1;
    for (int32_t i = 0; i < m_bufferCount; ++i) {
        const int32_t index = (start + i) % m_bufferCount;
        if (!m_inUse[index]) {
            slot = index;
            break;
        }
    }
    // Every slot is held, so the ring grows by one, from its initial 2 up to kMaxBuffers.
    if (slot < 0) {
        if (m_bufferCount >= kMaxBuffers)
            return nullptr;
        slot = m_bufferCount++;
    }
    PlaneBuffer* buffer
        = m_buffers[slot] ? recycleBuffer(slot, width, height) : createBuffer(slot, width, height);
    // Stored even when null: a failed creation leaves the slot empty and not in use, and a later
    // call can try it again.
    m_buffers[slot] = buffer;
    if (!buffer)
        return nullptr;
    m_inUse[slot] = true;
    return buffer;
}

PlaneBuffer* BufferedStagePlane::recycleBuffer(int32_t index, int32_t width, int32_t height)
{
    PlaneBuffer* buffer = m_buffers[index];
    // A matching size returns at once without asking for a resize. Otherwise the buffer is
    // destroyed and its slot cleared before a new one is made; storing the new pointer is left to
    // the caller.
    if (buffer
        && ((buffer->width() == width && buffer->height() == height) || buffer->resizeInPlace(width, height)))
        return buffer;
    if (buffer) {
        destroyBuffer(index);
        m_buffers[index] = nullptr;
    }
    return createBuffer(index, width, height);
}

bool BufferedStagePlane::presentBuffer(PlaneBuffer* buffer)
{
    // Needed before the search, as a null pointer would match the first empty slot.
    if (!buffer)
        return false;
    const auto* found = std::find(std::begin(m_buffers), std::end(m_buffers), buffer);
    if (found == std::end(m_buffers))
        return false;
    m_currentIndex = int32_t(found - std::begin(m_buffers));
    setHasFrame();
    // The geometry depends on the content size, so it is recomputed only when the new frame
    // differs in size.
    if (buffer->width() != m_contentWidth || buffer->height() != m_contentHeight) {
        setContentSize(buffer->width(), buffer->height());
        updatePlaneGeometry(false, true);
    }
    return true;
}

void BufferedStagePlane::releaseBuffer(PlaneBuffer* buffer)
{
    // Only the mark is cleared. The buffer stays in its slot for acquireBuffer to recycle.
    for (int32_t i = 0; i < kMaxBuffers; ++i)
        if (buffer && m_buffers[i] == buffer)
            m_inUse[i] = false;
}

void BufferedStagePlane::dropUnusedBuffers()
{
    for (int32_t i = 0; i < kMaxBuffers; ++i) {
        // Held buffers are left alone. The ring keeps its length, and acquireBuffer refills an
        // emptied slot through createBuffer.
        if (m_inUse[i])
            continue;
        if (m_buffers[i])
            destroyBuffer(i);
        m_buffers[i] = nullptr;
        m_inUse[i] = false;
    }
}

void BufferedStagePlane::destroyAllBuffers()
{
    // Ignores the in-use marks, unlike dropUnusedBuffers. Clearing each slot means a second call
    // finds nothing left to destroy.
    for (int32_t i = 0; i < kMaxBuffers; ++i) {
        if (m_buffers[i])
            destroyBuffer(i);
        m_buffers[i] = nullptr;
        m_inUse[i] = false;
    }
}

PlaneBuffer* BufferedStagePlane::getBuffer(int32_t index)
{
    if (index == -1) {
        // Wraps like acquireBuffer but ignores the in-use marks, and gives null if that slot has
        // not been filled yet.
        const int32_t next = m_currentIndex + 1 >= m_bufferCount ? 0 : m_currentIndex + 1;
        return m_buffers[next];
    }
    if (index >= 0 && index < m_bufferCount)
        return m_buffers[index];
    return nullptr;
}

bool BufferedStagePlane::resizeBuffers(int32_t width, int32_t height)
{
    for (int32_t i = 0; i < m_bufferCount; ++i)
        m_buffers[i] = m_buffers[i] ? recycleBuffer(i, width, height) : createBuffer(i, width, height);
    setContentSize(width, height);
    // No buffer counts as current after a resize, so the next search begins at slot 0.
    m_currentIndex = -1;
    return true;
}
