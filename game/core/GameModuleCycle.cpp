// game/core/GameModuleCycle.cpp: what stops the game cycle: the pause menu
// (which remembers whether the game was already paused) and the
// application going to the background (no frames, and silence unless the
// player has muted the game already, so that muting stays the sound
// manager's).
#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

namespace tvmplus {

using game::call;
using game::construct;
using game::definition;
using game::get;
using game::number;
using game::set;

namespace modulecycle {

using Slots = gamelib::GameModuleSlotsAccess<>;

// The frame rate, and the global volume unless the game is muted.
void runAt(MovieClipObject* self, double frameRate, double volume)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, get(t, me, "stage"), "frameRate", number(t, frameRate));
    if (get(t, get(t, me, gamelib::members::GameModule::soundManager), gamelib::members::SoundManager::isMute)
        == kTrueAtom)
        return;
    set(t, definition(t, "vexa.media.SoundMixer"), "soundTransform",
        construct(t, "vexa.media.SoundTransform", { number(t, volume), number(t, 0) }));
}

} // namespace modulecycle

void GameModule_showMenuScreen(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    modulecycle::Slots slots(self);
    set(t, get(t, self->toAtom(), gamelib::members::GameModule::gameStage), "visible", kFalseAtom);
    set(t, self->toAtom(), gamelib::members::GameModule::isShowingMenu, kTrueAtom);
    slots.setWasPaused(slots.isPaused());
    slots.setIsPaused(true);
    if (!slots.mainMenuScreen())
        set(t, self->toAtom(), gamelib::members::GameModule::mainMenuScreen,
            construct(t, "verodIred.screens.MainMenuScreen", { self->toAtom() }));
}

// A failure while closing never reaches the player.
void GameModule_removeMenuScreen(MovieClipObject* self, bool p_tellHUD, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    s.tryCatch([&] {
        modulecycle::Slots slots(self);
        set(t, get(t, me, gamelib::members::GameModule::gameStage), "visible", kTrueAtom);
        set(t, me, gamelib::members::GameModule::isShowingMenu, kFalseAtom);
        slots.setIsPaused(slots.wasPaused());
        if (ScriptObject* menu = slots.mainMenuScreen()) {
            call(t, menu->toAtom(), gamelib::members::any::destroy);
            set(t, me, gamelib::members::GameModule::mainMenuScreen, kNullAtom);
        }
        if (p_tellHUD && slots.hud())
            call(t, slots.hud()->toAtom(), gamelib::members::GameHUD::closedMenu);
    });
}

void GameModule_handleAppDeactivate(MovieClipObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    s.tryCatch([&] {
        modulecycle::Slots(self).setIsDeactivated(true);
        modulecycle::runAt(self, 0, 0);
    });
}

void GameModule_handleAppActivate(MovieClipObject* self, EventObject*, MethodEnv* env)
{
    BodyScope s(env);
    s.tryCatch([&] {
        modulecycle::Slots(self).setIsDeactivated(false);
        modulecycle::runAt(self, 30, 1);
    });
}

} // namespace tvmplus
