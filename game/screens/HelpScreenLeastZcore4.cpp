// game/screens/HelpScreenLeastZcore4.cpp: the least form of the help pages as a section of
// the between-days panel: it is made with the panel's container and
// shows nothing; entering, leaving, its frames and its end do nothing.
// Its owner's full screen replaces this file.
#include "game/core/ScriptCalls.h"
#include "gen/game/HelpScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

void HelpScreen_construct(
    ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container, Atom, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    game::set(self->toplevel(), self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    game::set(self->toplevel(), self->toAtom(), "container", p_container ? p_container->toAtom() : kNullAtom);
}

void HelpScreen_addToContainer(ScriptObject*, double, MethodEnv*)
{
}
void HelpScreen_removeFromContainer(ScriptObject*, MethodEnv*)
{
}
void HelpScreen_updateScreen(ScriptObject*, MethodEnv*)
{
}
void HelpScreen_destroy(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
