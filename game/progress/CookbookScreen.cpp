// game/progress/CookbookScreen.cpp: the cookbook, a section of the
// between-days panel and the pause menu. On the left a list of every
// special or ingredient, owned ones sorted first, dragged and flung with
// friction, with a sort box and a tally; on the right the chosen entry's
// page; three hints lead a new player to choose and set a special.
#include "gen/game/CookbookScreen.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/progress/AlbumParts.h"
#include "game/progress/BadgeParts.h"
#include "game/screens/SectionHosting.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace tvmplus {

namespace progress_cookbook {

using album::Obj;

// These words serve three uses that must stay in step: the values of cookbookSortMode, the button
// names ("abc_btn") and the highlight names ("bg_abc") inside the sort box. chooseSorting gets the
// mode back by cutting "_btn" off a button's name, and labelFor needs a branch for each one.
constexpr const char* kSortModes[] = { "abc", "new", "holiday", "type" };

// A thin view over the script object, built afresh at the start of a handler. It adds no data
// members to Obj, so whatever must outlast a call is written to the script object's own fields
// with put.
struct Cookbook : Obj {
    explicit Cookbook(ScriptObject* self)
        : Obj(self)
    {
    }
    Obj module() const { return at(gamelib::members::any::gameObj); }
    Obj user() const { return module().at("userData"); }
    Obj clip() const { return at(gamelib::members::any::clip); }
    Obj child(std::string_view name) const { return clip().at(name); }
    Obj list() const { return child("scrollarea"); }
    // Handlers are found by method name, both when a listener is added and when it is removed, so
    // the two sides must pass the same name.
    Atom handler(std::string_view name) const { return game::method(t, me, name); }
    bool touch() const { return module().truth(gamelib::members::GameModule::isMultiTouch); }
    // This is asked again when listeners are removed, so isMultiTouch has to hold the same value
    // in setupScreen and destroy for the press listeners to come off.
    std::string_view pressType() const
    {
        return touch() ? std::string_view("touchBegin") : std::string_view("mouseDown");
    }
    void sound(std::string_view name) const { album::playSound(t, module().me, name); }
    void log(std::initializer_list<Atom> parts) const { game::logDebug(t, game::join(t, parts)); }
    bool is(std::string_view field, std::string_view value) const
    {
        return badgeparts::textIs(t, me, field, value);
    }
    // The list's highest y (its first row at the top) and lowest (its last
    // row at the bottom), from its present height.
    double top() const { return num(gamelib::members::CookbookScreen::cookbookScrollAreaStart); }
    // With a start of 100, a window height of 300 and a list 500 high, this gives 100 + 300 - 500
    // = -100. It is worked out anew on each call because the list's height changes with its rows.
    double end() const
    {
        return num(gamelib::members::CookbookScreen::cookbookScrollAreaStart)
            + num(gamelib::members::CookbookScreen::cookbookScrollAreaHeight) - list().num("height");
    }
};

// Gives the caption for a sort mode, or nullptr for an unknown one, in which case updateSortLabel
// leaves the old caption standing.
const char* labelFor(std::string_view mode)
{
    if (mode == "abc")
        return "NAME";
    if (mode == "new")
        return "NEWEST";
    if (mode == "holiday")
        return "HOLIDAY";
    if (mode == "type")
        return "TYPE";
    return nullptr;
}

// Adds or removes the four press listeners from one table, so setupScreen and destroy cover the
// same pairs. It reaches the children through clip and the event type through gameObj, so both
// must still be set when it runs.
void listenPresses(const Cookbook& s, bool on)
{
    const std::pair<const char*, const char*> presses[]
        = { { "scrollarea", gamelib::members::CookbookScreen::clickSideArea },
              { "recipe_btn", gamelib::members::CookbookScreen::clickCookbookRecipes },
              { "ingredient_btn", gamelib::members::CookbookScreen::clickCookbookIngredients },
              { "sortholder", gamelib::members::CookbookScreen::clickOpenSortMode } };
    for (const auto& [child, handler] : presses) {
        if (on)
            s.child(child).listen(s.pressType(), s.handler(handler));
        else
            s.child(child).unlisten(s.pressType(), s.handler(handler));
    }
}

// The four buttons share one handler, which tells them apart by the name of the event's target.
// They listen for "mouseDown" in touch mode too, unlike the presses above.
void listenSortButtons(const Cookbook& s, bool on)
{
    const Obj box = s.child("sortbox");
    for (const char* mode : kSortModes) {
        const Obj button = box.at(std::string(mode) + "_btn");
        if (on)
            button.listen("mouseDown", s.handler(gamelib::members::CookbookScreen::chooseSorting));
        else
            button.unlisten("mouseDown", s.handler(gamelib::members::CookbookScreen::chooseSorting));
    }
}

// Replaces the page on the right. A special is passed as an index with a null tag, an ingredient
// as index -1 with its tag. The field is cleared as soon as the old page is destroyed, so if
// building the new one throws, nothing is left pointing at a destroyed page.
void newPage(const Cookbook& s, double index, Atom tag)
{
    const Obj old = s.at(gamelib::members::CookbookScreen::cookbookPage);
    if (!old.null()) {
        old.call(gamelib::members::any::destroy);
        s.put(gamelib::members::CookbookScreen::cookbookPage, kNullAtom);
    }
    s.put(gamelib::members::CookbookScreen::cookbookPage,
        game::construct(s.t, "verodIred.models.CookbookPage",
            { s.module().me, s.me, s.child("pageholder").me, album::number(s.t, index), tag, kFalseAtom }));
}

// The release is heard on the stage, not on the list, so a drag still ends when the pointer has
// left the list. The listener is added by clickSideArea and taken off by releaseSideArea, or by
// destroy if a drag is still running.
void stageListen(const Cookbook& s, bool on)
{
    const Obj stage = s.module().at("stage");
    if (stage.null())
        return;
    const char* type = s.touch() ? "touchEnd" : "mouseUp";
    if (on)
        stage.listen(type, s.handler(gamelib::members::CookbookScreen::releaseSideArea));
    else
        stage.unlisten(type, s.handler(gamelib::members::CookbookScreen::releaseSideArea));
}

} // namespace progress_cookbook

