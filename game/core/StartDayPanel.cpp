// game/core/StartDayPanel.cpp: the hub between working days. The panel
// slides in from the right, shows one section screen at a time, and offers
// three exits (start the day, the shop, the title), each accepted once: the
// panel slides out to the left and then hands over to the game module.
#include "game/core/GameLog.h"
#include "game/core/StartDayPanelParts.h"
#include "game/save/SaveCells.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/EventObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/BodyScope.h"

#include <cmath>
#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::definition;
using game::get;
using game::method;
using game::number;
using game::set;
using game::textAtom;

namespace startdaypanel {

// The buttons and tabs across the narrow, middle and wide screens.
struct Place {
    const char* child;
    // The x for each screen class, all three handed to CoordUtility.getX by updateLayout, which
    // does no choosing of its own.
    double narrow, middle, wide;
};
// The positions are mirrored. The side buttons of a column add up to 480 (-39 + 519, -84 + 564,
// -107 + 587), and the tabs pair off from the outside in at 453 (81 + 372, 113 + 340). Tabs within
// a group of four stand 32, 41 or 46 apart by column, so a moved tab needs its partner and its
// neighbours moved too.
constexpr Place kPlaces[] = {
    { "left_btn", -39, -84, -107 },
    { "right_btn", 519, 564, 587 },
    { "shop_btn", -39, -84, -107 },
    { "start_btn", 519, 564, 587 },
    { "label_stats", 81, 45, 25 },
    { "label_lobby", 113, 86, 71 },
    { "label_stickers", 145, 127, 117 },
    { "label_cookbook", 177, 168, 163 },
    { "label_customers", 276, 285, 290 },
    { "label_parade", 308, 326, 336 },
    { "label_help", 340, 367, 382 },
    { "label_settings", 372, 408, 428 },
};

// The buttons' presses.
struct Press {
    const char* button;
    // The name of a method of the panel, read from the panel when the listener is added and again
    // when it is removed.
    const char* handler;
};
// setupScreen adds listeners from this table and destroy removes them from it, so a button added
// here is covered at both ends. The section tabs are not in it; they share one handler and are
// walked through kSections.
constexpr Press kPresses[] = { { "start_btn", gamelib::members::StartDayPanel::clickStart },
    { "shop_btn", gamelib::members::StartDayPanel::clickShop },
    { "close_btn", gamelib::members::StartDayPanel::clickQuit },
    { "left_btn", gamelib::members::StartDayPanel::clickLeftButton },
    { "right_btn", gamelib::members::StartDayPanel::clickRightButton } };

// What the section screens and the studio raise through the facade.
struct Heard {
    const char* event;
    const char* handler;
};
// Added in setupScreen and removed in destroy by the same walk. The first entry uses one name for
// both the event and the handler. A screenResized event runs updateLayout, which sets the
// positions in kPlaces afresh.
constexpr Heard kFacadeEvents[] = { { gamelib::members::StartDayPanel::clickCookbookChange,
                                        gamelib::members::StartDayPanel::clickCookbookChange },
    { gamelib::members::StatScreen::clickClothes, gamelib::members::StartDayPanel::clickSwitchToClothes },
    { gamelib::members::CharacterEditorScreen::clickStats,
        gamelib::members::StartDayPanel::clickSwitchToStats },
    { "screenResized", gamelib::members::any::updateLayout },
    { "debugMiniGame", gamelib::members::StartDayPanel::onDebugMiniGame } };

// The panel's buttons act on the press of the pointer, with touch too (a
// touch also sends the press); their handlers take a MouseEvent.
Atom pressEvent(Toplevel* t, Atom)
{
    // The second argument is not used. Adding and removing both take the event name from here, so
    // the two cannot drift apart; removal finds a listener only under the name it was added with.
    return textAtom(t, "mouseDown");
}

// A section's tab is the clip's child named after it: "stats" gives "label_stats". A new section
// therefore needs a child of that name in the clip, and a row in kPlaces if it is to follow the
// screen width.
Atom tab(Toplevel* t, ScriptObject* self, std::string_view section)
{
    return get(t, clipOf(t, self), "label_" + std::string(section));
}

// The inside clipped to the visible stage while it slides toward x.
void startSlide(Toplevel* t, ScriptObject* self, double toX)
{
    // Sets up the slide without moving it: updateScreen does the moving, frame by frame, toward
    // the target stored at the end.
    const Atom module = moduleOf(self);
    const double left = numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT),
                 right = numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_RIGHT);
    // A scrollRect starting at left draws the content shifted by -left, so x takes left on top to
    // keep the picture where it was. With left -107 and right 587 the window is 694 wide, and an
    // inside resting at 0 goes to -107 and looks unmoved. Targets must therefore be given with
    // left included.
    const Atom inside = get(t, clipOf(t, self), "inside");
    set(t, inside, "scrollRect",
        construct(t, "vexa.geom.Rectangle",
            { number(t, left), number(t, 0), number(t, right - left), number(t, 320) }));
    set(t, inside, "x", number(t, numberAt(t, inside, "x") + left));
    // An absolute x for the inside, in the shifted terms above, not a distance to travel.
    Panel(self).setTargetX(toX);
}

