// player/display/ViewDisplay.cpp: the view's display surface and one frame's
// painting and presentation. The context is reached through the player's
// DisplayContextEntry table; a context exists only when a renderer
// installed that table (only the client makes contexts, and it links the
// renderer that installs it).
#include "media/sound/SilentSoundMix.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/DisplayContextEntry.h"
#include "player/display/DisplayList.h"
#include "player/display/VideoNodeHooks.h"
#include "player/input/StageVideoList.h"
#include "player/input/View.h"
#include "player/input/ViewClient.h"
#include "render/bitmap/cache/BitmapCache.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/TelemetrySpan.h"

#include <algorithm>
#include <memory>

namespace {

int32_t extent(int32_t low, int32_t high)
{
    return saturateInt32(int64_t(high) - low);
}

// A display surface in the player's bitmap cache: it counts against the
// cache's budget for as long as the view keeps it.
class DisplaySurfaceItem final : public BitmapCacheItem {
public:
    explicit DisplaySurfaceItem(PixelSurface* surface)
        : BitmapCacheItem(View::kDisplaySurfaceItem)
        , m_surface(surface)
    {
    }
    // Its pixel memory, known before the first lock maps it.
    uint64_t byteSize() const override
    {
        return uint64_t(std::max(m_surface->width(), 0)) * uint64_t(std::max(m_surface->height(), 0))
            * uint64_t(bytesPerSurfacePixel(m_surface->format()));
    }
    PixelSurface* surface() const { return m_surface; }

private:
    PixelSurface* m_surface;
};

// DisplayGPULock uses of the view.
constexpr int32_t kLockPresent = 4;
constexpr int32_t kLockStageVideo = 20;

} // namespace

const DisplayContextEntry& View::entry() const
{
    // Only called with a context, which cannot exist without the table.
    return *DisplayContextEntry::get();
}

bool View::surfaceValid() const
{
    PixelSurface* surface = entry().getRootSurface(m_context);
    return surface && surface->hasPixels();
}

bool View::paintsOnGPU() const
{
    return m_context && !m_player->gpuCompositingDisabled() && entry().getGPURenderer(m_context);
}

int View::ensureDisplay(bool drawNow)
{
    // 1. Nothing for a disabled view or a player going away.
    if (!displayEnabled || !m_player || m_player->isShuttingDown() || m_player->isClosing())
        return 0;
    // 2. The window rectangle the context covers.
    SRECT window = m_client->getWindowRect();
    // 3. An existing context is checked, switched or resized; a release
    // falls through to making a new one at once.
    if (m_context && !checkDisplayContext(window) && m_context)
        return 0;
    // 4. Without a context, create one; a full-screen GPU one covers the whole view.
    if (!m_context) {
        VHgc::TelemetrySpan span(displayTelemetry(), ".rend.display.create");
        if (m_client->isFullScreen() && paintsOnGPU()) {
            int32_t pixels[2];
            viewPixelSize(pixels);
            window = SRECT { 0, pixels[0], 0, pixels[1] };
        }
        DisplayContext* context = createDisplayContext(window);
        if (!context)
            return 0;
        const DisplayContextEntry& table = *DisplayContextEntry::get();
        PixelSurface* surface = table.getRootSurface(context);
        if (!surface || !surface->hasPixels()) {
            table.destroy(context);
            m_lastError = kSurfaceInvalid;
            return 0;
        }
        installDisplayContext(context);
        if (m_gpuMode == table.getBooleanOption(context))
            m_modeSwitchFailed = false;
    }
    // 5. The surface counts in the bitmap cache; software painting raises
    // the player's busy nesting for the call.
    accountSurface();
    struct BusyScope {
        CorePlayer* player = nullptr;
        ~BusyScope()
        {
            if (player)
                player->adjustBusyNesting(true);
        }
    } busy;
    if (!paintsOnGPU() && m_player->busyNesting() == 0) {
        m_player->adjustBusyNesting(false);
        busy.player = m_player;
    }
    // 6. Draw when the client can, and end its draw.
    if (!m_client->canDraw())
        return 0;
    if (drawNow)
        m_list->render();
    return m_client->endDraw() ? 1 : 0;
}

