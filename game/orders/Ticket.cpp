// game/orders/Ticket.cpp: the least form of the order ticket that the rail
// needs: it keeps its customer type and number, and where it is heading
// (the hanger, the rail, the zoom row). Its clips, drawn panels, movement
// and drag are the order ticket's own and grow here (docs/waits.md).
#include "gen/game/Ticket.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using namespace game;

namespace {

using Slots = gamelib::TicketSlotsAccess<>;

void removeFromParent(Toplevel* t, MovieClipObject* clip)
{
    if (!clip)
        return;
    const Atom parent = get(t, clip->toAtom(), "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip->toAtom() });
}

} // namespace

// Made by the rail with the day's next number; it arrives on the hanger.
void Ticket_construct(ScriptObject* self, MovieClipObject* p_gameObj, double p_customerType,
    double p_ticketNumber, MethodEnv* env)
{
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Slots slots(self);
    slots.setGameObj(p_gameObj);
    slots.setCustomerType(p_customerType);
    slots.setTicketNumber(p_ticketNumber);
    call(s.toplevel(), self->toAtom(), "setupTicket");
    call(s.toplevel(), self->toAtom(), "moveToHanger", { kFalseAtom });
}

// The large ticket and its tab are the order ticket's art (docs/waits.md).
void Ticket_setupTicket(ScriptObject*, MethodEnv*)
{
}

void Ticket_moveToHanger(ScriptObject* self, bool p_atOnce, MethodEnv*)
{
    Slots slots(self);
    slots.setTargetX(slots.hangerX());
    slots.setTargetY(slots.hangerY());
    slots.setIsLeavingHanger(false);
    slots.setIsMovingToHanger(!p_atOnce);
    if (MovieClipObject* clip = slots.clip(); clip && p_atOnce) {
        Toplevel* t = self->toplevel();
        set(t, clip->toAtom(), "x", number(t, slots.hangerX()));
        set(t, clip->toAtom(), "y", number(t, slots.hangerY()));
    }
}

// Off the hanger toward its off-screen x; the tab stays on the rail.
void Ticket_moveToLine(ScriptObject* self, bool p_tabOnly, MethodEnv*)
{
    Slots slots(self);
    slots.setIsMovingToHanger(false);
    slots.setIsLeavingHanger(!p_tabOnly);
    slots.setTargetX(slots.hangerOffscreenX());
    slots.setTargetY(slots.hangerY());
}

void Ticket_showZoom(ScriptObject* self, double, double, MethodEnv*)
{
    Slots slots(self);
    slots.setIsZooming(true);
    slots.setIsUnzooming(false);
}

void Ticket_hideZoom(ScriptObject* self, MethodEnv*)
{
    Slots slots(self);
    slots.setIsUnzooming(slots.isZooming());
    slots.setIsZooming(false);
}

// Without its clips there is nothing to move yet (docs/waits.md).
void Ticket_updateTicket(ScriptObject*, MethodEnv*)
{
}

void Ticket_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Slots slots(self);
    removeFromParent(t, slots.clip());
    removeFromParent(t, slots.smallClip());
    slots.setClip(nullptr);
    slots.setSmallClip(nullptr);
    slots.setLargeBitmap(nullptr);
    slots.setSmallBitmap(nullptr);
    slots.setGameObj(nullptr);
}

} // namespace tvmplus
