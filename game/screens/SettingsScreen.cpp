// game/screens/SettingsScreen.cpp: the settings section of the pause menu
// and of the between-days panel: the two mute switches (kept in step with
// mutes made elsewhere), the render quality, three links, the outro replay
// once its customer has come, two customers dancing, and in cheat mode
// outside the menu a one-use minigame test menu.
#include "gen/game/SettingsScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "game/screens/LinkCheck.h"
#include "game/screens/ScreenFields.h"
#include "game/screens/ScreenGuards.h"
#include "game/screens/SectionHosting.h"
#include "gen/game/GameMembers.h"
#include "gen/title/TitleSettings.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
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

namespace settingsscreen {

// The buttons and the test panels answer on mouse down, while the dropdown itself listens for
// "click". Every add and its matching removal must name the same event type, or the removal finds
// no listener to take off.
constexpr const char* kPress = "mouseDown";

// The test menu's games by panel: type code and label.
constexpr std::string_view kMinigames[]
    = { "slider", "mess", "fashion", "chili", "pitching", "skeeball", "hotshot" };
// Names and type codes are paired by index, and the index is also the panel's number: panel2 shows
// "Devuzez Erivov" and picks "fashion". Reorder both lists together; the assertion below checks
// only that they are equally long.
constexpr std::string_view kMinigameNames[] = { "Ravura Rivuze", "Dazuz's Mess", "Devuzez Erivov",
    "Zuza's Vevazuveru", "Divave-Dod!", "Zozevoz Ovoz", "Duvo Dezo" };
static_assert(std::size(kMinigames) == std::size(kMinigameNames));

// The buttons of setupScreen: the path of each in the clip and its handler.
constexpr struct {
    // A null holder means that the button sits directly in the screen's clip. Otherwise it is a
    // child of the named part, which is how "soundfx" and "music" can each own a button called
    // "sound_btn".
    const char* holder;
    const char* button;
    const char* handler;
} kButtons[] = {
    { "soundfx", "sound_btn", gamelib::members::SettingsScreen::clickMute },
    { "music", "sound_btn", gamelib::members::SettingsScreen::clickMusicMute },
    { nullptr, "quality_btn", gamelib::members::SettingsScreen::clickQualityButton },
    { nullptr, "facebook_btn", gamelib::members::SettingsScreen::clickFacebook },
    { nullptr, "twitter_btn", gamelib::members::SettingsScreen::clickTwitter },
    { nullptr, "logo", gamelib::members::SettingsScreen::clickLogo },
};

// Both mute switches share one handler for all four events, since updateMuteButtons reads the
// state afresh and never looks at which event arrived.
constexpr const char* kMuteEvents[]
    = { "soundIsMuted", "soundIsNotMuted", "musicIsMuted", "musicIsNotMuted" };

// Each entry is only the front half of a frame label: setupCustomers adds the customer's suffix,
// so "dance1_" becomes "dance1_1" for the first customer and "dance1_2" for the second. chooseAnim
// multiplies by a literal 6, which has to match the length of this list.
constexpr const char* kAnimations[] = { "stand1_", "stand2_", "stand3_", "dance1_", "dance2_", "dance3_" };

// A customer model's part holders, emptied in this order before it goes.
constexpr const char* kParts[] = { "body", "head", "eyes", "mouth", "neck", "front_shoe", "back_shoe",
    "fronthand", "backhand", "front_upperarm", "back_upperarm", "front_forearm", "back_forearm" };

// The two customers: name, field, mirrored, place and the loop's suffix.
constexpr struct {
    // The name is what buildCustomer is given, and the field is where the finished model is kept
    // on the screen so that the teardown can find it again.
    const char* name;
    const char* field;
    bool mirrored;
    double x, y;
    const char* suffix;
} kCustomers[] = {
    { "Dorrin", gamelib::members::SettingsScreen::dorrinClip, true, 101, 61, "1" },
    { "Velko", gamelib::members::SettingsScreen::velkoClip, false, 383, 51, "2" },
};

using game::screenfields::field;
using game::screenfields::isSet;
using game::screenfields::listen;
using game::screenfields::module;

// The sound manager is looked up again on every use, not kept by the screen, so this works only
// while the screen still knows its game module.
Atom sounds(ScriptObject* self)
{
    return get(self->toplevel(), module(self), gamelib::members::GameModule::soundManager);
}

// Each lookup starts from the clip field, so setupScreen has to store the clip before anything
// asks for a part, and destroy may clear the field only after its last lookup.
Atom part(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), field(self, gamelib::members::SettingsScreen::clip), name);
}

