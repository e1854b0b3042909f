// game/stations/DoughScreenFlow.cpp: the road of one dough ball across the
// dough station: a bin chosen, the darid dragged until the scooper reaches
// the bin's end, a mixable (or the trash) tapped, and the ball tossed to the
// bake station as a cookie; with the closer-order lesson and the tally of
// thrown-away balls.
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "game/stations/DoughScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/SpriteObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace doughflow {

// Places of locked doughs hold null in doughBins and are passed over. When setupDough has torn the
// lists down, countOf gives 0 for the null list and nothing is called.
void eachBin(ScriptObject* self, std::string_view method, std::initializer_list<Atom> args = {})
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    for (uint32_t i = 0; i < countOf(t, d.doughBins()); ++i)
        if (const Atom bin = at(t, d.doughBins(), i); !atomIsNullOrUndefined(bin))
            call(t, bin, method, args);
}

// The first existing bin of the chosen dough, or null.
Atom chosenBin(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    // setMode clears selectedDough on entering dough mode, so from then until selectDough runs
    // there is no chosen bin, and callers must accept null.
    if (!d.selectedDough())
        return kNullAtom;
    for (uint32_t i = 0; i < countOf(t, d.doughBins()); ++i) {
        const Atom bin = at(t, d.doughBins(), i);
        if (!atomIsNullOrUndefined(bin) && sameText(stringOf(get(t, bin, "type")), d.selectedDough()))
            return bin;
    }
    return kNullAtom;
}

// Takes the scooper out of the current slot without destroying it. It waits in leavingScoopers
// until DoughScreen_removeScooper finds it there, destroys it and splices it out.
void retireScooper(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    if (ScriptObject* scooper = d.scooper())
        call(t, atomOf(d.leavingScoopers()), "push", { scooper->toAtom() });
    // Cleared after the push, so the scooper is held by one of the two places throughout. With no
    // scooper this changes nothing.
    d.setScooper(nullptr);
}

// On day 2, while the lesson is untrained and the hanger ticket asks for
// two cookies or more: the hint again after the first and second ball,
// trained after the third.
void closerOrderLesson(ScriptObject* self, BodyScope& s)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    const Atom userData = stationModuleField(self, gamelib::members::GameModule::userData);
    // A ball counts toward the lesson only past all these checks. One tossed on another day,
    // without a hanger ticket, or for a ticket of a single cookie leaves trainingCookiesMade as it
    // was.
    if (numberOf(t, call(t, userData, gamelib::members::UserData::getDay)) != 2
        || call(t, userData, gamelib::members::UserData::hasTrained, { textAtom(t, "closerorder") })
            == kTrueAtom)
        return;
    const Atom ticket = get(t, stationModuleField(self, gamelib::members::GameModule::ticketManager),
        gamelib::members::TicketManager::hangerTicket);
    if (atomIsNullOrUndefined(ticket))
        return;
    const Atom order = get(t, ticket, gamelib::members::Ticket::orderData);
    if (atomIsNullOrUndefined(order))
        return;
    const Atom cookies = get(t, order, gamelib::members::any::cookies);
    if (atomIsNullOrUndefined(cookies) || numberAt(t, cookies, "length") < 2)
        return;
    d.setTrainingCookiesMade(d.trainingCookiesMade() + 1);
    const Atom hud = stationModuleField(self, gamelib::members::GameModule::hud);
    // The count has already risen for this ball: the first makes it 1 and the second 2, both
    // taking the else branch; the third makes it 3 and ends the lesson.
    if (d.trainingCookiesMade() >= 3) {
        trace(t, { textAtom(t, "Done with closer order cookies.") });
        call(t, userData, gamelib::members::UserData::setTrained, { textAtom(t, "closerorder") });
        call(t, hud, gamelib::members::any::removeContextTraining, { kNullAtom });
    } else {
        trace(t, { textAtom(t, "NOT done with closer order cookies, show training again.") });
        // The hint is shown only while this screen is active, but the ball has been counted either
        // way.
        if (d.isActive())
            game::call(t, hud, gamelib::members::any::showContextTraining, { textAtom(t, "closerorder") });
    }
}

} // namespace doughflow

using namespace doughflow;

