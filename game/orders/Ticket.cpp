// game/orders/Ticket.cpp: the paper ticket of one order. Its large face
// (ticketMC) hangs on the display's side tray, spreads out in the zoom row
// and is dragged onto the sundae being built; its small face
// (hud_smallticket) is a numbered tab on the top panel. While the customer
// speaks, its panels are revealed one by one; then it is baked into one
// picture (TicketPanels.cpp draws and bakes; this file moves and drags).
#include "gen/game/Ticket.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "game/orders/OrderParts.h"
#include "game/orders/TicketParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cmath>

namespace tvmplus {

namespace ticketparts {

using game::call;
using game::get;
using game::number;
using game::set;
using game::textAtom;

// A null pointer becomes kNullAtom, so an empty slot can go straight into the lookups below and
// atoms can be compared with == for identity.
Atom atomOf(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

// Once destroy has emptied the gameObj slot this gives kNullAtom.
Atom moduleOf(ScriptObject* self)
{
    return atomOf(Slots(self).gameObj());
}

// The field is looked up by name at each call and nothing is cached, so a changed screen, station
// or manager is seen at the next read.
Atom moduleField(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), moduleOf(self), name);
}

// The path is module, hud, clip, then the named child. The callers use it for the top panel, the
// side tray and the zoom holder.
Atom hudChild(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    return get(
        t, get(t, moduleField(self, gamelib::members::GameModule::hud), gamelib::members::any::clip), name);
}

Atom tabRow(ScriptObject* self)
{
    return get(self->toplevel(), hudChild(self, "toppanel"), "inside");
}

void place(Toplevel* t, Atom object, double x, double y)
{
    set(t, object, "x", number(t, x));
    set(t, object, "y", number(t, y));
}

// Without a module the answer is false, which selects the mouse events.
bool multiTouch(ScriptObject* self)
{
    MovieClipObject* module = Slots(self).gameObj();
    return module && gamelib::GameModuleSlotsAccess<>(module).isMultiTouch();
}

// A listener is only removed under the name it was added with. The name is worked out afresh on
// both occasions, so multiTouch has to give the same answer at both.
const char* pressEvent(ScriptObject* self)
{
    return multiTouch(self) ? "touchBegin" : "mouseDown";
}

const char* releaseEvent(ScriptObject* self)
{
    return multiTouch(self) ? "touchEnd" : "mouseUp";
}

void playSound(ScriptObject* self, std::string_view name)
{
    call(self->toplevel(), moduleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(self->toplevel(), name) });
}

// Compares by value through the core, since two strings with the same text need not be the same
// atom; a plain == could miss a match.
bool currentStationIs(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    const Atom station = get(
        t, moduleField(self, gamelib::members::GameModule::hud), gamelib::members::GameHUD::currentStation);
    return t->core()->equals(station, textAtom(t, name)) == kTrueAtom;
}

// The highlight arrow over this ticket's tab, on top of the tab row.
void pointArrowAtTab(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom row = tabRow(self);
    const Atom arrow = get(t, row, "hilitearrow");
    set(t, arrow, "visible", kTrueAtom);
    set(t, arrow, "x", get(t, atomOf(Slots(self).smallClip()), "x"));
    // The top place is index numChildren - 1: with 6 children the arrow goes to 5. Tabs added
    // later by setupTicket land above the arrow, so it has to be raised again each time. The arrow
    // must already be a child of the row.
    call(t, row, "setChildIndex", { arrow, number(t, numberOf(t, row, "numChildren") - 1) });
}

// An identity test: the manager's hangerTicket field names one ticket at a time, and this asks
// whether it is this very object.
bool isHangerTicket(ScriptObject* self)
{
    return get(self->toplevel(), moduleField(self, gamelib::members::GameModule::ticketManager),
               gamelib::members::TicketManager::hangerTicket)
        == self->toAtom();
}

