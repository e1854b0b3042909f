// game/core/GameModuleTraining.cpp: the game module's pause test and the
// tutorial's step gates that the stations ask.
#include "game/core/ScriptCalls.h"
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
        game::call(self->toplevel(), self->toAtom(), "nextTrainingStep");
}

} // namespace tvmplus
