// game/stations/ScooperMotion.cpp: the scooper's per-frame motion. One phase
// runs a frame, the first whose flag is set in the order below (a later
// phase overtakes the waiting pose, which is never cleared).
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/stations/ScooperParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace scoopermotion {

// Easing only comes nearer to its goal without landing on it, so the phases end by this tolerance
// and then often set the exact value. The limit itself counts as within.
bool within(double a, double b, double tolerance = 1)
{
    return std::fabs(a - b) <= tolerance;
}

// A field of the clip eased by fraction towards target; the new value.
double easeField(Toplevel* t, Atom clip, const char* name, double target, double fraction)
{
    setNumber(t, clip, name, eased(numberAt(t, clip, name), target, fraction));
    return numberAt(t, clip, name);
}

void setScale(Toplevel* t, Atom clip, double scale)
{
    setNumber(t, clip, "scaleX", scale);
    setNumber(t, clip, "scaleY", scale);
}

// At time 0 this gives begin, at the full duration begin plus change, and halfway exactly the
// middle. The third argument is therefore a distance, not an end value.
double easeInOut(Toplevel* t, double time, double begin, double change, double duration)
{
    return numberOf(t,
        call(t, game::definition(t, "quillane.api.utils.QuadraticEase"), gamelib::members::any::easeInOut,
            { number(t, time), number(t, begin), number(t, change), number(t, duration) }));
}

// The channel must exist; scoop checks that before calling. The field remembers just silent or
// audible, as 0 or 1, not the level itself.
void setVolume(Toplevel* t, Scoop& sc, double volume)
{
    set(t, sc.daridSound()->toAtom(), "soundTransform",
        game::construct(t, "vexa.media.SoundTransform", { number(t, volume), number(t, 0) }));
    sc.setDaridSoundVolume(volume == 0 ? 0 : 1);
}

// No flag is cleared here: the phase ends with the station being asked to remove the scooper.
void leave(ScriptObject* self, Toplevel* t, Atom clip)
{
    Scoop sc(self);
    const double x = easeField(t, clip, "x", sc.tossTargetXoffset() + sc.leaveTargetX(), 0.25);
    const double y = easeField(t, clip, "y", sc.leaveTargetY(), 0.25);
    if (within(x, sc.tossTargetXoffset() + sc.leaveTargetX()) && within(y, sc.leaveTargetY()))
        tellStation(self, gamelib::members::any::removeScooper, { self->toAtom() });
}

void toss(ScriptObject* self, Toplevel* t, Atom clip)
{
    Scoop sc(self);
    // moveForToss leaves the timer at -1, so the first toss frame reads index 0 of the tables.
    sc.setAnimDelayTimer(sc.animDelayTimer() + 1);
    const double timer = sc.animDelayTimer();
    const double count = double(game::lengthOf(t, atomOf(sc.tossTargetX())));
    // Keeps the index inside the tables for the reads below.
    if (timer < 0 || timer >= count)
        return;
    const Atom ball = atomOf(sc.doughBall());
    setNumber(t, clip, "x", sc.tossTargetXoffset() + keyframe(t, sc.tossTargetX(), timer));
    setNumber(t, clip, "y", keyframe(t, sc.tossTargetY(), timer));
    setNumber(t, clip, "rotation", keyframe(t, sc.tossTargetRotation(), timer));
    setNumber(t, ball, "x", keyframe(t, sc.tossDoughX(), timer));
    setNumber(t, ball, "y", keyframe(t, sc.tossDoughY(), timer));
    trace(t,
        { textAtom(t, "Timer: "), number(t, timer), textAtom(t, ", Doughball at "), get(t, ball, "x"),
            textAtom(t, ", "), get(t, ball, "y") });
    // With 8 columns this is timer 7, the last pose. The flags change before the station is told,
    // so the scooper is already leaving when tossDough runs, and the ball on the scooper is hidden
    // as the dough passes to the station.
    if (timer == count - 1) {
        sc.setIsTossing(false);
        sc.setIsLeaving(true);
        setFlag(t, ball, "visible", false);
        tellStation(self, gamelib::members::DoughScreen::tossDough,
            { atomOf(sc.type()), atomOf(sc.mixableType()), number(t, sc.doughPercentSize()), kFalseAtom,
                kTrueAtom });
    }
}

void moveForToss(ScriptObject* self, Toplevel* t, Atom clip)
{
    Scoop sc(self);
    sc.setAnimDelayTimer(sc.animDelayTimer() + 1);
    const double timer = sc.animDelayTimer();
    // Three still frames first. With a tween time of 10, timer 4 is step 1 and timer 13 is step
    // 10, which lands exactly on the goal.
    if (timer <= 3)
        return;
    const double time = timer - 3;
    const double d = sc.tossTweenTime();
    // The goal is the first column of the toss, so toss takes over without a jump.
    const double toX = sc.tossTargetXoffset() + keyframe(t, sc.tossTargetX(), 0);
    const double toY = keyframe(t, sc.tossTargetY(), 0);
    const double toRotation = keyframe(t, sc.tossTargetRotation(), 0);
    // Each frame is worked out from the fixed dip target, not from the clip's present place, so no
    // error builds up along the way.
    setNumber(t, clip, "x", easeInOut(t, time, sc.dipTargetX(), toX - sc.dipTargetX(), d));
    setNumber(t, clip, "y", easeInOut(t, time, sc.dipTargetY(), toY - sc.dipTargetY(), d));
    setNumber(t, clip, "rotation", easeInOut(t, time, sc.dipRotation(), toRotation - sc.dipRotation(), d));
    // The timer rises by whole steps and is compared for equality, so tossTweenTime has to be a
    // whole number for this phase to end.
    if (timer == sc.tossTweenTime() + 3) {
        sc.setIsMovingForToss(false);
        sc.setIsTossing(true);
        sc.setAnimDelayTimer(-1);
        playEffect(t, atomOf(sc.gameObj()), "trayslide.wav");
    }
}

// Lifts the scooper back out of the mixable's bin. The height is measured in the bin's
// coordinates, since startDipping made the clip its child.
void finishDipping(ScriptObject* self, Toplevel* t, Atom clip)
{
    Scoop sc(self);
    const double y = easeField(t, clip, "y", sc.dipAboveOffsetY(), 0.5);
    if (!within(y, sc.dipAboveOffsetY()))
        return;
    sc.setIsFinishDipping(false);
    // When trashing, no new phase flag is set, so isTrashing alone is left to take the scooper
    // into trash on the next frame.
    if (!sc.isTrashing())
        sc.setIsMovingForToss(true);
    sc.setAnimDelayTimer(0);
    const Atom container = atomOf(sc.container());
    if (!atomIsNullOrUndefined(container) && !isChildOf(t, clip, container)) {
        // Back in its own container the clip needs the outer coordinates of the same spot, the
        // ones startDipping first steered it to.
        call(t, container, "addChild", { clip });
        setNumber(t, clip, "x", sc.dipTargetX());
        setNumber(t, clip, "y", sc.dipTargetY());
        sc.setMixableContainer(nullptr);
    }
    if (!sc.isTrashing())
        tellStation(self, gamelib::members::DoughScreen::finishedDippingScooper);
}

// Brings the scooper above the chosen bin, easing size and tilt on the way. Only the position
// decides when it has arrived; the scale is then set exactly, while the tilt is finished by dip.
void startDipping(ScriptObject* self, Toplevel* t, Atom clip)
{
    Scoop sc(self);
    const double x = easeField(t, clip, "x", sc.dipTargetX(), 0.5);
    const double y = easeField(t, clip, "y", sc.dipTargetY(), 0.5);
    if (numberAt(t, clip, "scaleX") != sc.waitingScale())
        setScale(t, clip, eased(numberAt(t, clip, "scaleX"), sc.waitingScale(), 0.5));
    easeField(t, clip, "rotation", sc.dipRotation(), 0.5);
    if (!within(x, sc.dipTargetX()) || !within(y, sc.dipTargetY()))
        return;
    sc.setIsStartDipping(false);
    setNumber(t, clip, "x", sc.dipTargetX());
    setNumber(t, clip, "y", sc.dipTargetY());
    setScale(t, clip, sc.waitingScale());
    const Atom bin = atomOf(sc.mixableContainer());
    if (!atomIsNullOrUndefined(bin) && !isChildOf(t, clip, bin)) {
        // Inside the bin the same point has other numbers: for a bin at 300, 200 with offsets 10
        // and -40, the outer 310, 160 becomes 10, -40. Without the new values the clip would jump
        // when it changes parent.
        call(t, bin, "addChild", { clip });
        setNumber(t, clip, "x", sc.dipOffsetX());
        setNumber(t, clip, "y", sc.dipAboveOffsetY());
    }
    sc.setIsDipping(true);
}

void dip(ScriptObject* self, Toplevel* t, Atom clip)
{
    Scoop sc(self);
    sc.setAnimDelayTimer(sc.animDelayTimer() + 1);
    // The timer was cleared in Scooper_startDipping and counts only here, so the scooper hangs
    // still for three frames and starts down on the fourth.
    if (sc.animDelayTimer() > 3) {
        easeField(t, clip, "y", sc.dipInsideOffsetY(), 0.5);
        easeField(t, clip, "rotation", sc.dipRotation(), 0.5);
    }
    // Tested outside the delay, so a clip that is already within a pixel of the depth finishes at
    // once.
    if (!within(numberAt(t, clip, "y"), sc.dipInsideOffsetY()))
        return;
    sc.setIsDipping(false);
    sc.setIsFinishDipping(true);
    setNumber(t, clip, "y", sc.dipInsideOffsetY());
    setNumber(t, clip, "rotation", sc.dipRotation());
    // At the bottom the two uses part. Trashing hides the ball and reports a toss with no type, no
    // mixable and a size of 0; otherwise the ball picks up the mixable.
    if (sc.isTrashing()) {
        playEffect(t, atomOf(sc.gameObj()), "droptopping.wav");
        setFlag(t, atomOf(sc.doughBall()), "visible", false);
        tellStation(self, gamelib::members::DoughScreen::recordDoughTrashed);
        tellStation(self, gamelib::members::DoughScreen::tossDough,
            { kNullAtom, kNullAtom, number(t, 0), kTrueAtom, kTrueAtom });
    } else {
        call(t, self->toAtom(), gamelib::members::Scooper::addMixable);
    }
}

// Reached only after the dip has ended, because the dipping flags are tested before isTrashing.
// Once the clip is at its target height the station is asked to remove it.
void trash(ScriptObject* self, Toplevel* t, Atom clip)
{
    Scoop sc(self);
    const double y = easeField(t, clip, "y", sc.trashTargetY(), 0.5);
    if (within(y, sc.trashTargetY()))
        tellStation(self, gamelib::members::any::removeScooper, { self->toAtom() });
}

void waitPose(ScriptObject* self, Toplevel* t, Atom clip)
{
    Scoop sc(self);
    const double x = easeField(t, clip, "x", sc.waitingX(), 0.5);
    const double y = easeField(t, clip, "y", sc.waitingY(), 0.5);
    setScale(t, clip, eased(numberAt(t, clip, "scaleX"), sc.waitingScale(), 0.5));
    const double rotation = easeField(t, clip, "rotation", sc.waitingRotation(), 0.5);
    // The scale has a much finer tolerance: a full unit would accept almost any size and snap the
    // clip too early.
    if (within(rotation, sc.waitingRotation()) && within(x, sc.waitingX()) && within(y, sc.waitingY())
        && within(numberAt(t, clip, "scaleX"), sc.waitingScale(), 0.01)) {
        setNumber(t, clip, "x", sc.waitingX());
        setNumber(t, clip, "y", sc.waitingY());
        setScale(t, clip, sc.waitingScale());
        setNumber(t, clip, "rotation", sc.waitingRotation());
    }
}

// One frame of scooping, used both for the normal motion and for the forced finish when the
// scooper leaves the bin.
void scoop(ScriptObject* self, Toplevel* t, Atom clip, bool forceFinish)
{
    Scoop sc(self);
    // The sound fades out after 10 still frames and comes back with
    // the first move.
    const double old = numberAt(t, clip, "x");
    const double x = easeField(t, clip, "x", sc.scoopingTargetX(), 0.5);
    // The clip covers half of what remains, so its step drops below 1 once less than 2 pixels are
    // left. Such frames count as still even though the clip creeps on.
    if (std::fabs(x - old) < 1) {
        sc.setDaridFramesWithoutMoving(sc.daridFramesWithoutMoving() + 1);
        if (sc.daridSound() && sc.daridSoundVolume() != 0 && sc.daridFramesWithoutMoving() >= 10) {
            setVolume(t, sc, 0);
            trace(t, { textAtom(t, "--- DARID VOLUME DOWN") });
        }
    } else {
        sc.setDaridFramesWithoutMoving(0);
        if (sc.daridSound() && sc.daridSoundVolume() != 1) {
            const bool mute
                = isTrue(t, get(t, atomOf(sc.gameObj()), gamelib::members::GameModule::soundManager),
                    gamelib::members::SoundManager::isMute);
            setVolume(t, sc, mute ? 0 : 1);
            // When muted, setVolume(0) has just marked the sound as silent. Marking it audible
            // again keeps this branch from running on each moving frame.
            sc.setDaridSoundVolume(1);
            trace(t, { textAtom(t, "+++ DARID VOLUME UP") });
        }
    }
    // Comes after the easing and before the ball is sized, so the ball fits the final place and
    // not the eased one.
    if (forceFinish) {
        trace(t, { textAtom(t, "FORCE FINISH SCOOPING") });
        setNumber(t, clip, "x", sc.scoopingTargetX());
    }
    // The scooper tilts with its way along the bin.
    const double length = sc.binEndX() - sc.binStartX();
    // The tilt follows the target, not the lagging clip. For a bin from 100 to 500 tilting from
    // -20 to 20, a target of 200 is a quarter of the way and aims at -10.
    easeField(t, clip, "rotation",
        sc.binStartRotation()
            + (sc.scoopingTargetX() - sc.binStartX()) / length
                * (sc.binEndRotation() - sc.binStartRotation()),
        1.0 / 3);
    // The ball grows with the distance, in proportion to the score,
    // and rolls; its bottom stays put.
    const Atom ball = atomOf(sc.doughBall());
    // The ball, in contrast, follows the clip itself, so it grows only as far as the scooper has
    // really come.
    const double p = (numberAt(t, clip, "x") - sc.binStartX()) / length;
    if (isTrue(t, ball, "visible")) {
        // With scales from 0.2 to 1, a score of 50 and half the way done, the size is 0.2 + 0.5 *
        // 0.8 * 0.5 = 0.4. A lower score makes a smaller ball at the same place.
        const double size = sc.doughBallMinScale()
            + sc.doughPercentSize() / 100 * (sc.doughBallMaxScale() - sc.doughBallMinScale()) * p;
        // In the first half the ball swells gently from its tiny starting scale; from the middle
        // on it takes the computed size directly, so that a finished scoop has exactly the size
        // its score gives.
        const double scale = sc.scoopingTargetX() < sc.binStartX() + length / 2
            ? eased(numberAt(t, ball, "scaleX"), size, 0.25)
            : size;
        setScale(t, ball, scale);
    }
    // Half the present height is taken off the fixed bottom: for a bottom of 100, a full height of
    // 80 and a scale of 0.5 the ball sits at 80. It must follow the scaling above, whose result it
    // reads.
    setNumber(
        t, ball, "y", sc.doughBallBottomY() - 0.5 * numberAt(t, ball, "scaleX") * sc.doughBallMaxHeight());
    // A full pass along the bin turns the ball by one and three quarter turns.
    setNumber(t, ball, "rotation", p * 630);
}

// The arrival has two stages: the scooper first swings to the bounce angle while sliding in, then
// settles more slowly at the starting angle.
void arrive(ScriptObject* self, Toplevel* t, Atom clip)
{
    Scoop sc(self);
    const double target = sc.binDidBounce() ? sc.binStartRotation() : sc.binBounceRotation();
    const double rotation = easeField(t, clip, "rotation", target, sc.binDidBounce() ? 0.25 : 0.5);
    const double x = easeField(t, clip, "x", sc.binStartX(), 0.5);
    if (within(rotation, target) && within(x, sc.binStartX())) {
        setNumber(t, clip, "rotation", target);
        setNumber(t, clip, "x", sc.binStartX());
        // Set only after both goals were reached, so the swing back begins on the next frame.
        // Later frames merely hold the scooper in its starting pose until another phase takes
        // over.
        sc.setBinDidBounce(true);
    }
}

} // namespace scoopermotion

