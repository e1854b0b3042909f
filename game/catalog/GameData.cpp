// game/catalog/GameData.cpp: the least form of GameData: the game module makes it at start-up and has it set
// the prizes; the class initialiser fills the month names. The rest of the class is declared and grows here.
#include "gen/game/GameData.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <string_view>

namespace tvmplus {

using namespace game;

namespace {

// By month number, so that a month indexes the table directly.
constexpr std::string_view kMonthNames[] = { "Month 0", "January", "February", "March", "April", "May",
    "June", "July", "August", "September", "October", "November", "December" };

} // namespace

void GameData_cinit(ClassClosure* self, MethodEnv* env)
{
    BodyScope s(env);
    gamelib::GameDataClassSlotsAccess<>(self).setMONTH_NAMES(texts(s.toplevel(), kMonthNames));
}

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