// An exit is taken once, and not while the panel slides.
bool mayLeave(ScriptObject* self)
{
    // Besides the two slide flags, the action must still read "none"; a null action refuses as
    // well. Once leave has written "continue", a press on the shop button finds that text and is
    // turned away.
    Panel panel(self);
    String* action = panel.action();
    return !panel.isAnimatingIn() && !panel.isAnimatingOut() && action
        && std::string_view(StringUtf8Copy(action).c_str()) == "none";
}

// The common start of an exit. It does not check anything itself, so callers ask mayLeave first;
// the action given is the text that handOver compares when the slide ends.
void leave(Toplevel* t, ScriptObject* self, const char* action)
{
    const Atom me = self->toAtom();
    call(t, me, gamelib::members::StartDayPanel::hideButtons);
    // From here mayLeave refuses further exits, and updateScreen treats the end of the slide as a
    // departure instead of an arrival.
    Panel(self).setIsAnimatingOut(true);
    call(t, me, gamelib::members::StartDayPanel::startClosingScreen);
    set(t, me, gamelib::members::StartDayPanel::action, textAtom(t, action));
    playClick(t, self);
}

// The exit, once the panel has left: each removes the panel.
void handOver(Toplevel* t, ScriptObject* self, std::string_view action)
{
    // Runs from updateScreen on the last frame of the slide out. An action that matches none of
    // the four texts does nothing, so a new exit needs a branch here as well as a caller of leave.
    const Atom module = moduleOf(self);
    if (action == "continue") {
        const Atom customers = get(t, module, gamelib::members::GameModule::customerManager);
        // The lineup is set up before showNewCustomer and showNewCustomerNum are read, so the
        // choice below sees the values as setupLineup leaves them.
        call(t, customers, gamelib::members::CustomerManager::setupLineup);
        const Atom gameData = definition(t, "verodIred.data.GameData");
        // The outro needs three things: the game has one, a new customer is to be shown, and that
        // customer's number equals the index of customerForOutro. The tests stop at the first that
        // fails, so the index is looked up only when the first two hold. The flags must be the
        // Boolean true itself, and a NaN on either side of the number test counts as no match.
        const bool outro = get(t, gameData, gamelib::members::GameData::doesGameHaveOutro) == kTrueAtom
            && get(t, customers, gamelib::members::CustomerManager::showNewCustomer) == kTrueAtom
            && numberAt(t, customers, gamelib::members::CustomerManager::showNewCustomerNum)
                == t->core()->atomToNumber(call(t, get(t, module, gamelib::members::GameModule::customerData),
                    gamelib::members::any::getCustomerIndex,
                    { get(t, gameData, gamelib::members::GameData::customerForOutro) }));
        if (outro) {
            game::logDebug(t, game::text(t, "Show that Outro Screen!"));
            call(t, module, gamelib::members::GameModule::showOutroScreen);
        } else {
            call(t, module, gamelib::members::GameModule::showUnlockScreen);
        }
        // The next screen is asked for before the panel is removed, in this branch as in the
        // minigame and shop ones.
        call(t, module, gamelib::members::GameModule::removeStartDayPanel);
    } else if (action == "minigame") {
        // The type was stored by onDebugMiniGame before the slide began, and is read back from the
        // panel here.
        call(t, module, gamelib::members::GameModule::showMiniGameScreen,
            { get(t, self->toAtom(), gamelib::members::StartDayPanel::debugMiniGameType) });
        call(t, module, gamelib::members::GameModule::removeStartDayPanel);
    } else if (action == "shop") {
        call(t, module, gamelib::members::GameModule::showShopScreen);
        call(t, module, gamelib::members::GameModule::removeStartDayPanel);
    } else if (action == "quit") {
        // No removeStartDayPanel call follows on this path; the removal is left to quitToTitle.
        call(t, module, gamelib::members::GameModule::quitToTitle);
    }
}

} // namespace startdaypanel

