// game/screens/MainMenuScreen.cpp: the pause menu. It covers the paused
// day, slides its content in once, and shows one section at a time in its
// content holder; the help section alone outlives a switch, so that a
// return finds its page. Back and Close take effect on the next frame,
// when the game module takes the menu down.
#include "gen/game/MainMenuScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "game/save/SaveCells.h"
#include "game/screens/ScreenFields.h"
#include "game/screens/ScreenGuards.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"

#include <algorithm>
#include <cctype>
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

namespace mainmenu {

// Builds the menu as a script object and drives it by member name: the state lives in the object's
// properties, and the functions here reach it through get, set and call. Setup builds the art,
// adds the listeners and opens the first section; after that, tabs, arrows and facade events meet
// in setSection, which makes and ends the hosted screens through the setup methods. Leaving takes
// two steps: a click records an action, and the next frame's update hands it to the game module.
// The tables below serve both setup and teardown, so a listener added by a row is also removed by
// it.
constexpr const char* kPress = "mouseDown";

// The navigation order of the tabs and arrows.
constexpr std::string_view kSections[] = { "stats", "stickers", "cookbook", "customers", "help", "settings" };

// The hosted screens in the order setSection visits them, with the builder
// that makes or ends each.
struct Hosted {
    // Serves twice: as the section name that setSection compares, and as the menu property that
    // holds the made screen.
    const char* name;
    const char* cls;
    // Name of the menu method that setSection calls with true to make the screen or false to end
    // it; it comes back to host with this same row.
    const char* builder;
};
// The order decides whether the old screen goes before the new one comes: from stats to help,
// stats is ended first, while from help to stats the new screen is made and added before help is
// taken out. The first row is also what hosted returns for an unknown name.
constexpr Hosted kHosted[] = {
    { "charactereditor", "verodIred.screens.CharacterEditorScreen",
        gamelib::members::any::setupCharacterEditor },
    { "stats", "verodIred.screens.StatScreen", gamelib::members::any::setupStats },
    { "stickers", "verodIred.screens.StickerScreen", gamelib::members::any::setupStickers },
    { "cookbook", "verodIred.screens.CookbookScreen", gamelib::members::any::setupCookbook },
    { "customers", "verodIred.screens.CustomerScreen", gamelib::members::any::setupCustomers },
    { "help", "verodIred.screens.HelpScreen", gamelib::members::any::setupHelp },
    { "settings", "verodIred.screens.SettingsScreen", gamelib::members::any::setupSettings },
};

// The buttons and tabs placed for the visible width (narrowest, middle,
// widest).
constexpr struct {
    const char* name;
    // The three x positions handed to CoordUtility's getX, whose answer becomes the part's x.
    double narrow, middle, wide;
} kLayout[] = {
    { "left_btn", -39, -84, -107 },
    { "right_btn", 519, 564, 587 },
    { "back_btn", 519, 564, 587 },
    { "label_stats", 87, 53, 39 },
    { "label_stickers", 128, 107, 92 },
    { "label_cookbook", 169, 158, 148 },
    { "label_customers", 284, 295, 305 },
    { "label_help", 325, 348, 360 },
    { "label_settings", 366, 400, 414 },
};

// The buttons that press into a handler, in the order they are listened to.
constexpr struct {
    const char* button;
    // A method name looked up on the menu, so it must match a member that takes a mouse event.
    const char* handler;
} kButtons[] = {
    { "back_btn", gamelib::members::MainMenuScreen::clickBack },
    { "close_btn", gamelib::members::MainMenuScreen::clickQuit },
    { "left_btn", gamelib::members::MainMenuScreen::clickLeftButton },
    { "right_btn", gamelib::members::MainMenuScreen::clickRightButton },
};

// The facade's events and their listeners.
constexpr struct {
    // Event name on the facade; it may equal the handler's name, as in the first row, but the two
    // are separate names.
    const char* type;
    const char* handler;
} kBus[] = {
    { gamelib::members::MainMenuScreen::clickCookbookChange,
        gamelib::members::MainMenuScreen::clickCookbookChange },
    { gamelib::members::StatScreen::clickClothes, gamelib::members::MainMenuScreen::clickSwitchToClothes },
    { gamelib::members::CharacterEditorScreen::clickStats,
        gamelib::members::MainMenuScreen::clickSwitchToStats },
    { "screenResized", gamelib::members::any::updateLayout },
};

using game::screenfields::field;
using game::screenfields::isSet;
using game::screenfields::listen;
using game::screenfields::module;
using game::screenfields::playSound;

// Reads the clip property anew at each call, so it is of use only between setupScreen storing the
// clip and destroy clearing it.
Atom part(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), field(self, gamelib::members::MainMenuScreen::clip), name);
}

