// game/stations/BakeScreenPlates.cpp: the bake station's two plate places:
// a new plate brought to each empty place, where a dropped cookie lands and
// on which side, the finish buttons that send a plate to the build station,
// and the plates still sliding off.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/CookieParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace bakeplates {

// Width of the stretch that counts as a hit on a plate: if place 0 starts at 39, it ends at 205.
constexpr double kPlateWidth = 166;
// plateRoom compares against this, but the message in getAvailablePlate spells out its 3
// separately, so a change has to be made in both.
constexpr double kMostCookies = 3;

// x of plate places 0 and 1 for the visible width.
double plateSpotX(Toplevel* t, double place)
{
    // Any place other than 0 gets the x of place 1, so callers must make sure of the place first.
    return place == 0 ? layoutX(t, 55, 39, 25) : layoutX(t, 224, 240, 254);
}

// A place outside the vector and an empty place both read as null, so one test covers both, and
// the -1 that stands for no plate can be passed in.
Atom platePlaced(ScriptObject* self, double place)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    if (place < 0 || place >= vectorLength(t, b.plates()))
        return kNullAtom;
    return vectorAt(t, b.plates(), uint32_t(place));
}

// Ready, not leaving, with a cookie vector: 1 it has room, 0 it is full;
// -1 for anything else.
int plateRoom(Toplevel* t, Atom plate)
{
    if (atomIsNullOrUndefined(plate) || !isTrue(t, plate, gamelib::members::FoodOrder::isReadyForCookies)
        || isTrue(t, plate, gamelib::members::FoodOrder::isLeavingBake))
        return -1;
    const Atom cookies = get(t, plate, gamelib::members::any::cookies);
    if (atomIsNullOrUndefined(cookies))
        return -1;
    // A full plate gets its own answer, apart from -1, so that getAvailablePlate can report it.
    // Only 1 means a cookie may be added.
    return numberAt(t, cookies, "length") < kMostCookies ? 1 : 0;
}

// No plate and a plate without a cookie vector both count as 0 cookies.
double plateCookies(Toplevel* t, Atom plate)
{
    const Atom cookies
        = atomIsNullOrUndefined(plate) ? kNullAtom : get(t, plate, gamelib::members::any::cookies);
    return atomIsNullOrUndefined(cookies) ? 0 : numberAt(t, cookies, "length");
}

// A place outside the plates is ignored before the button is looked up. Place 1 leads to the child
// "finish_1".
void plateShowFinish(ScriptObject* self, double place, bool shown)
{
    Toplevel* t = self->toplevel();
    if (place < 0 || place >= vectorLength(t, BakeSlots(self).plates()))
        return;
    setFlag(t, bakeChild(self, "finish_" + std::to_string(int(place))), "visible", shown);
}

} // namespace bakeplates

using namespace bakeplates;

// Fills only the places that are null, so it can be called again at any time without disturbing
// plates already there.
void BakeScreen_checkPlates(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    for (uint32_t i = 0; i < vectorLength(t, b.plates()); ++i) {
        if (!atomIsNullOrUndefined(vectorAt(t, b.plates(), i)))
            continue;
        const Atom plate = construct(t, "verodIred.models.FoodOrder", { bakeModule(self) });
        // The plate is stored before it is moved in, so anything that looks up this place during
        // the move finds it. The finish button is hidden because the new plate has nothing to
        // send.
        game::setElement(t, atomOf(b.plates()), i, plate);
        call(t, plate, gamelib::members::any::moveToBakeScreen, { bakeChild(self, "holder"), number(t, i) });
        call(t, self->toAtom(), gamelib::members::BakeScreen::hideFinishButton, { number(t, i) });
    }
}

