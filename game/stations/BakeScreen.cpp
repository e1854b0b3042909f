// game/stations/BakeScreen.cpp: the least form of the bake station: its
// game module and its lists, and the waiting list the dough station's
// tossed balls join. Its art, oven, plates and slides grow here
// (docs/waits.md).
#include "gen/game/BakeScreen.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

void BakeScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    gamelib::BakeScreenSlotsAccess<> bake(self);
    bake.setGameObj(p_gameObj);
    bake.setCookingCookies(game::objectOf(game::newVectorOf(t, "verodIred.models.Cookie")));
    bake.setWaitingCookies(game::objectOf(game::newVectorOf(t, "verodIred.models.Cookie")));
    bake.setLeavingQueue(game::objectOf(game::newVectorOf(t, "verodIred.models.FoodOrder")));
    bake.setPlates(game::objectOf(game::newVectorOf(t, "verodIred.models.FoodOrder")));
}

// The cookie waits at the end of the list; no clip is shown yet.
void BakeScreen_addToWaitingCookies(ScriptObject* self, ScriptObject* p_cookie, MethodEnv*)
{
    ScriptObject* waiting = gamelib::BakeScreenSlotsAccess<>(self).waitingCookies();
    game::call(self->toplevel(), waiting ? waiting->toAtom() : kNullAtom, "push",
        { p_cookie ? p_cookie->toAtom() : kNullAtom });
}

} // namespace tvmplus