// Expects a name from kSections: "help" finds "label_help". The clothes section has no tab of its
// own, so setSection maps it to the statistics' tab.
Atom tab(ScriptObject* self, std::string_view section)
{
    return part(self, std::string("label_") + std::string(section));
}

// An unset value reads as empty text, which differs from "none". The result is a copy of its own,
// because the UTF-8 buffer lives only as long as the local object here.
std::string textOf(Toplevel* t, Atom value)
{
    if (!isSet(value))
        return {};
    const StringUtf8Copy copy(t->core()->atomToString(value));
    return std::string(copy.c_str(), size_t(copy.length()));
}

std::string upper(std::string_view text)
{
    std::string out(text);
    // The unsigned char parameter matters: std::toupper is undefined for negative values, which
    // bytes above 127 can be where char is signed.
    std::transform(
        out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

// The position of the shown section in the navigation order: the clothes
// section stands at the statistics' place; "none" is before the first.
int position(std::string_view section)
{
    const auto at = std::find(std::begin(kSections), std::end(kSections), section);
    if (at != std::end(kSections))
        return int(at - std::begin(kSections));
    return section == "charactereditor" ? 0 : -1;
}

// Gives "none" from construction until the first setSection.
std::string section(ScriptObject* self)
{
    return textOf(self->toplevel(), field(self, gamelib::members::MainMenuScreen::section));
}

// A marker that flags something new in its section, played from its frame.
void lightMarker(ScriptObject* self, std::string_view section, double frame)
{
    Toplevel* t = self->toplevel();
    const Atom star = get(t, tab(self, section), "newstar");
    // Starting from the given frame again restarts a marker that is already lit; callers pass 4
    // for customers, 3 for the cookbook and 2 for stickers.
    call(t, star, "gotoAndPlay", { number(t, frame) });
    set(t, star, "visible", kTrueAtom);
}

void hideMarker(Toplevel* t, Atom star)
{
    // Stopped as well as hidden, since an invisible clip would go on playing its frames.
    call(t, star, "stop");
    set(t, star, "visible", kFalseAtom);
}

bool customersHaveGiftBox(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    // The answer must be the Boolean true itself; any other value counts as no.
    return call(t, get(t, module(self), gamelib::members::GameModule::customerData),
               gamelib::members::CustomerData::anyCustomersHaveGiftBox, { kFalseAtom })
        == kTrueAtom;
}

// A setup method's common form: made with the menu's holder when asked for
// and missing, ended and forgotten when asked away.
void host(ScriptObject* self, const Hosted& screen, bool on)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom current = get(t, me, screen.name);
    // Asking for a screen that is already made, or ending one that is not there, falls through
    // both branches. This lets setSection ask for help again while leaving it, and lets destroy
    // ask all seven to end without checking which exist.
    if (on && !isSet(current)) {
        // The screen is told through this object that it runs inside the menu; its content goes
        // into the clip's sliding holder.
        const Atom params = construct(t, "Object");
        set(t, params, gamelib::members::any::inMenu, kTrueAtom);
        set(t, me, screen.name, construct(t, screen.cls, { module(self), part(self, "inside"), params }));
    } else if (!on && isSet(current)) {
        // Ended while the property still holds it, then set to null, so that the next request
        // builds a fresh screen instead of finding the ended one.
        call(t, current, gamelib::members::any::destroy);
        set(t, me, screen.name, kNullAtom);
    }
}

const Hosted& hosted(std::string_view name)
{
    for (const Hosted& screen : kHosted)
        if (name == screen.name)
            return screen;
    // Reached only by a name outside the table; the setup methods below pass fixed names that are
    // all in it.
    return kHosted[0];
}

} // namespace mainmenu

void MainMenuScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    set(t, me, gamelib::members::MainMenuScreen::isAnimatingIn, kTrueAtom);
    set(t, me, gamelib::members::MainMenuScreen::action, textAtom(t, "none"));
    set(t, me, gamelib::members::MainMenuScreen::section, textAtom(t, "none"));
    set(t, me, gamelib::members::MainMenuScreen::sections, game::texts(t, mainmenu::kSections)->toAtom());
    set(t, me, gamelib::members::MainMenuScreen::gameObj, p_gameObj ? p_gameObj->toAtom() : kNullAtom);
    // Comes after the fields, because setup already runs setSection, which compares the new name
    // with the section written above.
    call(t, me, gamelib::members::MainMenuScreen::setupScreen);
}

void MainMenuScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Supplies the overlay, the screen bounds and the facade used below.
    const Atom game = mainmenu::module(self);
    // The art over the day.
    const Atom clip = construct(t, "mainMenuMC");
    set(t, me, gamelib::members::MainMenuScreen::clip, clip);
    call(t, get(t, game, gamelib::members::GameModule::gameOverlay), "addChild", { clip });
    set(t, clip, "x", number(t, 0));
    // The content one slide distance to the right of its place, seen
    // through a window on the visible screen.
    const double left = numberOf(t, get(t, game, gamelib::members::GameModule::OFFSCREEN_LEFT));
    const double right = numberOf(t, get(t, game, gamelib::members::GameModule::OFFSCREEN_RIGHT));
    // A scrollRect draws its own left edge at the object's x, so a window starting at left looks
    // in place when x equals left, not 0. That is why left is added to the start and used as the
    // target. Were left -100, right 580 and the greatest width 680, the window would be 680 wide
    // and the content would travel from 580 to -100.
    const Atom inside = get(t, clip, "inside");
    set(t, inside, "x", get(t, game, gamelib::members::GameModule::maxScreenWidth));
    set(t, inside, "scrollRect",
        construct(t, "vexa.geom.Rectangle",
            { number(t, left), number(t, 0), number(t, right - left), number(t, 320) }));
    set(t, inside, "x", number(t, numberOf(t, get(t, inside, "x")) + left));
    set(t, me, gamelib::members::MainMenuScreen::targetX, number(t, left));
    // The buttons and the tabs, each tab's marker still and blind.
    for (const auto& b : mainmenu::kButtons)
        mainmenu::listen(self, get(t, clip, b.button), mainmenu::kPress, b.handler, true);
    for (std::string_view name : mainmenu::kSections) {
        const Atom label = mainmenu::tab(self, name);
        // All six tabs share one handler, which tells them apart by the name of the tab that was
        // pressed.
        mainmenu::listen(
            self, label, mainmenu::kPress, gamelib::members::MainMenuScreen::clickSectionButton, true);
        const Atom star = get(t, label, "newstar");
        mainmenu::hideMarker(t, star);
        set(t, star, "mouseEnabled", kFalseAtom);
        set(t, star, "mouseChildren", kFalseAtom);
    }
    // The frames, the facade's events and the studio's.
    mainmenu::listen(self, clip, "enterFrame", gamelib::members::any::updateScreen, true);
    const Atom facade = get(t, game, gamelib::members::GameModule::apiHelper);
    for (const auto& e : mainmenu::kBus)
        mainmenu::listen(self, facade, e.type, e.handler, true);
    // This event comes from the api object inside the facade, so it stands outside the kBus table
    // and needs its own line here and in destroy.
    mainmenu::listen(self, get(t, facade, gamelib::members::APIHelper::api), "earnedSticker",
        gamelib::members::MainMenuScreen::onEarnedSticker, true);
    // The menu always opens on statistics, in place.
    call(t, me, gamelib::members::MainMenuScreen::updateLayout, { kNullAtom });
    call(t, me, gamelib::members::MainMenuScreen::checkForAdjustingIcons);
    // Hides the popup and listens to its two buttons.
    call(t, me, gamelib::members::MainMenuScreen::setupQuitPopup, { kTrueAtom });
    // The section still reads "none", so setSection does not return early. The clip and its holder
    // must be in place by now, because the statistics screen is built into them; direction 0
    // stands for no side.
    call(t, me, gamelib::members::MainMenuScreen::setSection, { textAtom(t, "stats"), number(t, 0) });
}

