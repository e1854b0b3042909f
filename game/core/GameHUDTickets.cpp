// game/core/GameHUDTickets.cpp: the display's ticket controls: the two
// arrows that step which ticket hangs, the top panel that spreads every
// ticket in the zoom row (dragged sideways, tapped to pick), the pause
// button and the special button.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameHUD.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <initializer_list>
#include <string_view>

namespace tvmplus {

namespace hudtickets {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using Hud = gamelib::GameHUDSlotsAccess<>;

// The slot's typed pointer becomes an Atom so that the by-name helpers can take it; an empty slot
// yields kNullAtom instead of being dereferenced.
Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Hud(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

Atom moduleField(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), moduleOf(self), name);
}

// The child is looked up by name on the display's clip at each use, so nothing here holds on to a
// child. With no clip, the lookup is made on kNullAtom.
Atom child(ScriptObject* self, std::string_view name)
{
    MovieClipObject* clip = Hud(self).clip();
    return get(self->toplevel(), clip ? clip->toAtom() : kNullAtom, name);
}

// The comparison is the script's own equality. Callers pass kNullAtom for an unset name, which
// equals none of the texts asked for here.
bool isText(Toplevel* t, Atom value, std::string_view wanted)
{
    return t->core()->equals(value, textAtom(t, wanted)) == kTrueAtom;
}

using game::numberOf;

// This answer picks between the touch and the mouse event names. Adding and removing a listener
// must both go by it, because a listener comes off only under the event name it was added with.
// Without a module the mouse names are used.
bool multiTouch(ScriptObject* self)
{
    MovieClipObject* module = Hud(self).gameObj();
    return module && gamelib::GameModuleSlotsAccess<>(module).isMultiTouch();
}

void playSound(ScriptObject* self, std::string_view name)
{
    call(self->toplevel(), moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(self->toplevel(), name) });
}

// The order-taking and serving scenes, where the rail is not the player's.
bool inScene(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    // The station name may be null; it is then compared as kNullAtom, matches no scene and the
    // answer is false.
    String* station = Hud(self).currentStation();
    const Atom name = station ? station->toAtom() : kNullAtom;
    for (const char* scene : { "giveOrder", "takeOrder", "diningGiveOrder", "diningTakeOrder" })
        if (isText(t, name, scene))
            return true;
    return false;
}

// Strict on purpose of use: only the Boolean true passes, so null, undefined, a number or an
// object all count as false in the guards below.
bool isTrue(Atom value)
{
    return value == kTrueAtom;
}

// A hint the player has now seen: remembered, and taken off the display.
void finishHint(ScriptObject* self, const char* hint)
{
    Toplevel* t = self->toplevel();
    // The hint is recorded only if it is the one on show. Using a control while another hint is
    // displayed therefore leaves that other hint up and unrecorded.
    String* shown = Hud(self).whichContextTraining();
    if (!isText(t, shown ? shown->toAtom() : kNullAtom, hint))
        return;
    call(t, moduleField(self, gamelib::members::GameModule::userData), gamelib::members::UserData::setTrained,
        { textAtom(t, hint) });
    call(t, self->toAtom(), gamelib::members::GameHUD::removeContextTraining, { kNullAtom });
}

// The step goes through the script member by name, with the direction as its only argument. The
// hint is finished afterwards even when changeActiveTicket returned early and the same ticket
// still hangs.
void stepTicket(ScriptObject* self, double direction)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::GameHUD::changeActiveTicket,
        { number(self->toplevel(), direction) });
    finishHint(self, "ticketbuttons");
}

// The stations whose sounds and timers a pause quiets, in that order.
constexpr const char* kPausedStations[]
    = { gamelib::members::GameModule::orderScreen, gamelib::members::GameModule::bakeScreen,
          gamelib::members::GameModule::doughScreen, gamelib::members::GameModule::buildScreen };

