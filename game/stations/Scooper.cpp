// game/stations/Scooper.cpp: the dough scooper made for a chosen dough: its
// clip with the growing ball, its arrival in the bin, and the darid judged
// against the pace of a full drag (getTimer milliseconds; time between
// drags does not count). Its per-frame motion is in ScooperMotion.cpp.
#include "gen/game/Scooper.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/stations/ScooperParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>
#include <span>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace game::stations {

// Gives null for a missing module, and turns an undefined station into null too, so callers have
// one empty value to deal with.
Atom scooperStation(ScriptObject* self)
{
    MovieClipObject* module = Scoop(self).gameObj();
    if (!module)
        return kNullAtom;
    const Atom station = get(self->toplevel(), module->toAtom(), gamelib::members::GameModule::doughScreen);
    return atomIsNullOrUndefined(station) ? kNullAtom : station;
}

// Calls a method of the dough station by name, and does nothing when there is no station. The
// motion code can report its events without checking first.
void tellStation(ScriptObject* self, std::string_view method, std::initializer_list<Atom> args)
{
    const Atom station = scooperStation(self);
    if (!atomIsNullOrUndefined(station))
        call(self->toplevel(), station, method, args);
}

// The index is cut to a whole unsigned number, so it must not be negative; toss checks the range
// before it reads here.
double keyframe(Toplevel* t, ArrayObject* list, double index)
{
    return numberOf(t, game::elementAt(t, list->toAtom(), uint32_t(index)));
}

} // namespace game::stations

namespace scooper {

// The toss, one column a frame: the scooper (x relative to the layout's
// toss offset) and the ball inside it.
constexpr double kTossX[] = { 0, 29, 57, 81, 105, 109, 112, 116 };
// The five tables are read with one shared frame index, and toss takes the number of frames from
// the x table alone, so they must keep the same length. At index 3, for example, the scooper is at
// y 223 turned by -45, with the ball at 13.1, 54.7.
constexpr double kTossY[] = { 237, 241, 244, 223, 202, 197, 192, 186 };
constexpr double kTossRotation[] = { 55.7, 22.1, -11.5, -45, -79, -81, -83.5, -85.5 };
// Ball positions are relative to the scooper's holder, which is the ball's parent, so the ball
// also follows the scooper's own movement and turning.
constexpr double kTossDoughX[] = { 2, 8.3, 15.3, 13.1, -48.8, -53.9, -61.5, -61.5 };
constexpr double kTossDoughY[] = { -4, -4.35, 0.7, 54.7, 54.3, 77.45, 98.5, 98.5 };

// Only differences between two readings are used, so the zero point of the clock doesn't matter.
double timer(Toplevel* t)
{
    return double(PackageFunctions::getTimer(t));
}

} // namespace scooper

// Type and module have to be stored before setupScooper, which builds the ball from the one and
// reads the rank through the other. The clip is not on display yet; attachToDoughBin adds it to
// the container.
void Scooper_construct(ScriptObject* self, MovieClipObject* p_gameObj, String* p_type,
    MovieClipObject* p_container, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    Scoop sc(self);
    sc.setGameObj(p_gameObj);
    sc.setType(p_type);
    sc.setContainer(p_container);
    sc.setTossTargetX(game::numbers(t, scooper::kTossX));
    sc.setTossTargetY(game::numbers(t, scooper::kTossY));
    sc.setTossTargetRotation(game::numbers(t, scooper::kTossRotation));
    sc.setTossDoughX(game::numbers(t, scooper::kTossDoughX));
    sc.setTossDoughY(game::numbers(t, scooper::kTossDoughY));
    call(t, self->toAtom(), gamelib::members::Scooper::setupScooper);
}