void View::accountSurface()
{
    PixelSurface* surface = entry().getRootSurface(m_context);
    if (m_surfaceItem && static_cast<DisplaySurfaceItem*>(m_surfaceItem.get())->surface() == surface)
        return;
    m_surfaceItem = std::make_unique<DisplaySurfaceItem>(surface);
    m_surfaceItem->addToCache(&m_player->bitmapCache());
}

bool View::checkDisplayContext(const SRECT& window)
{
    const DisplayContextEntry& table = entry();
    // The GL context the check and the frame after it use is the
    // renderer's, whatever context was current before.
    makeRendererCurrent();
    // 3.1 A surface that lost its pixels ends the context.
    if (!surfaceValid()) {
        releaseDisplayContext(kSurfaceInvalid);
        return false;
    }
    // 3.2 The mode the view wants against the context's.
    const bool contextMode = table.getBooleanOption(m_context);
    if (m_gpuMode != contextMode) {
        if (m_modeSwitchFailed) {
            // The replacement answered the other mode too: adopt it.
            m_modeSwitchFailed = false;
            m_gpuMode = contextMode;
        } else if (!table.setBooleanOption(m_context, m_gpuMode)) {
            m_modeSwitchFailed = true;
            releaseDisplayContext(kModeSwitchFailed);
            return false;
        }
        return true;
    }
    // 3.3 A window below 1 x 1 draws nothing.
    const int32_t size[2] = { extent(window.xmin, window.xmax), extent(window.ymin, window.ymax) };
    if (window.isEmpty() || size[0] < 1 || size[1] < 1)
        return false;
    int32_t pixelSize[2] = { size[0], size[1] };
    if (m_client->isFullScreen())
        viewPixelSize(pixelSize);
    if (table.needsResize(m_context, size, pixelSize)) {
        VHgc::TelemetrySpan span(displayTelemetry(), ".rend.display.resize");
        if (!table.resize(m_context, size, pixelSize)) {
            releaseDisplayContext(kResizeFailed);
            return false;
        }
        table.setPendingFlags(m_context, false, false);
        // A new surface: counted afresh at step 5.
        m_surfaceItem.reset();
        // The list takes the new surface, painted whole.
        m_list->setDisplayContext(m_context);
        m_list->invalidateAll();
        View::resize(*m_list, kScheduleRedraw);
    }
    return true;
}

VHgc::TelemetrySession* View::displayTelemetry() const
{
    return CorePlayer::telemetryOf(m_player);
}

DisplayContext* View::createDisplayContext(const SRECT& rect)
{
    // 1. An empty rectangle gets no context.
    const int32_t size[2] = { rect.isEmpty() ? 0 : extent(rect.xmin, rect.xmax),
        rect.isEmpty() ? 0 : extent(rect.ymin, rect.ymax) };
    if (size[0] < 1 || size[1] < 1)
        return nullptr;
    // 2. Whether the GPU is allowed or preferred, and the size in pixels.
    const CTGlobals* globals = m_player->globals();
    allowGPU = !(globals && globals->gpuDisabled());
    const bool prefersGPU = globals && globals->autoPrefersGPU();
    const bool fullScreen = m_client->isFullScreen();
    int32_t pixelSize[2] = { size[0], size[1] };
    if (fullScreen)
        viewPixelSize(pixelSize);
    // 3. Whether the GPU goes first, and the mode the client is asked for.
    const int32_t mode = getRenderMode();
    const bool tryGPU
        = allowGPU && (mode == kGpu || mode == kDirect || (mode == kAuto && (prefersGPU || fullScreen)));
    const int32_t modeIndex = mode == kGpu || (mode == kAuto && prefersGPU) ? int32_t(kDirect) : mode;
    // 4. The first context made wins.
    DisplayContext* context = nullptr;
    if (tryGPU)
        context = m_client->createDisplayContext(*this, true, modeIndex, size, pixelSize);
    if (!context)
        context = m_client->createDisplayContext(*this, false, modeIndex, size, pixelSize);
    // 5. Report the mode chosen.
    if (VHgc::TelemetrySession* telemetry = displayTelemetry())
        telemetry->emitText(".rend.display.mode",
            fullScreen                             ? "fullscreen"
                : modeIndex >= 0 && modeIndex <= 5 ? kRenderModeNames[modeIndex]
                                                   : "");
    return context;
}