void MainMenuScreen_setSection(ScriptObject* self, String* p_section, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // A null name becomes empty text, which matches no tab and no hosted screen: the tabs all go
    // to frame 1 and the shown screen is taken out.
    const std::string s = mainmenu::textOf(t, p_section ? p_section->toAtom() : kNullAtom);
    // Choosing the section already shown changes nothing, so its screen is neither rebuilt nor
    // added again.
    if (s == mainmenu::section(self))
        return;
    const bool clothes = s == "charactereditor";
    for (std::string_view name : mainmenu::kSections) {
        const Atom label = mainmenu::tab(self, name);
        // Clothes is not in kSections, so without the second test no tab would be marked and the
        // title would keep the last section's name.
        if (name == s || (clothes && name == "stats")) {
            call(t, label, "gotoAndStop", { number(t, 2) });
            // Opening a section puts out its marker, as the player now sees what it pointed to.
            mainmenu::hideMarker(t, get(t, label, "newstar"));
            set(t, mainmenu::part(self, "section_txt"), "text",
                textAtom(t, clothes ? "CLOTHES" : mainmenu::upper(name)));
        } else {
            call(t, label, "gotoAndStop", { number(t, 1) });
        }
    }
    set(t, me, gamelib::members::MainMenuScreen::section, textAtom(t, s));
    // The new section is already stored, so code reached from the builders below reads the new
    // name. The callers pass -1, 0 or 1, and the value goes on unchanged to the incoming screen.
    const Atom direction = number(t, p_direction);
    for (const mainmenu::Hosted& screen : mainmenu::kHosted) {
        if (s == screen.name) {
            // On a return to help the builder finds the screen made and does nothing, so the kept
            // one is simply added again.
            call(t, me, screen.builder, { kTrueAtom });
            const Atom shown = get(t, me, screen.name);
            // The customers screen is the one that gets a second argument here.
            if (std::string_view(screen.name) == "customers")
                call(t, shown, gamelib::members::any::addToContainer, { direction, kFalseAtom });
            else
                call(t, shown, gamelib::members::any::addToContainer, { direction });
            continue;
        }
        const Atom other = get(t, me, screen.name);
        if (!mainmenu::isSet(other))
            continue;
        // Taken out before the builder may end it and clear the property. Once made, help gets
        // this call on each switch to another section, even when it is already out: going help,
        // stats, cookbook calls it twice.
        call(t, other, gamelib::members::any::removeFromContainer);
        // Help stays made, out of view, with its page.
        call(t, me, screen.builder, { std::string_view(screen.name) == "help" ? kTrueAtom : kFalseAtom });
    }
    game::logDebug(t, game::join(t, { textAtom(t, "Switched to section: "), textAtom(t, s) }));
}

