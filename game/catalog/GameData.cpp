// game/catalog/GameData.cpp: the least form of GameData: the game module makes it at start-up and has it set
// the prizes. The rest of the class is declared and grows here.
#include "gen/game/GameData.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

void GameData_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    set(self->toplevel(), self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
}

// The minigame prize sets wait for the minigames' catalogue; nothing to set yet.
void GameData_setPrizes(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