// Each station is fetched from the module by name at the time of the call, and the same argument
// list goes to all four. A whole pass ends before the caller can start another, so the stations
// move through a pause step by step together.
void eachPausedStation(ScriptObject* self, std::string_view method, std::initializer_list<Atom> args = {})
{
    for (const char* station : kPausedStations)
        call(self->toplevel(), moduleField(self, station), method, args);
}

void clickTicketRight(ScriptObject* self, Atom p_arg0)
{
    hudtickets::stepTicket(self, 1);
}

void clickTicketLeft(ScriptObject* self, Atom p_arg0)
{
    hudtickets::stepTicket(self, -1);
}

// The hanger ticket goes back to the line before the next one hangs; with
// no other ticket nothing changes and nothing sounds.
void changeActiveTicket(ScriptObject* self, double p_direction, bool p_force)
{
    Toplevel* t = self->toplevel();
    Hud hud(self);
    const Atom rail = moduleField(self, gamelib::members::GameModule::ticketManager);
    // p_force skips this whole guard, not just a part of it: a forced change goes ahead in zoom
    // mode, during a drag, while paused, in a transition or in a scene.
    if (!p_force
        && (hud.isZoomMode() || isTrue(get(t, rail, gamelib::members::TicketManager::isDraggingTicket))
            || isTrue(moduleField(self, gamelib::members::GameModule::isPaused)) || hud.duringTransition()
            || inScene(self)))
        return;
    const Atom hanging = get(t, rail, gamelib::members::TicketManager::hangerTicket);
    // An empty hanger counts as ticket number 0. With ticket 3 hanging and a direction of 1 the
    // rail is asked for the ticket next to 3; with nothing hanging it is asked for the one next to
    // 0.
    const double current
        = atomIsNullOrUndefined(hanging) ? 0 : numberOf(t, hanging, gamelib::members::any::ticketNumber);
    const Atom next = call(t, rail, gamelib::members::TicketManager::getNextTicket,
        { number(t, current), number(t, p_direction) });
    // This test has to come before the hanging ticket is touched, or the hanger would be emptied
    // with nothing to replace it.
    if (atomIsNullOrUndefined(next))
        return;
    if (!atomIsNullOrUndefined(hanging)) {
        // The old ticket moves while hangerTicket still names it, and the field is cleared only
        // afterwards. The new ticket is then stored before its own move, so moveToHanger runs with
        // the rail already naming it.
        call(t, hanging, gamelib::members::Ticket::moveToLine, { kFalseAtom });
        set(t, rail, gamelib::members::TicketManager::hangerTicket, kNullAtom);
    }
    set(t, rail, gamelib::members::TicketManager::hangerTicket, next);
    call(t, next, gamelib::members::Ticket::moveToHanger, { kFalseAtom });
    playSound(self, "dropticket.wav");
}

