// game/workers/WorkerData.cpp: the least form of WorkerData: the game
// module makes the two avatars' descriptions at start-up.
#include "gen/game/WorkerData.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

void WorkerData_construct(ScriptObject* self, Atom, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

} // namespace tvmplus