Atom button(ScriptObject* self, const char* holder, const char* name)
{
    Toplevel* t = self->toplevel();
    return holder ? get(t, part(self, holder), name) : part(self, name);
}

// Panels are found through the minigameDropdown field, so that field must be set before the first
// call here. When no test menu was built, callers have to check the field first, as clickMiniGame
// and the teardown in setupMinigameMenu do.
Atom dropdownPart(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), field(self, gamelib::members::SettingsScreen::minigameDropdown), name);
}

std::string panelName(size_t i)
{
    return "panel" + std::to_string(i);
}

// A null or undefined value gives an empty string instead of the text "null" or "undefined". The
// result owns its characters, because the UTF-8 copy they come from ends with this function.
std::string textOf(Toplevel* t, Atom value)
{
    if (!isSet(value))
        return {};
    const StringUtf8Copy copy(t->core()->atomToString(value));
    return std::string(copy.c_str(), size_t(copy.length()));
}

// Only the boolean true counts. Null, undefined and even the number 1 give false, so a value that
// may be of another type has to be coerced before it is stored, as the constructor does with
// inMenu.
bool flag(Toplevel* t, Atom object, std::string_view name)
{
    return get(t, object, name) == kTrueAtom;
}

void playClick(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    call(t, sounds(self), gamelib::members::SoundManager::playSound, { textAtom(t, "buttonclick.wav") });
}

// Two-state buttons keep their looks on two frames. Frame 2 is the muted look of the mute switches
// and the low look of the quality button; frame 1 is the other state of each.
void showFrame(Toplevel* t, Atom clip, bool second)
{
    call(t, clip, "gotoAndStop", { number(t, second ? 2 : 1) });
}

// Two settings count as full, "medium" and "high". Any other text, and an unset quality, which
// textOf turns into an empty string, counts as not full.
bool qualityIsFull(ScriptObject* self)
{
    const std::string quality = textOf(
        self->toplevel(), get(self->toplevel(), module(self), gamelib::members::GameModule::defaultQuality));
    return quality == "medium" || quality == "high";
}

// The studio's pages are build settings; only web addresses are opened.
void openPage(ScriptObject* self, const char* address)
{
    // The click sounds before the address is checked, so the button answers the press even when
    // the link is then refused and only logged.
    Toplevel* t = self->toplevel();
    playClick(self);
    String* url = game::text(t, address);
    if (!game::isWebAddress(url)) {
        game::logError(t,
            game::join(t, { textAtom(t, "Not opening a link that is not a web address: "), url->toAtom() }));
        return;
    }
    PackageFunctions::navigateToURL(
        t, game::objectOf(construct(t, "vexa.net.URLRequest", { url->toAtom() })), game::text(t, "_blank"));
}

// A removal that fails is reported by the caller's guard.
void removeFirstChild(Toplevel* t, Atom model, const char* holder)
{
    // Removing child 0 from an empty holder throws a range error, so callers wrap this in a guard
    // when a part may already be gone.
    call(t, get(t, model, holder), "removeChildAt", { number(t, 0) });
}

} // namespace settingsscreen

void SettingsScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    Atom p_params, MethodEnv* env)
{
    // The base class is constructed first, then all the fields are filled, and setupScreen comes
    // last because it and the methods it calls already read gameObj, inMenu and the two minigame
    // lists.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::SettingsScreen::previousMusicTrack, textAtom(t, "none"));
    set(t, me, gamelib::members::SettingsScreen::whichMinigame, textAtom(t, "none"));
    set(t, me, gamelib::members::SettingsScreen::useMinigames,
        game::texts(t, settingsscreen::kMinigames)->toAtom());
    set(t, me, gamelib::members::SettingsScreen::useMinigameNames,
        game::texts(t, settingsscreen::kMinigameNames)->toAtom());
    set(t, me, gamelib::members::SettingsScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    set(t, me, gamelib::members::SettingsScreen::container, p_container ? p_container->toAtom() : kNullAtom);
    set(t, me, gamelib::members::SettingsScreen::params, p_params);
    // The parameters may be missing altogether or lack an inMenu entry; in both cases the field
    // keeps its initial value. A present entry is turned into a real boolean, because
    // setupMinigameMenu compares the field with true and would take a number 1 for "not in the
    // menu".
    if (settingsscreen::isSet(p_params)
        && call(t, p_params, "hasOwnProperty", { textAtom(t, "inMenu") }) == kTrueAtom)
        set(t, me, gamelib::members::SettingsScreen::inMenu,
            t->core()->booleanAtom(get(t, p_params, gamelib::members::any::inMenu)));
    call(t, me, gamelib::members::SettingsScreen::setupScreen);
}

// Builds the clip first, then hangs everything on it: button listeners, mute state, quality look,
// and the three optional groups. Those three each have a method taking a flag, which destroy calls
// again with false to undo the same work.
void SettingsScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom game = settingsscreen::module(self);
    set(t, me, gamelib::members::SettingsScreen::clip, construct(t, "settingsScreenMC"));
    for (const auto& b : settingsscreen::kButtons)
        settingsscreen::listen(
            self, settingsscreen::button(self, b.holder, b.button), settingsscreen::kPress, b.handler, true);
    // The switches are set once by hand, because the mute events tell only of later changes. The
    // null stands in the place of the event, which the handler ignores.
    call(t, me, gamelib::members::SettingsScreen::updateMuteButtons, { kNullAtom });
    for (const char* type : settingsscreen::kMuteEvents)
        settingsscreen::listen(self, settingsscreen::sounds(self), type,
            gamelib::members::SettingsScreen::updateMuteButtons, true);
    const Atom quality = settingsscreen::part(self, "quality_btn");
    // The frame is the negation of the quality test: "high" gives frame 1 and "low" gives frame 2.
    // clickQualityButton passes the old state without negating it, since by then the setting has
    // flipped.
    settingsscreen::showFrame(t, quality, !settingsscreen::qualityIsFull(self));
    if (settingsscreen::flag(t, game, gamelib::members::GameModule::isIOS))
        set(t, quality, "visible", kFalseAtom);
    call(t, me, gamelib::members::SettingsScreen::setupOutroButton, { kTrueAtom });
    call(t, me, gamelib::members::SettingsScreen::setupCustomers, { kTrueAtom });
    call(t, me, gamelib::members::SettingsScreen::setupMinigameMenu, { kTrueAtom });
}

void SettingsScreen_addToContainer(ScriptObject* self, double p_direction, MethodEnv*)
{
    // The slide works on this object's own container and clip fields, so it depends on the
    // constructor having filled them.
    game::addSectionToContainer(self, p_direction);
}

void SettingsScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    game::stepSectionSlide(self);
}

void SettingsScreen_removeFromContainer(ScriptObject* self, MethodEnv*)
{
    game::removeSectionFromContainer(self);
}

// Undoes setupScreen while the clip is still reachable, because each button lookup goes through
// it. The fields are cleared at the very end for the same reason; once clip is null, another call
// does nothing beyond the cover.
void SettingsScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = settingsscreen::field(self, gamelib::members::SettingsScreen::clip);
    // The cover goes before the clip is tested, so it is dropped even when the clip has already
    // gone.
    game::dropCoverPiece(self);
    if (!settingsscreen::isSet(clip))
        return;
    // After clickOutro the customers may already be down, and the test menu may never have been
    // built. Both teardowns look at their own fields and pass over what is not set.
    call(t, me, gamelib::members::SettingsScreen::setupCustomers, { kFalseAtom });
    call(t, me, gamelib::members::SettingsScreen::setupMinigameMenu, { kFalseAtom });
    call(t, me, gamelib::members::SettingsScreen::setupOutroButton, { kFalseAtom });
    for (const auto& b : settingsscreen::kButtons)
        settingsscreen::listen(
            self, settingsscreen::button(self, b.holder, b.button), settingsscreen::kPress, b.handler, false);
    for (const char* type : settingsscreen::kMuteEvents)
        settingsscreen::listen(self, settingsscreen::sounds(self), type,
            gamelib::members::SettingsScreen::updateMuteButtons, false);
    // The clip may be outside the display list at this point, in which case it has no parent and
    // there is nothing to detach it from.
    const Atom parent = get(t, clip, "parent");
    if (settingsscreen::isSet(parent))
        call(t, parent, "removeChild", { clip });
    set(t, me, gamelib::members::SettingsScreen::container, kNullAtom);
    set(t, me, gamelib::members::SettingsScreen::clip, kNullAtom);
    set(t, me, gamelib::members::SettingsScreen::gameObj, kNullAtom);
}