// Expects gameObj, customerType and ticketNumber to be in their slots already; the order lookup,
// both number texts and the tab's place are all built from them.
void setupTicket(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    // The customer's order.
    const Atom order = call(t, moduleField(self, gamelib::members::GameModule::customerData),
        gamelib::members::CustomerData::getCustomerOrderData,
        { number(t, slots.customerType()), number(t, -1) });
    // Kept for the ticket's whole life, since moveToHanger reads isSpecial from it at each
    // arrival. The array form of the same order goes into its own slot next to it.
    slots.setOrderData(game::objectOf(order));
    slots.setOrder(static_cast<ArrayObject*>(
        game::objectOf(call(t, order, gamelib::members::CustomerOrder::getOrderAsArray))));
    // The ticket's clip with its number.
    const Atom number_ = textOf(t, number(t, slots.ticketNumber()));
    const Atom clip = game::construct(t, "ticketMC");
    // The clip goes into its slot before createOrderPanels is called, so that method can find it
    // there.
    slots.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    set(t, get(t, clip, "number_txt"), "text", number_);
    slots.setIsDrawingOrder(true);
    call(t, self->toAtom(), gamelib::members::Ticket::createOrderPanels);
    // The small tab on the rail.
    const Atom tab = game::construct(t, "hud_smallticket");
    slots.setSmallClip(static_cast<MovieClipObject*>(game::objectOf(tab)));
    set(t, get(t, get(t, tab, "num"), "number_txt"), "text", number_);
    call(t, tabRow(self), "addChild", { tab });
    // Ticket 1 sits at lineX and each later number one lineSpacing further: with lineX 50 and
    // spacing 30, ticket 4 lands at 50 + 3 * 30 = 140. The tab starts in the lowered position;
    // moveToHanger raises it.
    place(t, tab, slots.lineX() + (slots.ticketNumber() - 1) * slots.lineSpacing(), slots.lineDownY());
    // A press on the ticket picks it up.
    call(t, clip, "addEventListener",
        { textAtom(t, pressEvent(self)),
            game::method(t, self->toAtom(), gamelib::members::Ticket::clickTicket) });
}

void drawTicketDetails(ScriptObject* self, double p_panel)
{
    // The panel number is a zero-based index into panelParts. It passes through atomToInt32, so a
    // fraction is cut off (2.7 picks panel 2). The method only ever shows a panel; it hides none.
    Toplevel* t = self->toplevel();
    ScriptObject* panels = Slots(self).panelParts();
    set(t, game::elementAt(t, atomOf(panels), uint32_t(t->core()->atomToInt32(number(t, p_panel)))),
        "visible", kTrueAtom);
}

// Onto the hanger from its right; at once puts it there without the slide.
void moveToHanger(ScriptObject* self, bool p_atOnce)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    // Nothing slides here. The flags and the target tell updateTicket where to take the clip on
    // the following frames, and which clean-up to do on arrival.
    slots.setIsMoving(true);
    slots.setIsMovingToHanger(true);
    slots.setIsLeavingHanger(false);
    slots.setTargetX(slots.hangerX());
    slots.setTargetY(slots.hangerY());
    const Atom clip = atomOf(slots.clip());
    const Atom tray = hudChild(self, "sidetray");
    // addChild on a clip that is already in the tray would lift it above its siblings, so it is
    // only called when the parent differs. A ticket back from the zoom row or from a line without
    // a parent is put in here.
    if (get(t, clip, "parent") != tray)
        call(t, tray, "addChild", { clip });
    // With p_atOnce the clip already stands on its target. Otherwise it starts off screen at the
    // same height, so the slide is purely horizontal.
    place(t, clip, p_atOnce ? slots.hangerX() : slots.hangerOffscreenX(), slots.hangerY());
    set(t, atomOf(slots.smallClip()), "y", number(t, slots.lineUpY()));
    pointArrowAtTab(self);
    // A special's ticket at a station that makes it explains the cheat sheet
    // once; any other arrival runs the usual hint check.
    const bool special = get(t, atomOf(slots.orderData()), gamelib::members::any::isSpecial) == kTrueAtom;
    // The tests run from left to right, so hasTrained is only asked for a special at the dough or
    // build station. When the cheat sheet has been explained before, control falls to the usual
    // check in the else branch.
    if ((currentStationIs(self, "dough") || currentStationIs(self, "build")) && special
        && call(t, moduleField(self, gamelib::members::GameModule::userData),
               gamelib::members::UserData::hasTrained, { textAtom(t, "cheatsheet") })
            != kTrueAtom)
        call(t, moduleField(self, gamelib::members::GameModule::hud),
            gamelib::members::any::showContextTraining, { textAtom(t, "cheatsheet") });
    else
        call(t, moduleOf(self), gamelib::members::GameModule::checkForContextualTraining, { kTrueAtom });
}

