// game/stations/IceCream.cpp: one darid on an order: placed where the
// scooper let it go, it falls at a growing speed onto its resting y (set by
// the cookies on the plate and the darids it overlaps), squashes its foot
// and tells the build station it has landed.
#include "gen/game/IceCream.h"
#include "game/core/ScriptCalls.h"
#include "game/stations/BuildScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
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

namespace icecreamdarid {

using Darid = gamelib::IceCreamSlotsAccess<>;

// Resting y by the cookies on the plate: over the middle of three it sits
// highest.
double restingY(double cookies, double x)
{
    if (cookies != 3)
        return 16;
    return std::fabs(x - 153) <= 45 ? 0 : 11;
}

} // namespace icecreamdarid

void IceCream_construct(ScriptObject* self, MovieClipObject* p_gameObj, ScriptObject* p_foodOrder,
    String* p_type, MovieClipObject* p_container, double p_x, double p_y, double p_percent, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    icecreamdarid::Darid d(self);
    d.setGameObj(p_gameObj);
    d.setFoodOrder(p_foodOrder);
    d.setType(p_type);
    d.setContainer(p_container);
    d.setPercentScore(p_percent);
    call(self->toplevel(), self->toAtom(), gamelib::members::IceCream::setupDarid,
        { number(self->toplevel(), p_x), number(self->toplevel(), p_y) });
}

void IceCream_setupDarid(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamdarid::Darid d(self);
    // The scoop's clip, sized by its grade.
    const Atom clip
        = libraryClip(t, game::join(t, { atomOf(d.type()), textAtom(t, "_plop") })->toAtom(), false, false);
    d.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    scaleBoth(t, clip, d.percentScore() / 100 * 1.11);
    setNumber(t, clip, "x", p_x);
    setNumber(t, clip, "y", p_y);
    // The ball falls stretched; the base waits hidden.
    setNumber(t, get(t, clip, "ball"), "scaleY", d.ballFallingScaleY());
    const Atom base = get(t, clip, "base");
    scaleBoth(t, base, d.baseStartScale());
    setFlag(t, base, "visible", false);
    // Where the scoop comes to rest.
    const Atom order = atomOf(d.foodOrder());
    d.setTargetX(p_x);
    d.setTargetY(icecreamdarid::restingY(cookiesOn(t, order), p_x));
    // Over one darid it sits lower and in front, over two higher and
    // behind them.
    const double n = atomIsNullOrUndefined(order)
        ? 0
        : numberOf(t,
            call(t, order, gamelib::members::FoodOrder::getOverlappingIceCreamScoops,
                { self->toAtom(), number(t, d.targetX()), number(t, d.targetY()) }));
    trace(t, { textAtom(t, "Number of scoops overlapping substantially: "), number(t, n) });
    const Atom container = atomOf(d.container());
    if (atomIsNullOrUndefined(container))
        return;
    if (n == 2) {
        d.setTargetY(d.targetY() - 20);
        const double below = std::max(0.0, numberAt(t, container, "numChildren") - 2);
        call(t, container, "addChildAt", { clip, number(t, below) });
    } else {
        if (n == 1)
            d.setTargetY(d.targetY() + 30);
        call(t, container, "addChild", { clip });
    }
}

void IceCream_updateDarid(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    icecreamdarid::Darid d(self);
    const Atom clip = atomOf(d.clip());
    if (atomIsNullOrUndefined(clip) || d.isDoneLanding())
        return;
    if (!d.isLanded()) {
        setNumber(t, clip, "y", numberAt(t, clip, "y") + d.fallSpeed());
        if (numberAt(t, clip, "y") >= d.targetY()) {
            setNumber(t, clip, "y", d.targetY());
            setNumber(t, get(t, clip, "ball"), "scaleY", d.ballLandedScaleY());
            setFlag(t, get(t, clip, "base"), "visible", true);
            d.setIsLanded(true);
            d.setIsDoneLanding(false);
            playEffect(t, atomOf(d.gameObj()), "droptopping.wav");
        }
        if (d.fallSpeed() < d.fallSpeedMax())
            d.setFallSpeed(std::min(d.fallSpeedMax(), d.fallSpeed() + d.fallSpeedAccel()));
        return;
    }
    // The foot squashes out to its full size.
    const Atom base = get(t, clip, "base");
    scaleBoth(t, base, numberAt(t, base, "scaleX") + 0.17);
    if (numberAt(t, base, "scaleX") >= 1) {
        scaleBoth(t, base, d.baseTargetScale());
        d.setIsDoneLanding(true);
        call(t, self->toAtom(), gamelib::members::IceCream::finishLanding);
    }
}

void IceCream_finishLanding(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom station = buildStationOf(t, atomOf(icecreamdarid::Darid(self).gameObj()));
    if (!atomIsNullOrUndefined(station))
        call(t, station, gamelib::members::BuildScreen::checkAfterDarid);
}

void IceCream_destroy(ScriptObject* self, MethodEnv*)
{
    icecreamdarid::Darid d(self);
    removeFromParent(self->toplevel(), atomOf(d.clip()));
    d.setClip(nullptr);
    d.setFoodOrder(nullptr);
    d.setContainer(nullptr);
    d.setGameObj(nullptr);
}

} // namespace tvmplus
