// game/minigames/MiniGame.cpp: the base of the prize minigames. A game's
// constructor gives its own fields their values first and then calls this
// one, whose call of setupScreen goes through the method table, so that the
// game's own set-up runs, with its tables in place, before the game's
// constructor returns.
#include "gen/game/MiniGame.h"
#include "game/core/ScriptCalls.h"
#include "game/minigames/MiniGameParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

void MiniGame_construct(
    ScriptObject* self, ScriptObject* p_screen, MovieClipObject* p_container, String* p_type, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    gamelib::MiniGameSlotsAccess<> game(self);
    game.setPrizeSKUs(game::minigames::newList(t));
    game.setPrizeIsClothing(game::minigames::newList(t));
    game.setPrizeClothingMode(game::minigames::newList(t));
    game.setAllowedForRandom(game::minigames::newList(t));
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    game.setScreen(p_screen);
    game.setContainer(p_container);
    game.setType(p_type);
    game::call(t, self->toAtom(), gamelib::members::MiniGame::setupScreen);
}

void MiniGame_setupScreen(ScriptObject*, MethodEnv*)
{
}

void MiniGame_updateScreen(ScriptObject*, MethodEnv*)
{
}

void MiniGame_destroy(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