// Off the hanger to its right; with tabOnly only the tab drops back.
void moveToLine(ScriptObject* self, bool p_tabOnly)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    // The tab-only form serves selectZoomedTicket: there the large clip is in the zoom row and
    // hideZoom will steer it, so its target and flags must not be touched.
    if (!p_tabOnly) {
        slots.setIsMoving(true);
        slots.setIsMovingToHanger(false);
        // This flag makes updateTicket take the clip out of the side tray once it has reached the
        // off-screen point.
        slots.setIsLeavingHanger(true);
        slots.setTargetX(slots.hangerOffscreenX());
        slots.setTargetY(slots.hangerY());
    }
    set(t, atomOf(slots.smallClip()), "y", number(t, slots.lineDownY()));
}

void returnToHanger(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    slots.setIsMoving(true);
    slots.setTargetX(slots.hangerX());
    slots.setTargetY(slots.hangerY());
    slots.setIsLeavingHanger(false);
    // Besides steering the slide, this flag keeps the distance-based scaling in updateTicket
    // running, so a ticket dropped near the sundae grows back as it flies away. On arrival the
    // scale is set to exactly 1.
    slots.setIsReturningToHanger(true);
    slots.setIsMovingToHanger(false);
    const Atom clip = atomOf(slots.clip());
    const Atom tray = hudChild(self, "sidetray");
    if (get(t, clip, "parent") != tray)
        call(t, tray, "addChild", { clip });
}

// Onto the sundae's ticket holder, at the tray's on-screen scale whatever
// the sundae's; the sundae then leaves for serving.
void moveToTray(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom order = get(t, moduleField(self, gamelib::members::GameModule::buildScreen),
        gamelib::members::BuildScreen::currentOrder);
    const Atom orderClip = get(t, order, gamelib::members::OrderScreen::clip);
    game::logDebug(t, game::text(t, "[MOVE TO TRAY]"));
    const Atom clip = atomOf(slots.clip());
    // addChild also takes the clip out of the side tray. From here on its x, y and scale are
    // measured inside the sundae's clip, which is why the position below is not multiplied by the
    // sundae's scale.
    call(t, orderClip, "addChild", { clip });
    // From now on showZoom and hideZoom leave this ticket alone, so it stays with its sundae when
    // the zoom row opens or closes.
    slots.setIsOnTray(true);
    // The parent's scale multiplies the ticket's own, so the lines below divide it out: with
    // trayScale 0.4 on a sundae scaled 0.8 the ticket gets 0.5, and 0.5 * 0.8 shows as 0.4. The
    // sundae's scale must not be zero.
    place(t, clip, numberOf(t, order, gamelib::members::FoodOrder::ticketHolderTargetX) + slots.trayOffsetX(),
        numberOf(t, order, gamelib::members::FoodOrder::ticketHolderTargetY) + slots.trayOffsetY());
    set(t, clip, "scaleX", number(t, slots.trayScale() / numberOf(t, orderClip, "scaleX")));
    set(t, clip, "scaleY", number(t, slots.trayScale() / numberOf(t, orderClip, "scaleY")));
    set(t, clip, "mouseEnabled", kFalseAtom);
    set(t, clip, "mouseChildren", kFalseAtom);
    set(t, atomOf(slots.smallClip()), "visible", kFalseAtom);
    // The ticket is handed to the order before the order is told to leave, so it is attached by
    // the time the departure starts.
    call(t, order, gamelib::members::FoodOrder::attachTicket, { self->toAtom() });
    call(t, order, gamelib::members::FoodOrder::leaveBuildScreen);
    // Only the ticket on the hanger may clear the field and hide the arrow; if another ticket
    // hangs there, both belong to that one.
    if (isHangerTicket(self)) {
        set(t, moduleField(self, gamelib::members::GameModule::ticketManager),
            gamelib::members::TicketManager::hangerTicket, kNullAtom);
        set(t, get(t, tabRow(self), "hilitearrow"), "visible", kFalseAtom);
    }
}

