// game/screens/ExtensionAppleHelper.cpp: the glue to the two native
// extensions (platform/api/extensions): at start-up no screen edge defers
// its system gesture, and on devices the game module asks it for, letterbox
// bars one pixel thick, black and fully transparent. Neither step ever stops
// start-up: a missing or refusing extension ends its step. It shows no ads.
#include "gen/game/ExtensionAppleHelper.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/screens/ScreenGuards.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

using namespace game;

namespace {

// Both extension classes are looked up by name at run time, inside the guard of the step that uses
// them, so an exception from the look-up ends that step alone.
constexpr const char* kSystemGestures = "extensions.SystemGestures";
constexpr const char* kNativeLetterbox = "extensions.NativeLetterbox";

} // namespace

// The game object kept here is asked later whether to letterbox, and it is also the way showAd
// reaches the event bus.
void ExtensionAppleHelper_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    set(self->toplevel(), self->toAtom(), gamelib::members::ExtensionAppleHelper::gameObj,
        p_gameObj ? p_gameObj->toAtom() : kNullAtom);
}

// The steps are independent: each guards itself, so the letterbox step runs even when the gesture
// step failed.
void ExtensionAppleHelper_initExtensions(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, self->toAtom(), gamelib::members::ExtensionAppleHelper::initEdgeGestures);
    call(t, self->toAtom(), gamelib::members::ExtensionAppleHelper::initLetterbox);
}

// Does nothing unless shouldAllowSingleSwipe is true and the extension reports support both for
// itself and for deferred edges. An exception on the way is logged and not passed on.
void ExtensionAppleHelper_initEdgeGestures(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    guarded(
        [&] {
            if (get(t, self->toAtom(), gamelib::members::ExtensionAppleHelper::shouldAllowSingleSwipe)
                != kTrueAtom)
                return;
            const Atom gestures = definition(t, kSystemGestures);
            // General support is asked first; the second question, and later the service, are
            // reached only when the answer is yes.
            if (get(t, gestures, "isSupported") != kTrueAtom
                || get(t, gestures, "isDeferredScreenEdgesSupported") != kTrueAtom)
                return;
            logDebug(t, text(t, "Allowing single-swipe to close app."));
            const Atom none = get(t, definition(t, "extensions.ScreenEdges"), "NONE");
            call(t, get(t, gestures, "service"), "setDeferredScreenEdges", { none });
        },
        [&](const ScriptException& e) {
            logError(
                t, join(t, { textAtom(t, "Error turning off deferred screen edges: "), errorMessage(t, e) }));
        });
}

// Unlike the gesture step, this one has no handler for exceptions, so a failure ends it without a
// log entry. The game is asked first, and the extension is not looked up when it declines.
void ExtensionAppleHelper_initLetterbox(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    guarded([&] {
        if (call(t, get(t, self->toAtom(), gamelib::members::ExtensionAppleHelper::gameObj),
                gamelib::members::GameModule::shouldLetterbox)
            != kTrueAtom)
            return;
        const Atom letterbox = get(t, definition(t, kNativeLetterbox), "instance");
        if (get(t, letterbox, "isSupported") != kTrueAtom)
            return;
        // The two zeros mean different things: the first is the colour and the second the opacity.
        // The same three values go to the horizontal and the vertical bars.
        const Atom size = number(t, 1);
        const Atom black = number(t, 0x000000);
        const Atom clear = number(t, 0);
        call(t, letterbox, "setHorizontalLetterbox", { size, black, clear });
        call(t, letterbox, "setVerticalLetterbox", { size, black, clear });
    });
}

// Because this is false, APIHelper_showAd does not call showAd here but broadcasts
// "interstitialFail" itself.
bool ExtensionAppleHelper_canShowAds(ScriptObject*, MethodEnv*)
{
    return false;
}

bool ExtensionAppleHelper_isAdAvailable(ScriptObject*, MethodEnv*)
{
    return false;
}

// A direct call gets the same answer as one through the facade: the failure event, sent by way of
// the game object's apiHelper, so a listener is not left waiting. If that path is broken, the
// exception is logged.
void ExtensionAppleHelper_showAd(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    guarded(
        [&] {
            call(t,
                get(t, get(t, self->toAtom(), gamelib::members::ExtensionAppleHelper::gameObj),
                    gamelib::members::any::apiHelper),
                gamelib::members::any::broadcastEvent, { textAtom(t, "interstitialFail") });
        },
        [&](const ScriptException& e) {
            logError(
                t, join(t, { textAtom(t, "Error broadcasting interstitial fail: "), errorMessage(t, e) }));
        });
}

void ExtensionAppleHelper_showMessageBar(ScriptObject*, String*, MethodEnv*)
{
}

} // namespace tvmplus
