// game/core/GameModuleHints.cpp: the central check of the order hints that
// from day 2 on explain the closer's order, seals, specials and the cheat
// sheet when they are first needed. The tutorial day offers none; the day-2
// and later tables grow here (docs/waits.md).
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace gamehints {

void check(MovieClipObject* self, bool fromTicketSwap)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::logDebug(t,
        game::join(t,
            { game::textAtom(t, "[[CHECK FOR CONTEXTUAL TRAINING -- from ticket swap = "),
                fromTicketSwap ? kTrueAtom : kFalseAtom, game::textAtom(t, "]]") }));
    if (gamelib::GameModuleSlotsAccess<>(self).training()
        || t->core()->atomToNumber(game::get(t, game::get(t, me, "userData"), "currentDay")) == 1)
        return;
    const Atom hanging = game::get(t, game::get(t, me, "ticketManager"), "hangerTicket");
    if (!atomIsNullOrUndefined(hanging) || fromTicketSwap)
        game::logDebug(t,
            game::join(t,
                { game::textAtom(t, "SHOULD CLEANUP CONTEXTUAL TRAINING: "),
                    game::get(t, game::get(t, me, "hud"), "whichContextTraining") }));
}

} // namespace gamehints

// Guarded whole: a hint is never worth stopping the shift for.
void GameModule_checkForContextualTraining(MovieClipObject* self, bool p_fromTicketSwap, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    try {
        gamehints::check(self, p_fromTicketSwap);
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
        const Atom message = game::objectOf(e.atom()) ? game::get(t, e.atom(), "message") : e.atom();
        game::logError(
            t, game::join(t, { game::textAtom(t, "Error checking for contextual training: "), message }));
    }
}

} // namespace tvmplus