// Into the zoom row: the row is centred when it is narrower than the
// visible width, else it starts one gap from the left edge.
void showZoom(ScriptObject* self, double p_position, double p_count)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    if (slots.isOnTray())
        return;
    const Atom module = moduleOf(self);
    // The width is that of the large picture, not of the clip, so largeBitmap has to be in place
    // before the row opens.
    const double w = numberOf(t, get(t, self->toAtom(), gamelib::members::Ticket::largeBitmap), "width");
    const double left = numberOf(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT);
    const double screenWidth = numberOf(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT) - left;
    // Each ticket counts as its width plus one gap. For width 100, gap 20 and a 640 wide view, 3
    // tickets make 360, so the margin is (640 - 360) / 2 = 140; 6 tickets make 720, which does not
    // fit, so the margin is the gap of 20.
    const double total = (w + slots.zoomSpacing()) * p_count;
    const double margin = total < screenWidth ? (screenWidth - total) * 0.5 : slots.zoomSpacing();
    const Atom clip = atomOf(slots.clip());
    // Every ticket starts at the hanger's point, converted from tray to HUD coordinates, and
    // already at the row's height, so the tickets fan out sideways from there.
    place(t, clip, numberOf(t, hudChild(self, "sidetray"), "x") + slots.hangerX(), slots.zoomY());
    // The target is the middle of the ticket, hence the half width. In the case of 3 tickets
    // above, position 0 goes to left + 140 + 50 = left + 190 and position 2 to left + 190 + 2 *
    // 120 = left + 430.
    slots.setTargetX(left + margin + w * 0.5 + (w + slots.zoomSpacing()) * p_position);
    slots.setTargetY(slots.zoomY());
    call(t, hudChild(self, "zoomholder"), "addChild", { clip });
    // Stays on after the ticket has arrived, for as long as the row is open; selectZoomedTicket
    // depends on that. hideZoom turns it off.
    slots.setIsZooming(true);
    slots.setIsMoving(true);
    call(t, clip, "addEventListener",
        { textAtom(t, releaseEvent(self)),
            game::method(t, self->toAtom(), gamelib::members::Ticket::selectZoomedTicket) });
}

// Back toward the hanger as seen from inside the (scrolled) zoom holder.
void hideZoom(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    if (slots.isOnTray())
        return;
    const Atom holder = hudChild(self, "zoomholder");
    // The holder's own x is subtracted because scrolling shifts it. With the tray at 600, hangerX
    // 40 and the holder scrolled to -150, the target is 790 inside the holder, which is 640 on the
    // HUD.
    slots.setTargetX(
        numberOf(t, hudChild(self, "sidetray"), "x") + slots.hangerX() - numberOf(t, holder, "x"));
    slots.setTargetY(slots.zoomY());
    // Cleared at the start of the way back, not at its end, so a release during the slide no
    // longer selects the ticket.
    slots.setIsZooming(false);
    slots.setIsUnzooming(true);
    slots.setIsMoving(true);
    const Atom clip = atomOf(slots.clip());
    // The hanger ticket goes on top so that the others slide in beneath it. setChildIndex throws
    // for a clip that is not a child, hence the contains test first.
    if (isHangerTicket(self) && call(t, holder, "contains", { clip }) == kTrueAtom)
        call(t, holder, "setChildIndex", { clip, number(t, numberOf(t, holder, "numChildren") - 1) });
    call(t, clip, "removeEventListener",
        { textAtom(t, releaseEvent(self)),
            game::method(t, self->toAtom(), gamelib::members::Ticket::selectZoomedTicket) });
}

