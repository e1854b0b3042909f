// game/stations/BuildScreenLeastZbake.cpp: the least build station the bake
// station's finish button needs until the build station's own bodies
// arrive: it keeps its game module and queues the plates sent to it.
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "gen/game/BuildScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

void BuildScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    gamelib::BuildScreenSlotsAccess<> build(self);
    build.setGameObj(p_gameObj);
    build.setWaitingQueue(game::objectOf(game::newVectorOf(self->toplevel(), "verodIred.models.FoodOrder")));
}

// The plate waits at the end of the queue.
void BuildScreen_addToWaitingQueue(ScriptObject* self, ScriptObject* p_order, MethodEnv*)
{
    ScriptObject* queue = gamelib::BuildScreenSlotsAccess<>(self).waitingQueue();
    if (queue && p_order)
        game::call(self->toplevel(), queue->toAtom(), "push", { p_order->toAtom() });
}

} // namespace tvmplus
