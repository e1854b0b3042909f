// game/stations/BakeScreenOven.cpp: the bake station's oven and track: the
// waiting queue of dough balls, which spots are free, the trash, each
// spot's gauge and alarm light with the looping alarm, and the boost
// buttons that double a column's cooking while held.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/CookieParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace bakeoven {

// Cuts the index to an int first, so 3.0 after "meter_" gives "meter_3"; turning the double itself
// into text would add decimals and match no child.
std::string ovenNumbered(std::string_view prefix, double i)
{
    return std::string(prefix) + std::to_string(int(i));
}

// The upgrade's key is the prefix joined to the number, so "alarm_" and 2 ask userData for
// "alarm_2". Only a result of exactly true counts as owned.
bool ovenOwns(ScriptObject* self, std::string_view prefix, double i)
{
    Toplevel* t = self->toplevel();
    return call(t, bakeModuleField(self, gamelib::members::GameModule::userData),
               gamelib::members::UserData::hasBonus,
               { game::join(t, { textAtom(t, prefix), number(t, i) })->toAtom() })
        == kTrueAtom;
}

// A spot is a whole number from 0 to numSpots() - 1. NaN fails the first comparison and 2.5 fails
// the last, so a caller that has passed this test can cast the spot to an index.
bool ovenValidSpot(ScriptObject* self, double spot)
{
    return spot >= 0 && spot < BakeSlots(self).numSpots() && spot == std::floor(spot);
}

// With no channel this does nothing, so it may be called when no sound plays. The field that held
// the channel is left for the caller to clear.
void ovenStopChannel(Toplevel* t, Atom channel)
{
    if (!atomIsNullOrUndefined(channel))
        call(t, channel, "stop");
}

// The column of a boost button's name ("boost_3"), or -1.
double ovenColumnOf(Toplevel* t, Atom button)
{
    const std::string name = StringUtf8Copy(t->core()->atomToString(get(t, button, "name"))).c_str();
    int column = -1;
    // The digits start at index 6, after "boost_", so a name of six characters or fewer holds no
    // number. "boost_3" gives 3, while text that does not start with a number there gives -1,
    // which clickBoost turns away.
    if (name.size() <= 6
        || std::from_chars(name.data() + 6, name.data() + name.size(), column).ec != std::errc())
        return -1;
    return column;
}

// Clears both of the column's cells: the held flag, and the finger that holds it, where -1 means
// no finger. The boost loop is left playing because another column may still be held; the caller
// decides when to stop it.
void ovenReleaseColumn(ScriptObject* self, double column, bool withSound)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    game::setCell(t, b.boostingWhich(), column, kFalseAtom);
    game::setCell(t, b.boostingTouchPointIDs(), column, number(t, -1));
    call(t, bakeChild(self, ovenNumbered("boost_", column)), "gotoAndStop", { number(t, 1) });
    if (withSound)
        playEffect(t, bakeModule(self), "release_button.wav");
}

// The field is cleared along with the sound because clickBoost starts a new loop only when
// boostSound is null. A stopped channel left there would keep the next boost silent.
void ovenStopBoost(ScriptObject* self)
{
    BakeSlots b(self);
    ovenStopChannel(self->toplevel(), atomOf(b.boostSound()));
    b.setBoostSound(nullptr);
}

} // namespace bakeoven

using namespace bakeoven;

// ---- The waiting queue and the trash.

void BakeScreen_addToWaitingCookies(ScriptObject* self, ScriptObject* p_cookie, MethodEnv*)
{
    // Pushing at the end keeps the vector in order of arrival, which updateWaitingQueue relies on.
    // Nothing is drawn here; the ball gets its place when the queue is next laid out.
    call(self->toplevel(), atomOf(BakeSlots(self).waitingCookies()), "push", { atomOf(p_cookie) });
}

