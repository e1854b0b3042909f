// platform/ios/input/CTStageViewTouches.cpp: the stage view's touch road
// (CTStageView.h): fingers as touch records, the mouse finger, and the
// points the player gets.
#include "platform/ios/input/CTStageView.h"

#include "platform/ios/CTUtilities.h"
#include "platform/ios/player/CTPlayer.h"
#include "player/core/PlayerEntry.h"
#include "player/input/TouchInput.h"
#include "runtime/gc/platform/WallClock.h"

#include <algorithm>
#include <cmath>

namespace ctstageviewtouches {

// The hover decision waits this long after the mouse finger lands.
constexpr double kHoverDelayMs = 750;

// The touches of the event that are on this view.
size_t countOnView(const UIEvent& event)
{
    return event.allTouches.size();
}

} // namespace ctstageviewtouches

// The attached player's entries.
class CTStageView::PlayerEntries final : public InputEntries {
public:
    explicit PlayerEntries(CTStageView& view)
        : m_view(view)
    {
    }
    void mouse(int32_t kind, double x, double y) override
    {
        if (CTPlayer* player = m_view.player())
            player->mouseEntry(kind, x, y);
    }
    void touch(const TouchEventData& record) override
    {
        if (CTPlayer* player = m_view.player())
            player->touchEntry(record);
    }
    void gesture(GestureEventData& record) override
    {
        if (CTPlayer* player = m_view.player())
            player->gestureEntry(record);
    }
    void doubleClick(double x, double y) override
    {
        if (CTPlayer* player = m_view.player())
            player->doubleClickEntry(x, y);
    }
    // Wall-clock milliseconds: the player's event builder sets them against
    // the toplevel's creation time, which is on the wall clock too.
    uint64_t timestampMillis() override { return uint64_t(tvmplus::currentTimeMillis()); }

private:
    CTStageView& m_view;
};

CTStageView::InputEntries& CTStageView::entries()
{
    if (m_entries)
        return *m_entries;
    if (!m_playerEntries)
        m_playerEntries = std::make_unique<PlayerEntries>(*this);
    return *m_playerEntries;
}

void CTStageView::insidePlayer(const std::function<void()>& body)
{
    // A refused entry drops the callback whole: no tracking changes either.
    if (m_player)
        enterPlayer(m_player, body);
    else
        body();
}

// --- Points ------------------------------------------------------------------------

CGPoint CTStageView::scaleFactor() const
{
    const double fx = m_contentWidth > 0 ? m_frame.width / m_contentWidth : 1;
    const double fy = m_contentHeight > 0 ? m_frame.height / m_contentHeight : 1;
    return { fx > 0 ? fx : 1, fy > 0 ? fy : 1 };
}

CGPoint CTStageView::scaledPoint(CGPoint p) const
{
    const double s = CTUtilities::scale();
    const CGPoint q = convertPointToPlayerPoint({ p.x * s, p.y * s });
    const CGPoint f = scaleFactor();
    return { q.x / f.x, q.y / f.y };
}

CGPoint CTStageView::moviePointForTouch(const UITouch& touch) const
{
    const CTTouchInfo* info = infoForTouch(&touch);
    const CGPoint p = info ? info->currentPointInView(m_transform) : touch.locationInView(m_transform);
    return scaledPoint(p);
}

CGPoint CTStageView::convertPointToPlayerPoint(CGPoint pixels) const
{
    if (!m_player || !m_fullScreen || !m_player->hasStageSizeOverride())
        return pixels;
    // This host's frame is the key window's, in pixels; its display list
    // never scales the stage itself.
    return fitToFullScreen(pixels, m_frame.width, m_frame.height, CTUtilities::orientationIsLandscape(),
        m_player->stageSizeOverride());
}

CGPoint CTStageView::fitToFullScreen(
    CGPoint pixels, double windowWidth, double windowHeight, bool landscape, const SRECT& source)
{
    if (source.isEmpty())
        return pixels;
    float w = float(windowWidth);
    float h = float(windowHeight);
    if (landscape)
        std::swap(w, h);
    // The fit is pixels against pixels: the source's whole pixels, as the
    // player draws it at its own size. Its twips would make the factor 20
    // times too small and send a finger 20 times too far.
    const float sw = float((int64_t(source.xmax) - source.xmin) / 20);
    const float sh = float((int64_t(source.ymax) - source.ymin) / 20);
    if (sw <= 0 || sh <= 0)
        return pixels;
    const float k = std::min(w / sw, h / sh);
    if (!(k > 0))
        return pixels;
    return { double(lrintf(float(pixels.x) / k)), double(lrintf(float(pixels.y) / k)) };
}

