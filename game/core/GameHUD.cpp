// game/core/GameHUD.cpp: the heads-up display of a working day: its clip on
// the overlay layer, the layout that follows every screen fit, its start
// (the order station at once) and the per-frame slides of the side tray,
// the top panel, the tip jar, the game-ticket meter and the phone.
#include "gen/game/GameHUD.h"
#include "game/core/GameHUDParts.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "game/core/StreetBackdrop.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::method;
using game::number;
using game::set;
using game::textAtom;

namespace gamehud {

// Gives a null atom once the gameObj slot is empty, which is how destroy leaves it, so anything
// that needs the module has to run before that.
Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Hud(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

// Looks a part up by name on the clip held in the slot, so setupScreen must store the new clip
// before its first use. updateLayout tests the clip before it comes here.
Atom child(Toplevel* t, ScriptObject* self, const char* name)
{
    MovieClipObject* clip = Hud(self).clip();
    return get(t, clip ? clip->toAtom() : kNullAtom, name);
}

using game::numberAt;

// The flag is read again at each call, so listen and unlisten name the same event only while
// isMultiTouch keeps the value it had during setup.
Atom pressEvent(Toplevel* t, ScriptObject* self)
{
    const Atom module = moduleOf(self);
    return textAtom(t,
        get(t, module, gamelib::members::GameModule::isMultiTouch) == kTrueAtom ? "touchBegin" : "mouseDown");
}

// The handler is a member name that is resolved to a method of this object. unlisten builds the
// same pair of event and method, which is what a removal has to match.
void listen(Toplevel* t, ScriptObject* self, Atom target, const char* handler)
{
    call(t, target, "addEventListener", { pressEvent(t, self), method(t, self->toAtom(), handler) });
}

void unlisten(Toplevel* t, ScriptObject* self, Atom target, const char* handler)
{
    call(t, target, "removeEventListener", { pressEvent(t, self), method(t, self->toAtom(), handler) });
}

void show(Toplevel* t, Atom clip, bool visible)
{
    set(t, clip, "visible", visible ? kTrueAtom : kFalseAtom);
}

// Both flags are needed: mouseEnabled covers the clip itself and mouseChildren what lies inside
// it. With both off, presses go to whatever is underneath.
void mouseOff(Toplevel* t, Atom clip)
{
    set(t, clip, "mouseEnabled", kFalseAtom);
    set(t, clip, "mouseChildren", kFalseAtom);
}

// The press listeners of the display's own buttons, and of the skip
// controls; destroy removes them all.
constexpr struct {
    // One or two names, followed down from the clip. A null second name means the button sits
    // directly on it, while skiptraining_popup then yes_btn reaches a button inside the popup.
    const char* path[2];
    const char* handler;
} kPresses[] = {
    { { "station_left_btn", nullptr }, gamelib::members::GameHUD::clickStationLeft },
    { { "station_right_btn", nullptr }, gamelib::members::GameHUD::clickStationRight },
    { { "ticket_left_btn", nullptr }, gamelib::members::GameHUD::clickTicketLeft },
    { { "ticket_right_btn", nullptr }, gamelib::members::GameHUD::clickTicketRight },
    { { "pause_btn", nullptr }, gamelib::members::GameHUD::clickPause },
    { { "special_btn", nullptr }, gamelib::members::GameHUD::clickSpecial },
    { { "skiptraining_btn", nullptr }, gamelib::members::GameHUD::clickSkipTraining },
    { { "skiptraining_popup", "yes_btn" }, gamelib::members::GameHUD::clickSkipTrainingYes },
    { { "skiptraining_popup", "no_btn" }, gamelib::members::GameHUD::clickSkipTrainingNo },
    { { "toppanel", nullptr }, gamelib::members::GameHUD::clickZoomTickets },
};

Atom pressTarget(Toplevel* t, ScriptObject* self, const char* const path[2])
{
    const Atom first = child(t, self, path[0]);
    return path[1] ? get(t, first, path[1]) : first;
}

// The x of each element for the narrowest, middle and widest screen.
constexpr struct {
    const char* name;
    // The left and right switch buttons mirror each other: in each column their x values add up to
    // 480, as in -39 + 519 and -107 + 587. Change one side and the other has to change with it.
    double narrow, middle, wide;
} kLayout[] = {
    { "station_left_btn", -39, -84, -107 },
    { "ticket_left_btn", -39, -84, -107 },
    { "station_right_btn", 519, 564, 587 },
    { "ticket_right_btn", 519, 564, 587 },
    { "pause_btn", 104, 81, 69 },
    { "special_btn", 378, 400, 411 },
    { "point_order", 130, 110, 90 },
    { "point_dough", 203, 197, 190 },
    { "point_bake", 277, 283, 290 },
    { "point_build", 350, 370, 390 },
    { "tipjar", 434, 479, 504 },
    { "ticketmeter", 0, -45, -85 },
    { "phone", 60, 18, -37 },
};

// CoordUtility.getX settles the value from the three candidates. The result is not kept here, so
// updateLayout asks again for each element whenever it runs.
double xFor(Toplevel* t, double narrow, double middle, double wide)
{
    return t->core()->atomToNumber(call(t, game::definition(t, "quillane.api.utils.CoordUtility"),
        gamelib::members::CoordUtility::getX, { number(t, narrow), number(t, middle), number(t, wide) }));
}

// One frame of a slide toward target: half the way, then a snap once
// within 1. Says whether it snapped.
bool slideY(Toplevel* t, Atom clip, double target)
{
    // From 0 toward 100 the calls give 50, 75, 87.5, 93.75, 96.875 and 98.4375; the seventh leaves
    // 0.78 to go and snaps to 100.
    double y = numberAt(t, clip, "y");
    y += (target - y) * 0.5;
    // Tested after the half step. Halving alone would only creep closer to the target, and
    // slideInOut depends on the exact value to know that a slide is over.
    const bool snapped = std::fabs(target - y) <= 1;
    set(t, clip, "y", number(t, snapped ? target : y));
    return snapped;
}

// A panel that slides in to activeY while active and out to offscreenY
// (hidden there) while not; onHidden runs on the frame it disappears.
template <class OnHidden>
void slideInOut(Toplevel* t, Atom clip, bool active, double activeY, double offscreenY, OnHidden onHidden)
{
    // y grows downward and these panels rest below the screen, so activeY is expected to be the
    // smaller value. With the two swapped, neither branch would slide the panel the right way.
    const double y = numberAt(t, clip, "y");
    if (active) {
        // False once the panel has snapped to activeY, so a panel at rest is neither moved nor
        // shown again.
        if (activeY < y) {
            if (get(t, clip, "visible") != kTrueAtom)
                show(t, clip, true);
            slideY(t, clip, activeY);
        }
    } else if (y < offscreenY && slideY(t, clip, offscreenY)) {
        // The snap has just put y at offscreenY, which makes the outer test fail on later frames.
        // Hiding and onHidden therefore happen once for each slide out.
        show(t, clip, false);
        onHidden();
    }
}

// A station not set yet matches no name, so updateHUD then treats the display as not serving.
bool stationIs(ScriptObject* self, const char* name)
{
    String* station = Hud(self).currentStation();
    return station && is(station, name);
}

} // namespace gamehud

void GameHUD_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // Has to come before setupScreen, which reaches the overlay layer, the user data and the press
    // event through this slot.
    gamehud::Hud(self).setGameObj(p_gameObj);
    call(self->toplevel(), self->toAtom(), gamelib::members::GameHUD::setupScreen);
}