using album::Obj;
using progress_cookbook::Cookbook;

void CookbookScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    Atom p_params, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    badgeparts::constructSection(self, p_gameObj, p_container, p_params);
}

// The order matters: clip comes first because child lookups go through it, and the two vectors
// must exist before populateCookbookLinks pushes rows into them. The layout is then run once by
// hand, since its listener answers later resizes.
void CookbookScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    s.put(gamelib::members::CookbookScreen::clip, game::construct(t, "cookbookScreenMC"));
    s.put(gamelib::members::CookbookScreen::cookbookLinks, badgeparts::vectorOf(t, "vexa.display.MovieClip"));
    s.put(gamelib::members::CookbookScreen::cookbookLinkValues, badgeparts::vectorOf(t, "String"));
    // The first flag puts the list at its top, the second then scrolls down to the current special
    // if its row would be out of view.
    s.call(gamelib::members::CookbookScreen::populateCookbookLinks, { kTrueAtom, kTrueAtom });
    progress_cookbook::listenPresses(s, true);
    s.call(gamelib::members::CookbookScreen::updateLayout, { kNullAtom });
    s.module()
        .at(gamelib::members::GameModule::apiHelper)
        .listen("screenResized", s.handler(gamelib::members::CookbookScreen::updateLayout));
    // Frame 2 goes to the tab of the mode on show and frame 1 to the other, the same pair that
    // clickCookbookRecipes sets.
    s.child("recipe_btn").frame(2);
    s.child("ingredient_btn").frame(1);
    progress_cookbook::listenSortButtons(s, true);
    s.child("sortbox").putBool("visible", false);
    s.call(gamelib::members::CookbookScreen::updateSortLabel);
    const Obj user = s.user();
    // A script error while building the first page is logged and goes no further, so the rest of
    // the setup still runs.
    game::guarded(
        [&] {
            // Index 0 is a real special, hence the test against -1, which stands for none chosen.
            // Storing the index in lastClickedValue makes a later tap on that same row leave the
            // page as it is.
            if (user.num(gamelib::members::UserData::currentSpecial) > -1) {
                s.call(gamelib::members::CookbookScreen::showCookbookSpecial,
                    { user[gamelib::members::UserData::currentSpecial] });
                s.put(gamelib::members::CookbookScreen::lastClickedValue,
                    user[gamelib::members::UserData::currentSpecial]);
            } else {
                s.call(gamelib::members::CookbookScreen::showCookbookSpecial, { album::number(t, -1) });
            }
        },
        [&](const ScriptException& e) {
            game::logError(t,
                game::join(
                    t, { game::textAtom(t, "Error showing initial special:"), game::errorMessage(t, e) }));
        });
    // The first hint needs all four conditions: the screen is not in the menu, the hint has not
    // been learned, no special is set, and the player owns at least one to choose.
    if (!s.truth(gamelib::members::CookbookScreen::inMenu)
        && !album::truth(
            t, user.call(gamelib::members::UserData::hasTrained, { game::textAtom(t, "listspecial") }))
        && user.num(gamelib::members::UserData::currentSpecial) == -1
        && album::truth(t, user.call(gamelib::members::UserData::hasAnySpecials)))
        s.call(gamelib::members::CookbookScreen::showContextTraining, { game::textAtom(t, "listspecial") });
}

// Runs from setupScreen with a null event and again on each "screenResized". The sort box's x and
// width are only stored here; clickOpenSortMode applies them when the box opens.
void CookbookScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    const auto place = [&](const char* name, double a, double b, double c) {
        s.child(name).put("x", album::coordX(t, a, b, c));
    };
    place("cover_left", 139, 108, 84);
    place("cover_right", 350, 380, 405);
    place("ingredient_btn", 30, -1, -25);
    place("recipe_btn", 30, -1, -25);
    place("sortholder", 32, 5, -15);
    place("scrollarea", 32, 2, -15);
    s.put(gamelib::members::CookbookScreen::sortBoxX, album::coordX(t, 33, 2, -14));
    s.put(gamelib::members::CookbookScreen::sortBoxWidth, album::coordX(t, 203, 233, 250));
    // An open box would keep its old place and width, so it is closed, and the next opening picks
    // up the new values.
    if (s.child("sortbox").truth("visible"))
        s.child("sortbox").putBool("visible", false);
    if (!s.at(gamelib::members::CookbookScreen::cookbookPage).null())
        s.at(gamelib::members::CookbookScreen::cookbookPage).call(gamelib::members::any::updateLayout);
}