// Builds the nesting the motion code relies on: cookie inside ball, ball inside the clip's holder.
// Scaling or turning the ball therefore carries the cookie along, and later the mixable as well.
void Scooper_setupScooper(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Scoop sc(self);
    // The scooper's clip, off screen by the bin.
    const Atom clip = game::construct(t, "scooperMC");
    sc.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    setNumber(t, clip, "x", sc.binOffscreenX());
    setNumber(t, clip, "y", sc.binY());
    setNumber(t, clip, "scaleX", sc.binScale());
    setNumber(t, clip, "scaleY", sc.binScale());
    setNumber(t, clip, "rotation", sc.binOffscreenRotation());
    // The ball, hidden until the first move to the right.
    const Atom cookie = libraryClip(t, atomOf(sc.type()), false, false);
    sc.setCookieClip(static_cast<MovieClipObject*>(game::objectOf(cookie)));
    call(t, cookie, "gotoAndStop", { number(t, 1) });
    setNumber(t, cookie, "x", 0.5);
    setNumber(t, cookie, "y", 17.55);
    const Atom ball = game::construct(t, "vexa.display.MovieClip");
    sc.setDoughBall(static_cast<MovieClipObject*>(game::objectOf(ball)));
    setNumber(t, ball, "x", sc.doughBallX());
    setNumber(t, ball, "y", sc.doughBallMinY());
    // The ball starts as a speck; scoop grows it from here once it is visible.
    setNumber(t, ball, "scaleX", 0.01);
    setNumber(t, ball, "scaleY", 0.01);
    // With the mouse off for ball and clip, and for their children, neither catches the pointer,
    // and mouse events reach what lies beneath.
    setFlag(t, ball, "mouseEnabled", false);
    setFlag(t, ball, "mouseChildren", false);
    call(t, ball, "addChild", { cookie });
    call(t, get(t, clip, "holder"), "addChild", { ball });
    setFlag(t, ball, "visible", false);
    setFlag(t, clip, "mouseEnabled", false);
    setFlag(t, clip, "mouseChildren", false);
    // The cookie it carries is cached at the drawing scale.
    const double du = numberAt(
        t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::DRAW_UPSCALE);
    const Atom matrix = game::construct(t, "vexa.geom.Matrix");
    // The cached picture is drawn at the size it will have on the station, not in the zoomed bin:
    // a bin scale of 0.5 with a drawing upscale of 2 gives 1. With its own matrix the cache can be
    // reused while the ball grows and rolls, instead of being redrawn for each new size.
    const double cache = sc.doughBinCoordScale() * du;
    call(t, matrix, "scale", { number(t, cache), number(t, cache) });
    set(t, cookie, "cacheAsBitmapMatrix", matrix);
    setFlag(t, cookie, "cacheAsBitmap", true);
    applyScooperLayout(self);
    // The gold scooper from rank 65.
    const double rank
        = numberOf(t, call(t, get(t, atomOf(sc.gameObj()), "userData"), gamelib::members::UserData::getRank));
    // Frames count from 1: rank 64 shows frame 1 and rank 65 shows frame 2. A rank that is not a
    // number also falls to frame 1.
    call(t, clip, "gotoAndStop", { number(t, rank >= 65 ? 2 : 1) });
}

namespace game::stations {

// Writes only fields and moves no clip. New values take effect when next read: the waiting pose
// eases towards them frame by frame, and the bin offset is used by the next coordinate conversion.
void applyScooperLayout(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Scoop sc(self);
    sc.setDoughBinCoordOffsetX(layoutX(t, 10, 38, 38));
    sc.setWaitingX(layoutX(t, 75, 64, 55));
    sc.setWaitingY(layoutX(t, 255, 261, 264));
    sc.setWaitingRotation(layoutX(t, -75, -65, -60));
    sc.setTossTargetXoffset(layoutX(t, 280, 324, 347));
}

} // namespace game::stations

// With just this flag set, animateScooper runs the arrival phase, which slides the clip from its
// off-screen place into the bin.
void Scooper_attachToDoughBin(ScriptObject* self, MethodEnv*)
{
    Scoop sc(self);
    sc.setIsAttached(true);
    if (MovieClipObject* container = sc.container())
        call(self->toplevel(), container->toAtom(), "addChild", { atomOf(sc.clip()) });
}