void StartDayPanel_construct(ScriptObject* self, MovieClipObject* p_gameObj, bool, MethodEnv* env)
{
    Toplevel* t = self->toplevel();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    // game::texts takes a span of string views, so the section names are first gathered into an
    // array of that type; the script property then holds an Array of its own.
    std::string_view names[startdaypanel::kSectionCount];
    for (int i = 0; i < startdaypanel::kSectionCount; ++i)
        names[i] = startdaypanel::kSections[i];
    set(t, self->toAtom(), gamelib::members::StartDayPanel::sections, game::texts(t, names)->toAtom());
    // updateScreen does nothing while this is null, and destroy sets it back to null.
    startdaypanel::Panel(self).setGameObj(p_gameObj);
    call(t, self->toAtom(), gamelib::members::StartDayPanel::setupScreen);
}

// The clip is stored on the panel before anything else, because startSlide and tab reach it
// through the panel. What is added here as a listener has its removal in destroy, and the two must
// be changed together.
void StartDayPanel_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    // The panel, its inside off the right edge.
    const Atom clip = construct(t, "startDayPanelMC");
    set(t, me, gamelib::members::StartDayPanel::clip, clip);
    call(t, get(t, module, gamelib::members::GameModule::gameOverlay), "addChild", { clip });
    set(t, clip, "x", intToAtom(0));
    // The inside starts a full screen width to the right, and startSlide then adds OFFSCREEN_LEFT.
    // With a width of 640 and a left of -107 it goes from 640 to 533, with its target at -107, so
    // it travels exactly 640.
    const Atom inside = get(t, clip, "inside");
    set(t, inside, "x", get(t, module, gamelib::members::GameModule::maxScreenWidth));
    // With the scrollRect on, x at OFFSCREEN_LEFT looks the same as x at 0 without it, which is
    // why updateScreen can swap one for the other at the end.
    startSlide(t, self, numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT));
    // The buttons and the tabs, whose badges wait until something is new.
    const Atom press = pressEvent(t, module);
    for (const Press& each : kPresses)
        call(t, get(t, clip, each.button), "addEventListener", { press, method(t, me, each.handler) });
    for (std::string_view section : kSections) {
        const Atom label = tab(t, self, section);
        call(t, label, "addEventListener",
            { press, method(t, me, gamelib::members::StartDayPanel::clickSectionButton) });
        const Atom star = get(t, label, "newstar");
        call(t, star, "stop");
        set(t, star, "visible", kFalseAtom);
        set(t, star, "mouseEnabled", kFalseAtom);
        set(t, star, "mouseChildren", kFalseAtom);
    }
    // The panel runs each frame and hears the platform's events.
    call(t, clip, "addEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::StartDayPanel::updateScreen) });
    const Atom facade = get(t, module, gamelib::members::GameModule::apiHelper);
    for (const Heard& each : kFacadeEvents)
        call(t, facade, "addEventListener", { textAtom(t, each.event), method(t, me, each.handler) });
    // This event is heard on the facade's api object, not on the facade, so it stands outside
    // kFacadeEvents and destroy removes it separately.
    call(t, get(t, facade, gamelib::members::APIHelper::api), "addEventListener",
        { textAtom(t, "earnedSticker"), method(t, me, gamelib::members::StartDayPanel::onEarnedSticker) });
    // Laid out, its icons fitted, opening on the statistics.
    call(t, me, gamelib::members::StartDayPanel::updateLayout);
    call(t, me, gamelib::members::StartDayPanel::checkForAdjustingIcons);
    // The first section is opened last, when the clip, its listeners and its layout are in place.
    call(t, me, gamelib::members::StartDayPanel::setSection, { textAtom(t, "stats"), intToAtom(0) });
}