// The type is not consulted: any bin may be chosen in dough mode while no
// bin is being wiped.
bool DoughScreen_canClickDoughBin(ScriptObject* self, String*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    if (!sameText(d.whichMode(), d.MODE_DOUGH()))
        return false;
    // One wiping bin blocks the choice of all of them, not just its own. Null places of locked
    // doughs have no wiping state to ask.
    for (uint32_t i = 0; i < countOf(t, d.doughBins()); ++i)
        if (const Atom bin = at(t, d.doughBins(), i);
            !atomIsNullOrUndefined(bin) && isTrue(t, bin, gamelib::members::DoughBin::isWiping))
            return false;
    return true;
}

// Starts a ball. The bins are told the chosen type and stop taking clicks, the old scooper makes
// room for a new one, the dragger goes back to the left edge of dragRect, and the doors close.
// Clicks come back when setMode enters dough mode and calls doughsAreRevealed.
void DoughScreen_selectDough(ScriptObject* self, String* p_type, MovieClipObject* p_holder, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    eachBin(self, gamelib::members::DoughBin::disallowClicking, { atomOf(p_type) });
    d.setSelectedDough(p_type);
    // Must come before setScooper below: overwriting the slot first would lose the old scooper,
    // which would then never reach leavingScoopers to be destroyed.
    retireScooper(self);
    d.setScooper(game::objectOf(
        construct(t, "verodIred.models.Scooper", { stationModule(self), atomOf(p_type), atomOf(p_holder) })));
    set(t, atomOf(d.doughDragger()), "x", get(t, atomOf(d.dragRect()), "x"));
    playDoors(self, "close");
}

// Turns a press on the screen into the start of a drag. It needs an active screen, a chosen dough
// and a scooper; any of them missing makes the press do nothing.
void DoughScreen_clickScreen(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    ScriptObject* scooper = d.scooper();
    if (!d.isActive() || !d.selectedDough() || !scooper || !p_e)
        return;
    // The scooper must already be attached and must belong to the chosen dough, or the press is
    // ignored.
    if (!isTrue(t, scooper->toAtom(), gamelib::members::Scooper::isAttached)
        || !sameText(stringOf(get(t, scooper->toAtom(), "type")), d.selectedDough()))
        return;
    trace(t, { textAtom(t, "(Start dragging scooper)") });
    const Atom e = p_e->toAtom();
    // The event gives stage coordinates, while the dragger is placed in local ones, so the point
    // is converted through the clip. Only its x is passed on, since the drag is judged along the
    // bin.
    const Atom point = call(t, atomOf(d.clip()), "globalToLocal",
        { construct(t, "vexa.geom.Point", { get(t, e, "stageX"), get(t, e, "stageY") }) });
    call(t, self->toAtom(), gamelib::members::DoughScreen::startDraggingDough, { get(t, point, "x") });
}

void DoughScreen_releaseScreen(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    // isDraggingScooper is set only when startDraggingDough accepted the press, so letting go
    // after a refused press does not reach stopDraggingDough.
    if (!d.isActive() || !d.isDraggingScooper())
        return;
    trace(t, { textAtom(t, "(Stop dragging scooper)") });
    call(t, self->toAtom(), gamelib::members::DoughScreen::stopDraggingDough);
}

// Puts the dragger under the pointer and asks the scooper whether p_x is within its reach. Only a
// yes sets the dragging flag and starts both the drag and the scooping; a no leaves a trace line
// and the player may press again.
void DoughScreen_startDraggingDough(ScriptObject* self, double p_x, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    trace(t, { textAtom(t, "Start Dragging Dough: "), number(t, p_x) });
    ScriptObject* scooperObject = d.scooper();
    if (!scooperObject)
        return;
    const Atom scooper = scooperObject->toAtom();
    const Atom dragger = atomOf(d.doughDragger());
    setNumber(t, dragger, "x", p_x);
    // Read before startScooping, so both trace lines report where the scooper stood at the moment
    // of the press.
    const Atom scooperX = get(t, get(t, scooper, gamelib::members::any::clip), "x");
    if (call(t, scooper, gamelib::members::Scooper::canDragScooper, { number(t, p_x) }) == kTrueAtom) {
        d.setIsDraggingScooper(true);
        // The false keeps the dragger at its offset from the pointer instead of centring it there,
        // and dragRect bounds how far it can go.
        call(t, dragger, "startDrag", { kFalseAtom, atomOf(d.dragRect()) });
        call(t, scooper, gamelib::members::Scooper::startScooping);
        trace(t,
            { textAtom(t, "Start scooping!  Clicked at "), number(t, p_x), textAtom(t, ", scooper at "),
                scooperX });
    } else {
        trace(t,
            { textAtom(t, "Can't start scooping, you're not in range.  Clicked at "), number(t, p_x),
                textAtom(t, ", scooper at "), scooperX });
    }
}