// Saves, then unhooks, then clears the fields. gameObj and clip go last because the user data, the
// event types and the children are all reached through them.
void CookbookScreen_destroy(ScriptObject* self, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    game::dropCoverPiece(self);
    // anyChanges is set by clickCookbookLink when a special is viewed for the first time. In the
    // menu nothing is saved from here.
    if (s.truth(gamelib::members::CookbookScreen::anyChanges)
        && !s.truth(gamelib::members::CookbookScreen::inMenu)) {
        game::logInfo(t, game::text(t, "SAVE SPECIAL DATA"));
        s.user().call(gamelib::members::UserData::saveSpecialData);
    }
    // Without a clip there are no children to unhook, and the lookups below would have nothing to
    // work on.
    if (s.clip().null())
        return;
    s.module()
        .at(gamelib::members::GameModule::apiHelper)
        .unlisten("screenResized", s.handler(gamelib::members::CookbookScreen::updateLayout));
    s.call(gamelib::members::CookbookScreen::removeContextTraining);
    progress_cookbook::listenSortButtons(s, false);
    // The stage listener exists only during a drag. The stage does not go away with this clip, so
    // a listener left there would call releaseSideArea on a screen whose fields are already null.
    if (s.truth(gamelib::members::CookbookScreen::isDraggingSide))
        progress_cookbook::stageListen(s, false);
    // The rows must be detached while the vectors still hold them; once the fields are null,
    // removeCookbookLinks skips them.
    s.call(gamelib::members::CookbookScreen::removeCookbookLinks);
    s.put(gamelib::members::CookbookScreen::cookbookLinks, kNullAtom);
    s.put(gamelib::members::CookbookScreen::cookbookLinkValues, kNullAtom);
    progress_cookbook::listenPresses(s, false);
    if (!s.at(gamelib::members::CookbookScreen::cookbookPage).null()) {
        s.at(gamelib::members::CookbookScreen::cookbookPage).call(gamelib::members::any::destroy);
        s.put(gamelib::members::CookbookScreen::cookbookPage, kNullAtom);
    }
    s.clip().detach();
    // With clip null, updateScreen returns at once if it is called again.
    for (const char* name :
        { gamelib::members::CookbookScreen::container, gamelib::members::CookbookScreen::clip,
            gamelib::members::CookbookScreen::params, gamelib::members::any::gameObj })
        s.put(name, kNullAtom);
}

// Starts a drag and clears what is left of the last one. The bounds have zero width at the list's
// own x, so it moves only up and down, between endLimit and the top. With a top of 100 and an end
// of -100.4, endLimit is rounded up to -100 and the rectangle is 200 high, which keeps the drag
// from passing the true end.
void CookbookScreen_clickSideArea(ScriptObject* self, EventObject* p_e, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    const Obj list = s.list();
    const double endLimit = std::ceil(s.end());
    const Atom bounds = game::construct(t, "vexa.geom.Rectangle",
        { list["x"], album::number(t, endLimit), album::number(t, 0), album::number(t, s.top() - endLimit) });
    // The id of the finger is kept so that releaseSideArea can ignore other fingers and stop the
    // right drag. It is -1 when there is no event.
    if (s.touch()) {
        s.put("touchPointID", p_e ? game::get(t, p_e->toAtom(), "touchPointID") : album::number(t, -1));
        list.call("startTouchDrag", { s["touchPointID"], kFalseAtom, bounds });
    } else {
        list.call("startDrag", { kFalseAtom, bounds });
    }
    progress_cookbook::stageListen(s, true);
    s.log({ game::textAtom(t, "CLICK SIDE AREA -- STOP SPEED AND START DRAGGING") });
    // updateScreen tests the speed before the drag flag, so a leftover fling would go on moving
    // the list under the pointer and no drag positions would be sampled.
    s.put(gamelib::members::CookbookScreen::sideEaseSpeed, 0.0);
    s.putBool(gamelib::members::CookbookScreen::isDraggingSide, true);
    // All three start at the present y. A tap released before the next updateScreen then measures
    // no distance and gives no speed.
    for (const char* field : { gamelib::members::any::dragSideStartY, gamelib::members::any::dragSideLastY,
             gamelib::members::CookbookScreen::dragSideLastLastY })
        s.put(field, list["y"]);
}

// Ends a drag in one of two ways: as a tap, when clickCookbookLink accepts it, or as a fling whose
// speed updateScreen then wears down.
void CookbookScreen_releaseSideArea(ScriptObject* self, EventObject* p_e, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    // Another finger lifting is not the end of this drag, so the drag, its flag and the stage
    // listener all stay as they are.
    if (s.touch() && p_e
        && album::toNumber(t, game::get(t, p_e->toAtom(), "touchPointID")) != s.num("touchPointID"))
        return;
    // The tap test compares the list's y with dragSideStartY and reads the pointer's place over
    // the rows. It is true for a tap on an owned row even if that row's page is already showing.
    const bool wasPress = album::truth(
        t, s.call(gamelib::members::CookbookScreen::clickCookbookLink, { p_e ? p_e->toAtom() : kNullAtom }));
    s.putBool(gamelib::members::CookbookScreen::isDraggingSide, false);
    const Obj list = s.list();
    if (s.touch()) {
        list.call("stopTouchDrag", { s["touchPointID"] });
        s.put("touchPointID", -1.0);
    } else {
        list.call("stopDrag");
    }
    progress_cookbook::stageListen(s, false);
    if (wasPress) {
        s.log({ game::textAtom(t, "RELEASE SIDE AREA --- ignore var, no speed.") });
        s.put(gamelib::members::CookbookScreen::sideEaseSpeed, 0.0);
        return;
    }
    const double y = list.num("y");
    // The speed is the distance moved since the last sample taken by updateScreen. If the list has
    // not moved since then, the sample before it is used: with samples 40 and 52 and a release at
    // 52, the first difference is 0 and the second gives 12.
    double d = y - s.num(gamelib::members::CookbookScreen::dragSideLastY);
    if (d == 0)
        d = y - s.num(gamelib::members::CookbookScreen::dragSideLastLastY);
    // Holds the speed within easeMaxSpeed in both directions and keeps its sign. With a cap of 30,
    // a distance of -45 becomes -30 and one of 12 stays 12.
    const double cap = s.num(gamelib::members::CookbookScreen::easeMaxSpeed);
    const double speed = d < 0 ? std::max(-cap, d) : std::min(cap, d);
    s.put(gamelib::members::CookbookScreen::sideEaseSpeed, speed);
    s.log({ game::textAtom(t, "RELEASE SIDE AREA -- easeSpeed is "), album::number(t, speed),
        game::textAtom(t, ".  Y DIST was "), album::number(t, d) });
}

