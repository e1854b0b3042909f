// game/minigames/HotshotEnemy.cpp: one target of Duvo Dezo. A template of
// a level table never plays; its copy waits for its start frame, makes its
// art in the game's front or back layer, moves by its action and asks the
// game to remove it when its run is over or 30 frames after a hit.
#include "gen/game/HotshotEnemy.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/HotshotEasing.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/MiniGame.h"
#include "gen/game/MiniGameHotshot.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <string>

namespace tvmplus {

namespace hotshotenemy {

using game::call;
using game::get;
using game::number;
using game::textAtom;
using namespace game::minigames;
using Enemy = gamelib::HotshotEnemySlotsAccess<>;

// A null text matches no word, so a target with a null action takes the last branch in travel and
// hops.
bool is(String* text, const char* wanted)
{
    return text && text->equalsLatin1(wanted);
}

// The target does not take itself off the screen; it hands itself to the game's removeEnemy,
// reached by name on the minigame object.
void removeMe(ScriptObject* self)
{
    Enemy e(self);
    call(self->toplevel(), atomOf(e.minigame()), gamelib::members::MiniGameHotshot::removeEnemy,
        { self->toAtom() });
}

// Straight from the start point towards the end point, then the action's
// own bob, rock or hop on top.
void travel(ScriptObject* self, Atom clip)
{
    Toplevel* t = self->toplevel();
    Enemy e(self);
    // updateEnemy has already raised the timer, so the first frame of travel works with 1, not 0.
    const double k = e.durationTimer();
    // The position is worked out afresh from the timer on each frame, so the offset added below
    // for a bob or hop does not pile up from frame to frame.
    setNumber(t, clip, "x", easing::tween(k, e.startX(), e.endX() - e.startX(), e.duration()));
    setNumber(t, clip, "y", easing::tween(k, e.startY(), e.endY() - e.startY(), e.duration()));
    const double x = numberAt(t, clip, "x");
    const double y = numberAt(t, clip, "y");
    if (is(e.action(), "walk")) {
        // The phase comes from x, so the bob follows distance covered: one full wave takes 20 *
        // 2π, about 126 pixels. Adding startTime puts targets that start at different times out of
        // step.
        setNumber(t, clip, "y", y + e.walkBounceRange() * std::sin(x / 20 + e.startTime()));
    } else if (is(e.action(), "fly")) {
        // The same bob, stretched to about 628 pixels a wave. The rock runs on time instead, 5
        // degrees either way over about 50 frames, and replaces the rotation that initEnemy set.
        setNumber(t, clip, "y", y + e.flyBounceRange() * std::sin(x / 100 + e.startTime()));
        setNumber(t, clip, "rotation", 5 * std::sin(k * 0.125 + e.startTime()));
    } else {
        // Any action other than walk, fly or popup ends up here. With a jumpPeriod of 20 the timer
        // climbs to 20 and the next step, 21, wraps to 0; the lift grows until 10, is back to
        // nothing at 20 and starts again from the ground.
        e.setJumpTimer(e.jumpTimer() + 1);
        if (e.jumpTimer() > e.jumpPeriod())
            e.setJumpTimer(0);
        const double h = e.jumpPeriod() * 0.5;
        const double j = e.jumpTimer();
        const double lift = j <= h ? easing::quadOut(j, 0, e.jumpHeight(), h)
                                   : easing::quadIn(j - h, e.jumpHeight(), -e.jumpHeight(), h);
        setNumber(t, clip, "y", y - lift);
    }
}

// Both ends of the stay are counted on one timer. With popupDuration 15 and duration 60 the target
// rises up to frame 15, begins to sink at 60, is back at its start point at 75 and asks for
// removal at 76.
void popup(ScriptObject* self, Atom clip)
{
    Toplevel* t = self->toplevel();
    Enemy e(self);
    const double k = e.durationTimer();
    const double rise = e.popupDuration();
    if (k <= rise) {
        setNumber(t, clip, "x", easing::elasticOut(k, e.startX(), e.endX() - e.startX(), rise, 15, 10));
        setNumber(t, clip, "y", easing::elasticOut(k, e.startY(), e.endY() - e.startY(), rise, 15, 10));
    } else if (k <= e.duration() + rise) {
        // Counted from duration, not from the end of the rise, so it is negative while the target
        // stands between the two.
        const double sink = k - e.duration();
        setNumber(t, clip, "x", easing::elasticIn(sink, e.endX(), e.startX() - e.endX(), rise, 15, 10));
        setNumber(t, clip, "y", easing::elasticIn(sink, e.endY(), e.startY() - e.endY(), rise, 15, 10));
    } else if (k == e.duration() + rise + 1) {
        // An exact match on one frame makes the request once; it relies on the timer going up by 1
        // and on whole-number durations.
        removeMe(self);
    }
}

// A hit target straightens, spins once, hops 40 up and falls to 700.
void fall(ScriptObject* self, Atom clip)
{
    Toplevel* t = self->toplevel();
    Enemy e(self);
    // Each frame takes 0.2 degrees off the tilt and stops at 0 instead of swinging past it: -0.1
    // becomes 0, not 0.1. The 5 degree rock of a flyer is gone after at most 25 frames, within the
    // 30 of the fall.
    const double rotation = numberAt(t, clip, "rotation");
    if (rotation < 0)
        setNumber(t, clip, "rotation", rotation + 0.2 > 0 ? 0 : rotation + 0.2);
    else if (rotation > 0)
        setNumber(t, clip, "rotation", rotation - 0.2 < 0 ? 0 : rotation - 0.2);
    // updateEnemy returns before its own increment once a target is hit, so the clock has to be
    // advanced here. hitAtTime stays fixed, which makes k the number of frames since the hit.
    e.setDurationTimer(e.durationTimer() + 1);
    const double k = e.durationTimer() - e.hitAtTime();
    setNumber(t, clip, "rotationY", k <= 10 ? easing::quadOut(k, 0, 360, 10) : 0);
    // All heights start from the y saved at the hit. From 300 the target is at 260 on frame 5,
    // back at 300 on frame 10 and at 700 on frame 30, the same frame on which its removal is asked
    // for.
    const double y0 = e.hitAtY();
    if (k < 5)
        setNumber(t, clip, "y", easing::quadOut(k, y0, -40, 5));
    else if (k <= 10)
        setNumber(t, clip, "y", easing::quadIn(k - 5, y0 - 40, 40, 5));
    else
        setNumber(t, clip, "y", easing::tween(k - 10, y0, 700 - y0, 20));
    if (e.durationTimer() >= e.hitAtTime() + 30)
        removeMe(self);
}

} // namespace hotshotenemy

using namespace hotshotenemy;

void HotshotEnemy_construct(ScriptObject* self, double p_startTime, double p_duration,
    ScriptObject* p_minigame, String* p_type, String* p_action, bool p_bg, double p_startX, double p_startY,
    double p_endX, double p_endY, double p_useRotation, double p_jumpHeight, double p_jumpPeriod,
    MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Enemy e(self);
    e.setStartTime(p_startTime);
    e.setDuration(p_duration);
    e.setMinigame(p_minigame);
    e.setType(p_type);
    e.setAction(p_action);
    e.setBg(p_bg);
    e.setStartX(p_startX);
    e.setStartY(p_startY);
    e.setEndX(p_endX);
    e.setEndY(p_endY);
    e.setUseRotation(p_useRotation);
    e.setJumpHeight(p_jumpHeight);
    e.setJumpPeriod(p_jumpPeriod);
    // One point given: the popup rests there and rises from its type's
    // depth below it.
    if (is(p_action, "popup") && p_endX == -1 && p_endY == -1) {
        // Both end values must be -1 to mean "no end point"; a single -1 stays a real coordinate.
        // With start (200, 300) and a depth of 80 the target rests at (200, 300) and rises from
        // (200, 380), as y grows downwards.
        e.setEndX(p_startX);
        e.setEndY(p_startY);
        const std::string depth = "popupdepth_" + utf8(p_type);
        e.setStartY(p_startY + numberAt(t, self->toAtom(), depth));
    }
}

// Builds the playing copy through the constructor, so it takes the level settings and the given
// game but none of the running state, such as timers, clip or hit flag. A popup's points are
// already worked out by then, and its end is normally no longer -1, so the depth is not added a
// second time.
ScriptObject* HotshotEnemy_clone(ScriptObject* self, ScriptObject* p_minigame, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Enemy e(self);
    const Atom copy = game::construct(t, "verodIred.models.HotshotEnemy",
        { number(t, e.startTime()), number(t, e.duration()), atomOf(p_minigame), atomOf(e.type()),
            atomOf(e.action()), boolAtom(e.bg()), number(t, e.startX()), number(t, e.startY()),
            number(t, e.endX()), number(t, e.endY()), number(t, e.useRotation()), number(t, e.jumpHeight()),
            number(t, e.jumpPeriod()) });
    return game::objectOf(copy);
}

void HotshotEnemy_initEnemy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Enemy e(self);
    // The art's class is chosen by name from the type, so each type in a level table needs a class
    // called minigame_hotshot_ plus that type.
    const Atom clip = game::construct(t, "minigame_hotshot_" + utf8(e.type()));
    e.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    setNumber(t, clip, "x", e.startX());
    setNumber(t, clip, "y", e.startY());
    setNumber(t, clip, "rotation", e.useRotation());
    setFlag(t, clip, "mouseChildren", false);
    // Stays hidden until checkHittingEnemy shows it on a hit.
    setFlag(t, get(t, clip, "splat"), "visible", false);
    // The art faces left as drawn.
    const bool mirrored = is(e.action(), "popup") ? randomNumber(t) < 0.5 : e.startX() < e.endX();
    if (mirrored)
        setNumber(t, clip, "scaleX", -1);
    // From here on updateEnemy moves the target instead of calling this method again, and
    // checkHittingEnemy begins to accept hits.
    e.setIsActive(true);
    const Atom gameClip = atomOf(gamelib::MiniGameSlotsAccess<>(e.minigame()).clip());
    call(t, get(t, gameClip, e.bg() ? "bgenemyholder" : "enemyholder"), "addChild", { clip });
    if (is(e.type(), "pinto")) {
        // A draw of 0 still shows the first costume.
        const double frame = std::ceil(randomNumber(t) * numberAt(t, clip, "totalFrames"));
        // With 4 frames a draw of 0.3 gives 1.2, rounded up to 2. Stopping there keeps one costume
        // for the whole run.
        gotoAndStop(t, clip, frame < 1 ? 1 : frame);
    }
}