// Runs on each enterFrame of the clip and does three things in order: it passes the frame to the
// shown screen, moves the opening slide, and acts on a recorded choice to leave.
void MainMenuScreen_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const std::string shownName = mainmenu::section(self);
    for (const mainmenu::Hosted& screen : mainmenu::kHosted) {
        // The names in the table are unique, so one screen at most gets the frame; hidden help
        // gets none.
        if (shownName != screen.name)
            continue;
        const Atom shown = get(t, me, screen.name);
        if (!mainmenu::isSet(shown))
            break;
        // The editor's method takes an event argument, so it is given null; the others are called
        // without one.
        if (std::string_view(screen.name) == "charactereditor")
            call(t, shown, gamelib::members::any::updateScreen, { kNullAtom });
        else
            call(t, shown, gamelib::members::any::updateScreen);
        break;
    }
    if (get(t, me, gamelib::members::MainMenuScreen::isAnimatingIn) == kTrueAtom) {
        const Atom inside = mainmenu::part(self, "inside");
        const double x = numberOf(t, get(t, inside, "x"));
        // The distance before this frame's step, negative because the content moves left. Each
        // frame covers half of it: from 680 away it reads 680, 340, 170 and so on, and falls to
        // about 0.66 on the eleventh frame, which ends the slide.
        const double d = numberOf(t, get(t, me, gamelib::members::MainMenuScreen::targetX)) - x;
        set(t, inside, "x", number(t, x + d * 0.5));
        // Position and window change together: content at left behind a window starting at left
        // looks the same as content at 0 with no window. Changing just one of them would make the
        // picture jump by left.
        if (std::fabs(d) <= 1) {
            set(t, inside, "x", number(t, 0));
            set(t, me, gamelib::members::MainMenuScreen::isAnimatingIn, kFalseAtom);
            set(t, inside, "scrollRect", kNullAtom);
            game::logDebug(t, game::text(t, "DONE ANIMATING IN"));
        }
    }
    // Kept last, since the game module may take the menu down inside this call and nothing after
    // it reads the menu.
    if (mainmenu::textOf(t, get(t, me, gamelib::members::MainMenuScreen::action)) != "none")
        call(t, me, gamelib::members::MainMenuScreen::closeMainMenuScreen);
}

// Runs once from setup with a null event and again on each screenResized; the event itself is not
// read.
void MainMenuScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom coords = definition(t, "quillane.api.utils.CoordUtility");
    for (const auto& row : mainmenu::kLayout)
        set(t, mainmenu::part(self, row.name), "x",
            call(t, coords, gamelib::members::CoordUtility::getX,
                { number(t, row.narrow), number(t, row.middle), number(t, row.wide) }));
}

void MainMenuScreen_checkForAdjustingIcons(ScriptObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* t = self->toplevel();
    const Atom game = mainmenu::module(self);
    // The three checks are independent, so several markers can be lit at once.
    if (mainmenu::customersHaveGiftBox(self))
        mainmenu::lightMarker(self, "customers", 4);
    if (call(t, get(t, game, gamelib::members::GameModule::userData),
            gamelib::members::UserData::hasNewSpecials)
        == kTrueAtom)
        mainmenu::lightMarker(self, "cookbook", 3);
    if (game::call(t, get(t, game, gamelib::members::GameModule::challengeManager),
            gamelib::members::ChallengeManager::hasNewStickerQuests)
        == kTrueAtom)
        mainmenu::lightMarker(self, "stickers", 2);
}

// A badge earned under the customers section is seen there already.
void MainMenuScreen_onEarnedSticker(ScriptObject* self, EventObject*, MethodEnv*)
{
    // Guards against an event that arrives when the module or the clip is not there, since both
    // are needed below.
    if (!mainmenu::isSet(mainmenu::module(self))
        || !mainmenu::isSet(mainmenu::field(self, gamelib::members::MainMenuScreen::clip)))
        return;
    // The section is compared first, so the customer data is not asked while that section is open.
    if (mainmenu::section(self) == "customers" || !mainmenu::customersHaveGiftBox(self))
        return;
    mainmenu::lightMarker(self, "customers", 4);
}

