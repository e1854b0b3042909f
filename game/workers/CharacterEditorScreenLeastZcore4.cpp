// game/workers/CharacterEditorScreenLeastZcore4.cpp: the least form of the character editor as a section of
// the between-days panel: it is made with the panel's container and
// shows nothing; entering, leaving, its frames and its end do nothing.
// Its owner's full screen replaces this file.
#include "game/core/ScriptCalls.h"
#include "gen/game/CharacterEditorScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

void CharacterEditorScreen_construct(
    ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container, Atom, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    game::set(self->toplevel(), self->toAtom(), "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    game::set(self->toplevel(), self->toAtom(), "container", p_container ? p_container->toAtom() : kNullAtom);
}

void CharacterEditorScreen_addToContainer(ScriptObject*, double, MethodEnv*)
{
}
void CharacterEditorScreen_removeFromContainer(ScriptObject*, MethodEnv*)
{
}
void CharacterEditorScreen_updateScreen(ScriptObject*, EventObject*, MethodEnv*)
{
}
void CharacterEditorScreen_destroy(ScriptObject*, MethodEnv*)
{
}

} // namespace tvmplus