void SettingsScreen_clickMute(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom sounds = settingsscreen::sounds(self);
    call(t, sounds,
        settingsscreen::flag(t, sounds, gamelib::members::SoundManager::isMute)
            ? gamelib::members::SoundManager::unmuteSound
            : gamelib::members::SoundManager::muteSound);
    // The state is read again after the switch, so the button shows what the sound manager now
    // reports and not what this press was meant to achieve.
    settingsscreen::showFrame(t, settingsscreen::button(self, "soundfx", "sound_btn"),
        settingsscreen::flag(t, sounds, gamelib::members::SoundManager::isMute));
    // The click is requested after the toggle, so it meets the sound manager in its new state:
    // after an unmute, sound is already on again.
    settingsscreen::playClick(self);
}

void SettingsScreen_clickMusicMute(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom sounds = settingsscreen::sounds(self);
    // Only the music flag is read and changed here, so sound effects and music can be muted
    // independently. The button is then drawn from the manager's answer, as in clickMute.
    call(t, sounds,
        settingsscreen::flag(t, sounds, gamelib::members::SoundManager::isMusicMute)
            ? gamelib::members::SoundManager::unmuteMusic
            : gamelib::members::SoundManager::muteMusic);
    settingsscreen::showFrame(t, settingsscreen::button(self, "music", "sound_btn"),
        settingsscreen::flag(t, sounds, gamelib::members::SoundManager::isMusicMute));
    settingsscreen::playClick(self);
}

void SettingsScreen_clickQualityButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    settingsscreen::playClick(self);
    // The old state has to be read before the setting changes, because both the new value and the
    // frame come from it. Starting at "high", a press sets "low" and shows frame 2; the next press
    // sets "medium" and shows frame 1. "high" is never set from this button.
    const bool full = settingsscreen::qualityIsFull(self);
    call(t, settingsscreen::module(self), gamelib::members::GameModule::setDefaultStageQuality,
        { textAtom(t, full ? "low" : "medium") });
    settingsscreen::showFrame(t, settingsscreen::part(self, "quality_btn"), full);
}

void SettingsScreen_clickFacebook(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    settingsscreen::openPage(self, game::title::studioFacebookURL);
}

void SettingsScreen_clickTwitter(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    settingsscreen::openPage(self, game::title::studioTwitterURL);
}

void SettingsScreen_clickLogo(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    settingsscreen::openPage(self, game::title::studioHomeURL);
}

// The two customers leave while the outro plays and come back after it.
void SettingsScreen_clickOutro(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The playing track is noted before the outro is shown, because finishRewatchingOutro asks for
    // that track again and the outro may bring its own music.
    game::logDebug(t, game::text(t, "CLICK OUTRO"));
    set(t, me, gamelib::members::SettingsScreen::previousMusicTrack,
        get(t, settingsscreen::sounds(self), gamelib::members::SoundManager::playingWhichTrack));
    settingsscreen::playClick(self);
    // The bound method is handed over as the way back: finishRewatchingOutro restores the music
    // and builds the customers that are taken down just below.
    call(t, settingsscreen::module(self), gamelib::members::GameModule::showOutroScreen,
        { kTrueAtom, method(t, me, gamelib::members::SettingsScreen::finishRewatchingOutro) });
    call(t, me, gamelib::members::SettingsScreen::setupCustomers, { kFalseAtom });
}

