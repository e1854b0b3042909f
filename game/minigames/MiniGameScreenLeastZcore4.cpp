// game/minigames/MiniGameScreenLeastZcore4.cpp: the least form of the
// minigame host after a working day: it offers no game yet, and on its
// first frame goes on to the next day (GameModule.setupGame, which removes
// it). Its owner's full host replaces this file.
#include "game/core/ScriptCalls.h"
#include "gen/game/MiniGameScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

using game::call;
using game::get;
using game::method;
using game::set;
using game::textAtom;

void MiniGameScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, String*, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    callSuperConstructor(env, me, 0, nullptr);
    set(t, me, "gameObj", p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    const Atom clip = game::construct(t, "vexa.display.MovieClip");
    set(t, me, "clip", clip);
    call(t, get(t, get(t, me, "gameObj"), "gameOverlay"), "addChild", { clip });
    call(t, clip, "addEventListener", { textAtom(t, "enterFrame"), method(t, me, "updateScreen") });
}

void MiniGameScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom module = get(t, self->toAtom(), "gameObj");
    if (!atomIsNullOrUndefined(module))
        call(t, module, "setupGame");
}

void MiniGameScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = get(t, me, "clip");
    if (atomIsNullOrUndefined(clip))
        return;
    call(t, clip, "removeEventListener", { textAtom(t, "enterFrame"), method(t, me, "updateScreen") });
    const Atom parent = get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip });
    set(t, me, "clip", kNullAtom);
    set(t, me, "gameObj", kNullAtom);
}

} // namespace tvmplus
