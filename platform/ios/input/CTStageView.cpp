// platform/ios/input/CTStageView.cpp
#include "platform/ios/input/CTStageView.h"

#include "platform/ios/CTUtilities.h"
#include "platform/ios/PlatformCapabilities.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/display/DisplayList.h"
#include "player/input/ViewClient.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ctstageview {

// The fallback timer ticks four times a second while the application is
// inactive.
constexpr double kInactiveIntervalMs = 250;

} // namespace ctstageview

// Starts with an empty frame, so bounds() relies on the header source until a real frame arrives.
CTStageView::CTStageView()
    : CTStageView(Rect())
{
}

CTStageView::CTStageView(Rect frame)
{
    setFrame(frame);
    startAnimation(0);
}

CTStageView::~CTStageView()
{
    // Each timer callback captures this view as a raw pointer, so they must be dropped before its
    // members go.
    stopAnimation();
    // The touch road's timers call back into the view.
    MainRunLoop& loop = MainRunLoop::main();
    loop.invalidate(m_hoverTimer);
    loop.invalidate(m_twoFingerTouchTimer);
}

PlatformView::Bounds CTStageView::bounds() const
{
    Bounds b;
    // Both sides must be positive for the frame to count; a frame of 320 x 0 still falls through
    // to the header source. With neither, the default Bounds is returned.
    if (m_frame.width > 0 && m_frame.height > 0) {
        b.width = m_frame.width;
        b.height = m_frame.height;
    } else if (m_headerSize) {
        m_headerSize(b.width, b.height);
    }
    return b;
}

void CTStageView::didLoad()
{
    // Setting the same frame again is not idle: it reruns the layer sizing, so the load listener
    // sees a layer that matches the current content size.
    setFrame(m_frame);
    ++m_loads;
    if (m_loadListener)
        m_loadListener();
}

void CTStageView::pause()
{
    if (m_player)
        enterPlayer(m_player, [&] { m_player->pause(); });
}

void CTStageView::resume()
{
    if (m_player)
        enterPlayer(m_player, [&] { m_player->resume(); });
}

void CTStageView::startAnimation(int inactive)
{
    // At most one of the two timers exists at a time. A call for the other mode is ignored while
    // one runs, so changing mode goes through restartAnimation().
    if (m_displayLink || m_animationTimer)
        return;
    MainRunLoop& loop = MainRunLoop::main();
    if (inactive == 0) {
        m_displayLink = loop.addDisplayLink([this] { displayTimerDraw(); });
        return;
    }
    m_animationTimerInterval = ctstageview::kInactiveIntervalMs;
    m_animationTimer = loop.schedule(
        m_animationTimerInterval, [this] { displayTimerDraw(); }, m_animationTimerInterval);
}

void CTStageView::stopAnimation()
{
    MainRunLoop& loop = MainRunLoop::main();
    if (m_displayLink)
        loop.invalidate(m_displayLink);
    if (m_animationTimer)
        loop.invalidate(m_animationTimer);
    // The zeroed ids are what let startAnimation() pass its guard again.
    m_displayLink = 0;
    m_animationTimer = 0;
}

void CTStageView::restartAnimation(int inactive)
{
    stopAnimation();
    startAnimation(inactive);
}

void CTStageView::displayTimerDraw()
{
    // The constructor starts the timer before a player can be attached, so early ticks arrive here
    // with none.
    if (m_player)
        m_player->doPlayFromDisplayLink();
}

void CTStageView::setFrame(const Rect& frame)
{
    m_frame = frame;
    sizeLayerToFit();
}

void CTStageView::setContentSize(double width, double height)
{
    m_contentWidth = width;
    m_contentHeight = height;
    sizeLayerToFit();
}

