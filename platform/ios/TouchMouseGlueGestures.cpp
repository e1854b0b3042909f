// platform/ios/TouchMouseGlueGestures.cpp: the gestures the glue recognises
// from its fingers (TouchMouseGlue.h): the two-finger transform, the swipe
// and the two-finger tap, each reported to the sink's gesture entry.
#include "platform/ios/TouchMouseGlue.h"

#include <cmath>

namespace {

// Recognises swipes, two-finger taps and two-finger transforms from the tracked fingers. The touch
// handlers call in after a begin, after a batch of moves and on both sides of a lift; each step
// updates the candidate flags, and a gesture that is complete goes straight to the sink. The tap
// window is no real timer: it is a due time compared with m_now when one of these steps runs, so
// setTime must be current before each touch call. Thresholds are measured in points, while finger
// positions are stored in pixels.
GesturePoint midpoint(GesturePoint a, GesturePoint b)
{
    return { (a.x + b.x) / 2, (a.y + b.y) / 2 };
}

} // namespace

void TouchMouseGlue::placeReport(Gesture& gesture, GesturePoint points) const
{
    // The point is cut to a whole number before scaling, and the product is cut again: at scale 2,
    // 10.7 points give 20 pixels, not 21.
    gesture.x = int32_t(std::trunc(std::trunc(points.x) * m_scale));
    gesture.y = int32_t(std::trunc(std::trunc(points.y) * m_scale));
}

void TouchMouseGlue::report(const Gesture& gesture)
{
    if (m_sink)
        m_sink->gesture(gesture);
}

void TouchMouseGlue::armTwoFingerTimer()
{
    m_candidates.timerArmed = true;
    m_candidates.timerDue = m_now + kTwoFingerWindow;
}

void TouchMouseGlue::fireDueTimer()
{
    // The due time itself is already too late: armed at 3.0, the window is open at 3.4 and closed
    // at 3.5.
    if (!m_candidates.timerArmed || m_now < m_candidates.timerDue)
        return;
    m_candidates.timerArmed = false;
    m_candidates.twoFingerTapBegin = false;
    m_candidates.twoFingerTapEnd = false;
}

void TouchMouseGlue::gesturesAfterBegin()
{
    fireDueTimer();
    Candidates& c = m_candidates;
    if (m_fingers.size() == 1) {
        c.twoFingerTapBegin = true;
        c.swipe = true;
        armTwoFingerTimer();
        return;
    }
    dropTwoFingerTimer();
    c.twoFingerTapBegin = false;
    c.swipe = false;
    // A third finger clears the flag for now, but tapBookkeepingBeforeEnd sets it again when one
    // of two remaining fingers lifts.
    c.twoFingerTapEnd = m_fingers.size() == 2;
}

void TouchMouseGlue::gesturesAfterMoves(bool transformInputMoved)
{
    fireDueTimer();
    // With a third finger down a running transform gets no updates, but its fingers keep their
    // transformInput flag.
    if (m_fingers.size() != 2)
        return;
    if (transformInputMoved) {
        updateTransformGesture();
        return;
    }
    const auto travelled = [&](const Finger& f) {
        // The straight distance since touch-down must exceed 20 points, and one finger doing so is
        // enough. At scale 2, 30 pixels across and 40 down are 50 pixels, or 25 points, which
        // starts the transform; exactly 20 points does not.
        return std::hypot(f.current.x - f.initial.x, f.current.y - f.initial.y) / m_scale > 20;
    };
    if (!travelled(m_fingers[0]) && !travelled(m_fingers[1]))
        return;
    m_gestures.begin();
    updateTransformGesture();
    // The flag sends later moves of these two into the update branch above, so begin() runs once
    // per transform.
    m_fingers[0].transformInput = m_fingers[1].transformInput = true;
}

void TouchMouseGlue::tapBookkeepingBeforeEnd()
{
    fireDueTimer();
    Candidates& c = m_candidates;
    // This flag is still set only when a lone finger lifts within its window, so that lift starts
    // no two-finger tap.
    if (c.twoFingerTapBegin) {
        dropTwoFingerTimer();
        c.twoFingerTapBegin = false;
    } else if (m_fingers.size() == 2) {
        // The first of two lifts fixes the tap's place from where both fingers landed and opens
        // the window for the second. It must run before the finger is erased.
        c.twoFingerTap = midpoint(m_fingers[0].initial, m_fingers[1].initial);
        c.twoFingerTapEnd = true;
        armTwoFingerTimer();
    }
}