// Half the remaining way each frame; within a unit it snaps and arrives.
void updateTicket(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom clip = atomOf(slots.clip());
    // Needs isMoving and a direction flag together. A ticket that is merely being dragged has
    // neither from the drag, so its position is left to the pointer.
    if (slots.isMoving()
        && (slots.isMovingToHanger() || slots.isLeavingHanger() || slots.isReturningToHanger()
            || slots.isZooming() || slots.isUnzooming())) {
        const double dx = slots.targetX() - numberOf(t, clip, "x");
        const double dy = slots.targetY() - numberOf(t, clip, "y");
        // hangerSpeed is a divisor: a larger value makes a slower slide, and zero is not allowed.
        // With 2 and a distance of 100, the distances at successive calls are 100, 50, 25 and so
        // on, until the eighth finds about 0.78 and snaps.
        place(t, clip, numberOf(t, clip, "x") + dx / slots.hangerSpeed(),
            numberOf(t, clip, "y") + dy / slots.hangerSpeed());
        if (std::abs(dx) <= 1 && std::abs(dy) <= 1) {
            place(t, clip, slots.targetX(), slots.targetY());
            // Cleared before the branches because moveToHanger, called in one of them, sets it
            // again.
            slots.setIsMoving(false);
            if (slots.isLeavingHanger()) {
                const Atom tray = hudChild(self, "sidetray");
                // removeChild throws for a clip that is not in the tray, so membership is tested
                // first.
                if (call(t, tray, "contains", { clip }) == kTrueAtom)
                    call(t, tray, "removeChild", { clip });
            } else if (slots.isReturningToHanger()) {
                set(t, clip, "scaleX", number(t, 1));
                set(t, clip, "scaleY", number(t, 1));
            } else if (slots.isUnzooming()) {
                const Atom holder = hudChild(self, "zoomholder");
                if (call(t, holder, "contains", { clip }) == kTrueAtom)
                    call(t, holder, "removeChild", { clip });
                // Only the hanger ticket goes back into the tray and hides the holder; the others
                // just leave the holder and end up without a parent.
                if (isHangerTicket(self)) {
                    // At once, since the clip already stands where the hanger appears on the HUD
                    // and only its parent changes. The call also places the clip on its new
                    // target, so clearing isMovingToHanger below cuts no slide short.
                    call(t, self->toAtom(), gamelib::members::Ticket::moveToHanger, { kTrueAtom });
                    set(t, holder, "visible", kFalseAtom);
                }
                // The zoom flags are cleared in this branch and not with the others below, because
                // isZooming has to survive the arrival in the zoom row.
                slots.setIsZooming(false);
                slots.setIsUnzooming(false);
            }
            // These three end with any arrival. Clearing isReturningToHanger also skips the
            // shrinking below in the arrival frame, so the scale of 1 just set is kept.
            slots.setIsMovingToHanger(false);
            slots.setIsLeavingHanger(false);
            slots.setIsReturningToHanger(false);
        }
    }
    // Near the sundae's holder the ticket shrinks to its tray size.
    if (!slots.isDragging() && !slots.isReturningToHanger())
        return;
    const Atom order = get(t, moduleField(self, gamelib::members::GameModule::buildScreen),
        gamelib::members::BuildScreen::currentOrder);
    // Without a sundae, or with one that already carries a ticket, there is no holder to shrink
    // toward and the clip keeps the scale it has.
    if (atomIsNullOrUndefined(order)
        || !atomIsNullOrUndefined(get(t, order, gamelib::members::FoodOrder::attachedTicket)))
        return;
    const Atom orderClip = get(t, order, gamelib::members::OrderScreen::clip);
    const Atom tray = hudChild(self, "sidetray");
    // The holder's point is scaled and shifted out of the sundae's clip, then moved into tray
    // coordinates, where the ticket lives. With the sundae at 300, scale 0.8, holder plus offset
    // 50, tray at 20 and ticket at 250: 300 + 40 - 20 - 250 = 70 still to go.
    const double dX = numberOf(t, orderClip, "x")
        + (numberOf(t, order, gamelib::members::FoodOrder::ticketHolderTargetX) + slots.trayOffsetX())
            * numberOf(t, orderClip, "scaleX")
        - numberOf(t, tray, "x") - numberOf(t, clip, "x");
    const double dY = numberOf(t, orderClip, "y")
        + (numberOf(t, order, gamelib::members::FoodOrder::ticketHolderTargetY) + slots.trayOffsetY())
            * numberOf(t, orderClip, "scaleY")
        - numberOf(t, tray, "y") - numberOf(t, clip, "y");
    const double d = std::sqrt(dX * dX + dY * dY);
    const double small = slots.trayScale();
    // Grows evenly with the distance and meets 1 at 120, so there is no jump at the border. With
    // trayScale 0.4: 0.4 at distance 0, 0.7 at 60, and 1 from 120 on.
    const double scale = d < 120 ? std::max(small, small + d / 120 * (1 - small)) : 1;
    set(t, clip, "scaleX", number(t, scale));
    set(t, clip, "scaleY", number(t, scale));
}

