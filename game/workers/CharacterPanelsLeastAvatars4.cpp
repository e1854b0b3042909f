// game/workers/CharacterPanelsLeastAvatars4.cpp: the least forms of the
// character editor's two panels: each is made for its section and keeps
// what it was given; it shows no rows, and its frames and its end do
// nothing. The panels' own issue replaces this file.
#include "game/core/ScriptCalls.h"
#include "gen/game/CharacterBodyPanel.h"
#include "gen/game/CharacterClothesPanel.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"

#include <string_view>

namespace tvmplus {

namespace editorpanels {

// Stores a panel's arguments as script properties on the panel itself. typeField names the
// property that takes the type, so the clothes panel fills "clothingType" and the body panel
// "bodyType" through one function. A null pointer is written as script null, so each of the five
// properties gets a value.
void keep(ScriptObject* self, MovieClipObject* gameObj, ScriptObject* editor, MovieClipObject* container,
    std::string_view typeField, String* type, String* gender)
{
    Toplevel* t = self->toplevel();
    game::set(t, self->toAtom(), "gameObj", gameObj ? gameObj->toAtom() : kNullAtom);
    game::set(t, self->toAtom(), "editor", editor ? editor->toAtom() : kNullAtom);
    game::set(t, self->toAtom(), "container", container ? container->toAtom() : kNullAtom);
    game::set(t, self->toAtom(), typeField, type ? type->toAtom() : kNullAtom);
    game::set(t, self->toAtom(), "gender", gender ? gender->toAtom() : kNullAtom);
}

// Drops the panel's references to the game object, the editor and the container by writing script
// null over them. The type and gender strings stay as keep left them, and a second call just
// writes null again.
void release(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    for (const char* name : { "gameObj", "editor", "container" })
        game::set(t, self->toAtom(), name, kNullAtom);
}

} // namespace editorpanels

void CharacterClothesPanel_construct(ScriptObject* self, MovieClipObject* p_gameObj, ScriptObject* p_editor,
    MovieClipObject* p_container, String* p_clothingType, String* p_gender, MethodEnv* env)
{
    // The base constructor takes no arguments and runs before keep writes any property.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    editorpanels::keep(self, p_gameObj, p_editor, p_container, "clothingType", p_clothingType, p_gender);
}
void CharacterClothesPanel_updateScreen(ScriptObject*, MethodEnv*)
{
}
void CharacterClothesPanel_destroy(ScriptObject* self, MethodEnv*)
{
    editorpanels::release(self);
}

// Takes the same steps as the clothes panel; the name of the type property is what differs.
void CharacterBodyPanel_construct(ScriptObject* self, MovieClipObject* p_gameObj, ScriptObject* p_editor,
    MovieClipObject* p_container, String* p_bodyType, String* p_gender, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    editorpanels::keep(self, p_gameObj, p_editor, p_container, "bodyType", p_bodyType, p_gender);
}
void CharacterBodyPanel_updateScreen(ScriptObject*, MethodEnv*)
{
}
void CharacterBodyPanel_destroy(ScriptObject* self, MethodEnv*)
{
    editorpanels::release(self);
}

} // namespace tvmplus