void TouchMouseGlue::gesturesAfterEnd()
{
    Candidates& c = m_candidates;
    if (!c.twoFingerTapEnd || !m_fingers.empty())
        return;
    dropTwoFingerTimer();
    c.twoFingerTapEnd = false;
    Gesture tap;
    tap.type = "gestureTwoFingerTap";
    tap.phase = 0x8;
    placeReport(tap, inPoints(c.twoFingerTap));
    report(tap);
}

void TouchMouseGlue::checkForSwipe()
{
    // The caller checked that the primary touch moved. That finger was added to an empty list and
    // later ones are appended, so it is the front one.
    const Finger& first = m_fingers.front();
    const GesturePoint from = inPoints(first.initial);
    const GesturePoint to = inPoints(first.current);
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double dt = m_now - first.initialTime;
    Gesture swipe;
    // Both limits are inclusive: 64 across and 32 down is a swipe, 64 and 33 is none.
    if (std::fabs(dx) >= 64 && std::fabs(dy) <= 32) {
        // This is the average speed since touch-down: 100 points in 0.25 s give 400. The direction
        // survives only as the offset's sign, since the velocity is made positive below.
        swipe.velocity = dx / dt;
        swipe.offsetX = dx > 0 ? 1.0f : -1.0f;
    } else if (std::fabs(dy) >= 64 && std::fabs(dx) <= 32) {
        swipe.velocity = dy / dt;
        swipe.offsetY = dy > 0 ? 1.0f : -1.0f;
    } else {
        return;
    }
    swipe.velocity = std::fabs(swipe.velocity);
    m_candidates.twoFingerTapBegin = false;
    dropTwoFingerTimer();
    swipe.type = "gestureSwipe";
    swipe.phase = 0x8;
    placeReport(swipe, from);
    report(swipe);
    // A finger that keeps moving does not swipe again; only a finger landing on an empty list sets
    // this.
    m_candidates.swipe = false;
}

void TouchMouseGlue::updateTransformGesture()
{
    if (m_fingers.size() < 2)
        return;
    const Finger& f0 = m_fingers[0];
    const Finger& f1 = m_fingers[1];
    // The positions run from touch-down to now, not from the previous move, so each update
    // describes the whole gesture.
    m_gestures.addTransform(TouchTransform(
        inPoints(f0.initial), inPoints(f0.current), inPoints(f1.initial), inPoints(f1.current)));
    // One record for the update's reports: a later one carries what an
    // earlier one set.
    Gesture g;
    g.phase = GestureState::kUpdate;
    // Using the landing points keeps the reported centre fixed while the fingers move.
    placeReport(g, inPoints(midpoint(f0.initial, f1.initial)));
    float value = 0;
    uint8_t phase = 0;
    if (m_gestures.hasZoom(value, phase)) {
        g.type = "gestureZoom";
        // If this update also has a rotation, the gestureRotate report carries this scale as well.
        g.scaleX = g.scaleY = value;
        g.phase = phase;
        report(g);
    }
    if (m_gestures.hasRotation(value, phase)) {
        g.type = "gestureRotate";
        g.rotation = value;
        g.phase = phase;
        report(g);
    }
    GesturePoint offset;
    if (m_gestures.hasPan(offset, phase)) {
        g.type = "gesturePan";
        g.offsetX = float(offset.x);
        g.offsetY = float(offset.y);
        g.phase = phase;
        report(g);
    }
}

void TouchMouseGlue::endTransformGesture()
{
    m_gestures.end();
    updateTransformGesture();
    for (Finger& f : m_fingers)
        f.transformInput = false;
    // The lift's bookkeeping has just marked a possible tap if two fingers were down. Clearing it
    // here, after that step, keeps the end of a transform from also being reported as a tap.
    m_candidates.twoFingerTapBegin = false;
    m_candidates.twoFingerTapEnd = false;
}