// Toggles the sort box. Place, widths and highlights are set at each opening, since the layout or
// the sort mode may have changed while it was closed.
void CookbookScreen_clickOpenSortMode(ScriptObject* self, EventObject*, MethodEnv*)
{
    const Cookbook s(self);
    s.sound("buttonclick.wav");
    const Obj box = s.child("sortbox");
    if (box.truth("visible")) {
        box.putBool("visible", false);
        return;
    }
    box.putBool("visible", true);
    box.put("x", s[gamelib::members::CookbookScreen::sortBoxX]);
    box.at(gamelib::members::HotshotEnemy::bg)
        .put("width", s[gamelib::members::CookbookScreen::sortBoxWidth]);
    // The rows are 20 narrower than the background: a box 203 wide gets highlights and buttons of
    // 183.
    const double width = box.at(gamelib::members::HotshotEnemy::bg).num("width") - 20;
    for (const char* mode : progress_cookbook::kSortModes) {
        const Obj highlight = box.at(std::string("bg_") + mode);
        highlight.put("width", width);
        box.at(std::string(mode) + "_btn").put("width", width);
        // Frame 2 marks the mode in use, and the other three go back to frame 1.
        highlight.frame(s.is(gamelib::members::CookbookScreen::cookbookSortMode, mode) ? 2 : 1);
    }
}

// Brings the list and page to the current special. The recipe list must come first, because the
// early return below skips the page but should still leave the list in recipe mode.
void CookbookScreen_clickChangeFromInfoPanel(ScriptObject* self, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    game::guarded(
        [&] {
            // The handler is called as if clicked, with a null event. The mode is tested here as
            // well because clickCookbookRecipes plays its sound before making its own test.
            if (!s.is(gamelib::members::CookbookScreen::cookbookMode, "recipe"))
                s.call(gamelib::members::CookbookScreen::clickCookbookRecipes, { kNullAtom });
            const Obj user = s.user();
            // The page already belongs to the current special, so it is not rebuilt. The return
            // leaves only this lambda.
            if (t->core()->equals(s[gamelib::members::CookbookScreen::lastClickedValue],
                    user[gamelib::members::UserData::currentSpecial])
                == kTrueAtom)
                return;
            if (user.num(gamelib::members::UserData::currentSpecial) > -1) {
                s.call(gamelib::members::CookbookScreen::showCookbookSpecial,
                    { user[gamelib::members::UserData::currentSpecial] });
                s.put(gamelib::members::CookbookScreen::lastClickedValue,
                    user[gamelib::members::UserData::currentSpecial]);
            } else {
                s.call(gamelib::members::CookbookScreen::showCookbookSpecial, { album::number(t, -1) });
            }
        },
        [&](const ScriptException& e) {
            game::logError(t,
                game::join(t,
                    { game::textAtom(t, "Error showing the initial special: "), game::errorMessage(t, e) }));
        });
}

// The sound plays on every press, but the list is rebuilt only when the mode changes. The mode
// must be set before the call, since populateCookbookLinks reads it to choose the entries. The
// page on the right stays as it was.
void CookbookScreen_clickCookbookRecipes(ScriptObject* self, EventObject*, MethodEnv*)
{
    const Cookbook s(self);
    s.sound("buttonclick.wav");
    if (s.is(gamelib::members::CookbookScreen::cookbookMode, "recipe"))
        return;
    s.putText(gamelib::members::CookbookScreen::cookbookMode, "recipe");
    s.call(gamelib::members::CookbookScreen::populateCookbookLinks, { kTrueAtom, kFalseAtom });
    s.child("recipe_btn").frame(2);
    s.child("ingredient_btn").frame(1);
}

void CookbookScreen_clickCookbookIngredients(ScriptObject* self, EventObject*, MethodEnv*)
{
    const Cookbook s(self);
    s.sound("buttonclick.wav");
    if (!s.is(gamelib::members::CookbookScreen::cookbookMode, "ingredient")) {
        s.putText(gamelib::members::CookbookScreen::cookbookMode, "ingredient");
        s.call(gamelib::members::CookbookScreen::populateCookbookLinks, { kTrueAtom, kFalseAtom });
        s.child("recipe_btn").frame(1);
        s.child("ingredient_btn").frame(2);
    }
    // This stands outside the mode test, so pressing the tab ends the "bonusspecial" hint even
    // when ingredients are already showing.
    if (s.is(gamelib::members::any::whichContextTraining, "bonusspecial"))
        s.call(gamelib::members::CookbookScreen::removeContextTraining);
}