// One handler both opens and closes the row: in zoom mode a press closes it, otherwise it opens.
// The guards come before either branch.
void clickZoomTickets(ScriptObject* self, Atom p_arg0)
{
    Toplevel* t = self->toplevel();
    Hud hud(self);
    const Atom module = moduleOf(self);
    const Atom rail = moduleField(self, gamelib::members::GameModule::ticketManager);
    // No zoom while training, dragging a ticket, paused, changing screens or in a scene.
    if (isTrue(get(t, module, gamelib::members::GameModule::training))
        || isTrue(get(t, rail, gamelib::members::TicketManager::isDraggingTicket))
        || isTrue(get(t, module, gamelib::members::GameModule::isPaused)) || hud.duringTransition()
        || inScene(self))
        return;
    // A missing list and an empty one are treated alike: there is nothing to spread out.
    const Atom tickets = get(t, rail, gamelib::members::any::tickets);
    if (atomIsNullOrUndefined(tickets) || numberOf(t, tickets, "length") == 0)
        return;
    const Atom holder = child(self, "zoomholder");
    // A press while the panel is still closing does nothing.
    if (hud.isZoomMode()) {
        call(t, self->toAtom(), gamelib::members::GameHUD::closeZoomTickets);
        return;
    }
    // A top panel whose y is -29 stops the press here, while -30 or -45 lets it through. The test
    // follows the zoom mode branch, so it holds back only an opening.
    if (numberOf(t, child(self, "toppanel"), "y") > -30)
        return;
    // The ticket rail slides in, zoomed.
    set(t, holder, "x", number(t, 0));
    set(t, holder, "visible", kTrueAtom);
    call(t, rail, gamelib::members::TicketManager::zoomTickets);
    hud.setIsZoomMode(true);
    playSound(self, "trayslide.wav");
    // closeZoomTickets takes this listener off again and must name the same event and the same
    // method to do so.
    call(t, holder, "addEventListener",
        { textAtom(t, multiTouch(self) ? "touchBegin" : "mouseDown"),
            game::method(t, self->toAtom(), gamelib::members::GameHUD::clickScrollZoomedTickets) });
    // The row can be dragged left by what it exceeds the visible width,
    // and never right of where it starts.
    const double w = t->core()->atomToNumber(call(t, rail, gamelib::members::TicketManager::getZoomWidth));
    // The visible width is the distance between the module's two offscreen edges, so an edge at
    // -300 and one at 300 give 600.
    const double v = numberOf(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT)
        - numberOf(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT);
    const double holderX = numberOf(t, holder, "x");
    const bool fits = w < v;
    // The rectangle limits the holder's x. With holderX 0, a visible width of 600 and a row of
    // 900, it starts at -300 and is 300 wide, so x runs from -300 to 0. A row of 500 fits and gets
    // width 0, which pins it. The height of 0 rules out vertical movement in both cases.
    const Atom bounds = game::construct(t, "vexa.geom.Rectangle",
        { number(t, fits ? holderX : holderX - (w - v)), get(t, holder, "y"), number(t, fits ? 0 : w - v),
            number(t, 0) });
    set(t, self->toAtom(), gamelib::members::GameHUD::zoomScrollBounds, bounds);
    set(t, get(t, module, gamelib::members::GameModule::gameStage), "mouseChildren", kFalseAtom);
    const Atom user = get(t, module, gamelib::members::GameModule::userData);
    // From day 2 on, opening the row completes the "tickettray" hint if that is the one on show.
    if (t->core()->atomToNumber(call(t, user, gamelib::members::UserData::getDay)) >= 2) {
        String* shown = hud.whichContextTraining();
        if (isText(t, shown ? shown->toAtom() : kNullAtom, "tickettray")) {
            call(t, user, gamelib::members::UserData::setTrained, { textAtom(t, "tickettray") });
            call(t, self->toAtom(), gamelib::members::GameHUD::removeContextTraining, { kNullAtom });
            // The follow-up hint about closing appears only if it has not been learned yet, and
            // only after the first hint is off the display, since whichContextTraining names one
            // hint at a time.
            if (!isTrue(call(
                    t, user, gamelib::members::UserData::hasTrained, { textAtom(t, "tickettrayclose") })))
                call(t, self->toAtom(), gamelib::members::GameHUD::showContextTraining,
                    { textAtom(t, "tickettrayclose") });
        }
    }
}

// This undoes what opening did: the press listener, the rail's zoom, the mode flag and the block
// on the stage's input. It has no guard of its own, so the caller decides whether the row is open.
void closeZoomTickets(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    playSound(self, "trayslide.wav");
    call(t, child(self, "zoomholder"), "removeEventListener",
        { textAtom(t, multiTouch(self) ? "touchBegin" : "mouseDown"),
            game::method(t, self->toAtom(), gamelib::members::GameHUD::clickScrollZoomedTickets) });
    call(t, moduleField(self, gamelib::members::GameModule::ticketManager),
        gamelib::members::TicketManager::stopZoomTickets);
    // The flag must fall, or changeActiveTicket would go on refusing unforced steps and the next
    // press would close again instead of opening. The game stage's children then take input once
    // more.
    Hud(self).setIsZoomMode(false);
    set(t, moduleField(self, gamelib::members::GameModule::gameStage), "mouseChildren", kTrueAtom);
    finishHint(self, "tickettrayclose");
}