// The flag adds or removes the two button listeners. Turning it off must happen while the clip is
// still stored, because the popup is found through it.
void MainMenuScreen_setupQuitPopup(ScriptObject* self, bool p_on, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom popup = mainmenu::part(self, "quit_popup");
    // Hidden only on setup; teardown leaves its visibility as it is.
    if (p_on)
        set(t, popup, "visible", kFalseAtom);
    mainmenu::listen(self, get(t, popup, "yes_btn"), mainmenu::kPress,
        gamelib::members::MainMenuScreen::clickQuitYes, p_on);
    mainmenu::listen(
        self, get(t, popup, "no_btn"), mainmenu::kPress, gamelib::members::MainMenuScreen::clickQuitNo, p_on);
}

// Like the six methods after it, this is called by name from setSection and destroy, and leaves
// the work to host: true makes the screen if it is missing, false ends it if it is there.
void MainMenuScreen_setupStats(ScriptObject* self, bool p_on, MethodEnv*)
{
    mainmenu::host(self, mainmenu::hosted("stats"), p_on);
}
void MainMenuScreen_setupCharacterEditor(ScriptObject* self, bool p_on, MethodEnv*)
{
    mainmenu::host(self, mainmenu::hosted("charactereditor"), p_on);
}
void MainMenuScreen_setupStickers(ScriptObject* self, bool p_on, MethodEnv*)
{
    mainmenu::host(self, mainmenu::hosted("stickers"), p_on);
}
void MainMenuScreen_setupCookbook(ScriptObject* self, bool p_on, MethodEnv*)
{
    mainmenu::host(self, mainmenu::hosted("cookbook"), p_on);
}
void MainMenuScreen_setupCustomers(ScriptObject* self, bool p_on, MethodEnv*)
{
    mainmenu::host(self, mainmenu::hosted("customers"), p_on);
}
// setSection passes true on leaving help as well as on entering it, so the false that ends this
// screen comes from destroy.
void MainMenuScreen_setupHelp(ScriptObject* self, bool p_on, MethodEnv*)
{
    mainmenu::host(self, mainmenu::hosted("help"), p_on);
}
void MainMenuScreen_setupSettings(ScriptObject* self, bool p_on, MethodEnv*)
{
    mainmenu::host(self, mainmenu::hosted("settings"), p_on);
}

void MainMenuScreen_clickBack(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // Once an action is recorded, later presses are ignored until the frame update acts on it, so
    // a quick second press cannot start another way out.
    if (call(t, me, gamelib::members::MainMenuScreen::canClick) != kTrueAtom
        || mainmenu::textOf(t, get(t, me, gamelib::members::MainMenuScreen::action)) != "none")
        return;
    // Only the choice is recorded here; the menu stays whole until updateScreen sees an action
    // other than "none".
    call(t, me, gamelib::members::MainMenuScreen::hideButtons);
    set(t, me, gamelib::members::MainMenuScreen::action, textAtom(t, "back"));
    mainmenu::playSound(self, "buttonclick.wav");
}

// Leaves the action at "none": the press just raises the question, and leaving waits for the
// popup's yes button.
void MainMenuScreen_clickQuit(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    if (call(t, me, gamelib::members::MainMenuScreen::canClick) != kTrueAtom
        || mainmenu::textOf(t, get(t, me, gamelib::members::MainMenuScreen::action)) != "none")
        return;
    mainmenu::playSound(self, "talkbubble.wav");
    set(t, mainmenu::part(self, "quit_popup"), "visible", kTrueAtom);
}

// The popup stays up until the menu goes on the next frame.
void MainMenuScreen_clickQuitYes(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    mainmenu::playSound(self, "buttonclick.wav");
    // This covers the arrows, the back and close buttons and the tabs, but not the popup.
    call(t, self->toAtom(), gamelib::members::MainMenuScreen::hideButtons);
    set(t, self->toAtom(), gamelib::members::MainMenuScreen::action, textAtom(t, "quit"));
}

// The action was not touched by the close button, so hiding the popup is enough to go on with the
// menu.
void MainMenuScreen_clickQuitNo(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    mainmenu::playSound(self, "buttonclick.wav");
    set(self->toplevel(), mainmenu::part(self, "quit_popup"), "visible", kFalseAtom);
}

