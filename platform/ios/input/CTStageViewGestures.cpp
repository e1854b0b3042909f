// platform/ios/input/CTStageViewGestures.cpp: the gestures the stage view
// recognises from its tracked fingers (CTStageView.h): the two-finger
// transform (zoom, rotate, pan: TouchGestures.h), the one-finger swipe and
// the two-finger tap, each reported to the player's gesture entry.
#include "platform/ios/input/CTStageView.h"

#include "player/input/TouchInput.h"

#include <cmath>

namespace ctstageviewgestures {

// The second finger must lift this long after the first at most.
constexpr double kTwoFingerWindowMs = 500;
// The view's gesture while a swipe is reported.
constexpr int32_t kSwipeGesture = 8;

GesturePoint asGesturePoint(CGPoint p)
{
    return { p.x, p.y };
}

} // namespace ctstageviewgestures

void CTStageView::scheduleTwoFingerTimer()
{
    MainRunLoop& loop = MainRunLoop::main();
    loop.invalidate(m_twoFingerTouchTimer);
    m_twoFingerTouchTimer
        = loop.schedule(ctstageviewgestures::kTwoFingerWindowMs, [this] { twoFingerTouchTimerDidFire(); });
}

void CTStageView::dropTwoFingerTimer()
{
    MainRunLoop::main().invalidate(m_twoFingerTouchTimer);
    m_twoFingerTouchTimer = 0;
}

void CTStageView::twoFingerTouchTimerDidFire()
{
    m_twoFingerTouchTimer = 0;
    m_couldBeTwoFingerTapBegin = false;
    m_couldBeTwoFingerTapEnd = false;
}

void CTStageView::placeGesture(GestureEventData& record, CGPoint viewPoint) const
{
    const CGPoint p = scaledPoint({ std::trunc(viewPoint.x), std::trunc(viewPoint.y) });
    record.point[0] = int32_t(std::trunc(p.x));
    record.point[1] = int32_t(std::trunc(p.y));
}

void CTStageView::reportGesture(GestureEventData& record)
{
    insidePlayer([&] { entries().gesture(record); });
}

void CTStageView::updateMultiTouchTransformGesture()
{
    if (m_touchInfo.size() < 2)
        return;
    const CTTouchInfo& f0 = *m_touchInfo[0];
    const CTTouchInfo& f1 = *m_touchInfo[1];
    using ctstageviewgestures::asGesturePoint;
    // 1. The two fingers' move becomes a transform update.
    GestureEventData record;
    record.phase = GestureEventData::kUpdate;
    record.isTransform = 1;
    m_gestureState.addTransform(
        TouchTransform(asGesturePoint(f0.initialPoint()), asGesturePoint(f0.currentPointInView(m_transform)),
            asGesturePoint(f1.initialPoint()), asGesturePoint(f1.currentPointInView(m_transform))));
    // 2. Where the fingers began, however far they went.
    const CGPoint a = f0.initialPoint();
    const CGPoint b = f1.initialPoint();
    placeGesture(record, { (a.x + b.x) / 2, (a.y + b.y) / 2 });
    // 3. to 5. One record serves the update's reports: a later one carries
    // what an earlier one set.
    float value = 0;
    uint8_t phase = 0;
    if (m_gestureState.hasZoom(value, phase)) {
        record.type = "gestureZoom";
        record.scaleX = record.scaleY = value;
        record.phase = phase;
        reportGesture(record);
    }
    if (m_gestureState.hasRotation(value, phase)) {
        record.type = "gestureRotate";
        record.rotation = value;
        record.phase = phase;
        reportGesture(record);
    }
    GesturePoint offset;
    if (m_gestureState.hasPan(offset, phase)) {
        record.type = "gesturePan";
        record.offsetX = float(offset.x);
        record.offsetY = float(offset.y);
        record.phase = phase;
        reportGesture(record);
    }
}

void CTStageView::endMultiTouchTransformGesture()
{
    m_gestureState.end();
    updateMultiTouchTransformGesture();
    for (const auto& info : m_touchInfo)
        info->setTransformGestureInput(false);
    m_currentTransformGesture = 0;
    m_couldBeTwoFingerTapBegin = false;
    m_couldBeTwoFingerTapEnd = false;
}

void CTStageView::checkForSwipeGesture(const UITouch& touch)
{
    if (m_touchInfo.empty())
        return;
    const CTTouchInfo& first = *m_touchInfo.front();
    const CGPoint from = first.initialPoint();
    const CGPoint to = first.currentPointInView(m_transform);
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double dt = touch.timestamp() - first.initialTimeStamp();
    GestureEventData record;
    // 1. to 3. A swipe goes mostly along one axis; anything else is no swipe.
    if (std::fabs(dx) >= 64 && std::fabs(dy) <= 32) {
        record.velocity = dx / dt;
        record.offsetX = dx > 0 ? 1.0f : -1.0f;
        record.offsetY = 0;
    } else if (std::fabs(dy) >= 64 && std::fabs(dx) <= 32) {
        record.velocity = dy / dt;
        record.offsetX = 0;
        record.offsetY = dy > 0 ? 1.0f : -1.0f;
    } else {
        return;
    }
    // 4. A swipe within the same instant has no finite speed: it is none.
    record.velocity = std::isfinite(record.velocity) ? std::fabs(record.velocity) : 0;
    m_couldBeTwoFingerTapBegin = false;
    dropTwoFingerTimer();
    m_currentTransformGesture = ctstageviewgestures::kSwipeGesture;
    record.isTransform = 1;
    record.type = "gestureSwipe";
    placeGesture(record, from);
    record.scaleX = record.scaleY = 1.0f;
    record.phase = GestureEventData::kAll;
    reportGesture(record);
    // One swipe a finger.
    m_couldBeSwipe = false;
    m_currentTransformGesture = 0;
}

void CTStageView::reportTwoFingerTap()
{
    dropTwoFingerTimer();
    m_couldBeTwoFingerTapEnd = false;
    GestureEventData record;
    record.phase = GestureEventData::kAll;
    record.type = "gestureTwoFingerTap";
    record.isTransform = 0;
    placeGesture(record, m_twoFingerTap);
    reportGesture(record);
}