// Called for a normal frame, and by removeFromDoughBin with p_forceFinish set, which matters only
// to scoop. A phase that changes the flags hands over on the next call, not within the same one.
void Scooper_animateScooper(ScriptObject* self, bool p_forceFinish, MethodEnv*)
{
    using namespace scoopermotion;
    Toplevel* t = self->toplevel();
    Scoop sc(self);
    const Atom clip = atomOf(sc.clip());
    // The order of the tests is part of the logic. isTrashing is set from the start of the dip and
    // has to stay below the dipping phases, and isAttached comes last because it remains set
    // during scooping.
    if (sc.isLeaving())
        leave(self, t, clip);
    else if (sc.isTossing())
        toss(self, t, clip);
    else if (sc.isMovingForToss())
        moveForToss(self, t, clip);
    else if (sc.isFinishDipping())
        finishDipping(self, t, clip);
    else if (sc.isStartDipping())
        startDipping(self, t, clip);
    else if (sc.isDipping())
        dip(self, t, clip);
    else if (sc.isTrashing())
        trash(self, t, clip);
    else if (sc.isWaiting())
        waitPose(self, t, clip);
    else if (sc.isScooping())
        scoop(self, t, clip, p_forceFinish);
    else if (sc.isAttached())
        arrive(self, t, clip);
}

} // namespace tvmplus
