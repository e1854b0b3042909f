// game/core/quillane/api/utils/ClipUtility.cpp: display objects made from
// library symbols by their class names.
#include "gen/game/ClipUtility.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

void ClipUtility_construct(ScriptObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
}

// An unknown name raises the lookup's ReferenceError; a symbol that is not
// a MovieClip makes the clip null, whose use raises the null-reference error.
MovieClipObject* ClipUtility_getNewMovieClip(
    ClassClosure* self, String* p_symbolName, bool p_mouseEnabled, bool p_mouseChildren, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom made = construct(definition(t, p_symbolName));
    auto* movieClip = static_cast<ClassClosure*>(objectOf(definition(t, "vexa.display.MovieClip")));
    const Atom clip = movieClip->isInstance(made) ? made : kNullAtom;
    set(t, clip, "tabEnabled", kFalseAtom);
    set(t, clip, "mouseEnabled", p_mouseEnabled ? kTrueAtom : kFalseAtom);
    set(t, clip, "mouseChildren", p_mouseChildren ? kTrueAtom : kFalseAtom);
    return static_cast<MovieClipObject*>(objectOf(clip));
}

} // namespace tvmplus
