// game/stations/DoughScreen.cpp: the dough station: its art and layers, the
// layout by screen width, the per-frame update of its bins and scoopers
// (shown or not), the slides in and out, and the day's tear-down. The
// grids are in DoughScreenGrid.cpp, the road of a dough ball in
// DoughScreenFlow.cpp.
#include "game/core/ScreenEdges.h"
#include "game/core/ScriptCalls.h"
#include "game/orders/OrderParts.h"
#include "game/save/SaveCells.h"
#include "game/stations/DoughScreenParts.h"
#include "game/stations/StationParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/display/natives/SpriteObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;
using namespace game::stations;

namespace doughscreen {

// The listeners the station adds on the game module and its facade.
struct Listener {
    const char* source; // a field of the game module, or "" for the module
    const char* type;
    const char* method;
};
constexpr Listener kListeners[] = {
    { "", "mouseDown", gamelib::members::DoughScreen::clickScreen },
    { "", "mouseUp", gamelib::members::any::releaseScreen },
};

Atom listenerSource(ScriptObject* self, const Listener& listener)
{
    return *listener.source ? stationModuleField(self, listener.source) : stationModule(self);
}

// x just beyond the stage on the left or the right.
double offStage(ScriptObject* self, bool left)
{
    return game::offStageX(self->toplevel(), stationModule(self), left);
}

void dropBlur(ScriptObject* self)
{
    Dough d(self);
    removeFromParent(self->toplevel(), atomOf(d.blurClip()));
    d.setBlurClip(nullptr);
}

// The edge blur on the side the clip slides from or to.
void replaceBlur(ScriptObject* self, bool leftEdge)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    dropBlur(self);
    const Atom blur = game::edgeBlur(t, stationModule(self), leftEdge);
    d.setBlurClip(static_cast<MovieClipObject*>(game::objectOf(blur)));
    call(t, atomOf(d.clip()), "addChild", { blur });
}

// Dough holes and bins by position mod 4: the first and third rows move
// left on wider screens, the second and fourth right.
constexpr double kHoleX[4][3] = { { 11, -17, -39 }, { 197, 191, 187 }, { 11, 24, 35 }, { 197, 232, 261 } };

} // namespace doughscreen

using namespace doughscreen;

void DoughScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Dough(self).setGameObj(p_gameObj);
    call(self->toplevel(), self->toAtom(), gamelib::members::DoughScreen::setupScreen);
}

void DoughScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    const Atom me = self->toAtom();
    // The screen's clip; its holders take no pointer.
    const Atom clip = construct(t, "doughScreenMC");
    d.setClip(static_cast<MovieClipObject*>(game::objectOf(clip)));
    for (const char* layer : { "topholder", "doughholder", "mixableholder" })
        setFlag(t, get(t, clip, layer), "mouseEnabled", false);
    call(t, me, gamelib::members::DoughScreen::setupDough, { kTrueAtom });
    call(t, me, gamelib::members::DoughScreen::setupMixables, { kTrueAtom, number(t, -1) });
    // The dough's dragger, under the rest.
    const Atom dragger = construct(t, "vexa.display.Sprite");
    d.setDoughDragger(static_cast<SpriteObject*>(game::objectOf(dragger)));
    call(t, clip, "addChildAt", { dragger, number(t, 0) });
    setFlag(t, dragger, "mouseEnabled", false);
    setFlag(t, dragger, "mouseChildren", false);
    d.setDragRect(game::objectOf(
        construct(t, "vexa.geom.Rectangle", { number(t, 42), number(t, 0), number(t, 307), number(t, 0) })));
    d.setLeavingScoopers(game::objectOf(game::newVectorOf(t, "verodIred.models.Scooper")));
    // Presses anywhere reach the station.
    for (const Listener& listener : kListeners)
        call(t, listenerSource(self, listener), "addEventListener",
            { textAtom(t, listener.type), game::method(t, me, listener.method) });
    // Laid out now and on each resize.
    call(t, me, gamelib::members::DoughScreen::updateLayout, { kNullAtom });
    call(t, stationModuleField(self, gamelib::members::GameModule::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"), game::method(t, me, gamelib::members::DoughScreen::updateLayout) });
}

void DoughScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    // The holes, placed for the screen's width.
    for (uint32_t i = 0; i < countOf(t, d.doughHoles()); ++i) {
        const double* x = kHoleX[i % 4];
        if (const Atom hole = at(t, d.doughHoles(), i); !atomIsNullOrUndefined(hole))
            setNumber(t, hole, "x", layoutX(t, x[0], x[1], x[2]));
    }
    // The bins too.
    const double g = layoutX(t, 10, 38, 38);
    for (uint32_t i = 0; i < countOf(t, d.doughBins()); ++i) {
        const Atom bin = at(t, d.doughBins(), i);
        if (atomIsNullOrUndefined(bin))
            continue;
        const double* x = kHoleX[i % 4];
        const bool left = i % 4 == 0 || i % 4 == 2;
        const double sign = left ? layoutX(t, 40, 0, 0) : layoutX(t, -40, 0, 0);
        call(t, bin, gamelib::members::DoughBin::setNewX,
            { number(t, layoutX(t, x[0], x[1], x[2])), number(t, g), number(t, sign) });
    }
    // The scooper's resting place.
    if (ScriptObject* scooper = d.scooper()) {
        const Atom s = scooper->toAtom();
        setNumber(t, s, gamelib::members::Scooper::doughBinCoordOffsetX, g);
        setNumber(t, s, gamelib::members::Scooper::waitingX, layoutX(t, 75, 64, 55));
        setNumber(t, s, gamelib::members::Scooper::waitingY, layoutX(t, 255, 261, 264));
        setNumber(t, s, gamelib::members::Scooper::waitingRotation, layoutX(t, -75, -65, -60));
        setNumber(t, s, gamelib::members::Scooper::tossTargetXoffset, layoutX(t, 280, 324, 347));
    }
    // The drag area.
    const Atom rect = atomOf(d.dragRect());
    setNumber(t, rect, "x", g + 32);
    set(t, atomOf(d.doughDragger()), "x", get(t, rect, "x"));
    // The mixable bins.
    d.setMixableBinStartX(layoutX(t, 12, -13, -39));
    d.setMixableSpacingX(layoutX(t, 63, 76, 86));
    d.setMixableOffsetX(layoutX(t, 32, 38, 43));
    placeMixables(self);
}

void DoughScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    const Atom me = self->toAtom();
    // Resizes are no longer heard.
    const Atom api = stationModuleField(self, gamelib::members::GameModule::apiHelper);
    if (!atomIsNullOrUndefined(api))
        call(t, api, "removeEventListener",
            { textAtom(t, "screenResized"),
                game::method(t, me, gamelib::members::DoughScreen::updateLayout) });
    // The scoopers still leaving go.
    if (ScriptObject* leaving = d.leavingScoopers()) {
        for (int64_t i = int64_t(countOf(t, leaving)) - 1; i >= 0; --i) {
            if (const Atom scooper = at(t, leaving, uint32_t(i)); !atomIsNullOrUndefined(scooper))
                call(t, scooper, gamelib::members::Scooper::destroy);
            call(t, leaving->toAtom(), "splice", { number(t, double(i)), number(t, 1) });
        }
        d.setLeavingScoopers(nullptr);
    }
    if (ScriptObject* scooper = d.scooper()) {
        call(t, scooper->toAtom(), gamelib::members::Scooper::destroy);
        d.setScooper(nullptr);
    }
    // The dough and mixables are taken down.
    call(t, me, gamelib::members::DoughScreen::setupDough, { kFalseAtom });
    call(t, me, gamelib::members::DoughScreen::setupMixables, { kFalseAtom, number(t, -1) });
    // The dragger, the listeners and the blur go.
    removeFromParent(t, atomOf(d.doughDragger()));
    d.setDoughDragger(nullptr);
    for (const Listener& listener : kListeners)
        call(t, listenerSource(self, listener), "removeEventListener",
            { textAtom(t, listener.type), game::method(t, me, listener.method) });
    dropBlur(self);
    removeFromParent(t, atomOf(d.clip()));
    d.setClip(nullptr);
    d.setGameObj(nullptr);
}

