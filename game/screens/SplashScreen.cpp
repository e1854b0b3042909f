// game/screens/SplashScreen.cpp: the least form of the title screen: it
// shows the title art (splashScreenMC) on the overlay layer, switches the
// music to the title's, and takes the art away again. Its buttons and
// panels grow here.
#include "gen/game/SplashScreen.h"
#include "game/core/ScriptCalls.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

void SplashScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, bool, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = p_gameObj ? p_gameObj->toAtom() : kNullAtom;
    set(t, me, "gameObj", module);
    const Atom clip = call(t, definition(t, "quillane.api.utils.ClipUtility"), "getNewMovieClip",
        { textAtom(t, "splashScreenMC") });
    set(t, me, "clip", clip);
    call(t, get(t, module, "gameOverlay"), "addChild", { clip });
    call(t, get(t, module, "soundManager"), "switchMusic", { textAtom(t, "title") });
}

void SplashScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom clip = get(t, self->toAtom(), "clip");
    if (atomIsNullOrUndefined(clip))
        return;
    const Atom parent = get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip });
    set(t, self->toAtom(), "clip", kNullAtom);
}

} // namespace tvmplus
