// game/core/GameHUDStations.cpp: the least form of the heads-up display that
// the stations need: it keeps which station is shown and hands a switch from
// the outgoing screen to the incoming one (startTransition, triggerTransition,
// finishTransition), and takes the stations' display calls. Its clip, buttons,
// tip jar, phone, alerts and hints are the display's own and grow here
// (docs/waits.md).
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameHUD.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <string_view>

namespace tvmplus {

using namespace game;

namespace {

using Hud = gamelib::GameHUDSlotsAccess<>;

// The game module's field of the screen a station name shows; null for
// "none", "ending" and unknown names.
const char* screenField(String* station)
{
    static const struct {
        std::string_view name, field;
    } kScreens[] = { { "order", "orderScreen" }, { "dough", "doughScreen" }, { "bake", "bakeScreen" },
        { "build", "buildScreen" }, { "takeOrder", "takeOrderScreen" },
        { "diningTakeOrder", "diningTakeOrderScreen" }, { "giveOrder", "giveOrderScreen" },
        { "diningGiveOrder", "diningGiveOrderScreen" } };
    if (!station)
        return nullptr;
    const StringUtf8Copy name(station);
    for (const auto& screen : kScreens)
        if (screen.name == name.c_str())
            return screen.field.data();
    return nullptr;
}

bool is(String* station, std::string_view name)
{
    return station && std::string_view(StringUtf8Copy(station).c_str()) == name;
}

Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Hud(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

} // namespace

// The display's art and listeners are its own (docs/waits.md).
void GameHUD_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Hud(self).setGameObj(p_gameObj);
}

// Ignored while a switch runs; with no screen shown the target comes at once.
void GameHUD_startTransition(ScriptObject* self, String* p_toScreen, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Hud hud(self);
    if (hud.duringTransition())
        return;
    logDebug(t,
        join(t,
            { textAtom(t, "Transition to "), p_toScreen ? p_toScreen->toAtom() : kNullAtom,
                textAtom(t, ".  Dir = "), number(t, p_direction) }));
    hud.setTransitionToScreen(p_toScreen);
    hud.setDuringTransition(true);
    hud.setTransitionDirection(p_direction);
    const char* current = screenField(hud.currentStation());
    if (current)
        call(t, get(t, moduleOf(self), current), "deactivateScreen", { number(t, p_direction) });
    else
        call(t, self->toAtom(), "triggerTransition");
    call(t, self->toAtom(), "hideStationButtons");
    if (!is(p_toScreen, "giveOrder") && !is(p_toScreen, "diningGiveOrder"))
        hud.setIsTipjarActive(false);
    if (!is(p_toScreen, "order"))
        hud.setIsPhoneActive(false);
    if (current && !is(hud.whichContextTraining(), "none"))
        call(t, self->toAtom(), "removeContextTraining", { kNullAtom });
}

// Activates the target; an error there is logged and the hand-over of the
// station still happens.
void GameHUD_triggerTransition(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Hud hud(self);
    const Atom module = moduleOf(self);
    String* target = hud.transitionToScreen();
    try {
        logDebug(t,
            join(t,
                { textAtom(t, "Trigger Transition: "),
                    hud.currentStation() ? hud.currentStation()->toAtom() : kNullAtom, textAtom(t, " --> "),
                    target ? target->toAtom() : kNullAtom }));
        if (const char* field = screenField(target)) {
            call(t, get(t, module, field), "activateScreen", { number(t, hud.transitionDirection()) });
            if (is(target, "order"))
                call(t, module, "finishTrainingStep", { number(t, 9), number(t, 34) });
            else if (is(target, "build"))
                call(t, module, "finishTrainingStep", { number(t, 20) });
            else if (is(target, "giveOrder"))
                call(t, module, "finishTrainingStep", { number(t, 33) });
        } else if (is(target, "ending")) {
            call(t, get(t, module, "bakeScreen"), "checkForEndingFoods");
            call(t, module, "showFinishDayScreen");
        }
    } catch (const ScriptException& e) {
        logError(t,
            join(t,
                { textAtom(t, "ERROR with GameHUD Contextual Training at triggerTransition: "), e.atom() }));
    }
    hud.setCurrentStation(target);
    hud.setTransitionToScreen(text(t, "none"));
    if (is(target, "giveOrder") || is(target, "diningGiveOrder")) {
        hud.setIsTipjarActive(true);
        hud.setIsTicketMeterActive(true);
    }
    if (is(target, "order"))
        hud.setIsPhoneActive(true);
}

void GameHUD_finishTransition(ScriptObject* self, MethodEnv*)
{
    Hud(self).setDuringTransition(false);
    call(self->toplevel(), self->toAtom(), "updateStationButtons");
}

// The station buttons, alerts and phone indicator are the display's clip's
// (docs/waits.md); without it there is nothing to show or hide.
void GameHUD_updateStationButtons(ScriptObject*, MethodEnv*)
{
}
void GameHUD_hideStationButtons(ScriptObject*, MethodEnv*)
{
}
void GameHUD_hideCustomerAlert(ScriptObject*, MethodEnv*)
{
}
void GameHUD_showPhoneRinging(ScriptObject*, MethodEnv*)
{
}
void GameHUD_stopPhoneRinging(ScriptObject*, MethodEnv*)
{
}

// Logs and clears the hint; its clip is the display's (docs/waits.md).
void GameHUD_removeContextTraining(ScriptObject* self, String* p_name, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    logDebug(t, join(t, { textAtom(t, "Remove Context Training: "), p_name ? p_name->toAtom() : kNullAtom }));
    Hud(self).setWhichContextTraining(text(t, "none"));
}

} // namespace tvmplus