// The first places of the track show the oldest balls; the rest wait
// unseen until a place frees up.
void BakeScreen_updateWaitingQueue(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom holder = bakeChild(self, "holder");
    const Atom trackX = get(t, bakeChild(self, "track"), "x");
    // Stops at the shorter of the limit and the queue: with a limit of 3 and five balls waiting,
    // indexes 0 to 2 are placed. The index is also the place on the track, so an empty entry
    // leaves its place bare instead of moving the others up.
    for (uint32_t i = 0; i < b.maxCookiesInQueue() && i < vectorLength(t, b.waitingCookies()); ++i) {
        const Atom cookie = vectorAt(t, b.waitingCookies(), i);
        if (atomIsNullOrUndefined(cookie))
            continue;
        // A ball already on the track only moves to its new place, while one not yet shown must
        // first be put on the holder, starting from the track's x.
        if (isTrue(t, cookie, gamelib::members::Cookie::isWaiting))
            call(t, cookie, gamelib::members::Cookie::setPositionInQueue, { number(t, i) });
        else
            call(t, cookie, gamelib::members::Cookie::moveToBakeScreen, { holder, number(t, i), trackX });
    }
}

void BakeScreen_checkForFoodOrder(ScriptObject* self, MethodEnv*)
{
    // A food order needs nothing more at this station than a fresh layout of the queue.
    call(self->toplevel(), self->toAtom(), gamelib::members::BakeScreen::updateWaitingQueue);
}

// Takes one cookie out of the queue. Going to the oven wins over destroying, and with both flags
// false the cookie is only removed. A cookie that is not in the queue changes nothing, so it is
// not added to the oven either.
void BakeScreen_removeFromWaitingCookies(
    ScriptObject* self, ScriptObject* p_cookie, bool p_toOven, bool p_destroy, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom cookie = atomOf(p_cookie);
    for (uint32_t i = vectorLength(t, b.waitingCookies()); i-- > 0;) {
        if (vectorAt(t, b.waitingCookies(), i) != cookie)
            continue;
        if (p_toOven)
            call(t, atomOf(b.cookingCookies()), "push", { cookie });
        else if (p_destroy && p_cookie)
            call(t, cookie, gamelib::members::Cookie::destroy);
        cutOut(t, b.waitingCookies(), i);
        // Only a move to the oven lays the queue out again here. After a destroy or a plain
        // removal the later balls keep their old places until something calls updateWaitingQueue.
        if (p_toOven)
            call(t, self->toAtom(), gamelib::members::BakeScreen::updateWaitingQueue);
        return;
    }
}

void BakeScreen_trashCookie(ScriptObject* self, ScriptObject* p_cookie, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    if (!p_cookie)
        return;
    const Atom cookie = p_cookie->toAtom();
    // A cook time of 0 means the ball is still raw, and only raw dough is reported to the dough
    // station. The time has to be read before takeOut destroys the cookie.
    if (numberAt(t, cookie, gamelib::members::Cookie::cookTime) == 0)
        call(t, bakeModuleField(self, gamelib::members::GameModule::doughScreen),
            gamelib::members::DoughScreen::recordDoughTrashed);
    // Destroys the cookie and cuts it out of the given list, then tells whether it was found. It
    // returns straight after the cut, so the loop does not go on with indexes that have shifted.
    auto takeOut = [&](ScriptObject* list) {
        for (uint32_t i = vectorLength(t, list); i-- > 0;)
            if (vectorAt(t, list, i) == cookie) {
                call(t, cookie, gamelib::members::Cookie::destroy);
                game::setElement(t, list->toAtom(), i, kNullAtom);
                cutOut(t, list, i);
                return true;
            }
        return false;
    };
    // The oven is searched first, and a hit there ends the search. The queue is laid out again
    // only when the cookie came from the queue, since taking one out of the oven leaves no gap on
    // the track.
    if (!takeOut(b.cookingCookies()) && takeOut(b.waitingCookies()))
        call(t, self->toAtom(), gamelib::members::BakeScreen::updateWaitingQueue);
    trace(t,
        { textAtom(t, "Cookies remaining:  Waiting = "), number(t, vectorLength(t, b.waitingCookies())),
            textAtom(t, ", Cooking = "), number(t, vectorLength(t, b.cookingCookies())) });
}

// ---- Oven spots.

double BakeScreen_getTotalCookiesCooking(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    double count = 0;
    // Empty entries are left out, so the result can be below the vector's length: a cookie, a null
    // and a cookie count as 2. canSwitchAfterPlate relies on 0 meaning an empty oven.
    for (uint32_t i = 0; i < vectorLength(t, b.cookingCookies()); ++i)
        count += !atomIsNullOrUndefined(vectorAt(t, b.cookingCookies(), i));
    return count;
}