// Serves both as the screenResized handler and as a direct call from setupScreen; the event is not
// read, so it may be absent. Only x is set, and setting it again does no harm.
void StartDayPanel_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    const Atom clip = clipOf(t, self);
    const Atom coords = definition(t, "quillane.api.utils.CoordUtility");
    for (const Place& place : kPlaces)
        set(t, get(t, clip, place.child), "x",
            call(t, coords, gamelib::members::CoordUtility::getX,
                { number(t, place.narrow), number(t, place.middle), number(t, place.wide) }));
}

// Runs on every enterFrame of the clip, in two parts: the shown section gets its frame, also
// during a slide, and then the panel itself moves if it is sliding.
void StartDayPanel_updateScreen(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Panel panel(self);
    // destroy clears both fields, so a call arriving after it ends here.
    if (!panel.gameObj() || !panel.clip())
        return;
    // The section shown runs.
    if (String* section = panel.section()) {
        // The section's name is also the name of the panel's property holding its screen. A
        // section whose screen is null or undefined is passed over.
        const std::string name = StringUtf8Copy(section).c_str();
        const Atom screen = get(t, me, name);
        if (name != "none" && !atomIsNullOrUndefined(screen)) {
            // This screen's updateScreen is passed one argument, a null, where the others get
            // none. Script checks argument counts, so the two calls are not interchangeable.
            if (name == "charactereditor")
                call(t, screen, gamelib::members::any::updateScreen, { kNullAtom });
            else
                call(t, screen, gamelib::members::any::updateScreen);
        }
    }
    // The slide out to the exit, or in to rest; the gap is measured
    // before this frame's move.
    if (!panel.isAnimatingOut() && !panel.isAnimatingIn())
        return;
    const Atom inside = get(t, clipOf(t, self), "inside");
    // Each frame covers half of what is left. From a gap of 640 the frames measure 640, 320, 160
    // and so on to 1.25 on the tenth and 0.625 on the eleventh, which ends the slide.
    const double gap = panel.targetX() - numberAt(t, inside, "x");
    set(t, inside, "x", number(t, numberAt(t, inside, "x") + gap * 0.5));
    if (std::fabs(gap) > 1)
        return;
    if (panel.isAnimatingOut()) {
        // leave has written the action by now. The flag stays set, so the hand-over relies on the
        // panel being removed: a further frame would find the gap still under a pixel and hand
        // over again.
        handOver(t, self, StringUtf8Copy(panel.action()).c_str());
        return;
    }
    set(t, inside, "x", intToAtom(0));
    // With this flag down mayLeave can accept an exit. The scrollRect goes in the same step as x
    // returns to 0; dropping one without the other would make the picture jump by OFFSCREEN_LEFT.
    panel.setIsAnimatingIn(false);
    set(t, inside, "scrollRect", kNullAtom);
    game::logDebug(t, game::text(t, "DONE ANIMATING IN"));
}

// An invisible object receives no pointer events, so this also stops presses on the exits and tabs
// while the panel slides out.
void StartDayPanel_hideButtons(ScriptObject* self, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    const Atom clip = clipOf(t, self);
    for (const char* button : { "start_btn", "shop_btn", "left_btn", "right_btn" })
        set(t, get(t, clip, button), "visible", kFalseAtom);
    for (std::string_view section : kSections)
        set(t, tab(t, self, section), "visible", kFalseAtom);
    set(t, get(t, clip, "close_btn"), "visible", kFalseAtom);
}

void StartDayPanel_startClosingScreen(ScriptObject* self, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    const Atom module = moduleOf(self);
    // OFFSCREEN_LEFT is included because startSlide shifts the inside by it first. With a width of
    // 640 and a left of -107 the inside goes from 0 to -107 and its target is -747, a full 640
    // away.
    startSlide(t, self,
        -numberAt(t, module, gamelib::members::GameModule::maxScreenWidth)
            + numberAt(t, module, gamelib::members::GameModule::OFFSCREEN_LEFT));
}