// The row follows the finger within its bounds; the display's frame keeps
// the farthest it has moved, which tells a scroll from a tap.
void clickScrollZoomedTickets(ScriptObject* self, Atom p_event)
{
    Toplevel* t = self->toplevel();
    Hud hud(self);
    const Atom holder = child(self, "zoomholder");
    // The start position and the distance moved are reset on each press before the dragging flag
    // goes up, so a new drag is not measured with the last one's values.
    hud.setZoomClickStartX(numberOf(t, holder, "x"));
    hud.setZoomMovedX(0);
    hud.setIsDraggingZoom(true);
    const Atom release
        = game::method(t, self->toAtom(), gamelib::members::GameHUD::releaseScrollZoomedTickets);
    const Atom bounds = get(t, self->toAtom(), gamelib::members::GameHUD::zoomScrollBounds);
    if (multiTouch(self)) {
        // The release is listened for on the module, not on the holder, so lifting the finger away
        // from the row still ends the drag.
        call(t, moduleOf(self), "addEventListener", { textAtom(t, "touchEnd"), release });
        // The touch's ID is kept because the release handler hands it back to stopTouchDrag and
        // does not read its own event.
        hud.setZoomTouchPointID(numberOf(t, p_event, "touchPointID"));
        // The false argument keeps the holder's offset from the finger; with true its origin would
        // jump to the touch point.
        call(t, holder, "startTouchDrag", { get(t, p_event, "touchPointID"), kFalseAtom, bounds });
    } else {
        call(t, moduleOf(self), "addEventListener", { textAtom(t, "mouseUp"), release });
        call(t, holder, "startDrag", { kFalseAtom, bounds });
    }
}

// The listener comes off first, so one press gets one release. The start position and the distance
// moved are left as they stand and can still be read after the drag.
void releaseScrollZoomedTickets(ScriptObject* self, Atom p_arg0)
{
    Toplevel* t = self->toplevel();
    Hud hud(self);
    const bool touch = multiTouch(self);
    call(t, moduleOf(self), "removeEventListener",
        { textAtom(t, touch ? "touchEnd" : "mouseUp"),
            game::method(t, self->toAtom(), gamelib::members::GameHUD::releaseScrollZoomedTickets) });
    const Atom holder = child(self, "zoomholder");
    if (touch)
        call(t, holder, "stopTouchDrag", { number(t, hud.zoomTouchPointID()) });
    else
        call(t, holder, "stopDrag");
    hud.setIsDraggingZoom(false);
}

// All four stations go quiet before any of them starts pausing. The click sound follows the
// quieting, and the menu opens last.
void clickPause(ScriptObject* self, Atom p_arg0)
{
    eachPausedStation(self, gamelib::members::any::quietSoundWhenPaused, { kTrueAtom });
    eachPausedStation(self, gamelib::members::any::handleStartPausing);
    playSound(self, "buttonclick.wav");
    call(self->toplevel(), moduleOf(self), gamelib::members::GameModule::showMenuScreen);
}