void MainMenuScreen_clickLeftButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::MainMenuScreen::canClick) != kTrueAtom)
        return;
    const std::string shown = mainmenu::section(self);
    // Clothes steps left as statistics does: both give -1, which wraps to 5, settings. From help
    // at 4 the result is 3, customers.
    int prev = shown == "charactereditor" ? -1 : mainmenu::position(shown) - 1;
    if (prev < 0)
        prev = int(std::size(mainmenu::kSections)) - 1;
    // The direction stays -1 on the wrap too, so settings comes in as a step to the left.
    call(t, self->toAtom(), gamelib::members::MainMenuScreen::setSection,
        { textAtom(t, mainmenu::kSections[size_t(prev)]), number(t, -1) });
    mainmenu::playSound(self, "buttonclick.wav");
}

void MainMenuScreen_clickRightButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::MainMenuScreen::canClick) != kTrueAtom)
        return;
    const std::string shown = mainmenu::section(self);
    // From clothes the next place is 1, stickers, as it is from statistics. From settings at 5 the
    // sum is 6, which wraps to 0, stats.
    int next = shown == "charactereditor" ? 1 : mainmenu::position(shown) + 1;
    if (next >= int(std::size(mainmenu::kSections)))
        next = 0;
    call(t, self->toAtom(), gamelib::members::MainMenuScreen::setSection,
        { textAtom(t, mainmenu::kSections[size_t(next)]), number(t, 1) });
    mainmenu::playSound(self, "buttonclick.wav");
}

void MainMenuScreen_clickSectionButton(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::MainMenuScreen::canClick) != kTrueAtom)
        return;
    // currentTarget is the tab that holds the listener; the plain target could be a child inside
    // the tab with another name.
    const std::string name
        = mainmenu::textOf(t, get(t, get(t, p_e ? p_e->toAtom() : kNullAtom, "currentTarget"), "name"));
    // Drops the six characters of "label_", so "label_help" gives "help". The min keeps substr
    // from throwing when the name is shorter than that; the prefix itself is not compared.
    const std::string target = name.substr(std::min(name.size(), std::string_view("label_").size()));
    const auto at = std::find(std::begin(mainmenu::kSections), std::end(mainmenu::kSections), target);
    const int index = at == std::end(mainmenu::kSections) ? -1 : int(at - std::begin(mainmenu::kSections));
    // From customers at 3, cookbook at 2 gives -1 and settings at 5 gives 1. From clothes, which
    // counts as 0, the statistics tab gives 1, the same direction clickSwitchToStats uses.
    const int direction = index < mainmenu::position(mainmenu::section(self)) ? -1 : 1;
    call(t, self->toAtom(), gamelib::members::MainMenuScreen::setSection,
        { textAtom(t, target), number(t, direction) });
    // Sounds even when the pressed tab is the one shown and setSection has returned early.
    mainmenu::playSound(self, "buttonclick.wav");
}

void MainMenuScreen_clickSwitchToClothes(ScriptObject* self, Atom, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Clothes is treated as lying left of statistics: -1 on the way in here, 1 on the way back in
    // clickSwitchToStats.
    call(t, self->toAtom(), gamelib::members::MainMenuScreen::setSection,
        { textAtom(t, "charactereditor"), number(t, -1) });
}

void MainMenuScreen_clickSwitchToStats(ScriptObject* self, Atom, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, self->toAtom(), gamelib::members::MainMenuScreen::setSection,
        { textAtom(t, "stats"), number(t, 1) });
}

// The statistics' change-special button opens the cookbook on the special.
void MainMenuScreen_clickCookbookChange(ScriptObject* self, Atom, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    call(t, self->toAtom(), gamelib::members::MainMenuScreen::setSection,
        { textAtom(t, "cookbook"), number(t, 1) });
    mainmenu::playSound(self, "buttonclick.wav");
    // Read after setSection, which makes the cookbook within its call; read earlier, the property
    // could still be unset. If the cookbook was already shown, setSection returned early and the
    // property still holds it.
    const Atom cookbook = mainmenu::field(self, gamelib::members::MainMenuScreen::cookbook);
    if (mainmenu::isSet(cookbook))
        call(t, cookbook, gamelib::members::CookbookScreen::clickChangeFromInfoPanel);
}

