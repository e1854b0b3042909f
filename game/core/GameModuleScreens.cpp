// game/core/GameModuleScreens.cpp: the show and remove pair of every screen
// field. A show makes the screen only when the field is empty (the scenes
// that open and close a day replace theirs); a remove destroys and clears.
#include "game/core/GameLog.h"
#include "game/core/GameModuleParts.h"
#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "gen/game/GameModule.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

using namespace game;

namespace {

// Screen constructors take their arguments as atoms, so a native flag has to become one of the two
// script booleans before it can stand in a show's argument list.
Atom boolAtom(bool value)
{
    return value ? kTrueAtom : kFalseAtom;
}
// A missing callback becomes script null instead of a dereferenced null pointer. It still fills
// its place in the argument list, so the arguments after it keep their positions.
Atom objectOrNull(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}
// The same rule for text: a null String is passed on as script null, not as an empty string.
Atom orNull(String* text)
{
    return text ? text->toAtom() : kNullAtom;
}
// Reads the field anew at each show. The argument list is built before showScreen tests its field,
// so this read happens even when no screen is then made.
Atom overlay(MovieClipObject* self)
{
    return get(self->toplevel(), self->toAtom(), gamelib::members::GameModule::gameOverlay);
}

} // namespace

void GameModule_showSplashScreen(MovieClipObject* self, bool p_skipIntro, MethodEnv*)
{
    gamelib::GameModuleSlotsAccess<> slots(self);
    // Both flags are cleared ahead of showScreen, so they are reset even when a splash screen is
    // already up and no new one is made. GameModule_isGamePaused then answers true only while
    // isDeactivated is set.
    slots.setIsPaused(false);
    slots.setWasPaused(false);
    // While the field holds a screen, p_skipIntro of a second call has no effect: the first screen
    // stays, with the value it was made with.
    showScreen(self, gamelib::members::GameModule::splashScreen, "verodIred.screens.SplashScreen",
        { boolAtom(p_skipIntro) });
}
void GameModule_removeSplashScreen(MovieClipObject* self, MethodEnv*)
{
    // Clearing the field is what lets the next show make a screen again; a show that does not
    // replace makes none until then.
    removeScreen(self, gamelib::members::GameModule::splashScreen);
}

void GameModule_showSlotSelectScreen(MovieClipObject* self, MethodEnv*)
{
    showScreen(self, gamelib::members::GameModule::slotSelectScreen, "verodIred.screens.SlotSelectScreen");
}
void GameModule_removeSlotSelectScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::slotSelectScreen);
}

void GameModule_showStartDayPanel(MovieClipObject* self, bool p_openCurtains, MethodEnv*)
{
    showScreen(self, gamelib::members::GameModule::startDayPanel, "verodIred.screens.StartDayPanel",
        { boolAtom(p_openCurtains) });
}
void GameModule_removeStartDayPanel(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::startDayPanel);
}

void GameModule_showNewCustomWorkerScreen(MovieClipObject* self, double p_slot, bool p_isWaiter, MethodEnv*)
{
    showScreen(self, gamelib::members::GameModule::newCustomWorkerScreen,
        "verodIred.screens.NewCustomWorkerScreen",
        { number(self->toplevel(), p_slot), boolAtom(p_isWaiter) });
}
void GameModule_removeNewCustomWorkerScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::newCustomWorkerScreen);
}

void GameModule_showNewHireScreen(MovieClipObject* self, MethodEnv*)
{
    // This pair is named for a new hire but works on hireWaiterScreen. The remove has to name the
    // same field, or the screen would stay and block later shows.
    showScreen(self, gamelib::members::GameModule::hireWaiterScreen, "verodIred.screens.HireWaiterScreen");
}
void GameModule_removeNewHireScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::hireWaiterScreen);
}

void GameModule_showIntroScreen(MovieClipObject* self, MethodEnv*)
{
    showScreen(self, gamelib::members::GameModule::introScreen, "verodIred.screens.IntroScreen");
}
void GameModule_removeIntroScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::introScreen);
}

void GameModule_showDeliverCouponScreen(
    MovieClipObject* self, double p_customer, FunctionObject* p_callback, bool p_fromGallery, MethodEnv*)
{
    // Without a callback the arguments are customer, null, flag: dropping the null would move
    // p_fromGallery into the callback's place.
    showScreen(self, gamelib::members::GameModule::deliverCouponScreen,
        "verodIred.screens.DeliverCouponScreen",
        { number(self->toplevel(), p_customer), objectOrNull(p_callback), boolAtom(p_fromGallery) });
}
void GameModule_removeDeliverCouponScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::deliverCouponScreen);
}

void GameModule_showUnlockOutfitScreen(
    MovieClipObject* self, double p_customer, FunctionObject* p_callback, MethodEnv*)
{
    showScreen(self, gamelib::members::GameModule::unlockOutfitScreen, "verodIred.screens.UnlockOutfitScreen",
        { number(self->toplevel(), p_customer), objectOrNull(p_callback) });
}
void GameModule_removeUnlockOutfitScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::unlockOutfitScreen);
}

