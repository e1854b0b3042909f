// game/workers/Worker.cpp: the least form of an avatar that the stations
// need: it keeps its appearance record and placement, stands in its holder
// as an empty clip, remembers the animation it was asked for, moves between
// holders and leaves with its screen. Its model, look and animations are the
// avatar's own and grow here (docs/waits.md).
#include "game/core/ScriptCalls.h"
#include "gen/game/verodIred_models_Worker.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

namespace {

Atom atomOf(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

} // namespace

void verodIred_models_Worker_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_holder, ScriptObject* p_workerData, double p_x, double p_y, double p_scale,
    bool p_backwards, bool p_flipped, bool p_isIntroWorker, bool p_isMannequin, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, "gameObj", atomOf(p_gameObj));
    set(t, me, "holder", atomOf(p_holder));
    set(t, me, "workerData", atomOf(p_workerData));
    set(t, me, "x", number(t, p_x));
    set(t, me, "y", number(t, p_y));
    set(t, me, "scale", number(t, p_scale));
    set(t, me, "backwards", p_backwards ? kTrueAtom : kFalseAtom);
    set(t, me, "flipped", p_flipped ? kTrueAtom : kFalseAtom);
    set(t, me, "isIntroWorker", p_isIntroWorker ? kTrueAtom : kFalseAtom);
    set(t, me, "isMannequin", p_isMannequin ? kTrueAtom : kFalseAtom);
    // The model's place in its holder; a flipped avatar faces the other way.
    const Atom clip = construct(t, "vexa.display.MovieClip");
    set(t, clip, "x", number(t, p_x));
    set(t, clip, "y", number(t, p_y));
    set(t, clip, "scaleX", number(t, p_flipped ? -p_scale : p_scale));
    set(t, clip, "scaleY", number(t, p_scale));
    set(t, me, "clip", clip);
    if (p_holder)
        call(t, p_holder->toAtom(), "addChild", { clip });
}

void verodIred_models_Worker_playAnimation(ScriptObject* self, String* p_label, MethodEnv*)
{
    set(self->toplevel(), self->toAtom(), "lastAnimation", p_label ? p_label->toAtom() : kNullAtom);
}

void verodIred_models_Worker_stopAnimation(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom clip = get(t, self->toAtom(), "clip");
    if (!atomIsNullOrUndefined(clip))
        call(t, clip, "stop");
}

void verodIred_models_Worker_attachClip(ScriptObject* self, MovieClipObject* p_holder, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    set(t, self->toAtom(), "holder", atomOf(p_holder));
    const Atom clip = get(t, self->toAtom(), "clip");
    if (p_holder && !atomIsNullOrUndefined(clip))
        call(t, p_holder->toAtom(), "addChild", { clip });
}

void verodIred_models_Worker_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom clip = get(t, self->toAtom(), "clip");
    if (!atomIsNullOrUndefined(clip)) {
        const Atom parent = get(t, clip, "parent");
        if (!atomIsNullOrUndefined(parent))
            call(t, parent, "removeChild", { clip });
    }
    set(t, self->toAtom(), "clip", kNullAtom);
    set(t, self->toAtom(), "holder", kNullAtom);
}

} // namespace tvmplus