// An index of -1 is allowed and is what setupScreen passes when no special is set.
void CookbookScreen_showCookbookSpecial(ScriptObject* self, double p_specialIndex, MethodEnv*)
{
    progress_cookbook::newPage(Cookbook(self), p_specialIndex, kNullAtom);
}

void CookbookScreen_showCookbookIngredient(ScriptObject* self, String* p_tag, MethodEnv*)
{
    progress_cookbook::newPage(Cookbook(self), -1, p_tag ? p_tag->toAtom() : kNullAtom);
}

// Rebuilds the list from cookbookMode and cookbookSortMode. Each entry adds one row clip and one
// value at the same position r, and the row sits at y = r * pitch. clickCookbookLink turns a y
// back into that position, so the two vectors and the spacing must stay in step.
void CookbookScreen_populateCookbookLinks(
    ScriptObject* self, bool p_resetScroll, bool p_scrollToCurrent, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    s.call(gamelib::members::CookbookScreen::removeCookbookLinks);
    // A fling still running was measured against the old list, so it is stopped before the height
    // changes.
    s.put(gamelib::members::CookbookScreen::sideEaseSpeed, 0.0);
    const Obj user = s.user();
    const Obj data = s.module().at(gamelib::members::GameModule::gameData);
    const bool recipes = s.is(gamelib::members::CookbookScreen::cookbookMode, "recipe");
    const bool ingredients = s.is(gamelib::members::CookbookScreen::cookbookMode, "ingredient");
    // If the mode is neither of the two, or the data gives null, total is 0: the list stays empty
    // and the tally reads "0/0" and "0%".
    Atom entries = kNullAtom;
    if (recipes)
        entries = data.call(gamelib::members::GameData::getSpecials,
            { s[gamelib::members::CookbookScreen::cookbookSortMode] });
    else if (ingredients)
        entries = data.call(gamelib::members::GameData::getIngredients,
            { s[gamelib::members::CookbookScreen::cookbookSortMode] });
    const double total = atomIsNullOrUndefined(entries) ? 0 : album::lengthOf(t, entries);
    const double pitch = s.num(gamelib::members::CookbookScreen::panelSpacing);
    const double current = user.num(gamelib::members::UserData::currentSpecial);
    const double mastered = user.num(gamelib::members::UserData::starsToMasterSpecial);
    const Obj list = s.list();
    const Atom links = s[gamelib::members::CookbookScreen::cookbookLinks];
    const Atom values = s[gamelib::members::CookbookScreen::cookbookLinkValues];
    double owned = 0;
    double currentRowY = 0;
    for (double r = 0; r < total; ++r) {
        const Obj entry(t, album::elementAt(t, entries, r));
        const Obj row(t, game::construct(t, "menu_cookbook_link"));
        // Alternates the background: rows 0, 1 and 2 get frames 1, 2 and 1.
        row.at(gamelib::members::HotshotEnemy::bg).frame(std::fmod(r, 2) + 1);
        const Obj name = row.at("name_txt");
        const Obj holiday = row.at("holiday");
        Atom value = kNullAtom;
        const bool isOwned = recipes
            ? album::truth(t, user.call(gamelib::members::UserData::hasSpecial, { entry["index"] }))
            : album::truth(
                t, user.call(gamelib::members::UserData::hasTopping, { entry[gamelib::members::any::tag] }));
        if (isOwned) {
            name.put("text", entry["title"]);
            row.at("bullet").frame(1);
            row.at("checkmark").putBool("visible", false);
            row.at("newlabel").putBool("visible", false);
            if (recipes) {
                const Atom index = entry["index"];
                if (!album::truth(t, user.call(gamelib::members::UserData::isSpecialViewed, { index }))) {
                    row.at("newlabel").putBool("visible", true);
                    name.put("textColor", double(0xA9650F));
                }
                if (album::toNumber(t, user.call(gamelib::members::UserData::getSpecialStars, { index }))
                    >= mastered)
                    row.at("bullet").frame(2);
                // This comes after the test for unviewed specials on purpose: the current special
                // takes the checkmark and its own color even if it was just marked new.
                // currentRowY stays 0 if no owned row matches, and then no scrolling follows.
                if (album::toNumber(t, index) == current) {
                    row.at("checkmark").putBool("visible", true);
                    row.at("newlabel").putBool("visible", false);
                    name.put("textColor", double(0x1EA600));
                    currentRowY = r * pitch;
                }
                // Recipe rows have no use for the holiday clip. It is stopped as well as hidden so
                // that its timeline does not run on unseen.
                holiday.call("stop");
                holiday.putBool("visible", false);
                // The values vector holds strings, so the index is stored as text and
                // clickCookbookLink turns it back into a number.
                value = t->core()->atomToString(index)->toAtom();
            } else {
                const double month = album::toNumber(t,
                    album::callStatic(t, "verodIred.data.FoodData",
                        gamelib::members::FoodData::getHolidayForItem,
                        { entry[gamelib::members::any::tag] }));
                // Months 1 to 12 double as frame numbers; anything else means no holiday, and the
                // clip is hidden.
                if (month > 0 && month < 13) {
                    holiday.frame(month);
                } else {
                    holiday.call("stop");
                    holiday.putBool("visible", false);
                }
                value = entry[gamelib::members::any::tag];
            }
            row.at("btn").putBool("visible", true);
            album::fitText(t, name.me, entry["title"]);
            owned += 1;
        } else {
            name.putText("text", "???");
            row.at("checkmark").putBool("visible", false);
            row.at("newlabel").putBool("visible", false);
            row.at("bullet").frame(1);
            holiday.call("stop");
            holiday.putBool("visible", false);
            row.at("btn").putBool("visible", false);
        }
        row.put("x", 0.0);
        row.put("y", r * pitch);
        list.call("addChild", { row.me });
        // The rows take no mouse input themselves. The press belongs to the whole list, and the
        // row is worked out later from the pointer's y.
        row.putBool("mouseEnabled", false);
        row.putBool("mouseChildren", false);
        game::call(t, links, "push", { row.me });
        game::call(t, values, "push", { value });
    }
    s.child("tally_txt")
        .put("text",
            game::join(t, { album::number(t, owned), game::textAtom(t, "/"), album::number(t, total) })
                ->toAtom());
    // The share is rounded down, so 7 of 9 shows 77% and 100% appears only when all are owned. An
    // empty list shows 0 instead of dividing by zero.
    s.child("percent_txt")
        .put("text",
            game::join(t,
                { album::number(t, total > 0 ? std::floor(owned / total * 100) : 0), game::textAtom(t, "%") })
                ->toAtom());
    if (p_resetScroll)
        list.put("y", s.top());
    // Scrolls only if the current row starts within the last 40 pixels of the window or beyond.
    // With a window of 300 and a spacing of 30, row 12 starts at 360, which is past 260.
    if (p_scrollToCurrent && recipes && current > -1
        && currentRowY > s.num(gamelib::members::CookbookScreen::cookbookScrollAreaHeight) - 40) {
        // Puts the current row 80 below the top edge, then holds the result within the list's
        // travel. With a top of 100 and a row at 360, y is 100 - 360 + 80 = -180; if the list is
        // 450 high its end is -50, so y becomes -50.
        double y = s.top() - currentRowY + 80;
        if (y < s.end())
            y = s.end();
        else if (y > s.top())
            y = s.top();
        list.put("y", y);
    }
}

