// game/core/GameHUDTraining.cpp: the tutorial's gate on the station arrows.
// While the tutorial runs, an arrow switches only at the step that teaches
// that very switch; on day 2 the closer's three-cookie order keeps the
// player at the dough station until its cookies are made.
#include "game/core/GameHUDParts.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

using game::get;

namespace hudtraining {

// An arrow, the station it is pressed at and the steps that allow it.
constexpr struct {
    const char* arrow;
    const char* station;
    double steps[2];
} kAllowed[] = {
    { "station_right_btn", "order", { 1, 10 } },
    { "station_right_btn", "dough", { 2, 15 } },
    { "station_right_btn", "bake", { 3, 3 } },
    { "station_left_btn", "build", { 4, 4 } },
    { "station_left_btn", "bake", { 5, 5 } },
    { "station_left_btn", "dough", { 6, 6 } },
};

double numberAt(Toplevel* t, Atom object, const char* name)
{
    return t->core()->atomToNumber(get(t, object, name));
}

// Day 2's closer: every customer has come, and the hanger's order asks for
// three cookies of which the dough station has made fewer.
bool heldForCloser(Toplevel* t, ScriptObject* self, Atom module)
{
    if (numberAt(t, get(t, module, "userData"), "currentDay") != 2)
        return false;
    const Atom customers = get(t, module, "customerManager");
    if (numberAt(t, customers, "totalCustomers")
        != numberAt(t, get(t, customers, "customerLineup"), "length"))
        return false;
    if (!gamehud::is(gamehud::Hud(self).currentStation(), "dough"))
        return false;
    const Atom hanger = get(t, get(t, module, "ticketManager"), "hangerTicket");
    if (atomIsNullOrUndefined(hanger)
        || numberAt(t, get(t, get(t, hanger, "orderData"), "cookies"), "length") != 3)
        return false;
    const Atom dough = get(t, module, "doughScreen");
    return atomIsNullOrUndefined(dough) || numberAt(t, dough, "trainingCookiesMade") < 3;
}

} // namespace hudtraining

bool GameHUD_canClickInTraining(ScriptObject* self, Atom p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamehud::Hud hud(self);
    const Atom module = gamehud::moduleOf(self);
    gamelib::GameModuleSlotsAccess<> slots(hud.gameObj());
    if (slots.training()) {
        if (hud.duringTransition())
            return false;
        const Atom target = get(t, p_e, "currentTarget");
        const double step = slots.trainingStep();
        for (const auto& allowed : hudtraining::kAllowed)
            if (target == gamehud::child(t, self, allowed.arrow)
                && gamehud::is(hud.currentStation(), allowed.station)
                && (step == allowed.steps[0] || step == allowed.steps[1]))
                return true;
        return false;
    }
    if (hudtraining::heldForCloser(t, self, module)) {
        game::logError(
            t, game::text(t, "Can't transition away during closer training until you make three cookies!"));
        return false;
    }
    return true;
}

} // namespace tvmplus
