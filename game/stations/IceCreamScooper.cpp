// game/stations/IceCreamScooper.cpp: the build station's ice-cream scooper:
// its clip and ball, the darid turned once around the large bin (timed in
// getTimer milliseconds summed over strokes, each 33.333 ms short of 2.5 s
// costing a percent, down to 80), and the full scooper carried to the plate
// and let go over it. Its per-frame motion is in IceCreamScooperMotion.cpp.
#include "gen/game/IceCreamScooper.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/stations/BuildScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <cmath>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::textAtom;
using namespace game::stations;

namespace icecreamscooper {

using Ice = gamelib::IceCreamScooperSlotsAccess<>;

// A stroke's length is the difference of two readings, one taken in startScooping and one in
// stopScooping, so the clock's own zero point doesn't matter.
double clock(Toplevel* t)
{
    return double(PackageFunctions::getTimer(t));
}

// Accepted drop x (inclusive) by the cookies on the plate.
struct PlateSpan {
    double cookies, from, to;
};
// Both spans, and the one-cookie span below, are centred on x 240; with half-widths of 33.5, 67
// and 98.25 for one, two and three cookies. Moving the plate means shifting all three together.
constexpr PlateSpan kPlateSpans[] = { { 2, 173, 307 }, { 3, 141.75, 338.25 } };
// Kept apart from the table because stopAiming starts from it: a count with no row above, zero
// included, gets this narrowest span.
constexpr PlateSpan kOneCookie = { 1, 206.5, 273.5 };

// x at which the full tilt is reached, by the cookies on the plate.
double aimRotationMaxX(double cookies)
{
    // Counts other than 1 and 2 share the last value. aim() divides by this x minus
    // waitingTargetX, so the two must differ.
    return cookies == 1 ? 153 : cookies == 2 ? 110 : 70;
}

// Does nothing when no sound is held, so destroy can call it after a stroke has already ended.
// Clearing the field is also what lets startScooping begin a new sound.
void stopSound(Toplevel* t, Ice& sc)
{
    if (SoundChannelObject* sound = sc.daridSound()) {
        call(t, sound->toAtom(), "stop");
        sc.setDaridSound(nullptr);
    }
}

} // namespace icecreamscooper

namespace game::stations {

void scaleBoth(Toplevel* t, Atom clip, double scale)
{
    setNumber(t, clip, "scaleX", scale);
    setNumber(t, clip, "scaleY", scale);
}

} // namespace game::stations

// setupScooper reads the game object, type and container, so all three are stored before it is
// called.
void IceCreamScooper_construct(ScriptObject* self, MovieClipObject* p_gameObj, String* p_type,
    MovieClipObject* p_container, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    icecreamscooper::Ice sc(self);
    sc.setGameObj(p_gameObj);
    sc.setType(p_type);
    sc.setContainer(p_container);
    call(self->toplevel(), self->toAtom(), gamelib::members::IceCreamScooper::setupScooper);
}

void IceCreamScooper_setupScooper(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamscooper::Ice sc(self);
    // Where the scooper works and waits.
    const double centre = sc.scoopingCenterOffsetX() + layoutX(t, 41, 10, -15);
    // The entry target and the circle share this x. At rotation 0 the circle's cosine term is
    // zero, so the first scooping frame starts in the same column and the clip doesn't jump
    // sideways.
    sc.setScoopingCenterX(centre);
    sc.setStartTargetX(centre);
    sc.setWaitingTargetX(layoutX(t, 47, 19, -23));
    // The ball, hidden and tiny until the first stroke.
    const Atom clip = game::construct(t, "iceCreamScooperMC");
    sc.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    // The name is built just as IceCream_setupDarid builds it, so the ball in the scooper and the
    // darid dropped from it show the same art.
    const Atom ball
        = libraryClip(t, game::join(t, { atomOf(sc.type()), textAtom(t, "_plop") })->toAtom(), false, false);
    sc.setIceCreamClip(static_cast<MovieClipObject*>(game::objectOf(ball)));
    setFlag(t, get(t, ball, "base"), "visible", false);
    // During the first quarter turn scoop() eases the ball from its current scale, so this tiny
    // start is what makes it swell up rather than appear at size.
    scaleBoth(t, ball, 0.01);
    setNumber(t, ball, "x", 0);
    setNumber(t, ball, "y", 0);
    call(t, get(t, clip, "holder"), "addChild", { ball });
    setFlag(t, ball, "visible", false);
    // The scooper takes no pointer and starts off screen.
    for (const Atom part : { clip, get(t, clip, gamelib::members::any::holder) }) {
        setFlag(t, part, "mouseEnabled", false);
        setFlag(t, part, "mouseChildren", false);
    }
    scaleBoth(t, clip, sc.scoopingScale());
    setNumber(t, clip, "x", sc.startOffscreenX());
    setNumber(t, clip, "y", sc.startOffscreenY());
    // updateScooper now eases the clip towards the start target on every frame; arriving doesn't
    // end this phase, startScooping does.
    sc.setIsStarting(true);
    call(t, atomOf(sc.container()), "addChild", { clip });
    // The gold scooper from rank 65.
    const double rank
        = numberOf(t, call(t, get(t, atomOf(sc.gameObj()), "userData"), gamelib::members::UserData::getRank));
    sc.setIsGold(rank >= 65);
    // Gold art sits five frames after the plain art, so frame 1 becomes 6; scoop() adds the same 5
    // to its quarter frames.
    call(t, clip, "gotoAndStop", { number(t, sc.isGold() ? 6 : 1) });
}