// Answers with a plate's place, or -1 when the cookie cannot go there. With p_otherThan at 0 or
// above the position is ignored.
double BakeScreen_getAvailablePlate(
    ScriptObject* self, double p_x, double p_y, double p_otherThan, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Asked for another plate: the other one, if it has room.
    if (p_otherThan > -1) {
        // With two places, the other of 0 is 1 and the other of 1 is 0.
        const double other = p_otherThan == 0 ? 1 : 0;
        return plateRoom(t, platePlaced(self, other)) == 1 ? other : -1;
    }
    // A drop outside the plates' band finds none.
    if (!(185 < p_y && p_y < 257)) {
        // Both ends are left out, so a drop at exactly 185 or 257 misses. The test is written as a
        // negation, so NaN misses too.
        trace(t,
            { textAtom(t, "Can't get available plate: Y is "), number(t, p_y),
                textAtom(t, ", Range is 185 - 257.") });
        return -1;
    }
    // The plate under the drop.
    const double x0 = plateSpotX(t, 0);
    const double x1 = plateSpotX(t, 1);
    // Worked example with plates starting at 39 and 240: an x of 100 is place 0, 300 is place 1,
    // and 220 falls between 205 and 240 and finds nothing. The left edge counts for place 1 but
    // not for place 0.
    double place = -1;
    if (x0 < p_x && p_x < x0 + kPlateWidth)
        place = 0;
    else if (x1 <= p_x && p_x < x1 + kPlateWidth)
        place = 1;
    if (place == -1) {
        trace(t,
            { textAtom(t, "Can't get available plate: X is "), number(t, p_x), textAtom(t, ", Ranges are "),
                number(t, x0), textAtom(t, "-"), number(t, x0 + kPlateWidth), textAtom(t, ", "),
                number(t, x1), textAtom(t, "-"), number(t, x1 + kPlateWidth), textAtom(t, ".") });
        return -1;
    }
    const int room = plateRoom(t, platePlaced(self, place));
    // Only a full plate is worth a message; one that is missing, not ready or leaving gives -1
    // without a word.
    if (room == 0)
        trace(t,
            { textAtom(t,
                place == 0 ? " --- should go on Plate 0, but it already has 3 cookies!"
                           : " --- should go on Plate 1, but it already has 3 cookies!") });
    return room == 1 ? place : -1;
}

// -1 left of the cookies already there, 1 right of them, 0 between two
// (or at the end of an empty plate).
double BakeScreen_getTargetPositionOnPlate(ScriptObject* self, double p_x, double p_plate, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double start = p_plate == 0 || p_plate == 1 ? plateSpotX(t, p_plate) : 0;
    const double count = plateCookies(t, platePlaced(self, p_plate));
    // For a plate starting at 39 with one cookie, an x below 105 goes left and the rest go right.
    // With two, below 107 goes left, above 135 goes right, and 107 to 135 goes between them. Any
    // other count leaves 0.
    double result = 0;
    if (count == 1)
        result = p_x < start + 66 ? -1 : 1;
    else if (count == 2)
        result = p_x < start + 68 ? -1 : p_x > start + 96 ? 1 : 0;
    trace(t,
        { textAtom(t, "Cookie Target on Plate "), number(t, p_plate), textAtom(t, ": "), number(t, result),
            textAtom(t, " (X = "), number(t, p_x), textAtom(t, ", Starting X: "), number(t, start),
            textAtom(t, ")") });
    return result;
}

// Returns false and changes nothing when there is no cookie or no plate at that place. Room on the
// plate is not tested here; getAvailablePlate answers that before the drop.
bool BakeScreen_addCookieToPlate(
    ScriptObject* self, ScriptObject* p_cookie, double p_plate, double p_position, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom plate = platePlaced(self, p_plate);
    if (!p_cookie || atomIsNullOrUndefined(plate))
        return false;
    const Atom cookie = p_cookie->toAtom();
    call(t, plate, gamelib::members::FoodOrder::addCookie, { cookie, number(t, p_position) });
    BodyScope s(env);
    game::call(t, bakeModule(self), gamelib::members::GameModule::finishTrainingStep, { number(t, 18) });
    trace(t, { textAtom(t, "[Added cookie to Plate]") });
    // The cookie leaves the oven's list only after the plate has it. Leaving the loop right after
    // the cut avoids walking on with shifted indexes. A cookie that was not in the list is still
    // added, and the result is still true.
    for (uint32_t i = 0; i < vectorLength(t, b.cookingCookies()); ++i)
        if (vectorAt(t, b.cookingCookies(), i) == cookie) {
            cutOut(t, b.cookingCookies(), i);
            trace(t, { textAtom(t, "[Removed cookie from Cooking vector in the oven]") });
            break;
        }
    return true;
}