// Empties both vectors in place instead of replacing them, so populateCookbookLinks can fill the
// same ones again. A null vector is skipped.
void CookbookScreen_removeCookbookLinks(ScriptObject* self, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    for (const char* field : { gamelib::members::CookbookScreen::cookbookLinks,
             gamelib::members::CookbookScreen::cookbookLinkValues }) {
        const Atom vector = s[field];
        if (atomIsNullOrUndefined(vector))
            continue;
        // Goes from the last element to the first, so a splice does not shift the ones still to be
        // visited.
        for (double i = album::lengthOf(t, vector) - 1; i >= 0; --i) {
            // Only the first vector holds display clips to detach; the other holds plain strings.
            if (std::string_view(field) == gamelib::members::CookbookScreen::cookbookLinks)
                Obj(t, album::elementAt(t, vector, i)).detach();
            game::call(t, vector, "splice", { album::number(t, i), album::number(t, 1) });
        }
    }
}

// Returns true when the release counts as a tap on an owned row, which tells releaseSideArea not
// to fling the list. All other cases return false before anything is changed.
bool CookbookScreen_clickCookbookLink(ScriptObject* self, EventObject* p_e, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    // Up to 10 pixels of travel still counts as a tap. A list that went from 100 to 88 has moved
    // 12, so that was a drag.
    if (std::fabs(s.num(gamelib::members::CookbookScreen::dragSideStartY) - s.list().num("y")) > 10)
        return false;
    // The row under the pointer in the list's own space, whatever the
    // release landed on: above the first row there is none.
    double localY = s.list().num("mouseY");
    // The event's own position is preferred, since it belongs to this release; the list's mouseY
    // serves when the event is missing or has no stageY. The conversion to list space takes the
    // scrolling into account.
    if (p_e && !atomIsNullOrUndefined(game::get(t, p_e->toAtom(), "stageY"))) {
        const Atom point = game::construct(t, "vexa.geom.Point",
            { game::get(t, p_e->toAtom(), "stageX"), game::get(t, p_e->toAtom(), "stageY") });
        localY = Obj(t, s.list().call("globalToLocal", { point })).num("y");
    }
    // Written as a negated test so that a NaN position is refused along with the negative ones.
    const Atom values = s[gamelib::members::CookbookScreen::cookbookLinkValues];
    if (atomIsNullOrUndefined(values) || !(localY >= 0))
        return false;
    // With a spacing of 30, a localY of 95 gives row 3, which covers 90 up to but not including
    // 120.
    const double r = std::floor(localY / s.num(gamelib::members::CookbookScreen::panelSpacing));
    s.log({ game::textAtom(t, "Clicked Index: "), album::number(t, r) });
    if (r >= album::lengthOf(t, values))
        return false;
    // The space below the last row was ruled out above; a null here is the row of an entry the
    // player does not own.
    const Atom entry = album::elementAt(t, values, r);
    if (atomIsNullOrUndefined(entry))
        return false;
    const Obj user = s.user();
    if (s.is(gamelib::members::CookbookScreen::cookbookMode, "recipe")) {
        // Stored as text such as "12", the index is needed as a number for the user data and the
        // page.
        const Atom v = album::number(t, album::toNumber(t, entry));
        s.log({ game::textAtom(t, "Click link for "), v });
        // A tap on the entry already showing builds no page and plays no sound, but still returns
        // true below.
        if (t->core()->equals(v, s[gamelib::members::CookbookScreen::lastClickedValue]) != kTrueAtom) {
            s.call(gamelib::members::CookbookScreen::showCookbookSpecial, { v });
            // On the first viewing the row's label and color are changed in place, which keeps the
            // list's scroll position. anyChanges then makes destroy save the data.
            if (!album::truth(t, user.call(gamelib::members::UserData::isSpecialViewed, { v }))) {
                user.call(gamelib::members::UserData::setSpecialViewed, { v });
                const Atom links = s[gamelib::members::CookbookScreen::cookbookLinks];
                if (r < album::lengthOf(t, links)) {
                    const Obj row(t, album::elementAt(t, links, r));
                    row.at("newlabel").putBool("visible", false);
                    row.at("name_txt").put("textColor", double(0x666666));
                }
                s.putBool(gamelib::members::CookbookScreen::anyChanges, true);
            }
            s.put(gamelib::members::CookbookScreen::lastClickedValue, v);
            s.sound("dropticket.wav");
            // Choosing a special is what the first hint asks for, so it is recorded as learned and
            // removed before the next one may be shown.
            if (s.is(gamelib::members::any::whichContextTraining, "listspecial")) {
                user.call(gamelib::members::UserData::setTrained, { game::textAtom(t, "listspecial") });
                s.call(gamelib::members::CookbookScreen::removeContextTraining);
            }
            // The page was built above, so showContextTraining can line the hint up with that
            // page's button. The hint returns with each newly chosen special until "setspecial" is
            // marked as learned.
            if (!s.truth(gamelib::members::CookbookScreen::inMenu)
                && !album::truth(t,
                    user.call(gamelib::members::UserData::hasTrained, { game::textAtom(t, "setspecial") })))
                s.call(gamelib::members::CookbookScreen::showContextTraining,
                    { game::textAtom(t, "setspecial") });
        }
    } else {
        // An ingredient's value is its tag and is used as it stands. There is no viewed mark here,
        // so nothing needs saving.
        s.log({ game::textAtom(t, "Click link for "), entry });
        if (t->core()->equals(entry, s[gamelib::members::CookbookScreen::lastClickedValue]) != kTrueAtom) {
            s.call(gamelib::members::CookbookScreen::showCookbookIngredient, { entry });
            s.put(gamelib::members::CookbookScreen::lastClickedValue, entry);
            s.sound("dropticket.wav");
        }
    }
    if (s.is(gamelib::members::any::whichContextTraining, "bonusspecial"))
        s.call(gamelib::members::CookbookScreen::removeContextTraining);
    return true;
}