void SettingsScreen_openMinigameMenu(ScriptObject* self, MouseEventObject*, bool p_close, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The visible state of panel0 stands for the whole list, so all panels must change together.
    // With p_close false this toggles: hidden panels open and shown ones close. With p_close true
    // the result is closed whatever the state was.
    const bool open
        = !(p_close || settingsscreen::flag(t, settingsscreen::dropdownPart(self, "panel0"), "visible"));
    const Atom visible = open ? kTrueAtom : kFalseAtom;
    for (size_t i = 0; i < std::size(settingsscreen::kMinigames); ++i)
        set(t, settingsscreen::dropdownPart(self, settingsscreen::panelName(i)), "visible", visible);
    set(t, settingsscreen::dropdownPart(self, "paneltop"), "visible", visible);
    set(t, settingsscreen::dropdownPart(self, "panelbottom"), "visible", visible);
}

// One choice only: the menu is hidden for the rest of the screen's life.
void SettingsScreen_clickMiniGame(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom dropdown = settingsscreen::field(self, gamelib::members::SettingsScreen::minigameDropdown);
    if (!settingsscreen::isSet(dropdown))
        return;
    // currentTarget is the object the listener was added to, so it is the panel itself even when
    // the press landed on something inside it.
    const Atom target = p_event ? get(t, p_event->toAtom(), "currentTarget") : kNullAtom;
    for (size_t i = 0; i < std::size(settingsscreen::kMinigames); ++i) {
        // Identity with the panel picks the index, and the index picks the type code: a press on
        // panel3 stores "chili". If no panel matches, whichMinigame keeps its earlier value,
        // "none" from the constructor, and the event below still carries it.
        if (target != settingsscreen::dropdownPart(self, settingsscreen::panelName(i)))
            continue;
        set(t, me, gamelib::members::SettingsScreen::whichMinigame,
            game::cellOf(
                t, game::listOf(get(t, me, gamelib::members::SettingsScreen::useMinigames)), double(i)));
        break;
    }
    // Closing goes first, then the dropdown stops taking the pointer and disappears. The
    // minigameDropdown field stays set, so that destroy can still remove the listeners and detach
    // the clip.
    call(t, me, gamelib::members::SettingsScreen::openMinigameMenu, { kNullAtom, kTrueAtom });
    set(t, dropdown, "mouseEnabled", kFalseAtom);
    set(t, dropdown, "mouseChildren", kFalseAtom);
    set(t, dropdown, "visible", kFalseAtom);
    // The choice travels only as the text of a "debugMiniGame" event on the module's apiHelper;
    // the screen starts no game itself.
    call(t, get(t, settingsscreen::module(self), gamelib::members::any::apiHelper), "dispatchEvent",
        { construct(t, "verodIred.events.StringEvent",
            { textAtom(t, "debugMiniGame"), kFalseAtom, kFalseAtom,
                get(t, me, gamelib::members::SettingsScreen::whichMinigame) }) });
}

void SettingsScreen_updateMuteButtons(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom sounds = settingsscreen::sounds(self);
    settingsscreen::showFrame(t, settingsscreen::button(self, "soundfx", "sound_btn"),
        settingsscreen::flag(t, sounds, gamelib::members::SoundManager::isMute));
    settingsscreen::showFrame(t, settingsscreen::button(self, "music", "sound_btn"),
        settingsscreen::flag(t, sounds, gamelib::members::SoundManager::isMusicMute));
}

