// game/screens/SplashScreen.cpp: the title screen: Play, the settings panel
// (effect and music switches, render quality, the version line and the four
// hidden cheat buttons), More Games and the three cross-promotion buttons.
// Every button answers the press itself (mouse down).
#include "gen/game/SplashScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "game/screens/ScreenGuards.h"
#include "gen/game/GameMembers.h"
#include "gen/title/TitleSettings.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "player/events/natives/TextEventObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"

#include <cmath>
#include <string_view>
#include <vector>

namespace tvmplus {

using namespace game;

// The title screen's own helpers, named apart from the other screens'.
namespace splash {

// Buttons react on the press, not on a completed click. listen() passes this one event name for
// adding and for removing, so the two stay matched.
constexpr const char* kPress = "mouseDown";

// A button, by its path under the screen's clip, and the method answering it.
struct Press {
    // Child names separated by dots, walked from the screen's clip by child() each time the entry
    // is used. The path is relative, so it does not name the clip itself.
    std::string_view path;
    // The name of a method on the screen object. listen() turns it into a bound closure, so the
    // method runs with this screen as its receiver.
    std::string_view method;
};
// The settings panel's buttons and the More Games close button; Play,
// Settings and More Games are wired apart, before the promotions start.
constexpr Press kPanelPresses[] = {
    { "settings.inside.back_btn", gamelib::members::SplashScreen::clickSettingsBack },
    { "settings.inside.cheat1", gamelib::members::SplashScreen::clickCheatButton },
    { "settings.inside.cheat2", gamelib::members::SplashScreen::clickCheatButton },
    { "settings.inside.cheat3", gamelib::members::SplashScreen::clickCheatButton },
    { "settings.inside.cheat4", gamelib::members::SplashScreen::clickCheatButton },
    { "settings.inside.soundfx.sound_btn", gamelib::members::SplashScreen::clickMute },
    { "settings.inside.music.sound_btn", gamelib::members::SplashScreen::clickMusicMute },
};
// Kept out of kPanelPresses because setupScreen and clickQualityButton also use its path to set
// the button's frame, and setupScreen hides the button on iOS. destroy has to remove it
// separately.
constexpr Press kQualityPress { "settings.inside.quality_btn",
    gamelib::members::SplashScreen::clickQualityButton };
// Wired on its own once the More Games frame is hidden, so destroy needs a separate removal for it
// too.
constexpr Press kClosePress { "moregamesMC.close_btn", gamelib::members::SplashScreen::clickCloseMoreGames };
// setupScreen takes these rows by index, with the title music started between the first and the
// second, while destroy loops over the whole table. A new row would be unwired by destroy but
// needs its own listen() call in setupScreen.
constexpr Press kTopPresses[] = {
    { "play_btn", gamelib::members::SplashScreen::clickPlay },
    { "settings_btn", gamelib::members::SplashScreen::clickSettings },
    { "moregames_btn", gamelib::members::SplashScreen::clickMoreGames },
};

// x of each laid-out child for narrow, middle and wide screens.
struct Placement {
    // A direct child of the clip; its x is replaced and its y is left alone.
    const char* child;
    double narrow, middle, wide;
};
constexpr Placement kLayout[] = {
    { "promo1", 130, 110, 110 },
    { "promo3", 278, 298, 298 },
    { "settings_btn", 69, -24, -51 },
    { "moregames_btn", 352, 447, 477 },
    { "copyright", 0, -44, -72 },
};

// Reads the property afresh on each call. It is null after destroy, which destroy and
// checkForPromos use as the sign that the screen is gone.
Atom clipOf(ScriptObject* self)
{
    return get(self->toplevel(), self->toAtom(), gamelib::members::SplashScreen::clip);
}

// The child at a dotted path under the clip.
Atom child(ScriptObject* self, std::string_view path)
{
    Toplevel* t = self->toplevel();
    Atom at = clipOf(self);
    // Takes one name off the front per turn. "settings.inside.back_btn" reads settings from the
    // clip, then inside from that, then back_btn. At the last name find() gives npos, so substr
    // takes all that remains and path becomes empty, which ends the loop. An empty path returns
    // the clip.
    while (!path.empty()) {
        const size_t dot = path.find('.');
        at = get(t, at, path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return at;
}

// The game module given to the constructor. destroy sets the property to null, so code that needs
// the module during teardown must fetch it before that point.
Atom module(ScriptObject* self)
{
    return get(self->toplevel(), self->toAtom(), gamelib::members::SplashScreen::gameObj);
}

Atom soundManager(ScriptObject* self)
{
    return get(self->toplevel(), module(self), gamelib::members::GameModule::soundManager);
}

void playSound(ScriptObject* self, std::string_view name)
{
    Toplevel* t = self->toplevel();
    call(t, soundManager(self), gamelib::members::SoundManager::playSound, { textAtom(t, name) });
}

// Adds or removes one button's listener. Removal rebuilds the same event name, target and method
// from the table entry, so it must run while the clip and its children can still be reached
// through child().
void listen(ScriptObject* self, const Press& press, bool on)
{
    Toplevel* t = self->toplevel();
    call(t, child(self, press.path), on ? "addEventListener" : "removeEventListener",
        { textAtom(t, kPress), method(t, self->toAtom(), press.method) });
}

// Compares with the true atom itself, without converting: undefined, null or a number such as 1
// all read as false.
bool flag(ScriptObject* self, Atom object, std::string_view name)
{
    return get(self->toplevel(), object, name) == kTrueAtom;
}

void showFrame(ScriptObject* self, std::string_view path, int frame)
{
    Toplevel* t = self->toplevel();
    call(t, child(self, path), "gotoAndStop", { number(t, frame) });
}

// Redraws both switches from the sound manager's own state, so the screen holds no copy that could
// drift. Frame 1 is the unmuted picture and frame 2 the muted one.
void showSwitches(ScriptObject* self)
{
    const Atom sounds = soundManager(self);
    showFrame(self, "settings.inside.soundfx.sound_btn",
        flag(self, sounds, gamelib::members::SoundManager::isMute) ? 2 : 1);
    showFrame(self, "settings.inside.music.sound_btn",
        flag(self, sounds, gamelib::members::SoundManager::isMusicMute) ? 2 : 1);
}

bool isGoodQuality(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom quality = get(t, module(self), gamelib::members::GameModule::defaultQuality);
    // A missing quality counts as not good instead of being converted to a string. "medium" and
    // "high" count as good; other values, "low" among them, do not.
    const String* s = atomIsNullOrUndefined(quality) ? nullptr : t->core()->atomToString(quality);
    return s && (s->equalsLatin1("medium") || s->equalsLatin1("high"));
}

// The hidden buttons' access sequence, from the build's settings.
std::vector<int> cheatSequence()
{
    std::vector<int> sequence;
    // Characters other than 1 to 4 are skipped, so a setting of "3-1x4" would give 3, 1, 4. Each
    // result is therefore a number one of the four buttons can produce, and never 0, which
    // clickCheatButton uses for an unreadable press.
    for (const char* c = title::cheatSequence; *c; ++c)
        if (*c >= '1' && *c <= '4')
            sequence.push_back(*c - '0');
    return sequence;
}

// Appends the platform to the stored address as a query: "page" becomes "page?platform=iOS". The
// web view and the browser fallback both use it, so they open the same address.
Atom moreGamesAddress(Toplevel* t, ScriptObject* self)
{
    return join(t,
        { get(t, self->toAtom(), gamelib::members::SplashScreen::moreGamesURL), textAtom(t, "?platform="),
            textAtom(t, "iOS") })
        ->toAtom();
}

// StageWebView.isSupported: the page opens over the stage when it is.
bool webViewSupported(Toplevel* t)
{
    return get(t, definition(t, "vexa.media.StageWebView"), "isSupported") == kTrueAtom;
}

// The More Games view: made on first use with its viewport and listeners
// and the page's load, then kept.
Atom moreGamesView(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Atom view = get(t, me, gamelib::members::SplashScreen::moreGamesView);
    if (!atomIsNullOrUndefined(view))
        return view;
    // The view is stored before its listeners are added and the load begins, so that an error
    // arriving during the load finds it through the property, where clickCloseMoreGames looks to
    // take it off the stage.
    view = construct(t, "vexa.media.StageWebView");
    set(t, me, gamelib::members::SplashScreen::moreGamesView, view);
    const Atom game = module(self);
    // The viewport is in screen pixels: design coordinates are scaled by u, and the left offset is
    // added after scaling. With u = 1.1 and an offset of 10, x is 18.8 and y 27.5, while the width
    // 510.4 rounds to 510 and the height 305.8 to 306. Position is not rounded.
    const double u = numberOf(t, game, gamelib::members::GameModule::upscaleAmount);
    const double left = numberOf(t, game, gamelib::members::GameModule::appLeftOffset);
    set(t, view, "viewPort",
        construct(t, "vexa.geom.Rectangle",
            { number(t, 8 * u + left), number(t, 25 * u), number(t, std::round(464 * u)),
                number(t, std::round(278 * u)) }));
    call(t, view, "addEventListener",
        { textAtom(t, "error"), method(t, me, gamelib::members::SplashScreen::onMoreGamesError) });
    call(t, view, "addEventListener",
        { textAtom(t, "complete"), method(t, me, gamelib::members::SplashScreen::onMoreGamesComplete) });
    call(t, view, "addEventListener",
        { textAtom(t, "locationChanging"),
            method(t, me, gamelib::members::SplashScreen::onLocationChanging) });
    // Loading comes last, after all three listeners are in place, so no event of this first load
    // is missed.
    call(t, view, "loadURL", { moreGamesAddress(t, self) });
    return view;
}

} // namespace splash

void SplashScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, bool, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    set(t, self->toAtom(), gamelib::members::SplashScreen::gameObj,
        p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    set(t, self->toAtom(), gamelib::members::SplashScreen::moreGamesURL, textAtom(t, title::moreGamesURL));
    // Runs after gameObj is stored, because setupScreen reaches the stage, the sound manager and
    // the promotion loader through it.
    call(t, self->toAtom(), gamelib::members::SplashScreen::setupScreen);
}

void SplashScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom game = splash::module(self);
    // The clip must be built and stored in the property before the first listen() call, since
    // child() starts every path from that property.
    const Atom clip = construct(t, "splashScreenMC");
    set(t, me, gamelib::members::SplashScreen::clip, clip);
    call(t, get(t, game, gamelib::members::GameModule::gameStage), "addChild", { clip });
    splash::listen(self, splash::kTopPresses[0], true);
    call(
        t, splash::soundManager(self), gamelib::members::SoundManager::switchMusic, { textAtom(t, "title") });
    splash::listen(self, splash::kTopPresses[1], true);
    splash::listen(self, splash::kTopPresses[2], true);
    // Hides the promotion slots and starts the frame-by-frame wait for their icons. It needs the
    // clip stored, because the enterFrame listener goes on the clip.
    call(t, me, gamelib::members::SplashScreen::setupPromo);
    for (const splash::Press& press : splash::kPanelPresses)
        splash::listen(self, press, true);
    splash::showSwitches(self);
    set(t, splash::child(self, "settings.inside.version_txt"), "text",
        join(t, { textAtom(t, "Version "), get(t, game, gamelib::members::GameModule::gameVersion) })
            ->toAtom());
    splash::listen(self, splash::kQualityPress, true);
    // Frame 1 shows the good setting and frame 2 the low one, the same mapping clickQualityButton
    // uses. The frame is set even on iOS, where the button is then hidden.
    splash::showFrame(self, splash::kQualityPress.path, splash::isGoodQuality(self) ? 1 : 2);
    if (splash::flag(self, game, gamelib::members::GameModule::isIOS))
        set(t, splash::child(self, splash::kQualityPress.path), "visible", kFalseAtom);
    set(t, splash::child(self, "moregamesMC"), "visible", kFalseAtom);
    splash::listen(self, splash::kClosePress, true);
    // The panel rests hidden until Settings shows it.
    set(t, splash::child(self, "settings"), "visible", kFalseAtom);
    // Called once by hand with a null event, since screenResized reports later changes and not the
    // starting size. The method ignores its event argument, so both kinds of call do the same
    // work.
    call(t, me, gamelib::members::SplashScreen::positionClips, { kNullAtom });
    call(t, get(t, game, gamelib::members::GameModule::apiHelper), "addEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::SplashScreen::positionClips) });
}

void SplashScreen_positionClips(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom coords = definition(t, "quillane.api.utils.CoordUtility");
    // getX receives all three candidates and returns the x to use; the choice between screen
    // widths is made there. For settings_btn the call passes 69, -24 and -51. Nothing accumulates,
    // so repeated resizes cannot make the buttons creep.
    for (const splash::Placement& place : splash::kLayout)
        set(t, splash::child(self, place.child), "x",
            call(t, coords, gamelib::members::CoordUtility::getX,
                { number(t, place.narrow), number(t, place.middle), number(t, place.wide) }));
}

void SplashScreen_clickPlay(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    splash::playSound(self, "buttonclick.wav");
    // The module is held in a local so that both calls reach the same object, even if the screen
    // is torn down in between and gameObj becomes null. The next screen is shown before this one
    // is removed.
    const Atom game = splash::module(self);
    call(t, game, gamelib::members::GameModule::showSlotSelectScreen);
    call(t, game, gamelib::members::GameModule::removeSplashScreen);
}

// Opening the panel also sets hitWhichCheat back to 0, so a half-entered sequence does not carry
// over from an earlier visit.
void SplashScreen_clickSettings(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    splash::playSound(self, "buttonclick.wav");
    set(t, self->toAtom(), gamelib::members::SplashScreen::hitWhichCheat, number(t, 0));
    // The panel must be made visible before its "show" animation is played. The back button needs
    // showing again as well, because clickSettingsBack hides it.
    const Atom panel = splash::child(self, "settings");
    set(t, panel, "visible", kTrueAtom);
    call(t, panel, "gotoAndPlay", { textAtom(t, "show") });
    set(t, splash::child(self, "settings.inside.back_btn"), "visible", kTrueAtom);
}

void SplashScreen_clickSettingsBack(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    splash::playSound(self, "buttonclick.wav");
    // Leaving is an animation, so the panel's visible property stays true here. Hiding the back
    // button at once keeps it from being pressed a second time while the panel slides away.
    call(t, splash::child(self, "settings"), "gotoAndPlay", { textAtom(t, "hide") });
    set(t, splash::child(self, "settings.inside.back_btn"), "visible", kFalseAtom);
}

// Shows the page inside the game when a web view is available, and otherwise hands the same
// address to the browser. On the web view path, giving the view a stage is what puts it on screen;
// the moregamesMC clip supplies the close button.
void SplashScreen_clickMoreGames(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    splash::playSound(self, "buttonclick.wav");
    if (splash::webViewSupported(t)) {
        set(t, splash::child(self, "moregamesMC"), "visible", kTrueAtom);
        // A view made before is shown again as it was, without a reload.
        const Atom view = splash::moreGamesView(self);
        set(t, view, "stage", get(t, splash::module(self), "stage"));
        return;
    }
    PackageFunctions::navigateToURL(t,
        objectOf(construct(t, "vexa.net.URLRequest", { splash::moreGamesAddress(t, self) })),
        text(t, "_blank"));
}

void SplashScreen_onLocationChanging(ScriptObject* self, EventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (!p_event)
        return;
    // Cancelling the event keeps the view on the More Games page. The address it was about to open
    // goes to showAppStoreProduct instead, so a link on the page leads to a store product and not
    // to a new page in the view.
    call(t, p_event->toAtom(), "preventDefault");
    call(t, get(t, splash::module(self), gamelib::members::any::apiHelper),
        gamelib::members::APIHelper::showAppStoreProduct, { get(t, p_event->toAtom(), "location") });
}

void SplashScreen_onMoreGamesComplete(ScriptObject* self, EventObject*, MethodEnv*)
{
    logInfo(self->toplevel(), text(self->toplevel(), "More Games Overlay Complete"));
}

void SplashScreen_onMoreGamesError(ScriptObject* self, TextEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom message = p_event ? get(t, p_event->toAtom(), "text") : kNullAtom;
    logError(t, join(t, { textAtom(t, "More Games Overlay Error: "), message }));
    // A failed load closes the overlay by the same path as the close button, click sound included.
    // The null event is fine because the handler does not read it.
    call(t, self->toAtom(), gamelib::members::SplashScreen::clickCloseMoreGames, { kNullAtom });
}

void SplashScreen_clickCloseMoreGames(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    splash::playSound(self, "buttonclick.wav");
    set(t, splash::child(self, "moregamesMC"), "visible", kFalseAtom);
    // The view may not exist yet. When it does, clearing its stage takes it off the screen but
    // leaves it in the property, which is why the next opening skips construction and loading.
    const Atom view = get(t, self->toAtom(), gamelib::members::SplashScreen::moreGamesView);
    if (!atomIsNullOrUndefined(view))
        set(t, view, "stage", kNullAtom);
}

void SplashScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // A null clip means teardown has already run or setup never got as far as storing one, so a
    // repeated call does nothing.
    if (atomIsNullOrUndefined(splash::clipOf(self)))
        return;
    const Atom game = splash::module(self);
    call(t, get(t, game, gamelib::members::GameModule::apiHelper), "removeEventListener",
        { textAtom(t, "screenResized"), method(t, me, gamelib::members::SplashScreen::positionClips) });
    call(t, splash::child(self, "play_btn.shine"), "stop");
    for (const splash::Press& press : splash::kTopPresses)
        splash::listen(self, press, false);
    // Has to come before clip and gameObj are cleared: cleanupPromo removes a listener from the
    // clip and reaches the loader through the module. The same holds for the listen() calls below,
    // which walk from the clip.
    call(t, me, gamelib::members::SplashScreen::cleanupPromo);
    for (const splash::Press& press : splash::kPanelPresses)
        splash::listen(self, press, false);
    splash::listen(self, splash::kQualityPress, false);
    splash::listen(self, splash::kClosePress, false);
    call(t, get(t, game, gamelib::members::GameModule::gameStage), "removeChild", { splash::clipOf(self) });
    set(t, me, gamelib::members::SplashScreen::clip, kNullAtom);
    set(t, me, gamelib::members::SplashScreen::gameObj, kNullAtom);
}

void SplashScreen_clickMute(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom sounds = splash::soundManager(self);
    // Picks the opposite of the current state. The click sound is requested after the change, so
    // it falls under the new setting, and showSwitches reads the manager again to draw the result.
    call(t, sounds,
        splash::flag(self, sounds, gamelib::members::SoundManager::isMute)
            ? gamelib::members::SoundManager::unmuteSound
            : gamelib::members::SoundManager::muteSound);
    splash::showSwitches(self);
    splash::playSound(self, "buttonclick.wav");
}

void SplashScreen_clickMusicMute(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom sounds = splash::soundManager(self);
    // Same toggle as clickMute for the separate music state. Redrawing both switches is harmless,
    // as each frame follows its own flag.
    call(t, sounds,
        splash::flag(self, sounds, gamelib::members::SoundManager::isMusicMute)
            ? gamelib::members::SoundManager::unmuteMusic
            : gamelib::members::SoundManager::muteMusic);
    splash::showSwitches(self);
    splash::playSound(self, "buttonclick.wav");
}

void SplashScreen_clickQualityButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    splash::playSound(self, "buttonclick.wav");
    // Read before the change, because the setter is given a new default. From "high" a press goes
    // to "low" with frame 2, and the next goes to "medium" with frame 1, so this button does not
    // bring "high" back.
    const bool wasGood = splash::isGoodQuality(self);
    call(t, splash::module(self), gamelib::members::GameModule::setDefaultStageQuality,
        { textAtom(t, wasGood ? "low" : "medium") });
    splash::showFrame(self, splash::kQualityPress.path, wasGood ? 2 : 1);
}

// Advances through the sequence by one per correct press, with hitWhichCheat holding the index
// expected next. For a sequence 2, 4: pressing 2 stores 1, and pressing 4 then completes it and
// flips the mode.
void SplashScreen_clickCheatButton(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The button's number is the sixth character of its name ("cheat3").
    int pressed = 0;
    if (p_event) {
        // currentTarget is the button the listener was added to, whereas target could be a child
        // inside it with another name.
        const Atom name = get(t, get(t, p_event->toAtom(), "currentTarget"), "name");
        const String* s = atomIsNullOrUndefined(name) ? nullptr : t->core()->atomToString(name);
        // For "cheat3" the character at index 5 is '3', and '3' - '0' gives 3. A shorter or absent
        // name leaves pressed at 0, which matches no step.
        if (s && s->length() >= 6)
            pressed = int(s->charCodeAt(int32_t(5))) - '0';
    }
    const std::vector<int> sequence = splash::cheatSequence();
    const int at = int(numberOf(t, get(t, me, gamelib::members::SplashScreen::hitWhichCheat)));
    // The range test comes first so the vector is never indexed out of bounds, and an empty
    // sequence always ends here. A wrong press is not counted as a new first step: for 2, 4 the
    // presses 2, 2, 4 fail, since the second 2 resets to 0 and 4 is then wrong.
    if (at < 0 || size_t(at) >= sequence.size() || pressed != sequence[size_t(at)]) {
        set(t, me, gamelib::members::SplashScreen::hitWhichCheat, number(t, 0));
        return;
    }
    if (size_t(at) + 1 < sequence.size()) {
        set(t, me, gamelib::members::SplashScreen::hitWhichCheat, number(t, at + 1));
        return;
    }
    const Atom game = splash::module(self);
    // The full sequence toggles, so entering it again turns the mode off. Two different sounds
    // tell the player which way it went.
    const bool on = !splash::flag(self, game, gamelib::members::GameModule::isCheatMode);
    set(t, game, gamelib::members::GameModule::isCheatMode, on ? kTrueAtom : kFalseAtom);
    splash::playSound(self, on ? "customer_overjoyed.wav" : "customer_pissed.wav");
    set(t, me, gamelib::members::SplashScreen::hitWhichCheat, number(t, 0));
    // Closes the panel as if Back had been pressed, which plays the click sound as well.
    call(t, me, gamelib::members::SplashScreen::clickSettingsBack, { kNullAtom });
}

void SplashScreen_setupPromo(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom loader = get(t, get(t, splash::module(self), gamelib::members::any::apiHelper),
        gamelib::members::APIHelper::promoLoader);
    const char* defaults[] = { title::defaultPromo1, title::defaultPromo2, title::defaultPromo3 };
    // The loader numbers its slots from 1, so index 0 is passed as slot 1. The defaults are set
    // before loading is requested below.
    for (int k = 0; k < 3; ++k)
        call(t, loader, gamelib::members::AppPromoLoader::setDefaultPromoURL,
            { number(t, k + 1), textAtom(t, defaults[k]) });
    // All four start hidden and stay so until checkForPromos has attached the icons. Turning off
    // the label's mouse handling lets presses pass through it to what lies beneath.
    for (const char* name : { "promo1", "promo2", "promo3", "promolabel" })
        set(t, splash::child(self, name), "visible", kFalseAtom);
    set(t, splash::child(self, "promolabel"), "mouseEnabled", kFalseAtom);
    set(t, splash::child(self, "promolabel"), "mouseChildren", kFalseAtom);
    call(t, loader, gamelib::members::AppPromoLoader::loadPromoButtonImages);
    // Polls once per frame for the icons. The listener is removed by checkForPromos when it
    // settles, or by cleanupPromo if the screen closes first.
    call(t, splash::clipOf(self), "addEventListener",
        { textAtom(t, "enterFrame"),
            method(t, self->toAtom(), gamelib::members::SplashScreen::checkForPromos) });
}

// Runs on each frame until settled becomes true, either because all icons are ready or because an
// attempt threw.
void SplashScreen_checkForPromos(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    bool settled = false;
    guarded(
        [&] {
            const Atom loader = get(t, get(t, splash::module(self), gamelib::members::any::apiHelper),
                gamelib::members::APIHelper::promoLoader);
            // This return leaves the lambda, not the method. settled is still false, so the
            // listener stays and the test is repeated on the next frame.
            if (call(t, loader, gamelib::members::AppPromoLoader::areAllIconsAvailable) != kTrueAtom)
                return;
            settled = true;
            // k selects both the loader's slot and the matching child, so slot 2 goes into the
            // holder of promo2.
            for (int k = 1; k <= 3; ++k) {
                const Atom place = splash::child(self, k == 1 ? "promo1" : k == 2 ? "promo2" : "promo3");
                call(t, loader, gamelib::members::AppPromoLoader::showPromoButton,
                    { number(t, k), get(t, place, gamelib::members::any::holder), number(t, 0), number(t, 0),
                        number(t, 1) });
            }
            // Shown after all three buttons are attached, so an error part way through leaves the
            // slots hidden. The label is the exception on iOS, where it stays hidden.
            for (const char* name : { "promo1", "promo2", "promo3" })
                set(t, splash::child(self, name), "visible", kTrueAtom);
            set(t, splash::child(self, "promolabel"), "visible",
                splash::flag(self, splash::module(self), gamelib::members::GameModule::isIOS) ? kFalseAtom
                                                                                              : kTrueAtom);
            logDebug(t, text(t, "Promos attached to the Splash Screen"));
        },
        [&](const ScriptException& e) {
            // An error counts as settled too; otherwise the same failure would be repeated and
            // logged on each frame.
            settled = true;
            logError(t, join(t, { textAtom(t, "Error attaching promos: "), errorMessage(t, e) }));
        });
    // The clip is checked again because the work above could have ended with the screen torn down,
    // leaving nothing to remove the listener from.
    if (settled && !atomIsNullOrUndefined(splash::clipOf(self)))
        call(t, splash::clipOf(self), "removeEventListener",
            { textAtom(t, "enterFrame"),
                method(t, self->toAtom(), gamelib::members::SplashScreen::checkForPromos) });
}

void SplashScreen_cleanupPromo(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // checkForPromos may have removed this listener already; the call covers a screen closed while
    // icons were still loading.
    call(t, splash::clipOf(self), "removeEventListener",
        { textAtom(t, "enterFrame"),
            method(t, self->toAtom(), gamelib::members::SplashScreen::checkForPromos) });
    call(t,
        get(t, get(t, splash::module(self), gamelib::members::any::apiHelper),
            gamelib::members::APIHelper::promoLoader),
        gamelib::members::AppPromoLoader::removePromoButtons);
}

} // namespace tvmplus