// Asked by name from the back, close, arrow and tab handlers, which go on only when the answer is
// true. The popup's buttons and the facade's events do not ask it.
bool MainMenuScreen_canClick(ScriptObject*, MethodEnv*)
{
    return true;
}

// Nothing in these methods shows the parts again, so this suits only a menu that is on its way
// out, as in clickBack and clickQuitYes.
void MainMenuScreen_hideButtons(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    for (const char* name : { "back_btn", "close_btn", "left_btn", "right_btn" })
        set(t, mainmenu::part(self, name), "visible", kFalseAtom);
    for (std::string_view name : mainmenu::kSections)
        set(t, mainmenu::tab(self, name), "visible", kFalseAtom);
}

void MainMenuScreen_closeMainMenuScreen(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // Called on each frame while an action stands. A value other than "quit" or "back" does
    // nothing.
    const std::string action
        = mainmenu::textOf(t, mainmenu::field(self, gamelib::members::MainMenuScreen::action));
    const Atom game = mainmenu::module(self);
    if (action == "quit")
        call(t, game, gamelib::members::GameModule::quitToTitle);
    else if (action == "back")
        call(t, game, gamelib::members::GameModule::removeMenuScreen, { kTrueAtom });
}

void MainMenuScreen_destroy(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom clip = mainmenu::field(self, gamelib::members::MainMenuScreen::clip);
    // An unset clip means there is nothing to take down, so a second call returns here.
    if (!mainmenu::isSet(clip))
        return;
    call(t, me, gamelib::members::MainMenuScreen::setupQuitPopup, { kFalseAtom });
    // The kept help screen goes here too.
    for (const char* builder : { gamelib::members::any::setupStats,
             gamelib::members::any::setupCharacterEditor, gamelib::members::any::setupStickers,
             gamelib::members::any::setupCookbook, gamelib::members::any::setupCustomers,
             gamelib::members::any::setupHelp, gamelib::members::any::setupSettings })
        call(t, me, builder, { kFalseAtom });
    set(t, get(t, clip, "inside"), "scrollRect", kNullAtom);
    // The same tables and handler names as in setupScreen, so that each removal matches the
    // listener added there.
    for (const auto& b : mainmenu::kButtons)
        mainmenu::listen(self, get(t, clip, b.button), mainmenu::kPress, b.handler, false);
    for (std::string_view name : mainmenu::kSections)
        mainmenu::listen(self, mainmenu::tab(self, name), mainmenu::kPress,
            gamelib::members::MainMenuScreen::clickSectionButton, false);
    mainmenu::listen(self, clip, "enterFrame", gamelib::members::any::updateScreen, false);
    const Atom game = mainmenu::module(self);
    if (mainmenu::isSet(game)) {
        // The facade does not belong to the clip, so removing the clip would not end these
        // listeners; left on, its events would still call into the menu.
        const Atom facade = get(t, game, gamelib::members::GameModule::apiHelper);
        for (const auto& e : mainmenu::kBus)
            mainmenu::listen(self, facade, e.type, e.handler, false);
        mainmenu::listen(self, get(t, facade, gamelib::members::APIHelper::api), "earnedSticker",
            gamelib::members::MainMenuScreen::onEarnedSticker, false);
    }
    // The clip may have no parent, so this is checked before removal. The clip property is cleared
    // only after this, because the lookups of parts and tabs above go through it.
    const Atom parent = get(t, clip, "parent");
    if (mainmenu::isSet(parent))
        call(t, parent, "removeChild", { clip });
    set(t, me, gamelib::members::MainMenuScreen::clip, kNullAtom);
    set(t, me, gamelib::members::MainMenuScreen::gameObj, kNullAtom);
}

} // namespace tvmplus