// Hands the scooper from the zoomed bin to the station's container, keeping its place on the
// screen.
void Scooper_removeFromDoughBin(ScriptObject* self, MovieClipObject* p_newContainer, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Scoop sc(self);
    const Atom clip = atomOf(sc.clip());
    // The scooper goes at once where the drag asked for.
    if (numberAt(t, clip, "x") != sc.scoopingTargetX())
        call(t, self->toAtom(), gamelib::members::Scooper::animateScooper, { kTrueAtom });
    // The scooper lets go of the bin.
    sc.setIsAttached(false);
    sc.setIsScooping(false);
    sc.setContainer(p_newContainer);
    // From the zoomed bin's coordinates to the station's.
    const Atom container = atomOf(p_newContainer);
    // A clip that is already in the new container is left alone; converting it again would shrink
    // and shift it a second time.
    if (!isChildOf(t, clip, container)) {
        const auto pose = [&](const char* label) {
            trace(t,
                { textAtom(t, label), get(t, clip, "scaleX"), textAtom(t, ", "), get(t, clip, "x"),
                    textAtom(t, ", "), get(t, clip, "y") });
        };
        pose("--- Orig: ");
        const double k = sc.doughBinCoordScale();
        setNumber(t, clip, "scaleX", numberAt(t, clip, "scaleX") * k);
        setNumber(t, clip, "scaleY", numberAt(t, clip, "scaleY") * k);
        // With a scale of 0.5 and an offset of 38, a bin x of 200 becomes 138. canDragScooper and
        // updateDragPosition undo the same sum: (138 - 38) / 0.5 is 200 again.
        setNumber(t, clip, "x", numberAt(t, clip, "x") * k + sc.doughBinCoordOffsetX());
        setNumber(t, clip, "y", numberAt(t, clip, "y") * k + sc.doughBinCoordOffsetY());
        pose("---  New: ");
        call(t, container, "addChild", { clip });
    }
    trace(t, { textAtom(t, "=== DARID SCORE: "), number(t, sc.doughPercentSize()) });
}

// Only sets the flag; waitPose does the moving over the next frames. Since animateScooper tests
// isWaiting before isScooping and isAttached, those two phases no longer run from here on.
void Scooper_moveToWaiting(ScriptObject* self, MethodEnv*)
{
    Scoop(self).setIsWaiting(true);
    playEffect(self->toplevel(), atomOf(Scoop(self).gameObj()), "trayslide.wav");
}

// Begins a drag or resumes one. The time gathered in earlier drags is kept, and only the start of
// the present stretch is set anew.
void Scooper_startScooping(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Scoop sc(self);
    if (!sc.isAttached())
        call(t, self->toAtom(), gamelib::members::Scooper::attachToDoughBin);
    if (!sc.daridSound()) {
        const Atom channel = playEffect(t, atomOf(sc.gameObj()), "scooping_icecream.wav", true);
        // If no channel comes back, the field stays null: scooping goes on in silence and the next
        // drag tries the sound again.
        sc.setDaridSound(atomIsObject(channel) ? atomPointer<SoundChannelObject>(channel) : nullptr);
    }
    sc.setIsScooping(true);
    // The target starts at the clip's present place, so the scooper doesn't jump when the drag
    // begins, and updateDragPosition can only move it right from there.
    sc.setScoopingTargetX(numberAt(t, atomOf(sc.clip()), "x"));
    sc.setDaridStartTime(scooper::timer(t));
}

