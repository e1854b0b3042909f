// game/progress/ParadeScreenLeastZcore4.cpp: the least form of the parade as a section of
// the between-days panel: it is made with the panel's container and
// shows nothing; entering, leaving, its frames and its end do nothing.
// Its owner's full screen replaces this file.
#include "game/core/ScriptCalls.h"
#include "gen/game/ParadeScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

void ParadeScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    Atom, FunctionObject*, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    game::set(self->toplevel(), self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    game::set(self->toplevel(), self->toAtom(), "container", p_container ? p_container->toAtom() : kNullAtom);
}

void ParadeScreen_updateScreen(ScriptObject*, MethodEnv*)
{
}
void ParadeScreen_addToContainer(ScriptObject*, double, MethodEnv*)
{
}
void ParadeScreen_removeFromContainer(ScriptObject*, MethodEnv*)
{
}
void ParadeScreen_isClosingContainerScreen(ScriptObject*, MethodEnv*)
{
}
void ParadeScreen_destroy(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
