// game/customers/CustomerData.cpp: the least form of CustomerData: the game module makes it at start-up.
// The rest of the class is declared and grows here.
#include "game/core/ScriptCalls.h"
#include "runtime/vm/core/Toplevel.h"
#include "gen/game/CustomerData.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "player/events/natives/EventObject.h"

namespace tvmplus {

using namespace game;

void CustomerData_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    set(self->toplevel(), self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
}

} // namespace tvmplus