// The order matters: the clip is stored first because child() reads it, the parts are put in their
// resting state, the layout is run, and the tutorial overlay comes last because it copies a
// laid-out position.
void GameHUD_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace gamehud;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    Hud hud(self);
    // The clip over every station; the switch buttons start hidden.
    const Atom clip = construct(t, "hudMC");
    set(t, me, gamelib::members::GameHUD::clip, clip);
    set(t, clip, "mouseEnabled", kFalseAtom);
    call(t, get(t, module, gamelib::members::GameModule::gameOverlay), "addChild", { clip });
    // A button given a listener in this method also needs a row in kPresses, because destroy works
    // from that table and not from these calls.
    listen(t, self, child(t, self, "station_left_btn"), gamelib::members::GameHUD::clickStationLeft);
    listen(t, self, child(t, self, "station_right_btn"), gamelib::members::GameHUD::clickStationRight);
    call(t, me, gamelib::members::GameHUD::updateStationButtons);
    // The markers' alerts, the ticket buttons, pause, special, the top
    // panel and the zoom view.
    for (const char* marker : { "point_order", "point_bake" }) {
        const Atom alert = get(t, child(t, self, marker), "alert");
        // Hiding a clip does not halt its timeline, so the alert is stopped as well.
        call(t, alert, "stop");
        show(t, alert, false);
    }
    listen(t, self, child(t, self, "ticket_left_btn"), gamelib::members::GameHUD::clickTicketLeft);
    listen(t, self, child(t, self, "ticket_right_btn"), gamelib::members::GameHUD::clickTicketRight);
    show(t, get(t, get(t, child(t, self, "toppanel"), "inside"), "hilitearrow"), false);
    listen(t, self, child(t, self, "pause_btn"), gamelib::members::GameHUD::clickPause);
    listen(t, self, child(t, self, "special_btn"), gamelib::members::GameHUD::clickSpecial);
    listen(t, self, child(t, self, "toppanel"), gamelib::members::GameHUD::clickZoomTickets);
    show(t, child(t, self, "zoomholder"), false);
    set(t, me, gamelib::members::GameHUD::zoomScrollBounds, construct(t, "vexa.geom.Rectangle"));
    // The tip jar, the meter and the phone wait below the screen.
    const Atom tipjar = child(t, self, "tipjar");
    call(t, tipjar, "gotoAndStop", { intToAtom(1) });
    const Atom tipsInside = get(t, tipjar, "inside");
    // Nested clips run timelines of their own; stopping the jar does not stop the tips and coins
    // inside it.
    call(t, get(t, tipsInside, "tips"), "gotoAndStop", { intToAtom(1) });
    call(t, get(t, tipsInside, "coins"), "gotoAndStop", { intToAtom(1) });
    set(t, tipjar, "y", number(t, hud.tipjarOffscreenY()));
    // Hidden to agree with its offscreen y. slideInOut turns it visible again when the jar becomes
    // active and starts to rise.
    show(t, tipjar, false);
    mouseOff(t, tipjar);
    const Atom meter = child(t, self, "ticketmeter");
    // All three start dimmed to half; updateHUD sets a ticket to full alpha on the frame it is
    // awarded.
    for (const char* ticket : { "ticket1", "ticket2", "ticket3" })
        set(t, get(t, meter, ticket), "alpha", number(t, 0.5));
    set(t, get(t, meter, "bar"), "scaleX", intToAtom(1));
    set(t, meter, "y", number(t, hud.ticketmeterOffscreenY()));
    show(t, meter, false);
    mouseOff(t, meter);
    const Atom phone = child(t, self, gamelib::members::customerMC::phone);
    call(t, phone, "gotoAndStop", { intToAtom(1) });
    set(t, phone, "y", number(t, hud.phoneOffscreenY()));
    show(t, phone, false);
    mouseOff(t, phone);
    // The phone works only from the hiring day on.
    const Atom userData = get(t, module, gamelib::members::GameModule::userData);
    const Atom hireDay
        = get(t, game::definition(t, "verodIred.data.GameData"), gamelib::members::GameData::DAY_TO_HIRE);
    // The hiring day itself counts, as the test is at-or-after. updateHUD reads this stored flag
    // and leaves the phone alone while it is false, so the phone stays hidden as set above.
    hud.setCanUsePhone(t->core()->atomToNumber(call(t, userData, gamelib::members::UserData::getDay))
        >= t->core()->atomToNumber(hireDay));
    // Laid out now and on each resize.
    call(t, me, gamelib::members::GameHUD::updateLayout, { kNullAtom });
    call(t, get(t, module, gamelib::members::GameModule::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::GameHUD::updateLayout) });
    // The tutorial's overlay and skip controls on its day only.
    const Atom popup = child(t, self, "skiptraining_popup");
    const Atom skip = child(t, self, "skiptraining_btn");
    // Both must hold: the first day, and training still on. Otherwise the skip button and its
    // popup are hidden and no overlay is made.
    if (numberAt(t, userData, gamelib::members::UserData::currentDay) == 1
        && get(t, module, gamelib::members::GameModule::training) == kTrueAtom) {
        const Atom overlay = construct(t, "trainingMC");
        set(t, me, gamelib::members::GameHUD::trainingClip, overlay);
        call(t, clip, "addChild", { overlay });
        // The overlay is added last and so lies on top of the buttons; without this it would take
        // the presses meant for them.
        mouseOff(t, overlay);
        call(t, overlay, "gotoAndStop", { intToAtom(1) });
        // getChildByName gives null when there is no such child, hence the test. The x copied is
        // the one updateLayout has just set, so this must stay after that call.
        const Atom align = call(t, overlay, "getChildByName", { textAtom(t, "align_rightbutton") });
        if (!atomIsNullOrUndefined(align))
            set(t, align, "x", get(t, child(t, self, "ticket_right_btn"), "x"));
        call(t, overlay, "addEventListener",
            { textAtom(t, "enterFrame"), method(t, module, gamelib::members::GameModule::animateTraining) });
        show(t, skip, true);
        show(t, popup, false);
        listen(t, self, skip, gamelib::members::GameHUD::clickSkipTraining);
        listen(t, self, get(t, popup, "yes_btn"), gamelib::members::GameHUD::clickSkipTrainingYes);
        listen(t, self, get(t, popup, "no_btn"), gamelib::members::GameHUD::clickSkipTrainingNo);
    } else {
        show(t, skip, false);
        show(t, popup, false);
        mouseOff(t, popup);
    }
}