// The module and clip are taken into locals at the start, so the later steps do not depend on the
// fields that are cleared at the end.
void StartDayPanel_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    const Atom module = moduleOf(self);
    const Atom clip = clipOf(t, self);
    // Every section screen there is, the help screen too.
    const Atom parade = get(t, me, gamelib::members::StartDayPanel::parade);
    // The parade is told before its setup method is called with false below; it is skipped when
    // there is no parade screen.
    if (!atomIsNullOrUndefined(parade))
        call(t, parade, gamelib::members::ParadeScreen::isClosingContainerScreen);
    for (const char* builder : { gamelib::members::any::setupStats,
             gamelib::members::any::setupCharacterEditor, gamelib::members::StartDayPanel::setupLobby,
             gamelib::members::any::setupStickers, gamelib::members::any::setupCookbook,
             gamelib::members::any::setupCustomers, gamelib::members::any::setupParade,
             gamelib::members::any::setupHelp, gamelib::members::any::setupSettings })
        call(t, me, builder, { kFalseAtom });
    // The listeners.
    set(t, get(t, clip, "inside"), "scrollRect", kNullAtom);
    // Removal must name the same event and the same method as setupScreen did, hence the same
    // tables and the same reads by name.
    const Atom press = pressEvent(t, module);
    for (const Press& each : kPresses)
        call(t, get(t, clip, each.button), "removeEventListener", { press, method(t, me, each.handler) });
    for (std::string_view section : kSections)
        call(t, tab(t, self, section), "removeEventListener",
            { press, method(t, me, gamelib::members::StartDayPanel::clickSectionButton) });
    call(t, clip, "removeEventListener",
        { textAtom(t, "enterFrame"), method(t, me, gamelib::members::StartDayPanel::updateScreen) });
    const Atom facade = get(t, module, gamelib::members::GameModule::apiHelper);
    for (const Heard& each : kFacadeEvents)
        call(t, facade, "removeEventListener", { textAtom(t, each.event), method(t, me, each.handler) });
    call(t, get(t, facade, gamelib::members::APIHelper::api), "removeEventListener",
        { textAtom(t, "earnedSticker"), method(t, me, gamelib::members::StartDayPanel::onEarnedSticker) });
    // The clip leaves the stage.
    const Atom parent = get(t, clip, "parent");
    // A clip already off the display list has no parent, and then there is nothing to take it out
    // of.
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { clip });
    set(t, me, gamelib::members::StartDayPanel::clip, kNullAtom);
    Panel(self).setGameObj(nullptr);
}

void StartDayPanel_clickStart(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    // canClick is asked through script, so an override answers, and the result must be the Boolean
    // true itself. mayLeave is consulted only after that.
    if (call(t, self->toAtom(), gamelib::members::StartDayPanel::canClick) == kTrueAtom && mayLeave(self))
        leave(t, self, "continue");
}

void StartDayPanel_clickShop(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::StartDayPanel::canClick) != kTrueAtom || !mayLeave(self))
        return;
    leave(t, self, "shop");
    // Reached only by an accepted press; a refused one has returned above and marks nothing.
    call(t, get(t, moduleOf(self), gamelib::members::GameModule::userData),
        gamelib::members::UserData::setTrained, { textAtom(t, "visitshop") });
}

void StartDayPanel_clickQuit(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    if (call(t, self->toAtom(), gamelib::members::StartDayPanel::canClick) == kTrueAtom && mayLeave(self))
        leave(t, self, "quit");
}

// The settings' minigame picker leaves like the exits, toward the game
// chosen.
void StartDayPanel_onDebugMiniGame(ScriptObject* self, EventObject* p_event, MethodEnv*)
{
    using namespace startdaypanel;
    Toplevel* t = self->toplevel();
    // Unlike the button handlers, this one does not ask canClick, only whether an exit is still
    // open.
    if (!mayLeave(self))
        return;
    set(t, self->toAtom(), gamelib::members::StartDayPanel::debugMiniGameType,
        p_event ? get(t, p_event->toAtom(), "value") : kNullAtom);
    // The type is stored before this call, since handOver reads it when the slide ends. The action
    // passed must spell "minigame", the text handOver compares.
    leave(t, self, gamelib::members::any::minigame);
}

} // namespace tvmplus