// A grab only at the build station, over a sundae with its holder out.
void clickTicket(ScriptObject* self, Atom p_e)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom module = moduleOf(self);
    const Atom hud = moduleField(self, gamelib::members::GameModule::hud);
    // While a training runs, a press counts only if isTraining answers true for 33.
    if (get(t, module, gamelib::members::GameModule::training) == kTrueAtom
        && call(t, module, gamelib::members::GameModule::isTraining, { number(t, 33) }) != kTrueAtom)
        return;
    if (!currentStationIs(self, "build")
        || get(t, hud, gamelib::members::GameHUD::duringTransition) == kTrueAtom)
        return;
    // In zoom mode a tap belongs to selectZoomedTicket. The isDragging test stops a second finger
    // from starting another drag and replacing the stored touch ID.
    if (get(t, hud, gamelib::members::GameHUD::isZoomMode) == kTrueAtom || slots.isDragging())
        return;
    const Atom order = get(t, moduleField(self, gamelib::members::GameModule::buildScreen),
        gamelib::members::BuildScreen::currentOrder);
    if (atomIsNullOrUndefined(order)
        || atomIsNullOrUndefined(get(t, order, gamelib::members::FoodOrder::ticketHolderClip)))
        return;
    // The release is heard on the module and not on the clip, so it also arrives when the pointer
    // is over something else. It is added after all the checks, so a refused press leaves no
    // listener behind.
    call(t, module, "addEventListener",
        { textAtom(t, releaseEvent(self)),
            game::method(t, self->toAtom(), gamelib::members::Ticket::releaseTicket) });
    slots.setIsDragging(true);
    const Atom clip = atomOf(slots.clip());
    if (multiTouch(self)) {
        // Remembered so that releaseTicket can tell this finger from any other. The true passed to
        // either drag call locks the clip's origin to the pointer.
        slots.setMyTouchPointID(t->core()->atomToInt32(get(t, p_e, "touchPointID")));
        call(t, clip, "startTouchDrag", { number(t, slots.myTouchPointID()), kTrueAtom });
    } else {
        call(t, clip, "startDrag", { kTrueAtom });
    }
    playSound(self, "grabticket.wav");
    set(t, moduleField(self, gamelib::members::GameModule::ticketManager),
        gamelib::members::TicketManager::isDraggingTicket, kTrueAtom);
}

// Dropped within 30 to the left, 50 to the right and 60 above or below the
// holder's point it lies on the tray; anywhere else it flies back.
void releaseTicket(ScriptObject* self, Atom p_e)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const bool touch = multiTouch(self);
    // Another finger was lifted: return before anything is changed, so the drag and its listener
    // carry on.
    if (touch && t->core()->atomToInt32(get(t, p_e, "touchPointID")) != slots.myTouchPointID())
        return;
    // Ends the pointer's hold first, so that the slide started by returnToHanger is the only thing
    // moving the clip.
    slots.setIsDragging(false);
    call(t, moduleOf(self), "removeEventListener",
        { textAtom(t, releaseEvent(self)),
            game::method(t, self->toAtom(), gamelib::members::Ticket::releaseTicket) });
    const Atom clip = atomOf(slots.clip());
    if (touch)
        call(t, clip, "stopTouchDrag", { get(t, p_e, "touchPointID") });
    else
        call(t, clip, "stopDrag");
    set(t, moduleField(self, gamelib::members::GameModule::ticketManager),
        gamelib::members::TicketManager::isDraggingTicket, kFalseAtom);
    playSound(self, "dropticket.wav");
    // Read again rather than remembered from the press, as the current order may have changed
    // during the drag.
    const Atom order = get(t, moduleField(self, gamelib::members::GameModule::buildScreen),
        gamelib::members::BuildScreen::currentOrder);
    // No sundae, no holder, or a holder that is already taken: where the ticket was dropped does
    // not matter then, it goes back to the hanger. This keeps a sundae to one ticket.
    if (atomIsNullOrUndefined(order)
        || atomIsNullOrUndefined(get(t, order, gamelib::members::FoodOrder::ticketHolderClip))
        || !atomIsNullOrUndefined(get(t, order, gamelib::members::FoodOrder::attachedTicket))) {
        call(t, self->toAtom(), gamelib::members::Ticket::returnToHanger);
        return;
    }
    const Atom tray = hudChild(self, "sidetray");
    const Atom orderClip = get(t, order, gamelib::members::OrderScreen::clip);
    const Atom holder = get(t, order, gamelib::members::FoodOrder::ticketHolderClip);
    // The clip's position is relative to the side tray; adding the tray's own brings it into the
    // space in which the sundae's clip is placed, so the two can be compared.
    const double useX = numberOf(t, clip, "x") + numberOf(t, tray, "x");
    const double useY = numberOf(t, clip, "y") + numberOf(t, tray, "y");
    // Takes the holder clip's present position, whereas updateTicket and moveToTray work with its
    // target position.
    const double tentX = numberOf(t, orderClip, "x")
        + (numberOf(t, holder, "x") + slots.trayOffsetX()) * numberOf(t, orderClip, "scaleX");
    const double tentY = numberOf(t, orderClip, "y")
        + (numberOf(t, holder, "y") + slots.trayOffsetY()) * numberOf(t, orderClip, "scaleY");
    game::logDebug(t,
        game::join(t,
            { textAtom(t, "RELEASE TICKET.  USE X: "), number(t, useX), textAtom(t, ", USE Y: "),
                number(t, useY) }));
    // The limits themselves do not count. With the holder's point at 340, 200 the drop must lie
    // between 310 and 390 across and between 140 and 260 down.
    constexpr double kLeft = 30, kRightExtra = 20, kUpDown = 60;
    if (tentY - kUpDown < useY && useY < tentY + kUpDown && tentX - kLeft < useX
        && useX < tentX + kLeft + kRightExtra) {
        call(t, self->toAtom(), gamelib::members::Ticket::moveToTray);
        return;
    }
    game::logDebug(t,
        game::join(t,
            { textAtom(t, "No Good.  On Tent X/Y is "), number(t, tentX), textAtom(t, ", "), number(t, tentY),
                textAtom(t, ", too far from it.  X range is +- "), number(t, kLeft), textAtom(t, " (R+"),
                number(t, kRightExtra), textAtom(t, "), Y range is +- "), number(t, kUpDown),
                textAtom(t, ".") }));
    call(t, self->toAtom(), gamelib::members::Ticket::returnToHanger);
}