void GameHUD_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace gamehud;
    Toplevel* t = self->toplevel();
    Hud hud(self);
    // Covers a call that arrives when there is no clip, as after destroy has cleared the slot.
    if (!hud.clip())
        return;
    for (const auto& element : kLayout)
        set(t, child(t, self, element.name), "x",
            number(t, xFor(t, element.narrow, element.middle, element.wide)));
    set(t, child(t, self, "skiptraining_btn"), "x", get(t, child(t, self, "special_btn"), "x"));
    // Kept in the slot as the tray's resting place, which updateHUD slides back to. A resize while
    // serving puts the tray at rest at once, and the following frames slide it out again.
    hud.setSideTrayX(xFor(t, 519, 564, 587));
    set(t, child(t, self, "sidetray"), "x", number(t, hud.sideTrayX()));
    MovieClipObject* module = hud.gameObj();
    if (module && gamelib::GameModuleSlotsAccess<>(module).training() && hud.trainingClip())
        call(t, module->toAtom(), gamelib::members::GameModule::alignTrainingElements);
}

void GameHUD_startHUD(ScriptObject* self, MethodEnv*)
{
    using namespace gamehud;
    Toplevel* t = self->toplevel();
    const Atom userData = get(t, moduleOf(self), gamelib::members::GameModule::userData);
    // Zero is a valid special, so the button is hidden only for values of -1 and below.
    show(t, child(t, self, "special_btn"),
        numberAt(t, userData, gamelib::members::UserData::currentSpecial) > -1);
    call(t, self->toAtom(), gamelib::members::GameHUD::startTransition,
        { textAtom(t, "order"), intToAtom(-1) });
}