// --- Tracking ----------------------------------------------------------------------

CTTouchInfo* CTStageView::findInfo(const UITouch* touch)
{
    for (const auto& info : m_touchInfo)
        if (info->touch() == touch)
            return info.get();
    return nullptr;
}

const CTTouchInfo* CTStageView::infoForTouch(const UITouch* touch) const
{
    return const_cast<CTStageView*>(this)->findInfo(touch);
}

void CTStageView::sendTouch(CTTouchInfo& info)
{
    InputEntries& to = entries();
    to.touch(info.currentTouchEventData(moviePointForTouch(*info.touch()), to.timestampMillis()));
}

void CTStageView::mouseEntry(int32_t kind, const UITouch& touch)
{
    const CGPoint p = moviePointForTouch(touch);
    insidePlayer([&] { entries().mouse(kind, std::trunc(p.x), std::trunc(p.y)); });
}

void CTStageView::mouseDown(const UITouch& touch)
{
    mouseEntry(0, touch);
}

void CTStageView::mouseMove(const UITouch& touch)
{
    mouseEntry(2, touch);
}

void CTStageView::mouseUp(const UITouch& touch)
{
    mouseEntry(1, touch);
}

void CTStageView::doubleClick(const UITouch& touch)
{
    const CGPoint p = moviePointForTouch(touch);
    insidePlayer([&] { entries().doubleClick(std::trunc(p.x), std::trunc(p.y)); });
}

void CTStageView::hoverTimerDidFire()
{
    m_hoverTimer = 0;
    if (m_mouseTouchInfo && m_delegate)
        m_delegate->touchDidHover(*m_mouseTouchInfo->touch());
    // The finger keeps its mouse flag: its moves and end still reach the
    // mouse, with no press before them.
    m_mouseTouchInfo = nullptr;
}

namespace {
CTStageView::WebViewHitTest g_webViewHitTest = nullptr;
}

void CTStageView::setWebViewHitTest(WebViewHitTest test)
{
    g_webViewHitTest = test;
}

void CTStageView::touchesBegan(const UIEvent& event)
{
    insidePlayer([&] { beginTouches(event); });
}

void CTStageView::beginTouches(const UIEvent& event)
{
    // 1. No other finger is down: whatever is tracked never ended.
    if (ctstageviewtouches::countOnView(event) == event.changed.size()) {
        std::lock_guard lock(m_touchesSyncLock);
        m_activeTouchCount = 0;
        if (m_mouseTouchInfo)
            m_mouseTouchInfo = nullptr;
        m_touchInfo.clear();
    }
    // 2. Earliest first.
    std::vector<UITouch*> touches = event.changed;
    std::stable_sort(touches.begin(), touches.end(), [](const UITouch* a, const UITouch* b) {
        return compareTouchesByTimestamp(a->timestamp(), b->timestamp()) < 0;
    });
    // 3. Track each new touch; the first one down acts as the mouse. A
    // touch inside a web view is the web view's.
    for (UITouch* touch : touches) {
        if (g_webViewHitTest && g_webViewHitTest(touch->windowLocation().x, touch->windowLocation().y))
            continue;
        auto owned = std::make_unique<CTTouchInfo>(touch, m_transform);
        CTTouchInfo& info = *owned;
        info.setMouse(m_touchInfo.empty());
        m_touchInfo.push_back(std::move(owned));
        if (info.isMouse()) {
            m_mouseTouchInfo = &info;
            if (m_delegate && m_delegate->touchMayHover(*touch)) {
                MainRunLoop::main().invalidate(m_hoverTimer);
                m_hoverTimer = MainRunLoop::main().schedule(
                    ctstageviewtouches::kHoverDelayMs, [this] { hoverTimerDidFire(); });
            } else {
                mouseDown(*touch);
            }
        }
        sendTouch(info);
    }
    // 4. Gesture chances.
    if (m_touchInfo.size() == 1) {
        m_couldBeTwoFingerTapBegin = true;
        m_couldBeSwipe = true;
        scheduleTwoFingerTimer();
    } else {
        dropTwoFingerTimer();
        m_couldBeTwoFingerTapBegin = false;
        m_couldBeSwipe = false;
        m_couldBeTwoFingerTapEnd = m_touchInfo.size() == 2;
    }
    // 5. Count the new touches as active.
    std::lock_guard lock(m_touchesSyncLock);
    m_activeTouchCount += int64_t(event.changed.size());
}