// Looks only at the plates in their places. Plates in leavingQueue are not asked.
bool BakeScreen_cookiesWaitingOnPlate(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    for (uint32_t i = 0; i < vectorLength(t, b.plates()); ++i)
        if (plateCookies(t, vectorAt(t, b.plates(), i)) >= 1)
            return true;
    return false;
}

void BakeScreen_showFinishButton(ScriptObject* self, double p_plate, MethodEnv*)
{
    plateShowFinish(self, p_plate, true);
}

void BakeScreen_hideFinishButton(ScriptObject* self, double p_plate, MethodEnv*)
{
    plateShowFinish(self, p_plate, false);
}

void BakeScreen_clickFinishButton(ScriptObject* self, MouseEventObject* p_e, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom me = self->toAtom();
    if (!p_e)
        return;
    // The place is the part of the button's name after "_".
    const std::string name
        = StringUtf8Copy(t->core()->atomToString(get(t, get(t, p_e->toAtom(), "currentTarget"), "name")))
              .c_str();
    // A name without "_", or with nothing after it, has no place number and the click is ignored.
    // "finish_1" leaves "1", which becomes place 1.
    const size_t cut = name.find('_');
    if (cut == std::string::npos || cut + 1 >= name.size())
        return;
    const double place = numberOf(t, textAtom(t, name.substr(cut + 1)));
    const Atom plate = platePlaced(self, place);
    // At least one cookie must be on the plate and the plate itself must agree to go. Until both
    // hold, the click has no effect.
    if (atomIsNullOrUndefined(plate) || plateCookies(t, plate) < 1
        || call(t, plate, gamelib::members::FoodOrder::canLeaveBakeScreen) != kTrueAtom)
        return;
    const Atom module = bakeModule(self);
    // The plate leaves for the build screen's queue.
    call(t, get(t, module, gamelib::members::GameModule::buildScreen),
        gamelib::members::BuildScreen::addToWaitingQueue, { plate });
    call(t, plate, gamelib::members::FoodOrder::leaveBakeScreen, { bakeChild(self, "topholder") });
    // Once its place is given away, this queue is how the bake station still knows the plate while
    // it slides off.
    call(t, me, gamelib::members::BakeScreen::addToLeavingQueue, { plate });
    // The place must be emptied before checkPlates runs, since that brings a new plate only to a
    // null place.
    game::setElement(t, atomOf(b.plates()), uint32_t(place), kNullAtom);
    call(t, me, gamelib::members::BakeScreen::checkPlates);
    // The closer's plate lesson ends.
    const Atom hud = get(t, module, gamelib::members::GameModule::hud);
    if (isText(get(t, hud, gamelib::members::any::whichContextTraining), "closerarrangeplate")) {
        call(t, get(t, module, gamelib::members::GameModule::userData),
            gamelib::members::UserData::setTrained, { textAtom(t, "closerarrangeplate") });
        BodyScope hints(env);
        game::call(hints.toplevel(), hud, gamelib::members::any::removeContextTraining, { kNullAtom });
    }
    // The tutorial moves on and the finish button hides.
    BodyScope s(env);
    game::call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, 19) });
    call(t, me, gamelib::members::BakeScreen::hideFinishButton, { number(t, place) });
    playEffect(t, module, "buttonclick.wav");
}

// Cookies still waiting on the track do not hold up the switch; only those in the oven's list do.
bool BakeScreen_canSwitchAfterPlate(ScriptObject* self, MethodEnv* env)
{
    return BakeSlots(self).switchAfterPlate() && BakeScreen_getTotalCookiesCooking(self, env) == 0;
}

void BakeScreen_addToLeavingQueue(ScriptObject* self, ScriptObject* p_plate, MethodEnv*)
{
    call(self->toplevel(), atomOf(BakeSlots(self).leavingQueue()), "push", { atomOf(p_plate) });
}

// Removes at most one entry and ignores a plate that is not there. The plate is not destroyed,
// because clickFinishButton has already handed it to the build station's queue.
void BakeScreen_removeFromLeavingQueue(ScriptObject* self, ScriptObject* p_plate, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    for (uint32_t i = vectorLength(t, b.leavingQueue()); i-- > 0;)
        if (vectorAt(t, b.leavingQueue(), i) == atomOf(p_plate)) {
            cutOut(t, b.leavingQueue(), i);
            return;
        }
}

} // namespace tvmplus