void View::installDisplayContext(DisplayContext* context)
{
    {
        TMutex::Hold hold(m_mutex);
        m_context = context;
        m_list->setDisplayContext(context);
    }
    View::resize(*m_list, kScheduleRedraw);
    m_list->invalidateAll();
    CorePlayer::VMBinding* binding = m_player->vmBinding();
    if (context && binding)
        binding->announceDisplayContext(stageVideo().creatingForStageVideo);
}

namespace {
View::DisplayContextReleaseHook g_displayContextReleaseHook = nullptr;
} // namespace

void View::setDisplayContextReleaseHook(DisplayContextReleaseHook hook)
{
    g_displayContextReleaseHook = hook;
}

void View::releaseStage3DContexts()
{
    if (g_displayContextReleaseHook)
        g_displayContextReleaseHook(*this);
}

void View::releaseDisplayContext(int32_t error)
{
    if (!m_context)
        return;
    releaseStage3DContexts();
    m_lastError = error;
    // The context's GPU resources are released with its own GL context
    // current.
    makeRendererCurrent();
    DisplayContext* old;
    {
        TMutex::Hold hold(m_mutex);
        old = m_context;
        m_context = nullptr;
        m_surfaceItem.reset();
        m_list->setDisplayContext(nullptr);
        m_list->invalidateAll();
    }
    entry().destroy(old);
}

void View::resetDisplayContext()
{
    if (m_context && entry().getGPURenderer(m_context))
        entry().setPendingFlags(m_context, true, true);
}

void View::render()
{
    // The frame sources of the stage videos' nodes hand their pictures to
    // their planes first: a plane that starts showing is laid out below,
    // and the rectangle of each new picture is painted this frame.
    if (const auto present = videoNodeHooks().presentOnPlane)
        for (const StageVideoEntry* e = stageVideo().head; e; e = e->next)
            if (e->placeholder)
                present(e->placeholder);
    // 1. The planes' update of a frame, under the GPU lock.
    if (m_context && entry().lockGPU(m_context)) {
        if (entry().enterGPULock(m_context, kLockStageVideo)) {
            updateStageVideoPlanes();
            entry().leaveGPULock(m_context);
        }
        entry().unlockGPU(m_context);
    }
    // 2. Nothing paints while the player holds rendering back.
    CorePlayer* player = m_list->player();
    if (player && player->renderSuppression())
        return;
    // 3. A client that paints the view on its own.
    if (m_client->drawsItself()) {
        m_client->drawItself();
        return;
    }
    // 4. Listeners may still change what this frame paints.
    if (CorePlayer::VMBinding* binding = player ? player->vmBinding() : nullptr)
        binding->dispatchRenderEvent(m_list);
    // A list without a surface records no changes: a view without a
    // context makes one first, which invalidates the new surface whole.
    if (!m_context)
        ensureDisplay(false);
    // 7. The dirty rectangles of this frame.
    SRECT rects[4];
    const int32_t count = m_list->collectDirtyRects(rects);
    if (count > 0) {
        paintDirtyRects(count, rects);
        return;
    }
    // 8. Nothing dirty: only output still pending is shown.
    if (m_context && entry().planesNeedDrawing(m_context)) {
        ensureDisplay(false);
        present();
    }
}