void GameModule_showPrizePopup(MovieClipObject* self, String* p_prize, MethodEnv*)
{
    showScreen(self, gamelib::members::GameModule::prizePopup, "verodIred.screens.PrizePopup",
        { overlay(self), orNull(p_prize) });
}
void GameModule_removePrizePopup(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::prizePopup);
}

void GameModule_showOutroScreen(
    MovieClipObject* self, bool p_fromMenu, FunctionObject* p_callback, MethodEnv*)
{
    // Here the flag precedes the callback, the reverse of the order in
    // GameModule_showDeliverCouponScreen.
    showScreen(self, gamelib::members::GameModule::outroScreen, "verodIred.screens.OutroScreen",
        { boolAtom(p_fromMenu), objectOrNull(p_callback) });
}
void GameModule_removeOutroScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::outroScreen);
}

void GameModule_showShopScreen(MovieClipObject* self, MethodEnv*)
{
    showScreen(self, gamelib::members::GameModule::shopScreen, "verodIred.screens.ShopScreen");
}
void GameModule_removeShopScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::shopScreen);
}

void GameModule_showUnlockScreen(MovieClipObject* self, bool p_hired, MethodEnv*)
{
    showScreen(self, gamelib::members::GameModule::unlockScreen, "verodIred.screens.UnlockScreen",
        { boolAtom(p_hired) });
}
void GameModule_removeUnlockScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::unlockScreen);
}

void GameModule_showStartDayScreen(MovieClipObject* self, MethodEnv*)
{
    // The empty list is written out only to reach the last parameter. With replace true a scene
    // still in the field is destroyed and a fresh one made, where the default would keep the old
    // one.
    showScreen(
        self, gamelib::members::GameModule::startDayScreen, "verodIred.screens.StartDayScreen", {}, true);
}

// After the scene: the keys go back to the day's controls.
void GameModule_removeStartDayScreen(MovieClipObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The scene goes first, so the key focus is reset and the collection asked for with the field
    // already empty.
    removeScreen(self, gamelib::members::GameModule::startDayScreen);
    // Calling resetKeyFocus on a null controls field would raise and skip the collection below, so
    // missing controls are only logged.
    if (isSet(t, me, gamelib::members::GameModule::controls))
        call(t, get(t, me, gamelib::members::GameModule::controls),
            gamelib::members::GameControls::resetKeyFocus);
    else
        logError(t, text(t, "ERROR: NO CONTROLS TO RESET KEY FOCUS"));
    // Comes last because the removed scene can be collected only once the field no longer refers
    // to it.
    call(t, me, gamelib::members::GameModule::runGarbageCollection);
}

void GameModule_showFinishDayScreen(MovieClipObject* self, MethodEnv*)
{
    // Replaces as the start-of-day scene does, but its remove neither resets the keys nor asks for
    // a collection.
    showScreen(
        self, gamelib::members::GameModule::finishDayScreen, "verodIred.screens.FinishDayScreen", {}, true);
}
void GameModule_removeFinishDayScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::finishDayScreen);
}

void GameModule_showEndOfDayScreen(MovieClipObject* self, MethodEnv*)
{
    showScreen(self, gamelib::members::GameModule::endOfDayScreen, "verodIred.screens.EndOfDayScreen",
        { overlay(self) });
}
void GameModule_removeEndOfDayScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::endOfDayScreen);
}

void GameModule_showSpecialPopup(MovieClipObject* self, bool p_fromHUD, MethodEnv*)
{
    showScreen(self, gamelib::members::GameModule::specialPopup, "verodIred.screens.SpecialPopup",
        { overlay(self), boolAtom(p_fromHUD) });
}
void GameModule_removeSpecialPopup(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::specialPopup);
}

// Making the minigame ends the day and its results first.
void GameModule_showMiniGameScreen(MovieClipObject* self, String* p_type, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The same test showScreen makes, done early because the two removals below must not run when
    // no minigame will be made: without it a second call would end the game and its results behind
    // a minigame already up.
    if (isSet(t, self->toAtom(), gamelib::members::GameModule::miniGameScreen))
        return;
    // Both removals finish before the constructor runs, so the minigame is made with the results
    // screen's field already cleared.
    call(t, self->toAtom(), gamelib::members::GameModule::removeGame);
    call(t, self->toAtom(), gamelib::members::GameModule::removeEndOfDayScreen);
    showScreen(self, gamelib::members::GameModule::miniGameScreen, "verodIred.screens.MiniGameScreen",
        { orNull(p_type) });
}
void GameModule_removeMiniGameScreen(MovieClipObject* self, MethodEnv*)
{
    removeScreen(self, gamelib::members::GameModule::miniGameScreen);
}

} // namespace tvmplus
