// game/orders/TicketManager.cpp: the day's ticket rail. The open tickets in
// issue order (ascending numbers, no gaps once one is cut out), the one on
// the hanger, stepping between them and the zoomed tray's row.
#include "gen/game/TicketManager.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using namespace game;

namespace {

using Rail = gamelib::TicketManagerSlotsAccess<>;

// The ticket's "ticketNumber" as a Number.
double ticketNumberOf(Toplevel* t, Atom ticket)
{
    return t->core()->atomToNumber(get(t, ticket, gamelib::members::Ticket::ticketNumber));
}

// Calls the method on every ticket still in the vector, from index 0.
void eachTicket(ScriptObject* self, std::string_view method)
{
    Toplevel* t = self->toplevel();
    ScriptObject* tickets = Rail(self).tickets();
    if (!tickets)
        return;
    for (uint32_t i = 0; i < lengthOf(t, tickets->toAtom()); ++i) {
        const Atom ticket = elementAt(t, tickets->toAtom(), i);
        if (!atomIsNullOrUndefined(ticket))
            call(t, ticket, method);
    }
}

} // namespace

void TicketManager_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Rail(self).setGameObj(p_gameObj);
    call(s.toplevel(), self->toAtom(), gamelib::members::TicketManager::setupManager);
}

// The number count carries on: it is the day's, and the rail is the day's.
void TicketManager_setupManager(ScriptObject* self, MethodEnv*)
{
    Rail rail(self);
    rail.setTickets(objectOf(newVectorOf(self->toplevel(), "verodIred.models.Ticket")));
    rail.setHangerTicket(nullptr);
}

// The newest ticket always arrives on the hanger, the one there goes to the
// rail. On a destroyed rail the ticket is made and returned but not kept.
ScriptObject* TicketManager_addTicket(ScriptObject* self, double p_customerType, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Rail rail(self);
    if (ScriptObject* old = rail.hangerTicket())
        call(t, old->toAtom(), gamelib::members::Ticket::moveToLine, { kFalseAtom });
    MovieClipObject* module = rail.gameObj();
    const Atom ticket = construct(t, "verodIred.models.Ticket",
        { module ? module->toAtom() : kNullAtom, number(t, p_customerType),
            number(t, rail.ticketNumber() + 1) });
    if (ScriptObject* tickets = rail.tickets())
        call(t, tickets->toAtom(), "push", { ticket });
    rail.setTicketNumber(rail.ticketNumber() + 1);
    rail.setHangerTicket(objectOf(ticket));
    return objectOf(ticket);
}

// Only the first match is destroyed and cut out.
void TicketManager_removeTicket(ScriptObject* self, ScriptObject* p_ticket, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Rail rail(self);
    if (p_ticket && rail.hangerTicket() == p_ticket)
        rail.setHangerTicket(nullptr);
    ScriptObject* tickets = rail.tickets();
    if (!tickets || !p_ticket)
        return;
    const Atom list = tickets->toAtom();
    for (uint32_t i = 0; i < lengthOf(t, list); ++i) {
        if (elementAt(t, list, i) != p_ticket->toAtom())
            continue;
        call(t, p_ticket->toAtom(), gamelib::members::Ticket::destroy);
        setElement(t, list, i, kNullAtom);
        call(t, list, "splice", { number(t, i), number(t, 1) });
        return;
    }
}

// The ticket that comes to the hanger one step forward (+1) or back (any
// other direction; only -1 wraps). The back wrap is bounded by the number
// issued, so it always reaches the newest open ticket (a fixed bound of 8
// found nothing once every open ticket was numbered above 8).
ScriptObject* TicketManager_getNextTicket(
    ScriptObject* self, double p_currentNumber, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Rail rail(self);
    ScriptObject* tickets = rail.tickets();
    if (!tickets)
        return nullptr;
    const Atom list = tickets->toAtom();
    const uint32_t length = lengthOf(t, list);
    const double issued = rail.ticketNumber();
    double wanted = p_currentNumber + p_direction;
    if (wanted <= 0)
        wanted = issued;
    else if (wanted > issued)
        wanted = 0;
    // The first ticket, scanning forward or back, whose number passes.
    const auto scan = [&](bool forward, auto passes) -> Atom {
        for (uint32_t k = 0; k < length; ++k) {
            const Atom ticket = elementAt(t, list, forward ? k : length - 1 - k);
            if (!atomIsNullOrUndefined(ticket) && passes(ticketNumberOf(t, ticket)))
                return ticket;
        }
        return kNullAtom;
    };
    Atom found;
    if (p_direction == 1) {
        found = scan(true, [&](double n) { return n >= wanted; });
        if (atomIsNull(found))
            found = scan(true, [](double n) { return n >= 0; });
    } else {
        found = scan(false, [&](double n) { return n <= wanted; });
        if (atomIsNull(found) && p_direction == -1)
            found = scan(false, [&](double n) { return n <= issued; });
    }
    if (atomIsNull(found) || ticketNumberOf(t, found) == p_currentNumber)
        return nullptr;
    return objectOf(found);
}

// After destroy (no vector) the rail is not "out": the day is over anyway.
bool TicketManager_outOfTickets(ScriptObject* self, MethodEnv*)
{
    ScriptObject* tickets = Rail(self).tickets();
    return tickets && lengthOf(self->toplevel(), tickets->toAtom()) == 0;
}

// The vector keeps its length while its tickets are destroyed.
void TicketManager_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Rail rail(self);
    rail.setHangerTicket(nullptr);
    if (ScriptObject* tickets = rail.tickets()) {
        const Atom list = tickets->toAtom();
        for (uint32_t i = 0; i < lengthOf(t, list); ++i) {
            const Atom ticket = elementAt(t, list, i);
            if (!atomIsNullOrUndefined(ticket))
                call(t, ticket, gamelib::members::Ticket::destroy);
            setElement(t, list, i, kNullAtom);
        }
    }
    rail.setTickets(nullptr);
    rail.setGameObj(nullptr);
}

void TicketManager_updateManager(ScriptObject* self, MethodEnv*)
{
    eachTicket(self, gamelib::members::any::updateTicket);
}

// Each ticket takes its place in the row from how many were shown before it
// and the vector's length.
void TicketManager_zoomTickets(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ScriptObject* tickets = Rail(self).tickets();
    if (!tickets)
        return;
    const Atom list = tickets->toAtom();
    double shown = 0;
    for (uint32_t i = 0; i < lengthOf(t, list); ++i) {
        const Atom ticket = elementAt(t, list, i);
        if (atomIsNullOrUndefined(ticket))
            continue;
        call(t, ticket, gamelib::members::Ticket::showZoom,
            { number(t, shown), number(t, lengthOf(t, list)) });
        shown += 1;
    }
}

void TicketManager_stopZoomTickets(ScriptObject* self, MethodEnv*)
{
    eachTicket(self, gamelib::members::Ticket::hideZoom);
}

// Each ticket's spacing and the current width of its large picture.
double TicketManager_getZoomWidth(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    ScriptObject* tickets = Rail(self).tickets();
    if (!tickets)
        return 0;
    const Atom list = tickets->toAtom();
    double width = 0;
    for (uint32_t i = 0; i < lengthOf(t, list); ++i) {
        const Atom ticket = elementAt(t, list, i);
        if (atomIsNullOrUndefined(ticket))
            continue;
        width += t->core()->atomToNumber(get(t, ticket, gamelib::members::Ticket::zoomSpacing))
            + t->core()->atomToNumber(get(t, get(t, ticket, gamelib::members::Ticket::largeBitmap), "width"));
    }
    return width;
}

} // namespace tvmplus
