// game/shop/LobbyEditorScreenLeastZcore4.cpp: the least form of the lobby editor as a section of
// the between-days panel: it is made with the panel's container and
// shows nothing; entering, leaving, its frames and its end do nothing.
// Its owner's full screen replaces this file.
#include "game/core/ScriptCalls.h"
#include "gen/game/LobbyEditorScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

void LobbyEditorScreen_construct(
    ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container, Atom, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    game::set(self->toplevel(), self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    game::set(self->toplevel(), self->toAtom(), "container", p_container ? p_container->toAtom() : kNullAtom);
}

void LobbyEditorScreen_destroy(ScriptObject*, MethodEnv*)
{
}
void LobbyEditorScreen_updateScreen(ScriptObject*, MethodEnv*)
{
}
void LobbyEditorScreen_addToContainer(ScriptObject*, double, MethodEnv*)
{
}
void LobbyEditorScreen_removeFromContainer(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