// Gives the first cookie in the vector whose ovenSpotIndex equals the spot, or null. The range is
// not checked here, so isOvenFree does that before it takes null to mean free.
ScriptObject* BakeScreen_getCookieAtSpot(ScriptObject* self, double p_spot, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    for (uint32_t i = 0; i < vectorLength(t, b.cookingCookies()); ++i) {
        const Atom cookie = vectorAt(t, b.cookingCookies(), i);
        if (!atomIsNullOrUndefined(cookie)
            && numberAt(t, cookie, gamelib::members::Cookie::ovenSpotIndex) == p_spot)
            return game::objectOf(cookie);
    }
    return nullptr;
}

// A spot outside the oven, or between two spots, counts as not free, so a caller needs no range
// check of its own.
bool BakeScreen_isOvenFree(ScriptObject* self, double p_spot, MethodEnv* env)
{
    return ovenValidSpot(self, p_spot) && !BakeScreen_getCookieAtSpot(self, p_spot, env);
}

// The highest free spot; a cookie dragged off its spot still holds it.
double BakeScreen_getAnyFreeSpot(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    // One flag for each spot, filled in a single pass over the cooking cookies, instead of
    // searching the whole vector again for each spot.
    std::vector<bool> taken(size_t(b.numSpots()), false);
    for (uint32_t i = 0; i < vectorLength(t, b.cookingCookies()); ++i) {
        const Atom cookie = vectorAt(t, b.cookingCookies(), i);
        if (atomIsNullOrUndefined(cookie))
            continue;
        const double spot = numberAt(t, cookie, gamelib::members::Cookie::ovenSpotIndex);
        // The check guards the index: a cookie whose spot is -1 would otherwise be cast to a
        // size_t and write outside the flags.
        if (ovenValidSpot(self, spot))
            taken[size_t(spot)] = true;
    }
    std::string shown = "Spots: ";
    double last = -1;
    // Going upward and overwriting last leaves the highest free spot in it. With four spots and 1
    // and 3 taken, the text is "Spots: 0,2" and the result is 2. With all taken, the list stays
    // bare and the result is -1.
    for (size_t spot = 0; spot < taken.size(); ++spot)
        if (!taken[spot]) {
            shown += (last == -1 ? "" : ",") + std::to_string(spot);
            last = double(spot);
        }
    call(t, bakeModule(self), gamelib::members::any::showMessageBar, { textAtom(t, shown) });
    return last;
}

// An idle gauge jumps back to its lowest angle and first frame. An active one moves only part of
// the way on each call, so it has to be called repeatedly for the needle to reach its mark.
void BakeScreen_updateOvenGauge(
    ScriptObject* self, double p_spot, bool p_active, double p_cookTime, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    if (!ovenValidSpot(self, p_spot))
        return;
    const Atom needle = get(t, bakeChild(self, ovenNumbered("meter_", p_spot)), "inside");
    if (!p_active) {
        setNumber(t, needle, "rotation", b.meterMinRotation());
        call(t, needle, "gotoAndStop", { number(t, 1) });
        return;
    }
    const double most = maxCookTime(t);
    // The share of the longest cook time is capped at 1, so an overcooked cookie cannot push the
    // needle past meterMaxRotation. For limits of -90 and 90 and a cookie at half time, the target
    // is 0; a needle at -90 goes to -60 on this call and to -40 on the next, a third of the
    // remaining way each time.
    const double r = std::fmin(1, p_cookTime / most);
    const double target = b.meterMinRotation() + r * (b.meterMaxRotation() - b.meterMinRotation());
    const double rotation = numberAt(t, needle, "rotation");
    setNumber(t, needle, "rotation", rotation + (target - rotation) / 3);
    // The first case that fits picks the frame, so the order matters: a boost on this spot's
    // column hides the cooking state, and the longest time is tested before the target time. With
    // 4 spots in a row, spot 6 belongs to column 2.
    double frame = 1;
    if (call(t, self->toAtom(), gamelib::members::BakeScreen::isBoosting) == kTrueAtom
        && game::cellIs(t, b.boostingWhich(), std::fmod(p_spot, b.ovenSpotsPerRow()), 1))
        frame = 3;
    else if (p_cookTime >= most)
        frame = 4;
    else if (p_cookTime >= targetCookTime(t))
        frame = 2;
    call(t, needle, "gotoAndStop", { number(t, frame) });
}