void View::paintDirtyRects(int32_t count, const SRECT* rects)
{
    // 1. A GPU context composites everything in one update pass.
    SRECT merged;
    if (paintsOnGPU() && count > 1) {
        merged = rects[0];
        for (int32_t i = 1; i < count; ++i)
            rectUnion(&merged, merged, rects[i]);
        rects = &merged;
        count = 1;
    }
    // 2, 3. Begin the paint; without a kept back buffer, all of it is redrawn.
    m_client->beginPaint();
    if (m_context && !entry().retainsBackBuffer(m_context))
        m_list->invalidateAll();
    // 4. Paint each rectangle.
    bool painted = false;
    for (int32_t i = 0; i < count; ++i)
        painted |= paintRect(&rects[i], false) != 0;
    // 5. Present what was painted.
    if (m_context && painted)
        present();
    m_needsDisplay = false;
}

int View::paintRect(const SRECT* rect, bool presentAfter)
{
    // 1. The mixer's pending work for the player: its waiting channels.
    if (CorePlayer* player = m_list ? m_list->player() : nullptr)
        processSoundMix().startWaitingChannels(player);
    // 2. A context that does not keep its back buffer repaints everything.
    if (presentAfter && m_context && !entry().retainsBackBuffer(m_context))
        m_list->invalidateAll();
    // 3. Painted into the context, then reported clipped to its surface.
    if (ensureDisplay(true) && m_context) {
        PixelSurface* surface = entry().getRootSurface(m_context);
        SRECT clip = rect ? *rect : SRECT { 0, surface->width(), 0, surface->height() };
        clip.xmin = std::max(clip.xmin, 0);
        clip.ymin = std::max(clip.ymin, 0);
        clip.xmax = std::min(clip.xmax, surface->width());
        clip.ymax = std::min(clip.ymax, surface->height());
        if (clip.xmin >= clip.xmax || clip.ymin >= clip.ymax) {
            if (presentAfter)
                present();
            return 0;
        }
        entry().invalidateRect(m_context, clip.xmin, clip.ymin, clip.xmax - clip.xmin, clip.ymax - clip.ymin);
    } else {
        // 4. Without a context the client paints the rectangle itself.
        m_client->paintWhole(rect ? *rect : SRECT {});
    }
    // 5. Present when asked.
    if (presentAfter)
        present();
    return 1;
}

void View::present()
{
    if (!m_context || !surfaceValid() || !entry().lockGPU(m_context))
        return;
    if (entry().enterGPULock(m_context, kLockPresent)) {
        updateStageVideoPlanes();
        entry().present(m_context, 0);
        entry().leaveGPULock(m_context);
    }
    entry().unlockGPU(m_context);
}

void View::flushInvalidRects()
{
    if (m_context && m_client->drawsItself() && entry().planesNeedDrawing(m_context))
        entry().invalidatePlaneAreas(m_context);
    SRECT rects[4];
    const int32_t count = m_list->collectDirtyRects(rects);
    if (m_player->paused())
        return;
    for (int32_t i = 0; i < count; ++i)
        m_client->invalidateRect(rects[i]);
}

void View::setNeedsDisplay(bool forceFull)
{
    m_needsDisplay = true;
    if (forceFull)
        m_list->invalidateAll();
}

PixelSurface* View::createPixelSurface(int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    TMutex::Hold hold(m_mutex);
    if (m_context)
        return entry().createPixelSurface(m_context, width, height, format, flags);
    if (flags & kClientSurface)
        return m_client->createPixelSurface(width, height, format, flags);
    return nullptr;
}

PixelSurface* View::createTextureSurface(int32_t width, int32_t height, uint32_t flags)
{
    TMutex::Hold hold(m_mutex);
    if (!m_context || !entry().createTextureSurface)
        return nullptr;
    return entry().createTextureSurface(m_context, width, height, flags);
}

PixelSurface* createPixelSurfaceOrMemory(
    View* view, int32_t width, int32_t height, int32_t format, uint32_t flags)
{
    PixelSurface* made = view ? view->createPixelSurface(width, height, format, flags) : nullptr;
    if (made && (!made->hasPixels() || made->width() != width || made->height() != height)) {
        delete made;
        made = nullptr;
    }
    if (!made) {
        auto own = std::make_unique<MemoryPixelSurface>(nullptr, nullptr, width, height, format);
        if (own->hasPixels())
            made = own.release();
    }
    return made;
}