void DoughScreen_activateScreen(ScriptObject* self, double p_direction, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    Dough d(self);
    const Atom clip = atomOf(d.clip());
    // The screen goes on stage, off the side it comes from.
    const Atom stage = stationModuleField(self, gamelib::members::GameModule::gameStage);
    if (!isChildOf(t, clip, stage))
        call(t, stage, "addChild", { clip });
    setNumber(t, clip, "x", offStage(self, p_direction == 1));
    d.setTransitionTargetX(0);
    // The screen slides in.
    replaceBlur(self, p_direction == -1);
    d.setIsActivating(true);
    d.setIsDeactivating(false);
    d.setTransitionDir(p_direction);
    d.setIsActive(true);
    // A lesson may show; the music changes.
    game::call(
        t, stationModule(self), gamelib::members::GameModule::checkForContextualTraining, { kFalseAtom });
    call(t, stationModuleField(self, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::switchMusic, { textAtom(t, "other") });
}

// A drag under way goes on; the release listener ends it.
void DoughScreen_deactivateScreen(ScriptObject* self, double p_direction, MethodEnv*)
{
    Dough d(self);
    d.setTransitionTargetX(offStage(self, p_direction != 1));
    replaceBlur(self, p_direction == 1);
    d.setTransitionDir(p_direction);
    d.setIsActivating(false);
    d.setIsDeactivating(true);
}

void DoughScreen_finishDeactivating(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    const Atom clip = atomOf(d.clip());
    const Atom stage = stationModuleField(self, gamelib::members::GameModule::gameStage);
    if (isChildOf(t, clip, stage))
        call(t, stage, "removeChild", { clip });
    d.setIsActive(false);
    d.setIsDeactivating(false);
    dropBlur(self);
    call(t, stationModuleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::triggerTransition);
}

void DoughScreen_finishActivating(ScriptObject* self, MethodEnv*)
{
    Dough d(self);
    d.setIsActive(true);
    d.setIsActivating(false);
    dropBlur(self);
    call(self->toplevel(), stationModuleField(self, gamelib::members::GameModule::hud),
        gamelib::members::GameHUD::finishTransition);
}

void DoughScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    Dough d(self);
    const Atom me = self->toAtom();
    // After a thrown-away ball, dough mode once the doors have closed.
    if (d.isWaitingToSwitchToDough()
        && numberAt(t, stationChild(self, "doors"), "currentFrame") == d.doorClosedFrame()) {
        call(t, me, gamelib::members::DoughScreen::setMode, { atomOf(d.MODE_DOUGH()) });
        d.setIsWaitingToSwitchToDough(false);
        playDoors(self, "open");
    }
    // The bins move.
    for (uint32_t i = 0; i < countOf(t, d.doughBins()); ++i)
        if (const Atom bin = at(t, d.doughBins(), i); !atomIsNullOrUndefined(bin))
            call(t, bin, gamelib::members::DoughBin::animateBin);
    // The scooper follows the drag.
    if (ScriptObject* scooper = d.scooper()) {
        if (d.isDraggingScooper())
            call(t, scooper->toAtom(), gamelib::members::Scooper::updateDragPosition,
                { get(t, atomOf(d.doughDragger()), "x") });
        // The drag's update may have retired it.
        if (ScriptObject* still = d.scooper())
            call(t, still->toAtom(), gamelib::members::Scooper::animateScooper, { kFalseAtom });
    }
    // From the last, as a scooper may remove itself.
    if (ScriptObject* leaving = d.leavingScoopers())
        for (int64_t i = int64_t(countOf(t, leaving)) - 1; i >= 0; --i) {
            if (uint32_t(i) >= countOf(t, leaving))
                continue;
            if (const Atom scooper = at(t, leaving, uint32_t(i)); !atomIsNullOrUndefined(scooper))
                call(t, scooper, gamelib::members::Scooper::animateScooper, { kFalseAtom });
        }
    // The screen slides while it changes.
    if (d.isActive() && (d.isActivating() || d.isDeactivating())) {
        const Atom clip = atomOf(d.clip());
        const double speed = numberAt(t, stationModuleField(self, gamelib::members::GameModule::hud),
            gamelib::members::GameHUD::transitionSpeed);
        setNumber(t, clip, "x", numberAt(t, clip, "x") + speed * d.transitionDir());
        const double x = numberAt(t, clip, "x");
        const double target = d.transitionTargetX();
        if ((d.transitionDir() == -1 && x <= target) || (d.transitionDir() == 1 && x >= target)) {
            setNumber(t, clip, "x", target);
            call(t, me,
                d.isDeactivating() ? gamelib::members::any::finishDeactivating
                                   : gamelib::members::any::finishActivating);
        }
    }
}

void DoughScreen_initStationUpgrades(ScriptObject*, MethodEnv*)
{
}
void DoughScreen_handleFinishPausing(ScriptObject*, MethodEnv*)
{
}
void DoughScreen_resumeSoundAfterPaused(ScriptObject*, MethodEnv*)
{
}
void DoughScreen_quietSoundWhenPaused(ScriptObject*, bool, MethodEnv*)
{
}

// A pause ends a darid drag as a release would.
void DoughScreen_handleStartPausing(ScriptObject* self, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::DoughScreen::releaseScreen, { kNullAtom });
}

} // namespace tvmplus