// Ends a drag and, if the scooper got near the end of the bin, moves the station on from dough to
// mixables. Otherwise the mode, the chosen dough and the scooper stay as they are, so a later
// press can go on with the same ball.
void DoughScreen_stopDraggingDough(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    // The drag and its flag end before any early return, so no way out leaves the dragger
    // following the pointer.
    call(t, atomOf(d.doughDragger()), "stopDrag");
    d.setIsDraggingScooper(false);
    ScriptObject* scooperObject = d.scooper();
    if (!scooperObject)
        return;
    const Atom scooper = scooperObject->toAtom();
    if (call(t, scooper, gamelib::members::Scooper::stopScooping) != kTrueAtom) {
        trace(t, { textAtom(t, "Scooper is not near the end...") });
        return;
    }
    trace(t, { textAtom(t, "Scooper is near the end of the bin, that's done!") });
    call(t, scooper, gamelib::members::Scooper::removeFromDoughBin, { stationChild(self, "topholder") });
    call(t, scooper, gamelib::members::Scooper::moveToWaiting);
    if (d.selectedDough()) {
        // The bin is looked up by selectedDough, which stays set through the mixable mode; setMode
        // clears it only on the way back to dough.
        const Atom bin = chosenBin(self);
        eachBin(self, gamelib::members::DoughBin::disallowClicking, { kNullAtom });
        if (!atomIsNullOrUndefined(bin))
            call(t, bin, gamelib::members::DoughBin::finishBin);
    }
    // Comes after finishBin because setMode runs hideDoughs, which hides the bins that are not
    // marked isLeaving.
    call(t, self->toAtom(), gamelib::members::DoughScreen::setMode, { atomOf(d.MODE_MIXABLE()) });
    playDoors(self, "open");
}

void DoughScreen_clickMixableBin(ScriptObject* self, MouseEventObject* p_e, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Dough d(self);
    // currentTarget is the object the listener was added to, that is the bin itself, and so can be
    // compared with the entries of mixableBins.
    const Atom target = p_e ? get(t, p_e->toAtom(), "currentTarget") : kNullAtom;
    // The place of the bin is also its place in mixableTypes, mixableInsides and mixableLids,
    // which setupMixables fills in step. -1 stands for no match and is tested before it is used as
    // an index.
    int64_t n = -1;
    for (uint32_t i = 0; i < countOf(t, d.mixableBins()); ++i)
        if (at(t, d.mixableBins(), i) == target) {
            n = i;
            break;
        }
    const Atom type = n < 0 ? kNullAtom : at(t, d.mixableTypes(), uint32_t(n));
    trace(t,
        { textAtom(t, "CLICKED MIXABLE: "), type, textAtom(t, " ("), number(t, double(n)),
            textAtom(t, ")") });
    // While training, the trash does not react at all: its lid stays on and the ball is kept.
    if (n < 0
        || (isTrue(t, stationModule(self), gamelib::members::GameModule::training)
            && isText(type, "mix_trash")))
        return;
    // The bin opens; a ball that has its mixable already is not dipped again.
    const Atom lid = at(t, d.mixableLids(), uint32_t(n));
    // Lid and inside are looked at separately because a place may lack one: the trash has a lid
    // but a null inside.
    if (!atomIsNullOrUndefined(lid))
        setFlag(t, lid, "visible", false);
    const Atom inside = at(t, d.mixableInsides(), uint32_t(n));
    if (!atomIsNullOrUndefined(inside))
        setFlag(t, inside, "visible", true);
    ScriptObject* scooper = d.scooper();
    // A set mixableType means the ball was dipped before. The bin has opened by now, but the
    // second click neither dips nor finishes the training step.
    if (!scooper || !atomIsNullOrUndefined(get(t, scooper->toAtom(), gamelib::members::Scooper::mixableType)))
        return;
    const Atom bin = at(t, d.mixableBins(), uint32_t(n));
    // The trash goes the same way as a mixable, with mix_trash as the type; the scooper gets the
    // bin and its place in the holder.
    call(t, scooper->toAtom(), gamelib::members::Scooper::startDipping,
        { type, get(t, bin, "x"), get(t, bin, "y"), bin });
    game::call(t, stationModule(self), gamelib::members::GameModule::finishTrainingStep, { number(t, 13) });
}

