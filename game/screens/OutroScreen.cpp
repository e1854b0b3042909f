// game/screens/OutroScreen.cpp: the closing cut-scene. The player's avatar
// (mirrored and from the back) and the waiter are put into its panels at
// fixed frames; at the end a first showing hands over to the customer
// parade in the same frame, which slides off to the left before the unlock
// screen, while a replay from the settings gives control back at once.
#include "gen/game/OutroScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/screens/ScreenFields.h"
#include "game/screens/ScreenGuards.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

#include <cmath>
#include <string_view>

namespace tvmplus {

using game::call;
using game::construct;
using game::definition;
using game::get;
using game::method;
using game::number;
using game::numberOf;
using game::set;
using game::textAtom;

namespace outroscene {

// Plays a timeline clip inside an overlay and reacts to its frame number. Construction stores the
// arguments and runs setupScreen, which builds the hidden avatars and hooks checkFrame to the
// clip's enterFrame. checkFrame moves avatars into panels and, on the last frame, either removes
// the screen (replay) or starts the parade through setupParade. From then on updateParade runs on
// the overlay's enterFrame; paradeFinished sets the goal of the slide and updateParade carries it
// out. Script fields on the object hold the state, and a null there means the thing is already
// gone, so the teardown steps can overlap.
constexpr const char* kPress = "mouseDown";

// One avatar's pose for one timeline frame: avatar names a field of the screen, panel a child of
// the clip, holder a child of that panel. A negative scaleX mirrors the model, so -0.788 beside
// 0.788 keeps its proportions and flips it left to right.
struct Placement {
    double frame;
    const char* avatar;
    const char* panel;
    const char* holder;
    double scaleX, scaleY, x, y;
    const char* label;
};
// Every row of a frame is applied, in order.
constexpr Placement kPlacements[] = {
    { 106, gamelib::members::any::workerFlipped, "frame1", "holder", -0.788, 0.788, 281.05, 75.7, "outro1" },
    { 106, "server", "frame1", "serverholder", -0.81, 0.81, 189, 125, "outro6" },
    { 210, gamelib::members::any::workerTurned, "frame2", "holder", 1.513, 1.513, 10, 117, "outro2" },
    { 300, gamelib::members::any::workerFlipped, "frame3", "holder", -1.048, 1.048, 278, 70, "outro3" },
    { 480, gamelib::members::any::workerFlipped, "frame5", "holder", -1.048, 1.048, 310.05, 70.35, "outro4" },
    { 570, gamelib::members::any::workerFlipped, "frame6", "holder", -1.465, 1.465, 459.05, 22.75, "outro5" },
};

// The avatars: field, the record they draw, backwards, flipped.
constexpr struct {
    const char* field;
    // Names a property of the game module. Two avatars read the same workerData and differ in
    // their flags alone.
    const char* record;
    bool backwards, flipped;
} kAvatars[] = {
    { gamelib::members::any::workerFlipped, gamelib::members::any::workerData, false, true },
    { gamelib::members::any::workerTurned, gamelib::members::any::workerData, true, false },
    { "server", gamelib::members::GameModule::waiterData, false, true },
};

using game::screenfields::field;
using game::screenfields::isSet;
using game::screenfields::layoutX;
using game::screenfields::listen;
using game::screenfields::module;
using game::screenfields::overlayChild;
using game::screenfields::poseInHolder;
using game::screenfields::show;
using game::screenfields::switchMusic;

// The avatar into the panel's holder, in the panel's still pose.
void place(ScriptObject* self, const Placement& row)
{
    Toplevel* t = self->toplevel();
    // The field is null once cleanupOutroAnimation has run, and the row is then skipped.
    const Atom avatar = field(self, row.avatar);
    if (!isSet(avatar))
        return;
    // addChild takes a model out of its former parent, so the one workerFlipped model serves
    // frames 106, 300, 480 and 570 in turn. The last argument is just the word used in the log if
    // the pose label fails.
    poseInHolder(t, avatar,
        get(t, get(t, field(self, gamelib::members::OutroScreen::clip), row.panel), row.holder),
        { row.scaleX, row.scaleY, row.x, row.y, row.label }, "outro");
}

} // namespace outroscene

void OutroScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, bool p_replay,
    FunctionObject* p_completeFunction, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::logDebug(t, game::text(t, "Outro!"));
    set(t, me, gamelib::members::OutroScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    set(t, me, gamelib::members::OutroScreen::replay, p_replay ? kTrueAtom : kFalseAtom);
    set(t, me, gamelib::members::OutroScreen::completeFunction,
        p_completeFunction ? p_completeFunction->toAtom() : kNullAtom);
    // Comes after the fields are stored, because setupScreen reaches the game module through
    // gameObj.
    call(t, me, gamelib::members::OutroScreen::setupScreen);
}

void OutroScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // openOverlay stores overlayClip and clip on the screen before it returns, so the methods
    // called further down can already read them.
    const Atom game = outroscene::module(self);
    // The frame over the game, the timeline in its holder.
    const auto [overlay, clip] = game::screenfields::openOverlay<gamelib::members::OutroScreen>(
        self, get(t, game, gamelib::members::GameModule::gameOverlay), "outro_holder");
    // The saved looks, hidden until placed.
    for (const auto& a : outroscene::kAvatars) {
        const Atom avatar = construct(t, "verodIred.models.Worker",
            { game, clip, get(t, game, a.record), number(t, 0), number(t, 0), number(t, 1),
                a.backwards ? kTrueAtom : kFalseAtom, a.flipped ? kTrueAtom : kFalseAtom, kTrueAtom,
                kFalseAtom });
        set(t, me, a.field, avatar);
        // poseInHolder makes the model visible again when its first row comes up.
        outroscene::show(t, get(t, avatar, gamelib::members::any::clip), false);
    }
    // The sign hidden, the layout, the buttons, and the timeline from frame 1.
    outroscene::show(t, get(t, overlay, "waiting"), false);
    // The handler ignores its event, so null serves for this first layout; later ones come from
    // screenResized.
    call(t, me, gamelib::members::OutroScreen::updateLayout, { kNullAtom });
    outroscene::listen(self, get(t, game, gamelib::members::GameModule::apiHelper), "screenResized",
        gamelib::members::any::updateLayout, true);
    outroscene::listen(self, get(t, overlay, gamelib::members::miniGameScreenMC::mute_btn),
        outroscene::kPress, gamelib::members::OutroScreen::clickMute, true);
    call(t, me, gamelib::members::OutroScreen::updateMuteButton);
    // Attached before the timeline is sent to frame 1, so the run from there is watched from its
    // start.
    outroscene::listen(self, clip, "enterFrame", gamelib::members::any::checkFrame, true);
    call(t, clip, "gotoAndPlay", { number(t, 1) });
    outroscene::listen(self, get(t, overlay, "skip_btn"), outroscene::kPress,
        gamelib::members::OutroScreen::clickSkip, true);
    // This track plays until checkFrame changes it at frame 480 or at the end of a replay.
    outroscene::switchMusic(self, "build");
}