// Each clip is taken off its parent before its field is cleared, since the field is the handle
// used to find it. With clip null, a later updateScooper returns at once.
void IceCreamScooper_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamscooper::Ice sc(self);
    game::logError(t, game::text(t, "DESTROY SCOOPER"));
    icecreamscooper::stopSound(t, sc);
    removeFromParent(t, atomOf(sc.iceCreamClip()));
    sc.setIceCreamClip(nullptr);
    removeFromParent(t, atomOf(sc.clip()));
    sc.setClip(nullptr);
    sc.setContainer(nullptr);
    sc.setGameObj(nullptr);
}

// Turns a pointer angle in degrees into progress around the bin. From 80, an angle of 120 is
// accepted, but 170 is a jump of 90 and leaves it at 80. From 300, an angle of 5 has passed the
// top and counts as 360.
void IceCreamScooper_updateScoopingRotation(ScriptObject* self, double p_angle, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamscooper::Ice sc(self);
    const double r = sc.currentRotation();
    double candidate = p_angle;
    if (p_angle > 90 && r == 0)
        candidate = 0; // a darid cannot start beyond the first quarter
    else if (p_angle < 90 && r > 270)
        candidate = 360; // passing the top after the last quarter
    else if (p_angle > 270 && r < 90)
        candidate = r; // no jump backwards across the top
    else if (p_angle - r >= 90)
        candidate = r; // a jump of a quarter turn or more
    // Progress can't fall: at 100, an angle of 60 passes the tests above as a candidate, yet 100
    // is kept.
    sc.setCurrentRotation(std::max(r, candidate));
    trace(t,
        { textAtom(t, "UPDATE ROTATION TO "), number(t, candidate), textAtom(t, " ("),
            number(t, sc.currentRotation()), textAtom(t, ").  Frame Duration of Scooping: "),
            number(t, sc.daridFrameDuration()) });
}

void IceCreamScooper_startScooping(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamscooper::Ice sc(self);
    sc.setIsStarting(false);
    sc.setIsScooping(true);
    // A sound still held from before is reused, so repeated calls don't layer scraping sounds.
    if (!sc.daridSound()) {
        const Atom channel = playEffect(t, atomOf(sc.gameObj()), "scooping_scraping.wav", true);
        // A result that isn't an object is stored as null, which scoop() and stopScooping both
        // check for before touching the sound.
        sc.setDaridSound(atomIsObject(channel) ? atomPointer<SoundChannelObject>(channel) : nullptr);
    }
    setFlag(t, atomOf(sc.iceCreamClip()), "visible", true);
    sc.setDaridStartTime(icecreamscooper::clock(t));
}

// Returns whether the turn is complete, with 10 degrees of tolerance: 350 passes, 345 doesn't.
// isScooping is left set here; moveToWaiting clears it.
bool IceCreamScooper_stopScooping(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamscooper::Ice sc(self);
    const bool complete = std::fabs(360 - sc.currentRotation()) <= 10;
    // Strokes add up: 1200 ms followed by 900 ms gives 2100. Call this once per startScooping,
    // because a second call would count again from the same start time.
    sc.setDaridTimeDuration(sc.daridTimeDuration() + icecreamscooper::clock(t) - sc.daridStartTime());
    if (complete)
        trace(t,
            { textAtom(t, "Total Time Spent Scooping: "), number(t, sc.daridTimeDuration()),
                textAtom(t, " ms. (Target >= "), number(t, sc.daridTargetTime()), textAtom(t, ")") });
    if (sc.daridSound()) {
        icecreamscooper::stopSound(t, sc);
        // scoop() lowers the volume only while this reads 1, so it is reset to match the fresh
        // sound of the next stroke.
        sc.setDaridSoundVolume(1);
    }
    return complete;
}

void IceCreamScooper_startAiming(ScriptObject* self, double p_cookies, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamscooper::Ice sc(self);
    const Atom clip = atomOf(sc.clip());
    sc.setNumCookies(p_cookies);
    // The target begins at the clip's own position, so the scooper stays put until
    // updateAimPosition supplies a pointer position.
    sc.setAimingTargetX(numberAt(t, clip, "x"));
    sc.setAimingTargetY(numberAt(t, clip, "y"));
    // updateScooper tests waiting before aiming, so leaving this flag set would keep the scooper
    // at its waiting place.
    sc.setIsWaiting(false);
    sc.setIsAiming(true);
    sc.setAimRotationMaxX(icecreamscooper::aimRotationMaxX(p_cookies));
    playEffect(t, atomOf(sc.gameObj()), "grabutensil.wav");
}