// Building overwrites the two model fields, so an earlier pair has to be taken down first or its
// models would stay in the holder with no field pointing to them. clickOutro and
// finishRewatchingOutro keep this order around the outro.
void SettingsScreen_setupCustomers(ScriptObject* self, bool p_build, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    if (p_build) {
        const Atom customers
            = get(t, settingsscreen::module(self), gamelib::members::GameModule::customerData);
        std::string chosen[std::size(settingsscreen::kCustomers)];
        for (size_t i = 0; i < std::size(settingsscreen::kCustomers); ++i) {
            const auto& c = settingsscreen::kCustomers[i];
            // Each customer gets a fresh model, stored in its field at once, so the teardown can
            // reach it from then on.
            const Atom model = construct(t, "customerMC");
            set(t, me, c.field, model);
            call(t, customers, gamelib::members::CustomerScreen::buildCustomer,
                { textAtom(t, c.name), model });
            call(t, settingsscreen::part(self, "holder"), "addChild", { model });
            if (c.mirrored)
                set(t, model, "scaleX", number(t, -1));
            set(t, model, "x", number(t, c.x));
            set(t, model, "y", number(t, c.y));
            // Each customer draws separately, so both may get the same kind of loop. The suffix
            // still tells their labels apart: "stand2_" drawn twice plays "stand2_1" and
            // "stand2_2".
            chosen[i] = settingsscreen::textOf(t, call(t, me, gamelib::members::SettingsScreen::chooseAnim));
            call(t, model, "gotoAndPlay", { textAtom(t, chosen[i] + c.suffix) });
        }
        game::logDebug(t, game::text(t, "Animations: " + chosen[0] + "1, " + chosen[1] + "2"));
        return;
    }
    for (const auto& c : settingsscreen::kCustomers) {
        const Atom model = get(t, me, c.field);
        if (!settingsscreen::isSet(model))
            continue;
        // The model is stopped on its first frame before its holders are emptied, so the timeline
        // no longer advances under the removals.
        call(t, model, "gotoAndStop", { number(t, 1) });
        // One guard covers the whole list, so the first holder that fails ends the loop and the
        // parts after it stay in the model. The model itself is still detached and forgotten
        // below.
        game::guarded(
            [&] {
                for (const char* holder : settingsscreen::kParts)
                    settingsscreen::removeFirstChild(t, model, holder);
            },
            [&](const ScriptException&) {
                game::logError(t, game::text(t, "Error removing parts of customer"));
            });
        // Hair and back hair have a guard each, apart from the list above, so a customer lacking
        // one of them still has the other removed.
        game::guarded([&] { settingsscreen::removeFirstChild(t, model, gamelib::members::any::hair); });
        game::guarded([&] { settingsscreen::removeFirstChild(t, model, gamelib::members::any::back_hair); });
        const Atom parent = get(t, model, "parent");
        if (settingsscreen::isSet(parent))
            call(t, parent, "removeChild", { model });
        set(t, me, c.field, kNullAtom);
    }
}

void SettingsScreen_setupMinigameMenu(ScriptObject* self, bool p_build, MethodEnv*)
{
    // Building leaves the field unset unless cheat mode is on and the screen is outside the menu.
    // The teardown relies on this: an unset field means that there are no listeners to remove.
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    if (p_build) {
        // A test of the minigames, never in the pause menu.
        if (get(t, settingsscreen::module(self), gamelib::members::GameModule::isCheatMode) != kTrueAtom
            || get(t, me, gamelib::members::SettingsScreen::inMenu) == kTrueAtom)
            return;
        // The dropdown is stored in its field before the panels are touched, since dropdownPart
        // finds them through that field.
        const Atom dropdown = construct(t, "temp_minigame_dropdown");
        set(t, me, gamelib::members::SettingsScreen::minigameDropdown, dropdown);
        set(t, dropdown, "x", number(t, 10));
        set(t, dropdown, "y", number(t, 88));
        set(t, dropdown, "buttonMode", kTrueAtom);
        call(
            t, settingsscreen::field(self, gamelib::members::SettingsScreen::clip), "addChild", { dropdown });
        settingsscreen::listen(
            self, dropdown, "click", gamelib::members::SettingsScreen::openMinigameMenu, true);
        const Atom names = get(t, me, gamelib::members::SettingsScreen::useMinigameNames);
        for (size_t i = 0; i < std::size(settingsscreen::kMinigames); ++i) {
            // Each panel gets its own press listener, and its label ignores the mouse, so the text
            // does not take the press away from the panel.
            const Atom panel = settingsscreen::dropdownPart(self, settingsscreen::panelName(i));
            settingsscreen::listen(
                self, panel, settingsscreen::kPress, gamelib::members::SettingsScreen::clickMiniGame, true);
            const Atom label = get(t, panel, "label_txt");
            set(t, label, "text", game::cellOf(t, game::listOf(names), double(i)));
            set(t, label, "mouseEnabled", kFalseAtom);
        }
        // The panels start hidden through the closing call, which also hides the top and bottom
        // pieces. A click on the dropdown then opens them.
        call(t, me, gamelib::members::SettingsScreen::openMinigameMenu, { kNullAtom, kTrueAtom });
        return;
    }
    const Atom dropdown = settingsscreen::field(self, gamelib::members::SettingsScreen::minigameDropdown);
    if (!settingsscreen::isSet(dropdown))
        return;
    settingsscreen::listen(
        self, dropdown, "click", gamelib::members::SettingsScreen::openMinigameMenu, false);
    for (size_t i = 0; i < std::size(settingsscreen::kMinigames); ++i)
        settingsscreen::listen(self, settingsscreen::dropdownPart(self, settingsscreen::panelName(i)),
            settingsscreen::kPress, gamelib::members::SettingsScreen::clickMiniGame, false);
    const Atom parent = get(t, dropdown, "parent");
    if (settingsscreen::isSet(parent))
        call(t, parent, "removeChild", { dropdown });
    set(t, me, gamelib::members::SettingsScreen::minigameDropdown, kNullAtom);
}