// Called by gameCycle on each frame that is not paused. The steps are fixed amounts per call, so
// the slides speed up or slow down with the frame rate and freeze during a pause.
void GameHUD_updateHUD(ScriptObject* self, MethodEnv*)
{
    using namespace gamehud;
    Toplevel* t = self->toplevel();
    Hud hud(self);
    const Atom module = moduleOf(self);
    // The side tray leaves while serving and comes back elsewhere, unless
    // the day has run out of customers and tickets.
    const Atom tray = child(t, self, "sidetray");
    double trayX = numberAt(t, tray, "x");
    if (stationIs(self, "giveOrder") || stationIs(self, "diningGiveOrder")) {
        // The limit is tested before the step, so the tray may stop up to 15 past it: at 149
        // beyond OFFSCREEN_RIGHT it still moves, to 164.
        if (trayX < numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT) + 150)
            set(t, tray, "x", number(t, trayX + 15));
    } else if (!(call(t, get(t, module, gamelib::members::GameModule::customerManager),
                     gamelib::members::CustomerManager::outOfCustomers, { kTrueAtom })
                       == kTrueAtom
                   && call(t, get(t, module, gamelib::members::GameModule::ticketManager),
                          gamelib::members::TicketManager::outOfTickets)
                       == kTrueAtom)) {
        // The step is clamped at the resting place: with rest at 519, a tray at 530 would go to
        // 515 and is set to 519. A tray left of its rest jumps straight there.
        if (trayX != hud.sideTrayX()) {
            if (trayX > hud.sideTrayX())
                trayX -= 15;
            if (trayX < hud.sideTrayX())
                trayX = hud.sideTrayX();
            set(t, tray, "x", number(t, trayX));
        }
    }
    // The top panel drops 6 a frame while its inside rises 18.
    const Atom panel = child(t, self, "toppanel");
    const Atom inside = get(t, panel, "inside");
    const double panelY = numberAt(t, panel, "y");
    const Atom zoom = child(t, self, "zoomholder");
    if (hud.isZoomMode()) {
        // From -30 the panel takes five frames to reach 0 while the inside goes from 0 to -90. The
        // next frame pins both to exact values, so an interrupted slide cannot leave them out of
        // step.
        if (panelY < 0) {
            set(t, panel, "y", number(t, panelY + 6));
            set(t, inside, "y", number(t, numberAt(t, inside, "y") - 18));
        } else {
            set(t, panel, "y", intToAtom(0));
            set(t, inside, "y", intToAtom(-90));
        }
        if (hud.isDraggingZoom()) {
            // Only the greatest distance from the start of the drag is kept, so dragging back to
            // where it began does not lower it.
            const double moved = std::fabs(numberAt(t, zoom, "x") - hud.zoomClickStartX());
            if (moved > hud.zoomMovedX())
                hud.setZoomMovedX(moved);
        }
    } else {
        if (panelY > -30) {
            set(t, panel, "y", number(t, panelY - 6));
            set(t, inside, "y", number(t, numberAt(t, inside, "y") + 18));
        } else {
            set(t, panel, "y", intToAtom(-30));
            set(t, inside, "y", intToAtom(0));
        }
        // The view stays visible after zoom mode ends for as long as it still holds children.
        if (numberAt(t, zoom, "numChildren") == 0 && get(t, zoom, "visible") == kTrueAtom)
            show(t, zoom, false);
    }
    // The tip jar and the meter.
    slideInOut(t, child(t, self, "tipjar"), hud.isTipjarActive(), hud.tipjarActiveY(), hud.tipjarOffscreenY(),
        [] {});
    const Atom meter = child(t, self, "ticketmeter");
    slideInOut(
        t, meter, hud.isTicketMeterActive(), hud.ticketmeterActiveY(), hud.ticketmeterOffscreenY(), [] {});
    // The meter's bar shrinks toward its target and awards at most one
    // game ticket a frame as it passes each third.
    if (hud.isTicketMeterActive() && hud.shouldAnimateTicketMeter()) {
        const Atom bar = get(t, meter, "bar");
        // The bar runs backward: 0 percent leaves it at full scale 1, 50 gives 0.5 and 100 gives
        // 0.
        const double target = 1 - hud.targetTicketMeterPercent() / 100;
        double scale = numberAt(t, bar, "scaleX");
        if (scale > target) {
            scale -= hud.ticketMeterSpeed();
            if (scale <= target)
                scale = target;
            set(t, bar, "scaleX", number(t, scale));
        } else {
            // Cleared on the frame after the bar arrives, and the award test below still runs on
            // that frame. With steps of 0.5 toward 0, the bar reads 0.5, 0 and 0 again, which
            // leaves three frames for three tickets, provided each award raises the count.
            hud.setShouldAnimateTicketMeter(false);
        }
        const Atom userData = get(t, module, gamelib::members::GameModule::userData);
        const double earned = numberAt(t, userData, gamelib::members::UserData::todayNaturalTickets);
        const char* ticket = nullptr;
        // The count of tickets earned keeps a third from paying twice. At 0.6 with none earned,
        // ticket1 is picked; at 0.3 with one earned, the first test fails on the count and ticket2
        // is picked.
        if (scale <= 0.666 && earned < 1)
            ticket = "ticket1";
        else if (scale <= 0.333 && earned < 2)
            ticket = "ticket2";
        else if (scale <= 0 && earned < 3)
            ticket = "ticket3";
        if (ticket) {
            call(t, userData, gamelib::members::UserData::earnExtraDailyTicket, { intToAtom(1), kFalseAtom });
            const Atom clip = get(t, meter, ticket);
            set(t, clip, "alpha", intToAtom(1));
            const Atom fireworks = get(t, meter, "fireworks");
            set(t, fireworks, "x", number(t, numberAt(t, clip, "x") + numberAt(t, clip, "width") / 2));
            call(t, fireworks, "gotoAndPlay", { intToAtom(2) });
        }
    }
    // The phone, on the days it works.
    if (hud.canUsePhone()) {
        const Atom phone = child(t, self, gamelib::members::customerMC::phone);
        // The phone goes back to its first frame only once hidden, so the change is not seen. The
        // callback runs inside this call, so capturing locals by reference is sound.
        slideInOut(t, phone, hud.isPhoneActive(), hud.phoneActiveY(), hud.phoneOffscreenY(),
            [&] { call(t, phone, "gotoAndStop", { intToAtom(1) }); });
    }
}