void IceCreamScooper_stopAiming(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamscooper::Ice sc(self);
    icecreamscooper::PlateSpan span = icecreamscooper::kOneCookie;
    for (const icecreamscooper::PlateSpan& each : icecreamscooper::kPlateSpans)
        if (each.cookies == sc.numCookies())
            span = each;
    const double x = sc.aimingTargetX();
    // The test uses the aimed x, not the clip's x, which may still be easing towards it. With two
    // cookies 173 is accepted and 172 is not.
    if (x >= span.from && x <= span.to) {
        call(t, self->toAtom(), gamelib::members::IceCreamScooper::dropIceCream);
        return;
    }
    trace(t, { textAtom(t, "Stopped aiming, not within bounds of plate.  Go back.") });
    sc.setIsWaiting(true);
}

// Records the target alone; aim() moves the clip half the remaining distance per frame. The cap on
// y stops the scooper from being pulled below aimingMaxY, while x stays free until stopAiming
// checks it.
void IceCreamScooper_updateAimPosition(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    icecreamscooper::Ice sc(self);
    sc.setAimingTargetX(p_x);
    sc.setAimingTargetY(std::min(p_y, sc.aimingMaxY()));
}

// Call after stopScooping, which adds the last stroke to the duration graded here.
void IceCreamScooper_moveToWaiting(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamscooper::Ice sc(self);
    // The stroke is over.
    sc.setIsScooping(false);
    sc.setIsWaiting(true);
    // A percent for each 33.333 ms short of the target, halves upward.
    if (sc.daridTimeDuration() < sc.daridTargetTime()) {
        // With a target of 2500 ms, a duration of 2000 is 500 short, so n is 15 and the grade 85.
        // At 1500 n is 30, and the minimum takes over from 70. A duration at or above the target
        // leaves the percent as it was.
        const double n = std::floor((sc.daridTargetTime() - sc.daridTimeDuration()) / 33.333 + 0.5);
        sc.setIceCreamPercent(std::max(sc.iceCreamPercentMin(), 100 - n));
    }
    trace(t,
        { textAtom(t, "-- DONE SCOOPING ICE CREAM.  Time Duration = "), number(t, sc.daridTimeDuration()),
            textAtom(t, ", Target = "), number(t, sc.daridTargetTime()), textAtom(t, ".  Percent = "),
            number(t, sc.iceCreamPercent()) });
    // The ball's final size, its bottom kept in place.
    if (MovieClipObject* ball = sc.iceCreamClip()) {
        const double p = sc.iceCreamPercent() / 100;
        // The same formula as in scoop(), run again because the percent may just have dropped. At
        // 85 percent and rotation 355 it gives about 0.84; the min keeps the scale from exceeding
        // the grade.
        const double scale = std::min(p, 0.2 * p + 0.8 * p * sc.currentRotation() / 360);
        scaleBoth(t, ball->toAtom(), scale);
        setNumber(t, ball->toAtom(), "y", sc.iceCreamBottomY() - sc.iceCreamHeight() * scale * 0.5);
        // Cancels the clip's tilt at full aim, so the ball stands upright over the plate.
        setNumber(t, ball->toAtom(), "rotation", -sc.aimingTargetRotation());
    }
    call(t, atomOf(sc.clip()), "gotoAndStop", { number(t, sc.isGold() ? 6 : 1) });
}

void IceCreamScooper_dropIceCream(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamscooper::Ice sc(self);
    sc.setIsDropping(true);
    sc.setDroppingTargetX(sc.aimingTargetX());
    sc.setIsWaiting(false);
    const Atom station = buildStationOf(t, atomOf(sc.gameObj()));
    if (atomIsNullOrUndefined(station))
        return;
    const Atom order = get(t, station, gamelib::members::BuildScreen::currentOrder);
    if (atomIsNullOrUndefined(order))
        return;
    const Atom clip = atomOf(sc.clip());
    // The darid is handed over at the clip's present position, 20 lower, rather than at the aimed
    // target. Without a station or an order the method has already returned, with the ball still
    // visible.
    call(t, order, gamelib::members::FoodOrder::addIceCreamDarid,
        { atomOf(sc.type()), get(t, clip, "x"), number(t, numberAt(t, clip, "y") + 20),
            number(t, sc.iceCreamPercent()) });
    setFlag(t, atomOf(sc.iceCreamClip()), "visible", false);
    const Atom parent = get(t, clip, "parent");
    // Index 0 puts the scooper behind its parent's other children.
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "setChildIndex", { clip, number(t, 0) });
}

void IceCreamScooper_leaveScooper(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamscooper::Ice sc(self);
    trace(t, { textAtom(t, "LEAVE SCOOPER (TRASH)") });
    // Keeping the current x as the target makes the scooper leave without sideways movement.
    sc.setLeavingTargetX(numberAt(t, atomOf(sc.clip()), "x"));
    sc.setIsLeaving(true);
    // updateScooper runs the first phase whose flag is set and tests leaving last, so every
    // earlier flag has to be cleared for the exit to play.
    sc.setIsStarting(false);
    sc.setIsScooping(false);
    sc.setIsWaiting(false);
    sc.setIsAiming(false);
    sc.setIsDropping(false);
}

} // namespace tvmplus