void SettingsScreen_setupOutroButton(ScriptObject* self, bool p_build, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom outro = settingsscreen::part(self, "outro_btn");
    // The same call adds the listener when building and removes it when taking down. It is added
    // even if the button ends up hidden; visibility alone decides whether the player can press it.
    settingsscreen::listen(
        self, outro, settingsscreen::kPress, gamelib::members::SettingsScreen::clickOutro, p_build);
    if (!p_build)
        return;
    const Atom game = settingsscreen::module(self);
    set(t, outro, "y",
        number(t, settingsscreen::flag(t, game, gamelib::members::GameModule::isIOS) ? 52 : 94));
    const Atom gameData = definition(t, "verodIred.data.GameData");
    // The button stays hidden unless every test passes: a module is there, the game has an outro,
    // and the outro customer came on an earlier day or is no longer being shown as new.
    bool visible = false;
    if (settingsscreen::isSet(game)
        && get(t, gameData, gamelib::members::GameData::doesGameHaveOutro) == kTrueAtom) {
        const Atom index = call(t, get(t, game, gamelib::members::GameModule::customerData),
            gamelib::members::any::getCustomerIndex,
            { get(t, gameData, gamelib::members::GameData::customerForOutro) });
        const Atom userData = get(t, game, gamelib::members::GameModule::userData);
        const double firstDay
            = numberOf(t, call(t, userData, gamelib::members::UserData::getCustomerFirstDay, { index }));
        const Atom manager = get(t, game, gamelib::members::GameModule::customerManager);
        // Not on the day the outro customer is introduced.
        const bool introducedToday = settingsscreen::isSet(manager)
            && settingsscreen::flag(t, manager, gamelib::members::CustomerManager::showNewCustomer)
            && numberOf(t, get(t, manager, gamelib::members::CustomerManager::showNewCustomerNum))
                == numberOf(t, index);
        // With a first day of 12, the button shows on day 15 and is hidden on day 11. A first day
        // of 0 or less hides it on any day. On day 12 itself the range test passes, so
        // introducedToday is what keeps it hidden.
        visible = !introducedToday && firstDay > 0
            && firstDay <= numberOf(t, call(t, userData, gamelib::members::UserData::getDay));
    }
    set(t, outro, "visible", visible ? kTrueAtom : kFalseAtom);
}

String* SettingsScreen_chooseAnim(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const double r = numberOf(t, call(t, definition(t, "Math"), "random"));
    // Math.random gives a value from 0 up to but not including 1, so 0.5 gives index 3, "dance1_",
    // and 0.99 gives index 5. The upper bound keeps the index inside the list even if the value
    // were to reach 1.
    const size_t index = std::min(size_t(std::floor(r * 6)), std::size(settingsscreen::kAnimations) - 1);
    return game::text(t, settingsscreen::kAnimations[index]);
}

// The outro hands back here before it goes: the music that played before
// it, and the customers with new loops.
void SettingsScreen_finishRewatchingOutro(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The track is the one clickOutro stored; if none was ever stored it is still "none" from the
    // constructor.
    call(t, settingsscreen::sounds(self), gamelib::members::SoundManager::switchMusic,
        { settingsscreen::field(self, gamelib::members::SettingsScreen::previousMusicTrack) });
    call(t, self->toAtom(), gamelib::members::SettingsScreen::setupCustomers, { kTrueAtom });
}

} // namespace tvmplus
