// game/core/FinishDayScene.cpp: the scene that closes a working day. The
// street, in its closing look, slides in from the right behind a blurred
// edge; the worker (and the waiter, once hired) react to the closing music;
// on the timeline's last frame the street slides out to the left, and the
// day is over: the module starts the end of the day and removes the scene.
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "game/core/StreetBackdrop.h"
#include "game/save/SaveCells.h"
#include "gen/game/FinishDayScreen.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::method;
using game::number;
using game::set;
using game::textAtom;

namespace finishday {

using Scene = gamelib::FinishDayScreenSlotsAccess<>;

// The frames of the scene's timeline the handler acts on.
constexpr double kMusicAfterFrame = 2;
constexpr double kWorkerReactsFrame = 52;

using game::numberAt;

Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Scene(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
}

void removeFromParent(Toplevel* t, Atom clip)
{
    if (atomIsNullOrUndefined(clip))
        return;
    const Atom parent = get(t, clip, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip });
}

// The street enters from the visible right edge and leaves to one visible
// width left of the origin.
void placeEdges(Toplevel* t, ScriptObject* self)
{
    const Atom module = moduleOf(self);
    const double left = numberAt(t, module, "OFFSCREEN_LEFT"), right = numberAt(t, module, "OFFSCREEN_RIGHT");
    Scene scene(self);
    scene.setClipStartX(right);
    scene.setClipEndX(0 - (right - left));
}

Atom newAvatar(Toplevel* t, Atom module, Atom holder, const char* look)
{
    return construct(t, "verodIred.models.Worker",
        { module, holder, get(t, module, look), intToAtom(0), intToAtom(0), number(t, 0.22), kFalseAtom,
            kFalseAtom, kFalseAtom, kFalseAtom });
}

} // namespace finishday

void FinishDayScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    finishday::Scene(self).setGameObj(p_gameObj);
    call(self->toplevel(), self->toAtom(), "setupScreen");
}

void FinishDayScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace finishday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    Scene scene(self);
    // 1-4: the street off the right edge, in a container of its own, led
    // in by the blur.
    placeEdges(t, self);
    const Atom clip = construct(t, "finishDayMC");
    set(t, clip, "scaleX", number(t, scene.clipScale()));
    set(t, clip, "scaleY", number(t, scene.clipScale()));
    set(t, clip, "x", number(t, scene.clipStartX()));
    set(t, clip, "y", number(t, scene.clipY()));
    set(t, me, "clip", clip);
    const Atom master = construct(t, "vexa.display.MovieClip");
    set(t, me, "masterClip", master);
    call(t, get(t, module, "gameOverlay"), "addChild", { master });
    call(t, master, "addChild", { clip });
    const Atom blur = construct(t, "blurLeftEdgeMC");
    set(t, blur, "x", number(t, numberAt(t, clip, "x") + numberAt(t, module, "OFFSCREEN_LEFT")));
    set(t, me, "blurClip", blur);
    call(t, master, "addChild", { blur });
    // 5-8
    call(t, clip, "play");
    call(t, clip, "addEventListener", { textAtom(t, "mouseDown"), method(t, me, "clickScreen") });
    call(t, clip, "addEventListener", { textAtom(t, "enterFrame"), method(t, me, "updateScreen") });
    call(t, me, "updateLayout", { kNullAtom });
    call(t, get(t, module, "apiHelper"), "addEventListener",
        { textAtom(t, "screenResized"), method(t, me, "updateLayout") });
    call(t, get(t, module, "soundManager"), "switchMusic", { textAtom(t, "none") });
    // 9-10: the worker, and the waiter once hired.
    const Atom worker = newAvatar(t, module, get(t, clip, "workerholder"), "workerData");
    set(t, me, "worker", worker);
    call(t, worker, "playAnimation", { textAtom(t, "finishday") });
    const Atom waiterHolder = get(t, clip, "waiterholder");
    if (get(t, get(t, module, "userData"), "didCreateWaiter") == kTrueAtom) {
        const Atom waiter = newAvatar(t, module, waiterHolder, "waiterData");
        set(t, me, "waiter", waiter);
        call(t, waiter, "playAnimation", { textAtom(t, "react2") });
        set(t, waiterHolder, "visible", kTrueAtom);
    } else {
        set(t, waiterHolder, "visible", kFalseAtom);
    }
    // 11-12
    call(t, me, "initBackdrop");
    set(t, get(t, module, "stage"), "frameRate", intToAtom(30));
}

void FinishDayScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    finishday::placeEdges(self->toplevel(), self);
}

// The closing scene cannot be skipped, in cheat mode or not: its end is the
// day's end, which the results follow at once.
void FinishDayScreen_clickScreen(ScriptObject*, MouseEventObject*, MethodEnv*)
{
}

void FinishDayScreen_screenFinished(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = finishday::moduleOf(self);
    call(t, get(t, me, "clip"), "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, "updateScreen") });
    set(t, module, "dayIsOver", kTrueAtom);
    call(t, module, "startEndOfDay");
    call(t, module, "removeFinishDayScreen");
}

void FinishDayScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv* env)
{
    using namespace finishday;
    Toplevel* t = self->toplevel();
    Scene scene(self);
    // A scene destroyed before its end hears no more frames.
    if (!scene.clip() || !scene.gameObj())
        return;
    const Atom module = moduleOf(self);
    const Atom clip = scene.clip()->toAtom();
    // 1: the avatars' layered parts follow their bodies (once they animate).
    BodyScope s(env);
    for (ScriptObject* avatar : { scene.worker(), scene.waiter() })
        if (avatar)
            game::call(t, avatar->toAtom(), "animateModel", { kNullAtom });
    // 2-3: the closing music, then the worker's reaction.
    const double frame = numberAt(t, clip, "currentFrame");
    if (!scene.didPlayMusic() && frame > kMusicAfterFrame) {
        call(t, get(t, module, "soundManager"), "playMusicClip", { textAtom(t, "endofday.wav") });
        scene.setDidPlayMusic(true);
    }
    if (frame == kWorkerReactsFrame && scene.worker())
        call(t, scene.worker()->toAtom(), "playAnimation", { textAtom(t, "score_ok") });
    // 4: the street comes in behind the left blur and, on the last frame,
    // leaves behind the right one.
    game::slideStreet(t, self, module, frame == numberAt(t, clip, "totalFrames"));
}

void FinishDayScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace finishday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = get(t, me, "clip");
    // 1: the listeners; the frame handler too, so that a scene replaced
    // before its end stops.
    call(t, get(t, moduleOf(self), "apiHelper"), "removeEventListener",
        { textAtom(t, "screenResized"), method(t, me, "updateLayout") });
    call(t, clip, "removeEventListener", { textAtom(t, "mouseDown"), method(t, me, "clickScreen") });
    call(t, clip, "removeEventListener", { textAtom(t, "enterFrame"), method(t, me, "updateScreen") });
    // 2: the backdrop pictures and their pixels.
    const struct {
        const char* bitmap;
        const char* data;
    } pictures[] = { { "backdropBitmap", "backdropBMP" }, { "foregroundBitmap", "foregroundBMP" } };
    for (const auto& picture : pictures) {
        const Atom bitmap = get(t, me, picture.bitmap);
        if (!atomIsNullOrUndefined(bitmap)) {
            set(t, bitmap, "bitmapData", kNullAtom);
            removeFromParent(t, bitmap);
            set(t, me, picture.bitmap, kNullAtom);
        }
        const Atom data = get(t, me, picture.data);
        if (!atomIsNullOrUndefined(data)) {
            call(t, data, "dispose");
            set(t, me, picture.data, kNullAtom);
        }
    }
    // 3: the avatars.
    for (const char* field : { "worker", "waiter" }) {
        const Atom avatar = get(t, me, field);
        if (!atomIsNullOrUndefined(avatar)) {
            call(t, avatar, "destroy");
            set(t, me, field, kNullAtom);
        }
    }
    // 4: the clips.
    for (const char* field : { "clip", "blurClip", "masterClip" }) {
        removeFromParent(t, get(t, me, field));
        set(t, me, field, kNullAtom);
    }
    Scene(self).setGameObj(nullptr);
}

void FinishDayScreen_initBackdrop(ScriptObject* self, MethodEnv*)
{
    game::drawClosingStreet(self->toplevel(), self);
}

ScriptObject* FinishDayScreen_createColorTransform(ScriptObject* self, double p_color, MethodEnv*)
{
    return game::objectOf(game::tintTransform(self->toplevel(), p_color));
}

} // namespace tvmplus