// Each call takes one step: either a running fling moves the list or a drag has its position
// sampled, and then the scroll dot follows the list's new y.
void CookbookScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    if (s.clip().null())
        return;
    game::guarded([&] {
        game::stepSectionSlide(self);
        const Obj list = s.list();
        const double end = s.end();
        const double top = s.top();
        double speed = s.num(gamelib::members::CookbookScreen::sideEaseSpeed);
        // NaN differs from 0, so it needs its own test; otherwise it would be added to the list's
        // y and stay there.
        if (speed != 0 && !std::isnan(speed)) {
            double y = list.num("y") + speed;
            list.put("y", y);
            // Friction takes a tenth off at each step: 20 becomes 18, then 16.2. Once the speed is
            // 1 or less it is set to 0, which ends a movement that would otherwise only shrink.
            speed *= 0.9;
            s.put(gamelib::members::CookbookScreen::sideEaseSpeed, speed);
            if (std::fabs(speed) <= 1) {
                s.log({ game::textAtom(t, "Update, slow, stop it.") });
                s.put(gamelib::members::CookbookScreen::sideEaseSpeed, 0.0);
            }
            y = list.num("y");
            // The bounds are checked after the move, so a step that went too far is put back on
            // the limit in the same call and the fling ends there.
            if (y > top) {
                list.put("y", top);
                s.put(gamelib::members::CookbookScreen::sideEaseSpeed, 0.0);
                s.log({ game::textAtom(t, "Update, at max bounds, stop it.") });
            } else if (y < end) {
                list.put("y", end);
                s.put(gamelib::members::CookbookScreen::sideEaseSpeed, 0.0);
                s.log({ game::textAtom(t, "Update, at min bounds, stop it.") });
            }
        } else if (s.truth(gamelib::members::CookbookScreen::isDraggingSide)) {
            // The older sample must be taken over before the newer one is overwritten.
            // releaseSideArea needs both to find a speed when the list has not moved since the
            // last step.
            s.put(gamelib::members::CookbookScreen::dragSideLastLastY,
                s[gamelib::members::CookbookScreen::dragSideLastY]);
            s.put(gamelib::members::CookbookScreen::dragSideLastY, list["y"]);
            s.log({ game::textAtom(t, "(Set last Y to "), s[gamelib::members::CookbookScreen::dragSideLastY],
                game::textAtom(t, ")") });
        }
        // A list that just fits has no travel: its dot rests at the top.
        const double ratio = top == end ? 1 : (list.num("y") - end) / (top - end);
        // The dot runs opposite to the list's y. With a top of 100, an end of -100 and the list at
        // 50, the ratio is 0.75, so the dot sits a quarter of the way down its range.
        s.child("scrollball")
            .put("y",
                s.num(gamelib::members::CookbookScreen::scrollDotStartY)
                    + (1 - ratio) * s.num(gamelib::members::CookbookScreen::scrollDotRange));
    });
}

