// platform/linux/HostWebViews.cpp
#include "platform/linux/HostWebViews.h"

#include "platform/api/webview/PageView.h"
#include "platform/api/webview/stage/CTStageWebViewController.h"
#include "platform/api/webview/stage/PlatformWebViewIOS.h"
#include "platform/ios/input/CTStageView.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostViewClient.h"
#include "platform/linux/ScreenCompositor.h"
#include "platform/linux/webview/PageEngine.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/display/DisplayList.h"
#include "render/bitmap/codecs/PngDecoder.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Hooks web views into the player through three function pointers, then does the recurring work on
// them: loads are pumped, viewports applied again and page snapshots composited over the screen. A
// page's images come back through decodePng, and touches reach a page through hitWebViews. No list
// of views is kept here: each function asks for the current one when it runs.
constexpr int32_t kLoadWaitMilliseconds = 5000;

bool decodePng(CorePlayer* player, const std::string& bytes, webpage::Image& out)
{
    // Eight bytes is the length of the PNG signature, so anything shorter cannot be an image. The
    // upper bound keeps the length within a positive 32-bit integer before the narrowing below.
    if (!player || bytes.size() < 8 || bytes.size() > 0x7FFFFFFF)
        return false;
    SBitmapCore core;
    PngDecoder decoder(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), &core, player);
    if (!decoder.readHeader() || !decoder.decodeAll())
        return false;
    const int32_t width = core.getWidth(), height = core.getHeight();
    if (width <= 0 || height <= 0)
        return false;
    out.width = width;
    out.height = height;
    out.pixels.resize(size_t(width) * size_t(height));
    core.lockBits(false);
    const uint8_t* pixels = core.getPixelBuffer();
    // Rows are copied one at a time because the bitmap's row stride may differ from width * 4,
    // while out is tightly packed. Without a buffer, out keeps its new size but the call returns
    // false.
    if (pixels)
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(out.pixels.data() + size_t(y) * size_t(width), pixels + int64_t(y) * core.rowBytes(),
                size_t(width) * 4);
    core.unlockBits();
    return pixels != nullptr;
}

std::unique_ptr<PageView> makeHostPageView(CorePlayer* player)
{
    // The engine's callback holds the bare player pointer, so the player must still exist whenever
    // a page decodes an image.
    return std::make_unique<webpage::PageEngine>(
        [player](const std::string& bytes, webpage::Image& out) { return decodePng(player, bytes, out); });
}

bool hitWebViews(double x, double y)
{
    // The topmost attached web view under the point takes it; the others
    // hear that it went outside them.
    const std::vector<PlatformWebViewIOS*> views = PlatformWebViewIOS::all();
    PlatformWebViewIOS* taken = nullptr;
    // Once taken is set, the short circuit sends the remaining views to the else branch. With A,
    // B, C in the list and a point inside A and B, C misses, B takes it, and A only hears (-1,
    // -1).
    for (auto it = views.rbegin(); it != views.rend(); ++it)
        if (!taken && (*it)->hitTest(x, y))
            taken = *it;
        else
            (*it)->hitTest(-1, -1);
    if (!taken)
        return false;
    // A touch in the page puts the player's own keyboard away, unless it
    // lands on that keyboard or the page's own keyboard is up.
    CorePlayer* player = taken->core() ? taken->core()->player() : nullptr;
    DisplayList* list = player ? player->mainDisplayList() : nullptr;
    auto* client = list ? dynamic_cast<HostViewClient*>(list->viewClient()) : nullptr;
    if (client && !client->isTouchPointInsideSoftKeyboard(x, y)
        && !taken->controller()->isSoftKeyboardActiveForWebView())
        client->hideSoftKeyboard();
    // The stage view's hit testing may have let the view go.
    const std::vector<PlatformWebViewIOS*>& live = PlatformWebViewIOS::all();
    // Only the pointer's value is compared here, so the search is valid even if the view is
    // already destroyed.
    if (std::find(live.begin(), live.end(), taken) != live.end())
        taken->tapPage(x, y);
    // The touch still counts as the page's when the view has gone.
    return true;
}

} // namespace

void installStageWebViews()
{
    setPageViewMaker(&makeHostPageView);
    CTPlayer::setStageWebViewMaker(&PlatformWebViewIOS::createForClient);
    CTStageView::setWebViewHitTest(&hitWebViews);
}

void pumpStageWebViews()
{
    PlatformWebViewIOS::pumpAll(kLoadWaitMilliseconds);
}

void refreshStageWebViews()
{
    // The loop runs over a copy, so a view leaving or joining the list during applyViewport cannot
    // invalidate the iteration.
    const std::vector<PlatformWebViewIOS*> views = PlatformWebViewIOS::all();
    for (PlatformWebViewIOS* view : views)
        view->applyViewport();
}

void drawStageWebViews(ScreenCompositor& screen, double scale, int32_t x, int32_t y)
{
    for (PageView* page : attachedPageViews()) {
        int32_t frame[4];
        page->frame(frame);
        // Position and size are rounded separately, and the offset is added after rounding: at
        // scale 2 with x = 10, a left edge of 5.25 points gives 10.5, rounded to 11, so 21.
        const ScreenCompositor::Frame box { x + int32_t(std::lround(frame[0] * scale)),
            y + int32_t(std::lround(frame[1] * scale)), int32_t(std::lround(frame[2] * scale)),
            int32_t(std::lround(frame[3] * scale)) };
        // Also bounds the allocation below, to 1 GiB for a page at both limits.
        if (box.width <= 0 || box.height <= 0 || box.width > 16384 || box.height > 16384)
            continue;
        std::vector<uint32_t> picture(size_t(box.width) * size_t(box.height), 0);
        if (page->snapshot(picture.data(), box.width, box.height, box.width))
            screen.drawImageView({ picture.data(), box.width, box.height }, box, 0);
    }
}
