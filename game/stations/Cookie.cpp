// game/stations/Cookie.cpp: a cookie's life around its clip: what the dough
// station hands over (dough, mixable, darid score, cook time), its art made
// the first time it is shown on the bake station's track, its queue place,
// its leaving for the build station and its tear-down. Cooking and moving
// are in CookieBaking.cpp, the player's drags in CookieDrag.cpp.
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/stations/CookieParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace cookie {

// The ten oven spots, two rows of five.
constexpr double kOvenX[] = { 52, 126, 200, 273, 347, 43, 121, 200, 278, 356 };
constexpr double kOvenY[] = { 72, 72, 72, 72, 72, 120, 120, 120, 120, 120 };
constexpr double kOvenScale[] = { 0.51, 0.51, 0.51, 0.51, 0.51, 0.53, 0.53, 0.53, 0.53, 0.53 };

Atom apiHelperOf(ScriptObject* self)
{
    return cookieModuleField(self, gamelib::members::GameModule::apiHelper);
}

void listenForCancel(ScriptObject* self, bool on)
{
    Toplevel* t = self->toplevel();
    const Atom api = apiHelperOf(self);
    if (atomIsNullOrUndefined(api))
        return;
    call(t, api, on ? "addEventListener" : "removeEventListener",
        { textAtom(t, "cancelDragging"),
            game::method(t, self->toAtom(), gamelib::members::Cookie::onCancelDragging) });
}

void setQueueTarget(ScriptObject* self, double index)
{
    CookieSlots c(self);
    c.setDoughQueueIndex(index);
    c.setDoughQueueTargetX(c.doughQueueMaxX() - c.doughQueueSpacing() * index);
}

} // namespace cookie

void Cookie_construct(ScriptObject* self, MovieClipObject* p_gameObj, String* p_type, String* p_mixType,
    double p_percentScore, double p_cookTime, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    c.setGameObj(p_gameObj);
    c.setType(p_type);
    c.setMixType(p_mixType);
    c.setPercentScore(p_percentScore);
    c.setCookTime(p_cookTime);
    c.setOvenCoordsX(game::numbers(t, cookie::kOvenX));
    c.setOvenCoordsY(game::numbers(t, cookie::kOvenY));
    c.setOvenScale(game::numbers(t, cookie::kOvenScale));
}

void Cookie_setupCookie(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    // The queue starts off screen.
    c.setDoughQueueStartX(c.doughQueueStartX()
        + numberOf(t, cookieModuleField(self, gamelib::members::GameModule::OFFSCREEN_LEFT)));
    // The cookie's clip, taking the press itself.
    const Atom clip = construct(t, "vexa.display.MovieClip");
    setFlag(t, clip, "mouseChildren", false);
    c.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    // Its dough and its mix.
    const Atom dough = libraryClip(t, atomOf(c.type()), true, false);
    const Atom mix = libraryClip(t, atomOf(c.mixType()), false, false);
    c.setDoughClip(static_cast<MovieClipObject*>(game::objectOf(dough)));
    c.setMixClip(static_cast<MovieClipObject*>(game::objectOf(mix)));
    // The mix sits on the dough, both unbaked.
    setNumber(t, mix, "x", 0.2);
    setNumber(t, mix, "y", -1.75);
    call(t, dough, "gotoAndStop", { number(t, 1) });
    call(t, mix, "gotoAndStop", { number(t, 1) });
    // The dots are drawn once at the art's device scale.
    const Atom matrix = construct(t, "vexa.geom.Matrix");
    call(t, matrix, "scale", { number(t, 1.6), number(t, 1.6) });
    set(t, mix, "cacheAsBitmapMatrix", matrix);
    setFlag(t, mix, "cacheAsBitmap", true);
    call(t, clip, "addChild", { dough });
    call(t, clip, "addChild", { mix });
}

void Cookie_moveToBakeScreen(
    ScriptObject* self, MovieClipObject* p_holder, double p_queueIndex, double p_queueOffsetX, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    const Atom me = self->toAtom();
    if (!c.clip())
        call(t, me, gamelib::members::Cookie::setupCookie);
    // The cookie goes into its holder.
    c.setContainer(p_holder);
    const Atom clip = atomOf(c.clip());
    if (p_holder)
        call(t, p_holder->toAtom(), "addChild", { clip });
    // It waits in the queue.
    c.setDoughQueueOffsetX(p_queueOffsetX);
    c.setIsWaiting(true);
    // At the queue's scale and place.
    const double scale = c.doughQueueScale() * c.percentScore() / 100;
    setNumber(t, clip, "scaleX", scale);
    setNumber(t, clip, "scaleY", scale);
    setNumber(t, clip, "x", c.doughQueueOffsetX() + c.doughQueueStartX());
    setNumber(t, clip, "y", c.doughQueueY());
    cookie::setQueueTarget(self, p_queueIndex);
    // A press picks it up; a cancel is heard.
    const Atom module = cookieModule(self);
    call(t, clip, "addEventListener",
        { textAtom(t, pressEventOf(t, module)),
            game::method(t, me, gamelib::members::Cookie::clickOnBakeScreen) });
    cookie::listenForCancel(self, true);
}

void Cookie_setPositionInQueue(ScriptObject* self, double p_queueIndex, MethodEnv*)
{
    cookie::setQueueTarget(self, p_queueIndex);
}

// A pause or a station switch drops the cookie where it is, as a forced
// release that never throws it away.
void Cookie_onCancelDragging(ScriptObject* self, EventObject*, MethodEnv*)
{
    CookieSlots c(self);
    if (!c.isDragging() || c.isOnBuild())
        return;
    game::guarded([&] {
        call(self->toplevel(), self->toAtom(), gamelib::members::Cookie::releaseOnBakeScreen,
            { kNullAtom, kTrueAtom });
    });
}

void Cookie_leavingBakeScreen(ScriptObject* self, MethodEnv*)
{
    cookie::listenForCancel(self, false);
}

void Cookie_moveToBuild(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    cookie::listenForCancel(self, false);
    c.setIsOnBuild(true);
    if (MovieClipObject* mix = c.mixClip()) {
        set(t, mix->toAtom(), "cacheAsBitmapMatrix", kNullAtom);
        setFlag(t, mix->toAtom(), "cacheAsBitmap", false);
    }
}

void Cookie_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    CookieSlots c(self);
    trace(t, { textAtom(t, "[DESTROY COOKIE]") });
    cookie::listenForCancel(self, false);
    const Atom clip = atomOf(c.clip());
    if (c.clip())
        setFlag(t, clip, "buttonMode", false);
    // The dough and mix go.
    if (c.doughClip())
        removeFromParent(t, c.doughClip()->toAtom());
    c.setDoughClip(nullptr);
    if (MovieClipObject* mix = c.mixClip()) {
        set(t, mix->toAtom(), "cacheAsBitmapMatrix", kNullAtom);
        setFlag(t, mix->toAtom(), "cacheAsBitmap", false);
        removeFromParent(t, mix->toAtom());
    }
    c.setMixClip(nullptr);
    // The press is no longer heard and the clip leaves the stage.
    if (c.clip()) {
        call(t, clip, "removeEventListener",
            { textAtom(t, pressEventOf(t, cookieModule(self))),
                game::method(t, self->toAtom(), gamelib::members::Cookie::clickOnBakeScreen) });
        removeFromParent(t, clip);
    }
    c.setClip(nullptr);
    c.setFoodOrder(nullptr);
    c.setContainer(nullptr);
    c.setGameObj(nullptr);
}

} // namespace tvmplus
