// game/core/GameControls.cpp: the day's game cycle. One enter-frame handler
// on the station layer counts the frames of play and advances the display,
// the two managers and every station screen in a fixed order; while the
// game is paused or in the background nothing advances.
#include "gen/game/GameControls.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using game::call;
using game::get;
using game::method;
using game::set;
using game::textAtom;

namespace gamecycle {

using Controls = gamelib::GameControlsSlotsAccess<>;

namespace names = gamelib::names;

// What a day advances each frame before the serving screens, in this order;
// by their generated keys, interned once, so that a frame makes no names.
constexpr NameKey kManagers[] = { names::customerManager, names::ticketManager };
constexpr NameKey kStations[] = { names::takeOrderScreen, names::diningTakeOrderScreen, names::orderScreen,
    names::doughScreen, names::bakeScreen, names::buildScreen };
// Advanced also after the day's last serving, when they exist.
constexpr NameKey kServing[] = { names::giveOrderScreen, names::diningGiveOrderScreen };

Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Controls(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

} // namespace gamecycle

void GameControls_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamecycle::Controls(self).setGameObj(p_gameObj);
}

void GameControls_setupGameCycle(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom module = gamecycle::moduleOf(self);
    const Atom me = self->toAtom();
    call(t, get(t, module, gamelib::members::GameModule::gameStage), "addEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::GameControls::gameCycle), kFalseAtom,
            intToAtom(0), kFalseAtom });
    const Atom stage = get(t, module, "stage");
    set(t, stage, "focus", stage);
    call(t, stage, "addEventListener",
        { textAtom(t, "keyUp"), method(t, me, gamelib::members::GameControls::keyListener) });
}

void GameControls_removeGameCycle(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom module = gamecycle::moduleOf(self);
    const Atom me = self->toAtom();
    const Atom gameStage = get(t, module, gamelib::members::GameModule::gameStage);
    if (call(t, gameStage, "hasEventListener", { textAtom(t, "enterFrame") }) == kTrueAtom)
        call(t, gameStage, "removeEventListener",
            { textAtom(t, "enterFrame"), method(t, me, gamelib::members::GameControls::gameCycle) });
    call(t, get(t, module, "stage"), "removeEventListener",
        { textAtom(t, "keyUp"), method(t, me, gamelib::members::GameControls::keyListener) });
}

void GameControls_destroy(ScriptObject* self, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::GameControls::removeGameCycle);
}

void GameControls_resetKeyFocus(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom stage = get(t, gamecycle::moduleOf(self), "stage");
    set(t, stage, "focus", stage);
}

// Keys are heard so that the stage keeps its focus; none does anything.
void GameControls_keyListener(ScriptObject*, KeyboardEventObject*, MethodEnv*)
{
}

void GameControls_gameCycle(ScriptObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    gamecycle::Controls controls(self);
    MovieClipObject* gameObj = controls.gameObj();
    const Atom module = gamecycle::moduleOf(self);
    if (s.call(module, gamecycle::names::isGamePaused) == kTrueAtom)
        return;
    controls.setGameplayTimer(controls.gameplayTimer() + 1);
    gamelib::GameModuleSlotsAccess<> slots(gameObj);
    if (ScriptObject* hud = slots.hud())
        s.call(hud->toAtom(), gamecycle::names::updateHUD);
    if (!slots.dayIsOver()) {
        for (const NameKey manager : gamecycle::kManagers)
            s.call(s.get(module, manager), gamecycle::names::updateManager);
        for (const NameKey station : gamecycle::kStations)
            s.call(s.get(module, station), gamecycle::names::updateScreen);
    }
    for (const NameKey serving : gamecycle::kServing) {
        const Atom screen = s.get(module, serving);
        if (!atomIsNullOrUndefined(screen))
            s.call(screen, gamecycle::names::updateScreen);
    }
}

} // namespace tvmplus