// Ends one drag and tells the caller whether the scoop is complete. isScooping stays set, so scoop
// goes on easing the clip to the last target after the mouse is released.
bool Scooper_stopScooping(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Scoop sc(self);
    const Atom clip = atomOf(sc.clip());
    trace(t, { textAtom(t, "Stop darid, size is "), number(t, sc.doughPercentSize()) });
    trace(t,
        { textAtom(t, "[Stop scooping, bin End X: "), number(t, sc.binEndX()), textAtom(t, ", Clip X: "),
            get(t, clip, "x"), textAtom(t, ", Darid Target X: "), number(t, sc.scoopingTargetX()),
            textAtom(t, "]") });
    // The pause until the next drag is not timed.
    if (sc.daridStartTime() > -1)
        sc.setDaridTimeDuration(sc.daridTimeDuration() + scooper::timer(t) - sc.daridStartTime());
    // -1 means that no drag is being timed. Drags from 1000 to 1400 and from 3000 to 3300 add up
    // to 700, and a second stop in a row adds nothing.
    sc.setDaridStartTime(-1);
    // The scooping sound stops.
    if (SoundChannelObject* sound = sc.daridSound()) {
        call(t, sound->toAtom(), "stop");
        sc.setDaridSound(nullptr);
        // Back to audible for the next sound; a 0 left over from a fade would make scoop treat the
        // new channel as already silent.
        sc.setDaridSoundVolume(1);
    }
    // Whether the scoop has reached the bin's end.
    const double end = sc.binEndX();
    // The clip lags behind its target, so either one may show that the end was reached. With the
    // end at 400, a target of 391 is near enough, while 389 isn't unless the clip itself is past
    // 400.
    return std::fabs(end - sc.scoopingTargetX()) <= 10 || numberAt(t, clip, "x") > end
        || sc.scoopingTargetX() > end;
}

// Converts the station's x to the bin's and compares it with a window that reaches further to the
// left: for a clip at 200 it accepts 155 to 215, both ends included. The height of the pointer is
// not checked.
bool Scooper_canDragScooper(ScriptObject* self, double p_x, MethodEnv*)
{
    Scoop sc(self);
    const double binX = (p_x - sc.doughBinCoordOffsetX()) / sc.doughBinCoordScale();
    const double at = numberAt(self->toplevel(), atomOf(sc.clip()), "x");
    return at - 45 <= binX && binX <= at + 15;
}

// The pace judge: a drag ahead of the pace of a full darid costs a quarter
// point a pixel (down to the floor); the lead is then credited in time, so
// the same lead is charged once.
void Scooper_updateDragPosition(ScriptObject* self, double p_x, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Scoop sc(self);
    // Kept from before the move, because the test at the end needs it to see whether the target
    // went right.
    const double old = sc.scoopingTargetX();
    // The early return inside leaves only this block, so the check for showing the ball still runs
    // when no drag is being timed.
    s.tryCatch([&] {
        // The target never moves left.
        const double asked = std::floor((p_x - sc.doughBinCoordOffsetX()) / sc.doughBinCoordScale() + 0.5);
        // Math.max: NaN when either is.
        sc.setScoopingTargetX(std::isnan(old) || std::isnan(asked) ? NAN : std::max(old, asked));
        // The scoop moves on with the time held.
        if (sc.daridStartTime() <= -1)
            return;
        const double elapsed
            = scooper::timer(t) - sc.daridStartTime() + sc.daridTimeDuration() + sc.daridTimeDeduction();
        // Capped at 1, so the allowed pace stops at the bin's end however long the drag takes.
        const double fraction = std::min(1.0, elapsed / sc.daridTargetTime());
        const double length = sc.binEndX() - sc.binStartX();
        const double paceX = sc.binStartX() + fraction * length;
        const double target = sc.scoopingTargetX();
        if (target > paceX + 1) {
            // One pixel of lead is free. For a bin from 100 to 500 with a target time of 2000, an
            // elapsed 500 gives a pace of 200; a target of 212 leads by 12 and costs 3 points.
            const double lead = target - paceX;
            sc.setDoughPercentSize(std::max(sc.doughPercentSizeMin(), sc.doughPercentSize() - 0.25 * lead));
            trace(t,
                { textAtom(t, "MOVED TOO FAST!  Dragging X = "), number(t, target),
                    textAtom(t, ", Time Spent is "), number(t, elapsed), textAtom(t, " ("),
                    number(t, fraction), textAtom(t, "%) (includes "), number(t, sc.daridTimeDeduction()),
                    textAtom(t, " for deductions). Time-based Target X is "), number(t, paceX),
                    textAtom(t, " (Diff "), number(t, lead), textAtom(t, ").  Score = "),
                    number(t, sc.doughPercentSize()) });
            // The lead is turned into the time it stands for: 12 pixels of 400 at 2000 give 60.
            // With 560 elapsed the pace is then 212, exactly the target just charged for, so
            // holding still costs nothing more.
            sc.setDaridTimeDeduction(sc.daridTimeDeduction() + lead * sc.daridTargetTime() / length);
            // A lead above 4 pixels shows meter frame 3, a smaller one frame 2.
            tellStation(
                self, gamelib::members::DoughScreen::setDoughMeterFrame, { number(t, lead > 4 ? 3 : 2) });
        }
    });
    // The ball shows from the first move to the right on.
    MovieClipObject* ball = sc.doughBall();
    // scoop sizes the ball only while it is visible, so this also starts its growth.
    if (ball && sc.scoopingTargetX() - old > 0 && !isTrue(t, ball->toAtom(), "visible"))
        setFlag(t, ball->toAtom(), "visible", true);
}