void GameHUD_destroy(ScriptObject* self, MethodEnv* env)
{
    using namespace gamehud;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    BodyScope s(env);
    // Grouped so that an error in these steps is caught here and the clip is still taken down
    // below.
    s.tryCatch([&] {
        call(t, get(t, module, gamelib::members::GameModule::apiHelper), "removeEventListener",
            { textAtom(t, "screenResized"), method(t, me, gamelib::members::GameHUD::updateLayout) });
        set(t, get(t, module, gamelib::members::GameModule::gameStage), "mouseChildren", kTrueAtom);
        call(t, me, gamelib::members::GameHUD::removeContextTraining, { kNullAtom });
        // Needs the clip and the module still in their slots. On days without the tutorial the
        // skip controls were never listened to, and removing a listener that was not added does
        // nothing.
        for (const auto& press : kPresses)
            unlisten(t, self, pressTarget(t, self, press.path), press.handler);
    });
    Hud hud(self);
    if (MovieClipObject* overlay = hud.trainingClip()) {
        // The overlay is a child of the clip, so it is taken off before the clip's slot is
        // cleared.
        call(t, get(t, me, gamelib::members::GameHUD::clip), "removeChild", { overlay->toAtom() });
        set(t, me, gamelib::members::GameHUD::trainingClip, kNullAtom);
    }
    // A closing street drawn ahead and not taken.
    game::dropClosingStreetAhead(t, self);
    call(t, get(t, module, gamelib::members::GameModule::gameOverlay), "removeChild",
        { get(t, me, gamelib::members::GameHUD::clip) });
    set(t, me, gamelib::members::GameHUD::clip, kNullAtom);
    // Cleared last, because moduleOf and the press event used by unlisten both go through this
    // slot.
    hud.setGameObj(nullptr);
}

} // namespace tvmplus