// The stations' sounds and timers resume, and the music of the station on
// show plays again.
void closedMenu(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    try {
        // These two passes answer the two in clickPause, in the same order: sounds first, then the
        // pause handling.
        eachPausedStation(self, gamelib::members::any::resumeSoundAfterPaused);
        eachPausedStation(self, gamelib::members::any::handleFinishPausing);
        const auto shown = [&](const char* station) {
            return isTrue(get(t, moduleField(self, station), gamelib::members::any::isActive));
        };
        // The first active screen in the chain decides the music, so the order screens win over
        // the bake station. If none of those tested is active, this stays null and the music is
        // left alone.
        const char* music = nullptr;
        if (shown(gamelib::members::GameModule::orderScreen)
            || shown(gamelib::members::GameModule::takeOrderScreen)
            || shown(gamelib::members::GameModule::diningTakeOrderScreen))
            music = "order";
        else if (shown(gamelib::members::GameModule::bakeScreen))
            music = "grill";
        else if (shown(gamelib::members::GameModule::buildScreen))
            music = "build";
        else if (shown(gamelib::members::GameModule::doughScreen))
            music = "other";
        if (music)
            call(t, moduleField(self, gamelib::members::GameModule::soundManager),
                gamelib::members::SoundManager::switchMusic, { textAtom(t, music) });
    } catch (const ScriptException& e) {
        // An ordinary script error ends the resuming at the step where it arose and goes no
        // further than this handler. An uncatchable one has to pass on to the VM.
        if (e.isUncatchable())
            throw;
    }
}

void clickSpecial(ScriptObject* self, Atom p_arg0)
{
    Toplevel* t = self->toplevel();
    game::logDebug(t, game::text(t, "CLICK SPECIAL"));
    // Both station buttons hidden: a switch runs, or a scene without them.
    if (!isTrue(get(t, child(self, "station_left_btn"), "visible"))
        && !isTrue(get(t, child(self, "station_right_btn"), "visible")))
        return;
    playSound(self, "buttonclick.wav");
    // The popup is asked for before the hint is dealt with, so the hint does not hold it up.
    call(t, moduleOf(self), gamelib::members::GameModule::showSpecialPopup, { kTrueAtom });
    String* shown = Hud(self).whichContextTraining();
    if (isText(t, shown ? shown->toAtom() : kNullAtom, "cheatsheet")) {
        // The "cheatsheet" hint leaves the display before it is recorded, the reverse of the order
        // in finishHint, which is why that helper is not a drop-in replacement here.
        call(t, self->toAtom(), gamelib::members::GameHUD::removeContextTraining, { kNullAtom });
        call(t, moduleField(self, gamelib::members::GameModule::userData),
            gamelib::members::UserData::setTrained, { textAtom(t, "cheatsheet") });
    }
}

} // namespace hudtickets

// The GameHUD_ functions from here on are thin entry points: each passes its arguments to the
// hudtickets function of the same name and has no use for the MethodEnv.
void GameHUD_clickTicketRight(ScriptObject* self, Atom p_arg0, MethodEnv*)
{
    hudtickets::clickTicketRight(self, p_arg0);
}

void GameHUD_clickTicketLeft(ScriptObject* self, Atom p_arg0, MethodEnv*)
{
    hudtickets::clickTicketLeft(self, p_arg0);
}

void GameHUD_changeActiveTicket(ScriptObject* self, double p_direction, bool p_force, MethodEnv*)
{
    hudtickets::changeActiveTicket(self, p_direction, p_force);
}

void GameHUD_clickZoomTickets(ScriptObject* self, Atom p_arg0, MethodEnv*)
{
    hudtickets::clickZoomTickets(self, p_arg0);
}

void GameHUD_closeZoomTickets(ScriptObject* self, MethodEnv*)
{
    hudtickets::closeZoomTickets(self);
}

void GameHUD_clickScrollZoomedTickets(ScriptObject* self, Atom p_event, MethodEnv*)
{
    hudtickets::clickScrollZoomedTickets(self, p_event);
}

void GameHUD_releaseScrollZoomedTickets(ScriptObject* self, Atom p_arg0, MethodEnv*)
{
    hudtickets::releaseScrollZoomedTickets(self, p_arg0);
}

void GameHUD_clickPause(ScriptObject* self, Atom p_arg0, MethodEnv*)
{
    hudtickets::clickPause(self, p_arg0);
}

void GameHUD_closedMenu(ScriptObject* self, MethodEnv*)
{
    hudtickets::closedMenu(self);
}

void GameHUD_clickSpecial(ScriptObject* self, Atom p_arg0, MethodEnv*)
{
    hudtickets::clickSpecial(self, p_arg0);
}

} // namespace tvmplus