void HotshotEnemy_updateEnemy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Enemy e(self);
    if (!e.didHit() && !e.isActive()) {
        // The frame that makes the art ends here, so the target is first moved on the following
        // update.
        if (gamelib::MiniGameHotshotSlotsAccess<>(e.minigame()).gameTimer() >= e.startTime())
            call(t, self->toAtom(), gamelib::members::HotshotEnemy::initEnemy);
        return;
    }
    const Atom clip = atomOf(e.clip());
    // Tested before the normal movement, so a hit cancels the rest of the run and leaves the
    // removal to fall.
    if (e.didHit()) {
        fall(self, clip);
        return;
    }
    e.setDurationTimer(e.durationTimer() + 1);
    if (is(e.action(), "popup")) {
        popup(self, clip);
        return;
    }
    travel(self, clip);
    // The last move comes first, so the target reaches its end point before it is handed over for
    // removal.
    if (e.durationTimer() >= e.duration())
        removeMe(self);
}

// Answers true at most once for a target: waiting and already hit ones are refused, so one target
// cannot be counted twice.
bool HotshotEnemy_checkHittingEnemy(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Enemy e(self);
    if (!e.isActive() || e.didHit())
        return false;
    const Atom clip = atomOf(e.clip());
    // The last argument asks for a test against the drawn shape instead of its bounding box.
    if (call(t, clip, "hitTestPoint", { number(t, p_x), number(t, p_y), kTrueAtom }) != kTrueAtom)
        return false;
    e.setDidHit(true);
    // fall measures everything from these two values. The y is read with its bob or hop included,
    // so the fall begins where the target was seen.
    e.setHitAtTime(e.durationTimer());
    e.setHitAtY(numberAt(t, clip, "y"));
    setFlag(t, get(t, clip, "splat"), "visible", true);
    return true;
}