// A tap picks the ticket for the hanger; a release that ends a scroll of the
// row does not.
void selectZoomedTicket(ScriptObject* self, Atom)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    // True from showZoom until hideZoom, so a release outside that time selects nothing.
    if (!slots.isZooming())
        return;
    const Atom hud = moduleField(self, gamelib::members::GameModule::hud);
    // A row that moved by up to 1 still counts as a tap, which forgives a slight slip of the
    // finger.
    if (numberOf(t, hud, gamelib::members::GameHUD::zoomMovedX) > 1) {
        game::logDebug(t, game::text(t, "You were scrolling, don't select this ticket."));
        return;
    }
    game::logDebug(t, game::join(t, { textAtom(t, "Clicked Ticket "), number(t, slots.ticketNumber()) }));
    const Atom rail = moduleField(self, gamelib::members::GameModule::ticketManager);
    // If this ticket is already the hanger ticket, its own tab is lowered and raised again a few
    // lines on, so the case needs no test of its own.
    const Atom old = get(t, rail, gamelib::members::TicketManager::hangerTicket);
    if (!atomIsNullOrUndefined(old))
        call(t, old, gamelib::members::Ticket::moveToLine, { kTrueAtom });
    set(t, rail, gamelib::members::TicketManager::hangerTicket, self->toAtom());
    set(t, atomOf(slots.smallClip()), "y", number(t, slots.lineUpY()));
    pointArrowAtTab(self);
    playSound(self, "dropticket.wav");
    // Comes after hangerTicket has changed: hideZoom and updateTicket ask isHangerTicket to decide
    // which ticket goes on top and back into the tray, and must find the new one.
    call(t, hud, gamelib::members::GameHUD::closeZoomTickets);
}