void CTStageView::touchesMoved(const UIEvent& event)
{
    insidePlayer([&] { moveTouches(event); });
}

void CTStageView::moveTouches(const UIEvent& event)
{
    bool transformInputMoved = false;
    for (UITouch* touch : event.changed) {
        CTTouchInfo* info = findInfo(touch);
        if (!info)
            continue;
        if (info->isMouse()) {
            mouseMove(*touch);
            if (m_couldBeSwipe)
                checkForSwipeGesture(*touch);
        }
        sendTouch(*info);
        transformInputMoved |= info->isTransformGestureInput();
    }
    if (m_touchInfo.size() != 2)
        return;
    if (transformInputMoved) {
        updateMultiTouchTransformGesture();
        return;
    }
    if (m_currentTransformGesture != 0)
        return;
    // Either finger travelled far enough: a transform gesture begins.
    constexpr float kTransformTravel = 20;
    if (m_touchInfo[0]->motionDistance(m_transform) > kTransformTravel
        || m_touchInfo[1]->motionDistance(m_transform) > kTransformTravel) {
        m_gestureState.begin();
        updateMultiTouchTransformGesture();
        m_touchInfo[0]->setTransformGestureInput(true);
        m_touchInfo[1]->setTransformGestureInput(true);
    }
}

void CTStageView::touchesEnded(const UIEvent& event)
{
    insidePlayer([&] { endTouches(event); });
}

void CTStageView::endTouches(const UIEvent& event)
{
    // 1. The whole end runs under the lock; a nested end re-enters it.
    std::lock_guard lock(m_touchesSyncLock);
    if (m_touchesEndedRecursionDepth++ >= 0)
        m_didRecurseTouchesEnded = true;
    const auto leave = [this] {
        if (m_touchesEndedRecursionDepth-- <= 0)
            m_didRecurseTouchesEnded = false;
    };
    // 2. No finger is counted: nothing to end.
    if (m_activeTouchCount < 1) {
        leave();
        return;
    }
    // 3. Count the ended touches out.
    m_activeTouchCount -= int64_t(event.changed.size());
    // 4. A pending hover decision presses now.
    if (m_hoverTimer) {
        if (m_mouseTouchInfo)
            mouseDown(*m_mouseTouchInfo->touch());
        MainRunLoop::main().invalidate(m_hoverTimer);
        m_hoverTimer = 0;
    }
    // 5. The two-finger tap's window.
    if (m_couldBeTwoFingerTapBegin) {
        dropTwoFingerTimer();
        m_couldBeTwoFingerTapBegin = false;
    } else if (m_touchInfo.size() == 2) {
        const CGPoint a = m_touchInfo[0]->initialPoint();
        const CGPoint b = m_touchInfo[1]->initialPoint();
        m_twoFingerTap = { (a.x + b.x) / 2, (a.y + b.y) / 2 };
        m_couldBeTwoFingerTapEnd = true;
        scheduleTwoFingerTimer();
    }
    // 6. The mouse touch releases, and double-clicks on a second tap.
    for (UITouch* touch : event.changed) {
        CTTouchInfo* info = findInfo(touch);
        // A finger that hovered is still the mouse, with no press before.
        if (info && info->isMouse()) {
            mouseUp(*touch);
            if (touch->tapCount() == 2)
                doubleClick(*touch);
            m_mouseTouchInfo = nullptr;
        }
        if (m_didRecurseTouchesEnded && m_activeTouchCount < 1)
            break;
        if (info && info->isTransformGestureInput())
            endMultiTouchTransformGesture();
        else if (m_currentTransformGesture == 8)
            m_currentTransformGesture = 0;
        endInfoForTouch(touch);
    }
    // 7. A two-finger tap whose fingers are all up is reported.
    if (m_couldBeTwoFingerTapEnd && m_touchInfo.empty())
        reportTwoFingerTap();
    // 8. With no touch left, the tracking starts over.
    if (m_activeTouchCount < 1) {
        m_activeTouchCount = 0;
        m_touchInfo.clear();
        m_mouseTouchInfo = nullptr;
    }
    // 9. Leave the recursion count.
    leave();
}

void CTStageView::endInfoForTouch(UITouch* touch)
{
    CTTouchInfo* info = findInfo(touch);
    if (!info)
        return;
    sendTouch(*info);
    if (m_mouseTouchInfo == info)
        m_mouseTouchInfo = nullptr;
    m_touchInfo.erase(std::find_if(
        m_touchInfo.begin(), m_touchInfo.end(), [&](const auto& owned) { return owned.get() == info; }));
}