// Ends the life of a ball at this station. With a dough type and a bake screen it becomes a
// cookie; without either no cookie is made and no lesson is counted, but the scooper is still
// retired and the doors still follow the two flags.
void DoughScreen_tossDough(ScriptObject* self, String* p_doughType, String* p_mixType, double p_percentScore,
    bool p_waitToSwitch, bool p_returnToDough, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Dough d(self);
    // The ball becomes a cookie waiting at the bake station.
    const Atom module = stationModule(self);
    const Atom bake = atomIsNullOrUndefined(module)
        ? kNullAtom
        : get(t, module, gamelib::members::GameModule::bakeScreen);
    if (p_doughType && !atomIsNullOrUndefined(bake)) {
        const Atom cookie = construct(t, "verodIred.models.Cookie",
            { module, atomOf(p_doughType), atomOf(p_mixType), number(t, p_percentScore), number(t, 0) });
        call(t, bake, gamelib::members::BakeScreen::addToWaitingCookies, { cookie });
        closerOrderLesson(self, s);
        game::call(t, module, gamelib::members::GameModule::finishTrainingStep, { number(t, 14) });
        const Atom hud = get(t, module, gamelib::members::GameModule::hud);
        // If the player is at the bake station or on the way there, the order is checked at once.
        // The cookie was added above, so the check can find it.
        if (isText(get(t, hud, gamelib::members::GameHUD::currentStation), "bake")
            || isText(get(t, hud, gamelib::members::GameHUD::transitionToScreen), "bake"))
            game::call(t, bake, gamelib::members::BakeScreen::checkForFoodOrder);
    }
    retireScooper(self);
    // The doors close to wait, or open back onto the dough.
    if (p_waitToSwitch) {
        // Waiting wins when both flags are true. When both are false, the mode, the doors and
        // isWaitingToSwitchToDough are left alone.
        d.setIsWaitingToSwitchToDough(true);
        playDoors(self, "close");
    } else if (p_returnToDough) {
        call(t, self->toAtom(), gamelib::members::DoughScreen::setMode, { atomOf(d.MODE_DOUGH()) });
        playDoors(self, "open");
        d.setIsWaitingToSwitchToDough(false);
    }
}

void DoughScreen_finishedDippingScooper(ScriptObject* self, MethodEnv*)
{
    playDoors(self, "close");
}

void DoughScreen_removeScooper(ScriptObject* self, ScriptObject* p_scooper, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    // The null test keeps a null argument from matching an empty slot. The current scooper is
    // destroyed here directly and does not pass through leavingScoopers.
    if (p_scooper && p_scooper == d.scooper()) {
        call(t, p_scooper->toAtom(), gamelib::members::Scooper::destroy);
        d.setScooper(nullptr);
        trace(t, { textAtom(t, "[REMOVE CURRENT SCOOPER]") });
        return;
    }
    ScriptObject* leaving = d.leavingScoopers();
    // The index is signed so that the loop can end below 0; an empty or null list starts at -1 and
    // is not entered. One entry is removed for each call.
    for (int64_t i = int64_t(countOf(t, leaving)) - 1; i >= 0; --i) {
        if (at(t, leaving, uint32_t(i)) != atomOf(p_scooper))
            continue;
        trace(t, { textAtom(t, "[REMOVE LEAVING SCOOPER]") });
        if (p_scooper)
            call(t, p_scooper->toAtom(), gamelib::members::Scooper::destroy);
        call(t, leaving->toAtom(), "splice", { number(t, double(i)), number(t, 1) });
        return;
    }
}

// The tenth ball thrown away in a day, and every later one, tallies the tag.
void DoughScreen_recordDoughTrashed(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    d.setNumDoughTrashed(d.numDoughTrashed() + 1);
    // Each call past the limit reports one more: the ninth ball gives 9 and nothing is sent, the
    // tenth sends the first tally, and the twelfth the third.
    if (d.numDoughTrashed() >= 10)
        call(t, stationModuleField(self, gamelib::members::GameModule::challengeManager),
            gamelib::members::ChallengeManager::recordTagged, { textAtom(t, "trashdough"), number(t, 1) });
}

void DoughScreen_setDoughMeterFrame(ScriptObject* self, double p_frame, MethodEnv*)
{
    // Only the bin of the chosen dough has its meter moved; with no dough chosen the frame is
    // dropped silently.
    const Atom bin = chosenBin(self);
    if (!atomIsNullOrUndefined(bin))
        call(self->toplevel(), bin, gamelib::members::DoughBin::setMeterFrame,
            { number(self->toplevel(), p_frame) });
}

} // namespace tvmplus
