// game/core/GameControls.cpp: the least form of the day's game cycle: the
// game module makes it with the day, and the stations read its frame count
// (gameplayTimer). The cycle itself grows here (docs/waits.md).
#include "gen/game/GameControls.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

void GameControls_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::GameControlsSlotsAccess<>(self).setGameObj(p_gameObj);
}

} // namespace tvmplus