// Can run in either phase: the clip is null during the parade and the parade is null before it, so
// each is placed only while it exists.
void OutroScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::screenfields::placeOverlayButtons(self);
    const Atom clip = outroscene::field(self, gamelib::members::OutroScreen::clip);
    // placeTimeline sets the scale afresh from the screen width, 844 / 1000 = 0.844 on a narrow
    // screen and 1 otherwise, so repeated calls do not add up.
    if (outroscene::isSet(clip))
        game::screenfields::placeTimeline(t, clip);
    const Atom parade = outroscene::field(self, gamelib::members::OutroScreen::parade);
    if (outroscene::isSet(parade))
        call(t, parade, gamelib::members::ParadeScreen::updateLayout, { kNullAtom });
}

// Both switches at once, as on the intro: after a mute the click plays at
// volume 0.
void OutroScreen_clickMute(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    game::screenfields::flipMute(self);
    // Must follow flipMute, since the button's picture is taken from the manager's current isMute.
    call(t, self->toAtom(), gamelib::members::OutroScreen::updateMuteButton);
    game::screenfields::playSound(self, "buttonclick.wav");
}

void OutroScreen_updateMuteButton(ScriptObject* self, MethodEnv*)
{
    // Stops mute_btn on frame 2 when the manager is muted and on frame 1 when it is not.
    game::screenfields::showMuteState(self);
}