void destroy(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    const Atom clip = atomOf(slots.clip());
    // Must run while gameObj is still set, because the event names depend on it. Removing a
    // listener that was not added does nothing, so the zoom listener can be dropped whether or not
    // the row was open.
    if (!atomIsNullOrUndefined(clip))
        game::guarded([&] {
            call(t, clip, "removeEventListener",
                { textAtom(t, pressEvent(self)),
                    game::method(t, self->toAtom(), gamelib::members::Ticket::clickTicket) });
            call(t, clip, "removeEventListener",
                { textAtom(t, releaseEvent(self)),
                    game::method(t, self->toAtom(), gamelib::members::Ticket::selectZoomedTicket) });
        });
    for (const char* field : { gamelib::members::Ticket::largeBitmap, gamelib::members::any::smallBitmap }) {
        const Atom bitmap = get(t, self->toAtom(), field);
        if (!atomIsNullOrUndefined(bitmap)) {
            // The bitmap leaves its parent and lets go of its bitmapData before bmp is disposed
            // below, so neither picture goes on holding pixels that have been freed.
            removeFromParent(t, bitmap);
            set(t, bitmap, "bitmapData", kNullAtom);
        }
        set(t, self->toAtom(), field, kNullAtom);
    }
    const Atom bmp = get(t, self->toAtom(), gamelib::members::Ticket::bmp);
    if (!atomIsNullOrUndefined(bmp))
        call(t, bmp, "dispose");
    set(t, self->toAtom(), gamelib::members::Ticket::bmp, kNullAtom);
    releaseSpecialLogo(self);
    // Works from the clip's current parent, which may be the side tray, the zoom holder or a
    // sundae.
    removeFromParent(t, clip);
    removeFromParent(t, atomOf(slots.smallClip()));
    slots.setOrderData(nullptr);
    slots.setOrder(nullptr);
    slots.setClip(nullptr);
    slots.setSmallClip(nullptr);
    // Emptied last: multiTouch, and through it the names of the listeners removed above, is read
    // from this slot.
    slots.setGameObj(nullptr);
}

} // namespace ticketparts

// Made by the rail with the day's next number; it arrives on the hanger.
void Ticket_construct(ScriptObject* self, MovieClipObject* p_gameObj, double p_customerType,
    double p_ticketNumber, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    ticketparts::Slots slots(self);
    // The three slots are filled before any method runs, because setupTicket reads them all.
    slots.setGameObj(p_gameObj);
    slots.setCustomerType(p_customerType);
    slots.setTicketNumber(p_ticketNumber);
    game::call(s.toplevel(), self->toAtom(), gamelib::members::Ticket::setupTicket);
    // Follows setupTicket because it uses the clip, the tab and the order data made there. False
    // asks for the slide in from the right.
    game::call(s.toplevel(), self->toAtom(), gamelib::members::Ticket::moveToHanger, { kFalseAtom });
}

// This and the functions below are the entries for the script methods. They only pass on to
// ticketparts, whose code calls back through the member names, as releaseTicket does with
// moveToTray.
void Ticket_setupTicket(ScriptObject* self, MethodEnv*)
{
    ticketparts::setupTicket(self);
}

void Ticket_drawTicketDetails(ScriptObject* self, double p_panel, MethodEnv*)
{
    ticketparts::drawTicketDetails(self, p_panel);
}

void Ticket_moveToHanger(ScriptObject* self, bool p_atOnce, MethodEnv*)
{
    ticketparts::moveToHanger(self, p_atOnce);
}

void Ticket_moveToLine(ScriptObject* self, bool p_tabOnly, MethodEnv*)
{
    ticketparts::moveToLine(self, p_tabOnly);
}

void Ticket_returnToHanger(ScriptObject* self, MethodEnv*)
{
    ticketparts::returnToHanger(self);
}

void Ticket_moveToTray(ScriptObject* self, MethodEnv*)
{
    ticketparts::moveToTray(self);
}

void Ticket_showZoom(ScriptObject* self, double p_position, double p_count, MethodEnv*)
{
    ticketparts::showZoom(self, p_position, p_count);
}

void Ticket_hideZoom(ScriptObject* self, MethodEnv*)
{
    ticketparts::hideZoom(self);
}

// One call is one step of a slide or of the shrinking, so it has to be called every frame for
// either to progress.
void Ticket_updateTicket(ScriptObject* self, MethodEnv*)
{
    ticketparts::updateTicket(self);
}

void Ticket_clickTicket(ScriptObject* self, Atom p_e, MethodEnv*)
{
    ticketparts::clickTicket(self, p_e);
}

void Ticket_releaseTicket(ScriptObject* self, Atom p_e, MethodEnv*)
{
    ticketparts::releaseTicket(self, p_e);
}

// The event is not used, but the parameter has to stay: this is a listener, and the player passes
// the event to each listener.
void Ticket_selectZoomedTicket(ScriptObject* self, Atom p_unused0, MethodEnv*)
{
    ticketparts::selectZoomedTicket(self, p_unused0);
}

void Ticket_destroy(ScriptObject* self, MethodEnv*)
{
    ticketparts::destroy(self);
}

} // namespace tvmplus
