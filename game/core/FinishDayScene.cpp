// game/core/FinishDayScene.cpp: the scene that closes a working day. The
// street, in its closing look, slides in from the right behind a blurred
// edge; the worker (and the waiter, once hired) react to the closing music;
// on the timeline's last frame the street slides out to the left, and the
// day is over: the module starts the end of the day and removes the scene.
#include "game/core/DayStreetScene.h"
#include "game/core/ResultsBackdropAhead.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScriptValues.h"
#include "game/core/StreetBackdrop.h"
#include "game/save/SaveCells.h"
#include "gen/game/FinishDayScreen.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>
#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::method;
using game::number;
using game::removeFromParent;
using game::set;
using game::textAtom;

namespace finishday {

using Scene = gamelib::FinishDayScreenSlotsAccess<>;

// The frames of the scene's timeline the handler acts on.
constexpr double kMusicAfterFrame = 2;
constexpr double kWorkerReactsFrame = 52;
// A still frame (the street has come in and stands until its slide out):
// the results screen's backdrop is drawn here rather than in the frame
// that ends the day, which tears the day down and runs its collection.
constexpr double kResultsBackdropAheadFrame = 30;

using game::numberAt;

Atom moduleOf(ScriptObject* self)
{
    MovieClipObject* module = Scene(self).gameObj();
    return module ? module->toAtom() : kNullAtom;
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
    call(self->toplevel(), self->toAtom(), gamelib::members::FinishDayScreen::setupScreen);
}

void FinishDayScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace finishday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    Scene scene(self);
    // The street off the right edge, in a container of its own, led in by
    // the blur.
    const Atom clip
        = game::enterStreet<gamelib::members::FinishDayScreen>(t, scene, me, module, "finishDayMC").clip;
    // It plays, heard for taps, frames and the screen's size, to silence.
    call(t, clip, "play");
    call(t, clip, "addEventListener",
        { textAtom(t, "mouseDown"), method(t, me, gamelib::members::FinishDayScreen::clickScreen) });
    call(t, clip, "addEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::FinishDayScreen::updateScreen) });
    call(t, me, gamelib::members::FinishDayScreen::updateLayout, { kNullAtom });
    call(t, get(t, module, gamelib::members::GameModule::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::FinishDayScreen::updateLayout) });
    call(t, get(t, module, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::switchMusic, { textAtom(t, "none") });
    // The worker, and the waiter once hired.
    const Atom worker = newAvatar(t, module, get(t, clip, "workerholder"), gamelib::members::any::workerData);
    set(t, me, gamelib::members::FinishDayScreen::worker, worker);
    call(t, worker, gamelib::members::any::playAnimation, { textAtom(t, "finishday") });
    const Atom waiterHolder = get(t, clip, "waiterholder");
    if (get(t, get(t, module, gamelib::members::GameModule::userData),
            gamelib::members::UserData::didCreateWaiter)
        == kTrueAtom) {
        const Atom waiter = newAvatar(t, module, waiterHolder, gamelib::members::GameModule::waiterData);
        set(t, me, gamelib::members::FinishDayScreen::waiter, waiter);
        call(t, waiter, gamelib::members::any::playAnimation, { textAtom(t, "react2") });
        set(t, waiterHolder, "visible", kTrueAtom);
    } else {
        set(t, waiterHolder, "visible", kFalseAtom);
    }
    // The backdrop drawn, and the scene's pace.
    call(t, me, gamelib::members::FinishDayScreen::initBackdrop);
    set(t, get(t, module, "stage"), "frameRate", intToAtom(30));
}

void FinishDayScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    game::placeStreetEdges(self->toplevel(), finishday::Scene(self), finishday::moduleOf(self));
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
    call(t, get(t, me, gamelib::members::FinishDayScreen::clip), "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::FinishDayScreen::updateScreen) });
    set(t, module, gamelib::members::GameModule::dayIsOver, kTrueAtom);
    call(t, module, gamelib::members::GameModule::startEndOfDay);
    call(t, module, gamelib::members::GameModule::removeFinishDayScreen);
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
    // The avatars' layered parts follow their bodies (once they animate).
    BodyScope s(env);
    for (ScriptObject* avatar : { scene.worker(), scene.waiter() })
        if (avatar)
            game::call(
                t, avatar->toAtom(), gamelib::members::verodIred_models_Worker::animateModel, { kNullAtom });
    // The closing music, then the worker's reaction.
    const double frame = numberAt(t, clip, "currentFrame");
    if (!scene.didPlayMusic() && frame > kMusicAfterFrame) {
        call(t, get(t, module, gamelib::members::GameModule::soundManager),
            gamelib::members::SoundManager::playMusicClip, { textAtom(t, "endofday.wav") });
        scene.setDidPlayMusic(true);
    }
    // A failure here leaves the results screen to draw its own backdrop.
    if (frame == kResultsBackdropAheadFrame)
        game::guarded([&] { game::resultsahead::drawAhead(t, self); });
    if (frame == kWorkerReactsFrame && scene.worker())
        call(t, scene.worker()->toAtom(), gamelib::members::any::playAnimation, { textAtom(t, "score_ok") });
    // The street comes in behind the left blur and, on the last frame,
    // leaves behind the right one.
    game::slideStreet(t, self, module, frame == numberAt(t, clip, "totalFrames"));
}

void FinishDayScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace finishday;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = get(t, me, gamelib::members::FinishDayScreen::clip);
    // The listeners; the frame handler too, so that a scene replaced
    // before its end stops.
    call(t, get(t, moduleOf(self), gamelib::members::GameModule::apiHelper), "removeEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::FinishDayScreen::updateLayout) });
    call(t, clip, "removeEventListener",
        { textAtom(t, "mouseDown"), method(t, me, gamelib::members::FinishDayScreen::clickScreen) });
    call(t, clip, "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::FinishDayScreen::updateScreen) });
    // The backdrop pictures and their pixels.
    const struct {
        const char* bitmap;
        const char* data;
    } pictures[] = { { gamelib::members::any::backdropBitmap, gamelib::members::any::backdropBMP },
        { gamelib::members::any::foregroundBitmap, gamelib::members::any::foregroundBMP } };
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
    // The avatars.
    for (const char* field :
        { gamelib::members::FinishDayScreen::worker, gamelib::members::FinishDayScreen::waiter }) {
        const Atom avatar = get(t, me, field);
        if (!atomIsNullOrUndefined(avatar)) {
            call(t, avatar, gamelib::members::any::destroy);
            set(t, me, field, kNullAtom);
        }
    }
    // A results backdrop drawn ahead and not taken.
    game::resultsahead::take(t, self, std::string());
    // The clips.
    for (const char* field : { gamelib::members::FinishDayScreen::clip, gamelib::members::any::blurClip,
             gamelib::members::any::masterClip }) {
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
