// game/stations/CookieParts.cpp: the shapes the cookie's and the bake
// station's files share.
#include "game/stations/CookieParts.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

#include <cmath>

namespace tvmplus::game::stations {

// The game module is read from the cookie's slot on each call, and a missing one becomes
// kNullAtom, so callers can test a single value.
Atom cookieModule(ScriptObject* cookie)
{
    MovieClipObject* module = CookieSlots(cookie).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

// Stops at a null module instead of reading a field from it, so the caller gets null and must
// check for that itself.
Atom cookieModuleField(ScriptObject* cookie, std::string_view name)
{
    const Atom module = cookieModule(cookie);
    return atomIsNullOrUndefined(module) ? kNullAtom : get(cookie->toplevel(), module, name);
}

Atom bakeModule(ScriptObject* bake)
{
    MovieClipObject* module = BakeSlots(bake).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

Atom bakeModuleField(ScriptObject* bake, std::string_view name)
{
    const Atom module = bakeModule(bake);
    return atomIsNullOrUndefined(module) ? kNullAtom : get(bake->toplevel(), module, name);
}

Atom bakeChild(ScriptObject* bake, std::string_view name)
{
    MovieClipObject* clip = BakeSlots(bake).clip();
    return clip ? get(bake->toplevel(), clip->toAtom(), name) : kNullAtom;
}

// A null module counts as no multi-touch, which makes the two event names below fall back to the
// mouse ones.
bool multiTouchOf(Toplevel* t, Atom module)
{
    return !atomIsNullOrUndefined(module) && isTrue(t, module, gamelib::members::GameModule::isMultiTouch);
}

const char* pressEventOf(Toplevel* t, Atom module)
{
    return multiTouchOf(t, module) ? "touchBegin" : "mouseDown";
}

// The drag adds its listener under this name and removes it by asking again, so the answer must
// not change during a drag.
const char* releaseEventOf(Toplevel* t, Atom module)
{
    return multiTouchOf(t, module) ? "touchEnd" : "mouseUp";
}

double maxCookTime(Toplevel* t)
{
    return numberOf(
        t, call(t, definition(t, "verodIred.data.FoodData"), gamelib::members::FoodData::getMaxCookTime));
}

double targetCookTime(Toplevel* t)
{
    return numberOf(
        t, call(t, definition(t, "verodIred.data.FoodData"), gamelib::members::FoodData::getTargetCookTime));
}

// With a maximum of 2000, 800 gives 0.4 / 0.75 * 9 = 4.8, so frame 6; 1700 gives 0.1 * 24 = 2.4,
// so frame 13. maxTime must not be zero.
double donenessFrame(double cookTime, double maxTime)
{
    const double r = cookTime / maxTime;
    // 0.75 is the target's share of the maximum (1500 of 2000), fixed here and not read from
    // targetCookTime. Both branches give 11 at that point, so the picture doesn't jump.
    if (r <= 0.75)
        return std::floor(r / 0.75 * 9) + 2;
    return std::floor((r - 0.75) * 4 * 6) + 11;
}

uint32_t vectorLength(Toplevel* t, ScriptObject* list)
{
    return list ? lengthOf(t, list->toAtom()) : 0;
}

// Only a null list is handled here; keep the index below vectorLength.
Atom vectorAt(Toplevel* t, ScriptObject* list, uint32_t index)
{
    return list ? elementAt(t, list->toAtom(), index) : kNullAtom;
}

// Later elements move down by one, so a forward loop must not advance after a cut.
void cutOut(Toplevel* t, ScriptObject* list, uint32_t index)
{
    if (list)
        call(t, list->toAtom(), "splice", { number(t, index), number(t, 1) });
}

} // namespace tvmplus::game::stations
