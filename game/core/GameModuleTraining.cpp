// game/core/GameModuleTraining.cpp: the game module's pause test, the
// tutorial's step gates that the stations ask, its step advance and its
// skip. Steps are taught in one order only, so the step counter alone says
// which report counts; nothing of the tutorial's progress is saved.
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The tutorial runs and its current step is one of those given.
bool atOneOf(MovieClipObject* self, const Atom* argv, uint32_t argc)
{
    gamelib::GameModuleSlotsAccess<> slots(self);
    if (!slots.training())
        return false;
    for (uint32_t i = 0; i < argc; ++i)
        if (self->core()->atomToNumber(argv[i]) == slots.trainingStep())
            return true;
    return false;
}

Atom hudOf(MovieClipObject* self)
{
    return game::get(self->toplevel(), self->toAtom(), gamelib::members::GameModule::hud);
}

} // namespace

bool GameModule_isGamePaused(MovieClipObject* self, MethodEnv*)
{
    gamelib::GameModuleSlotsAccess<> slots(self);
    return slots.isPaused() || slots.isDeactivated();
}

bool GameModule_isTraining(MovieClipObject* self, const Atom* argv, uint32_t argc, MethodEnv*)
{
    return atOneOf(self, argv, argc);
}

void GameModule_finishTrainingStep(MovieClipObject* self, const Atom* argv, uint32_t argc, MethodEnv*)
{
    if (atOneOf(self, argv, argc))
        game::call(self->toplevel(), self->toAtom(), gamelib::members::GameModule::nextTrainingStep);
}

// Three stages, each guarded on its own so that a missing overlay or HUD
// still lets the count and the completion happen. The overlay's frame N
// shows step N; after the last step it rests on the frame after it.
void GameModule_nextTrainingStep(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gamelib::GameModuleSlotsAccess<> slots(self);
    game::guarded([&] {
        slots.setTrainingStep(slots.trainingStep() + 1);
        game::call(t, game::get(t, hudOf(self), gamelib::members::any::trainingClip), "nextFrame");
    });
    game::guarded([&] {
        game::call(
            t, hudOf(self), gamelib::members::GameHUD::showTrainingWarning, { game::textAtom(t, "hidden") });
    });
    game::guarded([&] {
        game::call(t, self->toAtom(), gamelib::members::GameModule::alignTrainingElements);
        slots.setTrainingTimer(0);
        if (slots.trainingStep() > slots.totalTrainingSteps()) {
            game::logInfo(t, game::text(t, "Training Complete!"));
            slots.setTraining(false);
            game::call(t, hudOf(self), gamelib::members::GameHUD::removeSkipButtons);
        }
    });
}

// The overlay goes with the tutorial (the hint removal takes it off once
// training is false).
void GameModule_skipTraining(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::logDebug(t, game::text(t, "SKIP TRAINING"));
    gamelib::GameModuleSlotsAccess<>(self).setTraining(false);
    game::call(t, hudOf(self), gamelib::members::any::removeContextTraining);
}

} // namespace tvmplus