// ---- Alarms: a column's upgrade serves both of its spots.

void BakeScreen_soundAlarm(ScriptObject* self, double p_spot, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    // The spot is validated before the column is worked out from it. With 4 spots in a row, spots
    // 2 and 6 both ask for "alarm_2", though the light and the running flag below belong to the
    // single spot.
    if (!ovenValidSpot(self, p_spot) || !ovenOwns(self, "alarm_", std::fmod(p_spot, b.ovenSpotsPerRow())))
        return;
    call(t, bakeChild(self, ovenNumbered("alarm_", p_spot)), "gotoAndPlay", { number(t, 2) });
    BodyScope s(env);
    game::call(t, bakeModuleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::showTimerAlert, { number(t, 0) });
    // The flag must be set before updateAlarmSound runs, because that method counts these flags to
    // decide whether the loop should play.
    game::setElement(t, atomOf(b.timerAlarmRunning()), uint32_t(p_spot), kTrueAtom);
    call(t, self->toAtom(), gamelib::members::BakeScreen::updateAlarmSound, { kFalseAtom });
}

void BakeScreen_stopAlarm(ScriptObject* self, double p_spot, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    if (!ovenValidSpot(self, p_spot) || !ovenOwns(self, "alarm_", std::fmod(p_spot, b.ovenSpotsPerRow())))
        return;
    call(t, bakeChild(self, ovenNumbered("alarm_", p_spot)), "gotoAndStop", { number(t, 1) });
    // Cleared before the sound is updated, so this spot is no longer counted. If another spot's
    // alarm still runs, the loop starts again; otherwise it stays stopped.
    game::setElement(t, atomOf(b.timerAlarmRunning()), uint32_t(p_spot), kFalseAtom);
    call(t, self->toAtom(), gamelib::members::BakeScreen::updateAlarmSound, { kFalseAtom });
}

// The loop restarts at the volume of the moment: silent while paused,
// muted or quieted.
void BakeScreen_updateAlarmSound(ScriptObject* self, bool p_quiet, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    // The old channel is stopped and dropped before anything else, so at most one loop is held
    // here. When no alarm runs, that is all there is to do.
    ovenStopChannel(t, atomOf(b.alarmSound()));
    b.setAlarmSound(nullptr);
    const Atom module = bakeModule(self);
    const Atom sounds = get(t, module, gamelib::members::GameModule::soundManager);
    const bool silent = isTrue(t, module, gamelib::members::GameModule::isPaused)
        || isTrue(t, sounds, gamelib::members::SoundManager::isMute) || p_quiet;
    if (numberOf(t, call(t, self->toAtom(), gamelib::members::BakeScreen::alarmsRunning)) <= 0)
        return;
    // A silent alarm is still started, at volume 0, so alarmSound holds a channel as long as an
    // alarm runs. The volume is settled at this moment only, so a change of pause or mute is heard
    // after the next call.
    const Atom channel = call(t, sounds, gamelib::members::SoundManager::playSound,
        { textAtom(t, "timeralarm.wav"), kTrueAtom, number(t, silent ? 0 : 1), number(t, 0), number(t, 0),
            kFalseAtom });
    b.setAlarmSound(static_cast<SoundChannelObject*>(game::objectOf(channel)));
}

double BakeScreen_alarmsRunning(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    double count = 0;
    for (uint32_t i = 0; i < vectorLength(t, b.timerAlarmRunning()); ++i)
        count += vectorAt(t, b.timerAlarmRunning(), i) == kTrueAtom;
    return count;
}

// Stops the channels but leaves the alarm flags and held columns as they are, so a later
// updateAlarmSound can bring the alarm back.
void BakeScreen_stopSounds(ScriptObject* self, MethodEnv*)
{
    BakeSlots b(self);
    ovenStopChannel(self->toplevel(), atomOf(b.alarmSound()));
    b.setAlarmSound(nullptr);
    ovenStopBoost(self);
}