// Starts the dip, which the motion code carries on by itself. The target is the bin's position
// plus the offset above it, in the coordinates of the scooper's own container. The delay timer is
// cleared for the pause that dip makes later.
void Scooper_startDipping(ScriptObject* self, String* p_mixableType, double p_x, double p_y,
    MovieClipObject* p_mixableBin, MethodEnv*)
{
    Scoop sc(self);
    sc.setMixableType(p_mixableType);
    sc.setMixableContainer(p_mixableBin);
    sc.setIsStartDipping(true);
    sc.setDipTargetX(sc.dipOffsetX() + p_x);
    sc.setDipTargetY(sc.dipAboveOffsetY() + p_y);
    sc.setAnimDelayTimer(0);
    // Trashing uses the same dipping phases as a mixable; the flag only changes what happens at
    // the bottom and afterwards.
    if (isText(atomOf(p_mixableType), "mix_trash"))
        sc.setIsTrashing(true);
}

// A ball carries one mixable at most.
void Scooper_addMixable(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Scoop sc(self);
    if (!sc.mixableType() || sc.mixClip())
        return;
    const Atom mix = libraryClip(t, atomOf(sc.mixableType()));
    sc.setMixClip(static_cast<MovieClipObject*>(game::objectOf(mix)));
    // Added after the cookie, the mixable lies on top of it, and as a child of the ball it rolls
    // and scales with it.
    call(t, atomOf(sc.doughBall()), "addChild", { mix });
    call(t, mix, "gotoAndStop", { number(t, 1) });
    const Atom cookie = atomOf(sc.cookieClip());
    set(t, mix, "scaleX", get(t, cookie, "scaleX"));
    set(t, mix, "scaleY", get(t, cookie, "scaleY"));
    // Follows the cookie with a small shift: from the cookie's 0.5 and 17.55 the mixable gets 0.7
    // and 15.8.
    setNumber(t, mix, "x", numberAt(t, cookie, "x") + 0.2);
    setNumber(t, mix, "y", numberAt(t, cookie, "y") - 1.75);
    playEffect(t, atomOf(sc.gameObj()), "droptopping.wav");
}

// The sound is stopped while its channel is still held; once the field is cleared nothing here
// could reach it. The clips then come off from the innermost outwards.
void Scooper_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Scoop sc(self);
    if (SoundChannelObject* sound = sc.daridSound()) {
        call(t, sound->toAtom(), "stop");
        sc.setDaridSound(nullptr);
    }
    removeFromParent(t, atomOf(sc.mixClip()));
    sc.setMixClip(nullptr);
    if (MovieClipObject* cookie = sc.cookieClip()) {
        set(t, cookie->toAtom(), "cacheAsBitmapMatrix", kNullAtom);
        setFlag(t, cookie->toAtom(), "cacheAsBitmap", false);
        removeFromParent(t, cookie->toAtom());
        sc.setCookieClip(nullptr);
    }
    removeFromParent(t, atomOf(sc.doughBall()));
    sc.setDoughBall(nullptr);
    removeFromParent(t, atomOf(sc.clip()));
    sc.setClip(nullptr);
    sc.setMixableContainer(nullptr);
    sc.setContainer(nullptr);
    // With the module gone, scooperStation gives null, so tellStation does nothing from now on.
    sc.setGameObj(nullptr);
}

} // namespace tvmplus