// Before the parade the animation ends within two frames; during it the
// slide-out starts at once.
void OutroScreen_clickSkip(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    call(t, get(t, outroscene::module(self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { textAtom(t, "buttonclick.wav") });
    // With 700 frames the clip jumps to 698 and plays on, so checkFrame still meets the last frame
    // and does the normal ending. During the parade the clip is null and this step is passed over.
    const Atom clip = outroscene::field(self, gamelib::members::OutroScreen::clip);
    if (outroscene::isSet(clip))
        call(t, clip, "gotoAndPlay", { number(t, numberOf(t, get(t, clip, "totalFrames")) - 2) });
    // Compared with true itself, so a flag that was never set counts as not set.
    if (get(t, me, gamelib::members::OutroScreen::isShowingParade) == kTrueAtom
        && get(t, me, gamelib::members::OutroScreen::didFinishParade) != kTrueAtom) {
        // Has to run before the flag is set below: paradeFinished returns at once when
        // didFinishParade is already true, and the slide would never start.
        call(t, me, gamelib::members::OutroScreen::paradeFinished);
        set(t, me, gamelib::members::OutroScreen::didFinishParade, kTrueAtom);
    }
    // In a first showing the button comes back when setupParade starts the parade.
    outroscene::show(t, outroscene::overlayChild(self, "skip_btn"), false);
}

// True starts the parade, false tears it down. The false branch also copes with a parade that
// never started, as in a replay.
void OutroScreen_setupParade(ScriptObject* self, bool p_start, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom overlay = outroscene::field(self, gamelib::members::OutroScreen::overlayClip);
    if (p_start) {
        set(t, me, gamelib::members::OutroScreen::isShowingParade, kTrueAtom);
        // Listens on the overlay and not on the timeline clip, because the next call takes that
        // clip away.
        outroscene::listen(self, overlay, "enterFrame", gamelib::members::OutroScreen::updateParade, true);
        // Empties the holder of the timeline before the parade is given the same holder.
        call(t, me, gamelib::members::OutroScreen::cleanupOutroAnimation);
        // The last argument is this screen's own paradeFinished, handed over as the callback, so
        // the lineup's end and a skip meet in one method.
        const Atom parade = construct(t, "verodIred.screens.ParadeScreen",
            { outroscene::module(self), get(t, overlay, gamelib::members::any::holder), kNullAtom,
                method(t, me, gamelib::members::OutroScreen::paradeFinished) });
        set(t, me, gamelib::members::OutroScreen::parade, parade);
        call(t, parade, gamelib::members::ParadeScreen::addToContainer, { number(t, 1) });
        // checkFrame hid the button near the end of the timeline; it now serves to skip the
        // parade.
        outroscene::show(t, get(t, overlay, "skip_btn"), true);
        return;
    }
    // Undoes the window that paradeFinished put on the holder. Removing a listener that was never
    // added does nothing.
    if (outroscene::isSet(overlay)) {
        set(t, get(t, overlay, "holder"), "scrollRect", kNullAtom);
        outroscene::listen(self, overlay, "enterFrame", gamelib::members::OutroScreen::updateParade, false);
    }
    const Atom parade = outroscene::field(self, gamelib::members::OutroScreen::parade);
    if (outroscene::isSet(parade)) {
        // The field is cleared after this, so updateParade and updateLayout no longer reach the
        // destroyed parade.
        call(t, parade, gamelib::members::ParadeScreen::destroy);
        set(t, me, gamelib::members::OutroScreen::parade, kNullAtom);
    }
}

// The finish happens once, whether the lineup passed or the player skipped.
void OutroScreen_paradeFinished(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::logDebug(t, game::text(t, "OUTRO PARADE FINISHED"));
    // Reached from the parade's callback and from clickSkip. A second pass would shift the holder
    // by the left edge again.
    if (get(t, me, gamelib::members::OutroScreen::didFinishParade) == kTrueAtom)
        return;
    outroscene::show(t, outroscene::overlayChild(self, "skip_btn"), false);
    set(t, me, gamelib::members::OutroScreen::didFinishParade, kTrueAtom);
    set(t, me, gamelib::members::OutroScreen::isAnimatingOut, kTrueAtom);
    // The window on the visible screen keeps the view in place as it starts
    // to slide.
    const Atom game = outroscene::module(self);
    // Suppose the edges are -40 and 520, the maximum width is 560 and the holder is at 0. The
    // window starts at -40 and is 560 wide.
    const double left = numberOf(t, get(t, game, gamelib::members::GameModule::OFFSCREEN_LEFT));
    const double right = numberOf(t, get(t, game, gamelib::members::GameModule::OFFSCREEN_RIGHT));
    // A scrollRect draws its left edge at the holder's origin, so adding left (-40) to x cancels
    // the jump. The goal is then -40 - 560 = -600, where the window's right side just meets the
    // screen's left edge.
    const Atom holder = outroscene::overlayChild(self, "holder");
    set(t, holder, "scrollRect",
        construct(t, "vexa.geom.Rectangle",
            { number(t, left), number(t, 0), number(t, right - left), number(t, 320) }));
    set(t, holder, "x", number(t, numberOf(t, get(t, holder, "x")) + left));
    set(t, me, gamelib::members::OutroScreen::targetX,
        number(t, left - numberOf(t, get(t, game, gamelib::members::GameModule::maxScreenWidth))));
}

void OutroScreen_updateParade(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    if (get(t, me, gamelib::members::OutroScreen::isShowingParade) != kTrueAtom)
        return;
    const Atom parade = outroscene::field(self, gamelib::members::OutroScreen::parade);
    // The parade keeps being stepped while it slides out.
    if (outroscene::isSet(parade))
        call(t, parade, gamelib::members::ParadeScreen::updateScreen);
    // Read after updateScreen, so a finish reported during that call starts the slide in the same
    // frame.
    if (get(t, me, gamelib::members::OutroScreen::isAnimatingOut) != kTrueAtom)
        return;
    const Atom holder = outroscene::overlayChild(self, "holder");
    const double x = numberOf(t, get(t, holder, "x"));
    // Covers half of what is left each frame: from -40 towards -600 the holder goes to -320, then
    // -460, then -530.
    const double d = numberOf(t, get(t, me, gamelib::members::OutroScreen::targetX)) - x;
    set(t, holder, "x", number(t, x + d * 0.5));
    // Tests the distance before this frame's step. Halving never lands exactly on the goal, so one
    // unit or less counts as arrived; from 560 away that is the eleventh frame.
    if (std::fabs(d) <= 1) {
        game::logDebug(t, game::text(t, "Animating Out, parade is offscreen, REMOVE OUTRO."));
        const Atom game = outroscene::module(self);
        call(t, game, gamelib::members::GameModule::showUnlockScreen, { kFalseAtom });
        // Comes last, as nothing here may rely on the screen once its removal is requested.
        call(t, game, gamelib::members::GameModule::removeOutroScreen);
    }
}

void OutroScreen_checkFrame(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = outroscene::field(self, gamelib::members::OutroScreen::clip);
    if (!outroscene::isSet(clip))
        return;
    const double frame = numberOf(t, get(t, clip, "currentFrame"));
    // The match is exact, and the loop does not stop at the first hit because frame 106 has two
    // rows.
    for (const outroscene::Placement& row : outroscene::kPlacements)
        if (row.frame == frame)
            outroscene::place(self, row);
    const double total = numberOf(t, get(t, clip, "totalFrames"));
    // Hides the button for the last stretch, from frame 690 of 700. This stays ahead of
    // setupParade, which shows it again.
    if (frame >= total - 10)
        outroscene::show(t, outroscene::overlayChild(self, "skip_btn"), false);
    if (frame != total) {
        if (frame == 480)
            outroscene::switchMusic(self, "grill");
        return;
    }
    call(t, clip, "stop");
    // A stopped clip still sends enterFrame, so without this the last frame would match again and
    // the ending would repeat.
    outroscene::listen(self, clip, "enterFrame", gamelib::members::any::checkFrame, false);
    const bool replay = get(t, me, gamelib::members::OutroScreen::replay) == kTrueAtom;
    if (replay)
        outroscene::switchMusic(self, "none");
    else
        call(t, me, gamelib::members::OutroScreen::setupParade, { kTrueAtom });
    // The caller's completion cannot stop the outro.
    const Atom done = get(t, me, gamelib::members::OutroScreen::completeFunction);
    // A null completion is allowed. The callback runs once the parade is already set up.
    if (outroscene::isSet(done))
        game::guarded([&] { call(t, done, "call", { kNullAtom }); });
    if (replay) {
        game::logDebug(t, game::text(t, "Outro done, replay version, REMOVE IT."));
        call(t, outroscene::module(self), gamelib::members::GameModule::removeOutroScreen);
    }
}

// Runs when the parade starts and again from destroy; the second run finds the fields null and
// does nothing.
void OutroScreen_cleanupOutroAnimation(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    for (const char* name :
        { gamelib::members::any::workerTurned, gamelib::members::any::workerFlipped, "server" }) {
        const Atom avatar = get(t, me, name);
        if (!outroscene::isSet(avatar))
            continue;
        // Destroyed first, then cleared, so neither place nor a later cleanup touches the avatar
        // again.
        call(t, avatar, gamelib::members::any::destroy);
        set(t, me, name, kNullAtom);
    }
    const Atom clip = outroscene::field(self, gamelib::members::OutroScreen::clip);
    if (!outroscene::isSet(clip))
        return;
    call(t, clip, "stop");
    // checkFrame has already let go of the listener if the timeline ended, but not if the screen
    // is destroyed midway. A failure here must not keep the clip from being detached.
    game::guarded(
        [&] { outroscene::listen(self, clip, "enterFrame", gamelib::members::any::checkFrame, false); });
    const Atom parent = get(t, clip, "parent");
    if (outroscene::isSet(parent))
        call(t, parent, "removeChild", { clip });
    set(t, me, gamelib::members::OutroScreen::clip, kNullAtom);
}

// Takes down listeners first, then contents, then the overlay. Fields that the helpers read are
// cleared last.
void OutroScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    game::logDebug(t, game::text(t, "DESTROY OUTRO"));
    const Atom overlay = outroscene::field(self, gamelib::members::OutroScreen::overlayClip);
    if (outroscene::isSet(overlay)) {
        outroscene::listen(self, get(t, overlay, "skip_btn"), outroscene::kPress,
            gamelib::members::OutroScreen::clickSkip, false);
        outroscene::listen(self, get(t, overlay, gamelib::members::miniGameScreenMC::mute_btn),
            outroscene::kPress, gamelib::members::OutroScreen::clickMute, false);
    }
    // Must be read while gameObj is still set, or the screenResized listener could not be found
    // and removed.
    const Atom game = outroscene::module(self);
    if (outroscene::isSet(game))
        outroscene::listen(self, get(t, game, gamelib::members::GameModule::apiHelper), "screenResized",
            gamelib::members::any::updateLayout, false);
    call(t, me, gamelib::members::OutroScreen::cleanupOutroAnimation);
    // Reads overlayClip itself, so that field has to outlive this call.
    call(t, me, gamelib::members::OutroScreen::setupParade, { kFalseAtom });
    if (outroscene::isSet(overlay)) {
        // An overlay that is already off the stage has no parent and needs no removal.
        const Atom parent = get(t, overlay, "parent");
        if (outroscene::isSet(parent))
            call(t, parent, "removeChild", { overlay });
    }
    set(t, me, gamelib::members::OutroScreen::overlayClip, kNullAtom);
    set(t, me, gamelib::members::OutroScreen::gameObj, kNullAtom);
}

} // namespace tvmplus
