// game/stations/Cookie.cpp: the least form of a cookie: what the dough
// station hands the bake station (its dough, mixable, darid score and cook
// time) and the oven's spot tables. Its art, queue, oven, plate and drags
// grow here with the bake station (docs/waits.md).
#include "gen/game/Cookie.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

namespace cookie {

// The ten oven spots, two rows of five.
constexpr double kOvenX[] = { 52, 126, 200, 273, 347, 43, 121, 200, 278, 356 };
constexpr double kOvenY[] = { 72, 72, 72, 72, 72, 120, 120, 120, 120, 120 };
constexpr double kOvenScale[] = { 0.51, 0.51, 0.51, 0.51, 0.51, 0.53, 0.53, 0.53, 0.53, 0.53 };

} // namespace cookie

void Cookie_construct(ScriptObject* self, MovieClipObject* p_gameObj, String* p_type, String* p_mixType,
    double p_percentScore, double p_cookTime, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    gamelib::CookieSlotsAccess<> c(self);
    c.setGameObj(p_gameObj);
    c.setType(p_type);
    c.setMixType(p_mixType);
    c.setPercentScore(p_percentScore);
    c.setCookTime(p_cookTime);
    c.setOvenCoordsX(game::numbers(t, cookie::kOvenX));
    c.setOvenCoordsY(game::numbers(t, cookie::kOvenY));
    c.setOvenScale(game::numbers(t, cookie::kOvenScale));
}

} // namespace tvmplus