void HotshotEnemy_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Enemy e(self);
    // Art never made, or already taken off, is no error.
    try {
        const Atom clip = atomOf(e.clip());
        if (!isNull(clip)) {
            call(t, clip, "stop");
            call(t, get(t, clip, "parent"), "removeChild", { clip });
        }
    } catch (const ScriptException&) {
    }
    // Done outside the try block, so both links are dropped even when taking the art off has
    // thrown.
    e.setClip(nullptr);
    e.setMinigame(nullptr);
}

// This and the easing methods below ignore the object and pass straight on to the shared functions
// that also drive the movement above. Their arguments are time, start value, change and duration,
// in that order.
double HotshotEnemy_tween(ScriptObject*, double p_t, double p_b, double p_c, double p_d, MethodEnv*)
{
    return easing::tween(p_t, p_b, p_c, p_d);
}

double HotshotEnemy_quadEaseIn(ScriptObject*, double p_t, double p_b, double p_c, double p_d, MethodEnv*)
{
    return easing::quadIn(p_t, p_b, p_c, p_d);
}

double HotshotEnemy_quadEaseOut(ScriptObject*, double p_t, double p_b, double p_c, double p_d, MethodEnv*)
{
    return easing::quadOut(p_t, p_b, p_c, p_d);
}

// The elastic forms take two more values, amplitude and then period; popup passes 15 and 10 for
// them.
double HotshotEnemy_easeIn(
    ScriptObject*, double p_t, double p_b, double p_c, double p_d, double p_a, double p_p, MethodEnv*)
{
    return easing::elasticIn(p_t, p_b, p_c, p_d, p_a, p_p);
}

double HotshotEnemy_easeOut(
    ScriptObject*, double p_t, double p_b, double p_c, double p_d, double p_a, double p_p, MethodEnv*)
{
    return easing::elasticOut(p_t, p_b, p_c, p_d, p_a, p_p);
}

double HotshotEnemy_easeInOut(
    ScriptObject*, double p_t, double p_b, double p_c, double p_d, double p_a, double p_p, MethodEnv*)
{
    return easing::elasticInOut(p_t, p_b, p_c, p_d, p_a, p_p);
}

} // namespace tvmplus