// Shows the hint whose name is a frame label in the training clip. whichContextTraining holds that
// name, and the tap and tab handlers compare it to decide when the hint is done.
void CookbookScreen_showContextTraining(ScriptObject* self, String* p_training, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    const Atom training = p_training ? p_training->toAtom() : kNullAtom;
    game::guarded([&] {
        // One clip serves all hints and is kept while one hint replaces another. It takes no mouse
        // input, so it does not block presses on the list or page beneath it.
        if (s.at(gamelib::members::CookbookScreen::trainingClip).null()) {
            const Obj clip(t, game::construct(t, "trainingMC"));
            s.clip().call("addChild", { clip.me });
            clip.putBool("mouseEnabled", false);
            clip.putBool("mouseChildren", false);
            s.put(gamelib::members::CookbookScreen::trainingClip, clip.me);
        }
        s.put(gamelib::members::CookbookScreen::whichContextTraining, training);
        if (album::hasLabel(t, s[gamelib::members::CookbookScreen::trainingClip], training)) {
            s.at(gamelib::members::CookbookScreen::trainingClip).call("gotoAndStop", { training });
        } else {
            game::logError(t,
                game::join(
                    t, { game::textAtom(t, "Error - Context Training Doesn't Exist Yet: "), training }));
            // A name without a frame label leaves no hint on screen, and the name goes back to
            // "none" so that no handler takes it for a running hint.
            s.at(gamelib::members::CookbookScreen::trainingClip).detach();
            s.put(gamelib::members::CookbookScreen::trainingClip, kNullAtom);
            s.putText(gamelib::members::CookbookScreen::whichContextTraining, "none");
        }
        const Obj clip = s.at(gamelib::members::CookbookScreen::trainingClip);
        if (clip.null())
            return;
        const Obj page = s.at(gamelib::members::CookbookScreen::cookbookPage);
        // The page may be absent, and the fixed positions below then stand in for the button's.
        const Obj button
            = page.null() ? Obj(t, kNullAtom) : page.at(gamelib::members::any::clip).at("special_btn");
        // Pieces not found in the clip are skipped. This runs after gotoAndStop because the frame
        // decides which pieces are there.
        const auto align = [&](const char* name, double x) {
            const Obj piece = clip.at(name);
            if (!piece.null())
                piece.put("x", x);
        };
        align("align_listspecial", s.list().num("x") + 155);
        // The two pieces stay 38 apart either way. A button at x 10 puts them at 342 and 380;
        // without one, 336 and 374 are what a button at x 4 would give.
        align("align_specialbutton1", button.null() ? 336 : button.num("x") + 332);
        align("align_specialbutton2", button.null() ? 374 : button.num("x") + 370);
    });
}

// May be called when no hint is showing, as destroy does: the clip is then left out and the name
// is simply set to "none" again.
void CookbookScreen_removeContextTraining(ScriptObject* self, MethodEnv*)
{
    const Cookbook s(self);
    const Obj clip = s.at(gamelib::members::CookbookScreen::trainingClip);
    if (!clip.null()) {
        clip.detach();
        s.put(gamelib::members::CookbookScreen::trainingClip, kNullAtom);
    }
    s.putText(gamelib::members::CookbookScreen::whichContextTraining, "none");
}

void CookbookScreen_chooseSorting(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    const Cookbook s(self);
    Toplevel* t = s.t;
    // currentTarget is the button that holds the listener, even if the press landed on something
    // inside it, so its name is one of the four known ones.
    const Atom target = p_e ? game::get(t, p_e->toAtom(), "currentTarget") : kNullAtom;
    if (!atomIsNullOrUndefined(target)) {
        // "holiday_btn" split at "_btn" gives "holiday" as its first part. Without a target the
        // mode stays as it was and the list is rebuilt in the same order.
        const Atom parts
            = game::call(t, game::get(t, target, "name"), "split", { game::textAtom(t, "_btn") });
        s.put(gamelib::members::CookbookScreen::cookbookSortMode, album::elementAt(t, parts, 0));
    }
    // The new mode must be stored before this call and before updateSortLabel, as both read it
    // from the field. The list goes back to its top, since the old position means nothing in the
    // new order.
    s.call(gamelib::members::CookbookScreen::populateCookbookLinks, { kTrueAtom, kFalseAtom });
    s.child("sortbox").putBool("visible", false);
    s.call(gamelib::members::CookbookScreen::updateSortLabel);
    s.sound("buttonclick.wav");
}

void CookbookScreen_updateSortLabel(ScriptObject* self, MethodEnv*)
{
    const Cookbook s(self);
    // The text is copied into a std::string because the temporary UTF-8 copy is gone at the end of
    // this statement, and a bare pointer into it would dangle.
    const std::string mode
        = StringUtf8Copy(s.t->core()->atomToString(s[gamelib::members::CookbookScreen::cookbookSortMode]))
              .c_str();
    if (const char* label = progress_cookbook::labelFor(mode))
        s.child("sortholder").at("sort_txt").putText("text", label);
}

void CookbookScreen_addToContainer(ScriptObject* self, double p_dir, MethodEnv*)
{
    game::addSectionToContainer(self, p_dir);
}

void CookbookScreen_removeFromContainer(ScriptObject* self, MethodEnv*)
{
    game::removeSectionFromContainer(self);
}

} // namespace tvmplus