// ---- Boosters.

bool BakeScreen_isBoosting(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    for (double i = 0; i < b.ovenSpotsPerRow(); ++i)
        if (game::cellIs(t, b.boostingWhich(), i, 1))
            return true;
    return false;
}

void BakeScreen_clickBoost(ScriptObject* self, Atom p_e, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom module = bakeModule(self);
    if (isTrue(t, module, gamelib::members::GameModule::training) || !b.isActive())
        return;
    // currentTarget is the object that has the listener, which keeps the button's name readable
    // when the pointer hits something inside it.
    const double column = ovenColumnOf(t, get(t, p_e, "currentTarget"));
    if (column < 0 || column >= b.ovenSpotsPerRow())
        return;
    trace(t, { textAtom(t, "Start boosting which: "), number(t, column) });
    game::setCell(t, b.boostingWhich(), column, kTrueAtom);
    playEffect(t, module, "press_machine_button.wav");
    // All columns share one loop, so a second button pressed while the first is held does not
    // start another on top.
    if (!b.boostSound())
        b.setBoostSound(
            static_cast<SoundChannelObject*>(game::objectOf(playEffect(t, module, "boosting.wav", true))));
    call(t, bakeChild(self, ovenNumbered("boost_", column)), "gotoAndStop", { number(t, 2) });
    const bool touch = multiTouchOf(t, module);
    // The first finger to press a column keeps it. A second finger on the same button finds the
    // cell already taken, so lifting that second finger does not end the boost.
    if (touch && game::cellIs(t, b.boostingTouchPointIDs(), column, -1))
        game::setCell(t, b.boostingTouchPointIDs(), column, get(t, p_e, "touchPointID"));
    // The release is heard on the module rather than the button, so a finger that slid off the
    // button before lifting still ends the boost.
    call(t, module, "addEventListener",
        { textAtom(t, releaseEventOf(t, module)),
            game::method(t, self->toAtom(), gamelib::members::BakeScreen::releaseBoost) });
    const Atom hud = get(t, module, gamelib::members::GameModule::hud);
    if (isText(get(t, hud, gamelib::members::any::whichContextTraining), "boost")) {
        call(t, get(t, module, gamelib::members::GameModule::userData),
            gamelib::members::UserData::setTrained, { textAtom(t, "boost") });
        BodyScope s(env);
        game::call(t, hud, gamelib::members::any::removeContextTraining, { kNullAtom });
    }
}

void BakeScreen_releaseBoost(ScriptObject* self, Atom p_e, bool p_releaseAll, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    BakeSlots b(self);
    const Atom module = bakeModule(self);
    // Tested before isActive, so everything can be let go even while the screen is inactive. No
    // release sound plays.
    if (p_releaseAll) {
        for (double i = 0; i < b.ovenSpotsPerRow(); ++i)
            ovenReleaseColumn(self, i, false);
        ovenStopBoost(self);
        return;
    }
    if (!b.isActive())
        return;
    const bool touch = multiTouchOf(t, module);
    // The finger that was lifted, or -1 when there is none. Since -1 also marks a column that no
    // finger holds, the match below must rule it out, or an event without a finger would release
    // the idle columns. With a mouse there is one pointer, so each boosting column is released.
    const double finger = touch && !atomIsNullOrUndefined(p_e) ? numberAt(t, p_e, "touchPointID") : -1;
    for (double i = 0; i < b.ovenSpotsPerRow(); ++i) {
        const bool mine = touch ? game::cellNumber(t, b.boostingTouchPointIDs(), i) == finger && finger != -1
                                : game::cellIs(t, b.boostingWhich(), i, 1);
        if (mine)
            ovenReleaseColumn(self, i, true);
    }
    // Another finger may still hold another column. The loop and the release listener must then
    // stay, or that finger's release would go unheard.
    if (call(t, self->toAtom(), gamelib::members::BakeScreen::isBoosting) == kTrueAtom)
        return;
    ovenStopBoost(self);
    call(t, module, "removeEventListener",
        { textAtom(t, releaseEventOf(t, module)),
            game::method(t, self->toAtom(), gamelib::members::BakeScreen::releaseBoost) });
}

} // namespace tvmplus