void CTStageView::sizeLayerToFit()
{
    // Views take their new geometry at once: nothing animates.
    m_layer.bounds = Rect { 0, 0, m_contentWidth, m_contentHeight };
    m_layer.positionX = m_frame.width / 2;
    m_layer.positionY = m_frame.height / 2;
    // The size checks keep the divisions off zero. When the branch is skipped, the layer keeps the
    // scale it had before.
    if (m_autoScalesContent && m_contentWidth > 0 && m_contentHeight > 0) {
        m_layer.scaleX = m_frame.width / m_contentWidth;
        m_layer.scaleY = m_frame.height / m_contentHeight;
    }
}

CTStageView::Rect CTStageView::fullScreenFrame(
    const Rect& r, double windowWidth, double windowHeight, const SRECT& source, bool landscapeBelow8)
{
    if (source.isEmpty())
        return r;
    const double ox = landscapeBelow8 ? r.y : r.x;
    const double oy = landscapeBelow8 ? r.x : r.y;
    const float sw = float(source.xmax - source.xmin);
    const float sh = float(source.ymax - source.ymin);
    if (sw <= 0 || sh <= 0)
        return r;
    // Only the ratio of these factors and their product with a source side matter, so the source's
    // unit cancels out.
    const float sx = float(windowWidth) / sw;
    const float sy = float(windowHeight) / sh;
    Rect frame;
    // The smaller factor limits the fit. A 1024 x 768 window with a 16000 x 9000 source gives sx
    // 0.064 and sy about 0.085, so the other branch runs: width 1024, height 9000 * 0.064 = 576, y
    // offset (768 - 576) / 2 = 96.
    if (sx >= sy) {
        frame.width = std::nearbyint(double(sw * sy));
        frame.height = landscapeBelow8 ? r.width : r.height;
        frame.x = (windowWidth - frame.width) * 0.5 + ox;
        frame.y = oy;
    } else {
        frame.width = landscapeBelow8 ? r.height : r.width;
        frame.height = std::nearbyint(double(sh * sx));
        frame.x = ox;
        frame.y = (windowHeight - frame.height) * 0.5 + oy;
    }
    // The fit was worked out along the window's axes; swapping back returns it in the axes of r.
    if (landscapeBelow8)
        return Rect { frame.y, frame.x, frame.height, frame.width };
    return frame;
}

CTStageView::Rect CTStageView::fullScreenRect() const
{
    if (!m_rootView)
        return {};
    const Rect window = m_rootView->keyWindowBounds();
    // The window's bounds as this view's transform turns them: the box
    // around their turned corners.
    const CGPoint corners[4] = { applyTransform(m_transform, { window.x, window.y }),
        applyTransform(m_transform, { window.x + window.width, window.y }),
        applyTransform(m_transform, { window.x, window.y + window.height }),
        applyTransform(m_transform, { window.x + window.width, window.y + window.height }) };
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const CGPoint& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // A quarter turn of a 320 x 480 window at the origin gives a box 480 wide and 320 high.
    const Rect r { minX, minY, maxX - minX, maxY - minY };
    DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr;
    ViewClient* client = list ? list->viewClient() : nullptr;
    // A non-null client implies a non-null player, which makes the last test's dereference valid.
    if (!client || !client->isFullScreen() || !m_player->hasStageSizeOverride())
        return r;
    // An older system in a landscape status-bar orientation swaps the axes.
    const bool below8 = std::strtod(PlatformCapabilities::device().systemVersion.c_str(), nullptr) < 8;
    // The version parse stops at a second dot, so "7.1.2" compares as 7.1.
    const bool landscapeBelow8 = below8 && CTUtilities::orientationIsLandscape();
    return fullScreenFrame(r, window.width, window.height, m_player->stageSizeOverride(), landscapeBelow8);
}

void CTStageView::updateFullScreenRect()
{
    if (!m_rootView)
        return;
    // The frame goes first so that the layout pass works from the new size.
    m_rootView->setFrame(fullScreenRect());
    m_rootView->updateLayout(true);
}
