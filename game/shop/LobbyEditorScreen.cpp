// game/shop/LobbyEditorScreen.cpp: the lobby editor as the between-days
// panel hosts it: made for each visit, slid in, driven every frame, taken
// out and down. This file holds its set-up and take-down, the layout by
// screen width, the inventory panel with its four tabs and strip, the
// put-away tray and the lobby badges; the grids and placing are in
// LobbyEditorGrids.cpp, the backdrop, palette, hints and messages in
// LobbyEditorLooks.cpp.
//
// Motion is eased by frames: each frame covers a fixed part of what is
// left (a half for the slide-in and the tray, a third for the panel and
// the palette) and lands within a pixel.
#include "game/core/ScriptGuards.h"
#include "game/shop/LobbyEditorParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cmath>
#include <string>

namespace tvmplus {

using namespace game;

namespace lobbyeditor {

// The volume is changed by putting a whole new SoundTransform on the channel, so any pan set
// earlier goes back to 0. destroy uses it with volume 0 to silence the three music channels.
void setChannelVolume(ScriptObject* self, const char* channel, double volume)
{
    Toplevel* t = self->toplevel();
    // The channel is looked up by name as a property of the sound manager, so the names passed in
    // must match its property names exactly.
    const Atom track = get(t, moduleField(self, gamelib::members::GameModule::soundManager), channel);
    if (atomIsNullOrUndefined(track))
        return;
    set(t, track, "soundTransform",
        construct(t, "vexa.media.SoundTransform", { number(t, volume), number(t, 0) }));
}

// The four tabs in order, with their inventory types and captions.
struct Tab {
    // Name of the tab's clip inside "panel"; tabOf resolves it anew on each call, so nothing here
    // holds on to a clip.
    const char* child;
    // The inventory type as selectMode takes it. The same string goes on to getFurniAvailable and
    // to the item strip, and clickChangeMode compares it with the current mode, so one spelling
    // has to serve them all.
    const char* mode;
    const char* caption;
};
// The loops over this table attach the listeners, set the captions, match a clicked tab and
// highlight the chosen one, so a new row needs a matching child clip in the panel.
// setupInventory's choice of the first type names its modes itself and does not follow this table.
constexpr Tab kTabs[] = {
    { "furniture_tab", "furni", gamelib::members::Challenge::FURNITURE },
    { "posters_tab", "poster", "POSTERS" },
    { "wallpaper_tab", "wallpaper", "WALLPAPER" },
    { "flooring_tab", "flooring", "FLOORING" },
};
Atom tabOf(ScriptObject* self, const Tab& tab)
{
    return get(self->toplevel(), part(self, "panel"), tab.child);
}
// Reads the slot afresh each time, because refreshInventory replaces the array instead of
// refilling it. A missing list counts as 0.
double workingLength(ScriptObject* self)
{
    ArrayObject* list = Editor(self).workingArray();
    return list ? double(list->getLength()) : 0;
}
// Goes through the script method, which finishes before this returns, so workingLength called
// straight after it already describes the new mode.
void select(ScriptObject* self, const char* mode)
{
    Toplevel* t = self->toplevel();
    call(t, self->toAtom(), gamelib::members::LobbyEditorScreen::selectMode, { textAtom(t, mode) });
}
// Eases a child's coordinate toward the target by the divisor; true when it
// landed (the distance measured before the step).
bool ease(Toplevel* t, Atom clip, const char* axis, double target, double divisor)
{
    // The position is read back from the clip, so no motion state is kept elsewhere. A target that
    // changes halfway is simply approached from wherever the clip then stands.
    const double at = shop::numberAt(t, clip, axis);
    const double d = target - at;
    if (d == 0)
        return true;
    shop::setNumber(t, clip, axis, at + d / divisor);
    // Without this snap the remainder would shrink and never be cut off. From 10 away with divisor
    // 2 the distances before each step are 10, 5, 2.5, 1.25 and 0.625, so the fifth call puts the
    // clip exactly on the target and returns true.
    if (std::fabs(d) <= 1) {
        shop::setNumber(t, clip, axis, target);
        return true;
    }
    return false;
}

} // namespace lobbyeditor

// Fills the slots first and builds the screen last: setupScreen and all it calls reach the module,
// the user data and the first-visit flag through these slots, so nothing may move below that final
// call. The clip is not shown here; addToContainer does that.
void LobbyEditorScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    Atom p_params, MethodEnv* env)
{
    using namespace lobbyeditor;
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* t = self->toplevel();
    Editor editor(self);
    // The grids and the working list start empty.
    editor.setWorkingArray(static_cast<ArrayObject*>(objectOf(construct(t, "Array"))));
    editor.setWallGrid(static_cast<ArrayObject*>(objectOf(construct(t, "Array"))));
    editor.setFloorGrid(static_cast<ArrayObject*>(objectOf(construct(t, "Array"))));
    editor.setGameObj(p_gameObj);
    editor.setContainer(p_container);
    editor.setParams(p_params);
    // The property is tested before it is read, so params without "inMenu" leave the slot at its
    // initial value. A value that is there is converted to a boolean first, so a truthy
    // non-boolean counts as true.
    if (!atomIsNullOrUndefined(p_params)
        && call(t, p_params, "hasOwnProperty", { textAtom(t, "inMenu") }) == kTrueAtom)
        editor.setInMenu(
            t->core()->booleanAtom(get(t, p_params, gamelib::members::any::inMenu)) == kTrueAtom);
    // The first visit is remembered.
    const Atom user = userData(self);
    // The user data is marked at once, so only the firstVisit slot still tells that this visit is
    // the first; setupScreen needs it to hold back the "toptrim" hint.
    if (get(t, user, gamelib::members::UserData::hasVisitedLobbyEditor) != kTrueAtom) {
        set(t, user, gamelib::members::UserData::hasVisitedLobbyEditor, kTrueAtom);
        editor.setFirstVisit(true);
    }
    call(t, self->toAtom(), gamelib::members::LobbyEditorScreen::setupScreen);
}

void LobbyEditorScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    // The editor's clip; the backdrop and message take no pointer.
    const Atom clip = shop::newClip(t, "lobbyEditorMC");
    // The clip must be in its slot before any of the set-up calls below, since part() finds every
    // child through it.
    editor.setClip(static_cast<MovieClipObject*>(objectOf(clip)));
    shop::takesNoPointer(t, get(t, clip, "bgholder"));
    shop::takesNoPointer(t, get(t, clip, "messagepanel"));
    // The grids, the inventory, the palette and the lobby as it stands.
    call(t, me, gamelib::members::LobbyEditorScreen::createGrids, { kTrueAtom });
    // This also picks the opening tab and builds its item strip, by way of selectMode.
    call(t, me, gamelib::members::LobbyEditorScreen::setupInventory, { kTrueAtom });
    call(t, me, gamelib::members::LobbyEditorScreen::setupPalette, { kTrueAtom });
    call(t, me, gamelib::members::LobbyEditorScreen::updateLobbyBitmap);
    call(t, me, gamelib::members::LobbyEditorScreen::updateColorSwatch, { kTrueAtom, kFalseAtom });
    call(t, me, gamelib::members::LobbyEditorScreen::updateColorSwatch, { kFalseAtom, kTrueAtom });
    // Items from the inventory and resizes are heard.
    const Atom api = moduleField(self, gamelib::members::GameModule::apiHelper);
    shop::listen(t, api, "eventFurni", me, gamelib::members::LobbyEditorScreen::addFurniFromInventory, true);
    // Run once by hand before the listener is attached, because the event only reports later
    // changes and the clip still needs its first layout.
    call(t, me, gamelib::members::LobbyEditorScreen::updateLayout);
    shop::listen(t, api, "screenResized", me, gamelib::members::LobbyEditorScreen::updateLayout, true);
    // The opening hint.
    const Atom user = userData(self);
    const Atom inventory = get(t, user, gamelib::members::UserData::furniInventory);
    // The length of the stored inventory decides the hint, not the working list, which holds only
    // the type now selected.
    const double n = atomIsNullOrUndefined(inventory) ? 0 : lengthOf(t, inventory);
    const auto trained = [&](const char* flag) {
        return call(t, user, gamelib::members::UserData::hasTrained, { textAtom(t, flag) }) == kTrueAtom;
    };
    // With 5 items, the first visit shows "inventory" and marks it as trained; a later visit falls
    // through to "toptrim", as long as that is not trained yet. With 2 items or fewer "nofurni"
    // appears on every visit, because nothing is marked for it.
    if (n >= 3 && !trained("inventory")) {
        call(t, me, gamelib::members::LobbyEditorScreen::showContextTraining, { textAtom(t, "inventory") });
        call(t, user, gamelib::members::UserData::setTrained, { textAtom(t, "inventory") });
    } else if (n <= 2) {
        call(t, me, gamelib::members::LobbyEditorScreen::showContextTraining, { textAtom(t, "nofurni") });
    } else if (!editor.firstVisit() && !trained("toptrim")) {
        call(t, me, gamelib::members::LobbyEditorScreen::showContextTraining, { textAtom(t, "toptrim") });
    }
}

// Serves both as the "screenResized" listener and as a plain call from setupScreen, so the event
// is ignored and may be absent. Positions are set outright and not added to, so it can run any
// number of times.
void LobbyEditorScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    if (!Editor(self).clip())
        return;
    // The lobby's layers, placed for the screen's width.
    const double left = coordX(self, -22, -67, -107);
    for (const char* layer : { "bgholder", "wall_layer", "floor0_layer", "floor1_layer", "moving_layer" })
        shop::setNumber(t, part(self, layer), "x", left);
    // The colour swatches.
    shop::setNumber(t, part(self, "countertop_color"), "x", coordX(self, 144, 104, 84));
    shop::setNumber(t, part(self, "trim_color"), "x", coordX(self, 291, 331, 351));
    // The palette, scaled for the screen.
    const Atom holder = part(self, "palette.holder"), box = part(self, "palette.box");
    // The scale is passed in thousandths and divided afterwards: at a width of 568 the value is
    // 1029, which gives 1.029.
    const double scale = coordX(self, 870, 1029, 1141) / 1000;
    const double x = coordX(self, 2, -43, -74), y = coordX(self, 72, 56, 49);
    // Both children get the same scale and origin so that they stay on top of each other. Only
    // they are moved here: the y of "palette" itself belongs to the easing in updateScreen, and
    // setting it would disturb an opening or closing palette.
    for (const Atom each : { holder, box }) {
        shop::setNumber(t, each, "scaleX", scale);
        shop::setNumber(t, each, "scaleY", scale);
        shop::setNumber(t, each, "x", x);
        shop::setNumber(t, each, "y", y);
    }
}

// With p_create true it attaches the listeners, captions the tabs, closes the panel and picks a
// type; with false it only removes the same listeners. Both ways look the buttons up through the
// clip, so destroy has to call it while the clip is still in its slot.
void LobbyEditorScreen_setupInventory(ScriptObject* self, bool p_create, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    // The tabs and the inventory button, heard or let go.
    for (const Tab& tab : kTabs)
        shop::listen(t, tabOf(self, tab), "mouseDown", me,
            gamelib::members::LobbyEditorScreen::clickChangeMode, p_create);
    shop::listen(t, part(self, "open_btn"), "mouseDown", me,
        gamelib::members::LobbyEditorScreen::clickOpenInventory, p_create);
    shop::listen(t, part(self, "panel.close_btn"), "mouseDown", me,
        gamelib::members::LobbyEditorScreen::clickCloseInventory, p_create);
    if (!p_create)
        return;
    // Each tab with its caption, fitted.
    const Atom fit = definition(t, "quillane.api.utils.StringUtility");
    for (const Tab& tab : kTabs) {
        const Atom clip = tabOf(self, tab);
        shop::gotoFrame(t, clip, 1);
        const Atom label = get(t, clip, "label_txt");
        shop::setText(t, label, tab.caption);
        call(t, fit, gamelib::members::StringUtility::resizeTextToFit,
            { label, textAtom(t, tab.caption), number(t, 5), textAtom(t, "center") });
    }
    // The inventory starts closed.
    shop::setNumber(t, part(self, "panel"), "y", editor.invClosedY());
    // The flags must agree with the closed position just set: with the open flag on, updateScreen
    // would leave the panel where it is, and with the closing flag on it would go on easing it.
    editor.setInventoryIsOpen(false);
    editor.setIsInvClosing(false);
    // The first type with something to choose (a wallpaper or flooring
    // list always holds the one in use).
    select(self, "furni");
    // Each select replaces the working list, so the length is that of the type just chosen. With
    // no furniture, no posters, 1 wallpaper and 3 floorings, the tries run through all four and
    // stop at "flooring".
    if (workingLength(self) != 0)
        return;
    select(self, "poster");
    if (workingLength(self) != 0)
        return;
    select(self, "wallpaper");
    if (workingLength(self) != 1)
        return;
    select(self, "flooring");
    if (workingLength(self) != 1)
        return;
    // Nothing offered a choice, so the panel goes back to the first tab, even though its list is
    // empty.
    select(self, "furni");
}

// Called from destroy, so the lobby is judged as the player leaves it and not after each change.
// It needs the module slot, from which both the user data and the challenge manager come.
void LobbyEditorScreen_checkForBadges(ScriptObject* self, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    const Atom user = userData(self);
    const Atom challenges = moduleField(self, gamelib::members::GameModule::challengeManager);
    // A well-matched lobby earns a badge.
    const double points
        = std::round(shop::numberOf(t, call(t, user, gamelib::members::UserData::getLobbyPercent))
            * shop::numberOf(t, call(t, user, gamelib::members::UserData::getLobbyMaxPoints)));
    // The product is rounded before the test, so 749.5 becomes 750 and earns the badge while 749.4
    // does not.
    if (points >= 750)
        call(t, challenges, gamelib::members::ChallengeManager::recordTagged,
            { textAtom(t, "lobbypoints"), number(t, 1) });
    // So do ten items of every theme.
    const Atom counts = call(t, user, gamelib::members::UserData::getLobbyItemsPerTheme);
    logInfo(t, join(t, { textAtom(t, "Items in each theme: "), counts }));
    bool all = true;
    // One theme below ten is enough to fail: counts of 12, 10 and 9 earn nothing, 12, 10 and 10
    // do.
    for (uint32_t i = 0, n = atomIsNullOrUndefined(counts) ? 0 : lengthOf(t, counts); i < n; ++i)
        if (shop::numberOf(t, elementAt(t, counts, i)) < 10)
            all = false;
    if (all)
        call(t, challenges, gamelib::members::ChallengeManager::recordTagged,
            { textAtom(t, "allmatching"), number(t, 1) });
}

// The tab, open and close handlers ask this before they act, so the strip is not replaced and the
// panel does not start to move while an item is being moved or the row is scrolling. Before the
// first strip exists, only the moving flag counts.
bool LobbyEditorScreen_canClick(ScriptObject* self, MethodEnv*)
{
    using namespace lobbyeditor;
    Editor editor(self);
    if (editor.isMovingFurni())
        return false;
    if (ScriptObject* scroller = editor.scroller())
        return get(self->toplevel(), scroller->toAtom(), gamelib::members::any::isScrolling) != kTrueAtom;
    return true;
}

void LobbyEditorScreen_clickChangeMode(ScriptObject* self, MouseEventObject* p_event, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    // The click is heard before canClick is asked, so a refused tab press still makes its sound;
    // the open and close buttons stay silent when refused.
    playSound(self, "buttonclick.wav");
    if (call(t, self->toAtom(), gamelib::members::LobbyEditorScreen::canClick) != kTrueAtom)
        return;
    // currentTarget is the object the listener sits on, so a press on the caption inside a tab
    // still matches the tab clip itself.
    const Atom target = get(t, p_event ? p_event->toAtom() : kNullAtom, "currentTarget");
    for (const Tab& tab : kTabs)
        if (tabOf(self, tab) == target) {
            // Pressing the tab already shown must not reach selectMode, which would destroy the
            // strip and build it again.
            if (shop::textOf(Editor(self).mode()) != tab.mode)
                select(self, tab.mode);
            return;
        }
}

void LobbyEditorScreen_clickOpenInventory(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    if (call(t, self->toAtom(), gamelib::members::LobbyEditorScreen::canClick) != kTrueAtom)
        return;
    playSound(self, "buttonclick.wav");
    // A panel on its way down may be opened again: only open or opening stops here, and the easing
    // turns the panel round from where it is.
    if (editor.inventoryIsOpen() || editor.isInvOpening())
        return;
    editor.setIsInvOpening(true);
    // Closing has to be cleared, because updateScreen tests it before opening and would otherwise
    // carry on downwards.
    editor.setIsInvClosing(false);
    editor.setInventoryIsOpen(false);
    // A hint still on show goes away once the player opens the inventory.
    call(t, self->toAtom(), gamelib::members::LobbyEditorScreen::removeContextTraining);
}

void LobbyEditorScreen_clickCloseInventory(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    if (call(t, self->toAtom(), gamelib::members::LobbyEditorScreen::canClick) != kTrueAtom)
        return;
    playSound(self, "buttonclick.wav");
    if (editor.inventoryIsOpen() || editor.isInvOpening())
        call(t, self->toAtom(), gamelib::members::LobbyEditorScreen::closeInventory);
}

// Only turns the flags; updateScreen does the moving over the next frames. It neither asks
// canClick nor plays a sound, so code that calls it directly can close the panel in the middle of
// a drag.
void LobbyEditorScreen_closeInventory(ScriptObject* self, MethodEnv*)
{
    lobbyeditor::Editor editor(self);
    if (!editor.inventoryIsOpen() && !editor.isInvOpening())
        return;
    // updateScreen sets the open flag when the panel lands but leaves the opening flag on, so this
    // is where that flag is cleared.
    editor.setIsInvOpening(false);
    editor.setIsInvClosing(true);
    editor.setInventoryIsOpen(false);
}

// Each step skips what is already gone, so a second call is harmless.
void LobbyEditorScreen_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    // The module slot doubles as the sign that the screen is alive. It is emptied last, since the
    // user data, the sound manager and the API helper are all reached through it up to the end.
    if (!editor.gameObj())
        return;
    // All music furniture falls silent.
    guarded([&] {
        // This listener goes first, so no inventory item can arrive while the lists below are
        // being emptied.
        shop::listen(t, moduleField(self, gamelib::members::GameModule::apiHelper), "eventFurni", me,
            gamelib::members::LobbyEditorScreen::addFurniFromInventory, false);
        for (const char* channel : { "track_boombox", "track_jukebox", "track_phonograph" })
            setChannelVolume(self, channel, 0);
    });
    // Badges are checked and a changed lobby saved.
    call(t, me, gamelib::members::LobbyEditorScreen::checkForBadges);
    // Saving comes before the items are destroyed, and an untouched lobby is not written.
    if (editor.didChange())
        call(t, userData(self), gamelib::members::UserData::saveLobbyData);
    // The cover goes.
    if (MovieClipObject* cover = editor.coverPiece()) {
        call(t, get(t, cover->toAtom(), "graphics"), "clear");
        shop::removeFromParent(t, cover->toAtom());
        editor.setCoverPiece(nullptr);
    }
    // The inventory, palette and grids are taken down.
    if (editor.clip()) {
        // Skipped without a clip, as the listeners sit on its children and could not be found.
        call(t, me, gamelib::members::LobbyEditorScreen::setupInventory, { kFalseAtom });
        call(t, me, gamelib::members::LobbyEditorScreen::setupPalette, { kFalseAtom });
    }
    call(t, me, gamelib::members::LobbyEditorScreen::createGrids, { kFalseAtom });
    // A dragged item that is also in the list is taken down once.
    if (ScriptObject* items = editor.furniItems()) {
        // Runs from the end, so each pop removes the very item just handled: a list of 3 is taken
        // as 2, 1, 0. The test compares before it decrements, so the unsigned index ends the loop
        // at 0, and an empty list never enters it.
        for (uint32_t i = lengthOf(t, items->toAtom()); i-- > 0;) {
            const Atom item = elementAt(t, items->toAtom(), i);
            if (!atomIsNullOrUndefined(item))
                call(t, item, gamelib::members::any::destroy);
            setElement(t, items->toAtom(), i, kNullAtom);
            call(t, items->toAtom(), "pop");
        }
        editor.setFurniItems(nullptr);
    }
    if (ScriptObject* dragged = editor.draggingFurni()) {
        call(t, dragged->toAtom(), gamelib::members::any::destroy);
        editor.setDraggingFurni(nullptr);
    }
    if (ScriptObject* scroller = editor.scroller()) {
        call(t, scroller->toAtom(), gamelib::members::any::destroy);
        editor.setScroller(nullptr);
    }
    // The backdrop's pixels are freed.
    if (BitmapObject* backdrop = editor.backdropBitmap()) {
        // dispose releases the pixel memory right away; taking the bitmap off its parent alone
        // would leave that to garbage collection.
        const Atom pixels = get(t, backdrop->toAtom(), "bitmapData");
        if (!atomIsNullOrUndefined(pixels))
            call(t, pixels, "dispose");
        shop::removeFromParent(t, backdrop->toAtom());
        editor.setBackdropBitmap(nullptr);
    }
    // Resizes are no longer heard and the clip leaves the stage.
    shop::listen(t, moduleField(self, gamelib::members::GameModule::apiHelper), "screenResized", me,
        gamelib::members::LobbyEditorScreen::updateLayout, false);
    if (editor.clip())
        shop::removeFromParent(t, clipOf(self));
    editor.setContainer(nullptr);
    // With the clip slot empty, a late call to updateScreen or updateLayout returns at once.
    editor.setClip(nullptr);
    editor.setGameObj(nullptr);
}

// Runs once per frame and keeps its state in the slots and the clips' own positions. The inventory
// panel comes last because an open panel ends the method early; anything that must run every frame
// belongs above that return.
void LobbyEditorScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    if (!editor.clip())
        return;
    // The saved lobby, on the first frame.
    if (!editor.existingFurniIsSet())
        call(t, me, gamelib::members::LobbyEditorScreen::createExistingFurni);
    // The slide-in; the cover goes once it lands.
    const Atom clip = clipOf(self);
    // At x 0 the test stops before ease, so the cover is dropped only in the frame in which the
    // slide lands, not in each frame after it.
    if (shop::numberAt(t, clip, "x") != 0 && ease(t, clip, "x", 0, 2)) {
        if (MovieClipObject* cover = editor.coverPiece()) {
            call(t, get(t, cover->toAtom(), "graphics"), "clear");
            shop::removeFromParent(t, cover->toAtom());
            editor.setCoverPiece(nullptr);
        }
    }
    // The row of items and the message panel run.
    if (ScriptObject* scroller = editor.scroller())
        call(t, scroller->toAtom(), gamelib::members::any::updateScreen);
    call(t, me, gamelib::members::LobbyEditorScreen::updateMessagePanel);
    // The tray.
    const double bg = shop::numberAt(t, part(self, "bgholder"), "x");
    // The tray's two resting places are relative to the backdrop: with "bgholder" at -67 the
    // target lies 67 to the left of putAwayOpenX or putAwayClosedX.
    ease(t, part(self, "trash_tray"), "x",
        bg + (editor.shouldShowPutAway() ? editor.putAwayOpenX() : editor.putAwayClosedX()),
        editor.putAwayTweenSpeed());
    // The palette.
    ease(t, part(self, "palette"), "y",
        editor.isPaletteOpen() ? editor.paletteOpenY() : editor.paletteClosedY(), editor.paletteTweenSpeed());
    // The inventory panel.
    if (editor.inventoryIsOpen())
        return;
    const Atom panel = part(self, "panel");
    // At most one direction runs per frame, closing before opening. With neither flag set the
    // panel rests where it landed.
    if (editor.isInvClosing()) {
        if (ease(t, panel, "y", editor.invClosedY(), editor.invOpenSpeed()))
            editor.setIsInvClosing(false);
    } else if (editor.isInvOpening()) {
        if (ease(t, panel, "y", editor.invOpenY(), editor.invOpenSpeed()))
            editor.setInventoryIsOpen(true);
    }
}

// A direction of 1 starts the clip on the right, -1 on the left, and 0 leaves its x alone and
// makes no cover. Only the start is set here; updateScreen brings the clip to x 0. A script error
// is logged instead of being passed on to the caller.
void LobbyEditorScreen_addToContainer(ScriptObject* self, double p_direction, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    guarded(
        [&] {
            // The screen goes into its container.
            const Atom clip = clipOf(self);
            const Atom container = atomOf(editor.container());
            // Adding a child that is already there would move it in front of its siblings, so the
            // clip is added only when the container lacks it.
            if (editor.container() && editor.clip() && call(t, container, "contains", { clip }) != kTrueAtom)
                call(t, container, "addChild", { clip });
            // It starts off the side it comes from.
            const double wide = moduleNumber(self, gamelib::members::GameModule::maxScreenWidth);
            if (p_direction == 1)
                shop::setNumber(t, clip, "x", wide);
            else if (p_direction == -1)
                shop::setNumber(t, clip, "x", -wide);
            // A black piece hides the edge the clip slides in from.
            if (!editor.coverPiece() && p_direction != 0) {
                const Atom cover = construct(t, "vexa.display.MovieClip");
                const Atom graphics = get(t, cover, "graphics");
                call(t, graphics, "beginFill", { number(t, 0), number(t, 1) });
                call(t, graphics, "drawRect", { number(t, 0), number(t, 0), number(t, 200), number(t, 320) });
                call(t, graphics, "endFill");
                // The cover lies just outside the clip's leading edge. Coming from the right it
                // ends at OFFSCREEN_LEFT: were that -100, it would span -300 to -100. Coming from
                // the left it begins at OFFSCREEN_RIGHT.
                if (p_direction == 1)
                    shop::setNumber(t, cover, "x",
                        moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT) - 200);
                else if (p_direction == -1)
                    shop::setNumber(
                        t, cover, "x", moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_RIGHT));
                // As a child of the clip the cover travels with it, so its x is set once and never
                // eased.
                call(t, clip, "addChild", { cover });
                editor.setCoverPiece(static_cast<MovieClipObject*>(objectOf(cover)));
            }
        },
        [&](const ScriptException& e) {
            error(t, { textOf(t, "Error adding subscreen to container: "), errorMessage(t, e) });
        });
}

// Only takes the clip off the display; the slots and listeners stay, so addToContainer can put it
// back. The real take-down is destroy.
void LobbyEditorScreen_removeFromContainer(ScriptObject* self, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    guarded(
        [&] {
            const Atom container = atomOf(editor.container()), clip = clipOf(self);
            // removeChild raises an error for a clip that is not a child, hence the question
            // first.
            if (editor.container() && editor.clip() && call(t, container, "contains", { clip }) == kTrueAtom)
                call(t, container, "removeChild", { clip });
        },
        [&](const ScriptException& e) {
            error(t, { textOf(t, "Error removing subscreen from container: "), errorMessage(t, e) });
        });
}

// The order matters: the mode is stored first because refreshInventory reads it from the slot, and
// the list must be fetched before the strip is built from it. The mode is not checked against the
// tabs; an unknown one simply leaves all four on frame 1.
void LobbyEditorScreen_selectMode(ScriptObject* self, String* p_mode, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Editor editor(self);
    // The inventory shows the chosen type.
    editor.setMode(p_mode);
    log(t, { textOf(t, "SELECT MODE: "), shop::orNull(p_mode), textOf(t, ".  REFRESH INVENTORY") });
    call(t, me, gamelib::members::LobbyEditorScreen::refreshInventory);
    const std::string mode = shop::textOf(p_mode);
    for (const Tab& tab : kTabs)
        shop::gotoFrame(t, tabOf(self, tab), mode == tab.mode ? 2 : 1);
    // The row's holder starts off screen.
    const double left = moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_LEFT);
    // The holder is made once, on the first choice of a mode, and reused after that; only the
    // strip inside it is replaced.
    if (MovieClipObject* holder = editor.scrollholder()) {
        shop::setNumber(t, holder->toAtom(), "x", left);
    } else {
        const Atom made = construct(t, "vexa.display.MovieClip");
        shop::setNumber(t, made, "x", left);
        shop::setNumber(t, made, "y", 34);
        call(t, part(self, "panel"), "addChild", { made });
        editor.setScrollholder(static_cast<MovieClipObject*>(objectOf(made)));
    }
    // A new row of items replaces the old.
    if (ScriptObject* old = editor.scroller()) {
        // The old strip is destroyed before the new one is built, because both use the same
        // holder.
        call(t, old->toAtom(), gamelib::members::any::destroy);
        editor.setScroller(nullptr);
    }
    // The strip gets the distance between the two off-screen edges: with edges at -100 and 580
    // that would be 680. It is measured from the same left edge at which the holder was placed.
    const Atom strip = construct(t, "verodIred.models.FurniScrollingSet",
        { moduleOf(self), atomOf(editor.scrollholder()), atomOf(editor.workingArray()), number(t, 0),
            number(t, moduleNumber(self, gamelib::members::GameModule::OFFSCREEN_RIGHT) - left),
            number(t, 70), shop::orNull(p_mode) });
    editor.setScroller(objectOf(strip));
}

// Fetches the list for the current mode and puts it in the slot, without touching the strip. After
// an inventory change it has to run before refreshScroller, which passes on whatever list the slot
// holds.
void LobbyEditorScreen_refreshInventory(ScriptObject* self, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    const Atom list = call(
        t, userData(self), gamelib::members::UserData::getFurniAvailable, { shop::orNull(editor.mode()) });
    editor.setWorkingArray(static_cast<ArrayObject*>(objectOf(list)));
    log(t,
        { textOf(t, "------ Working Array Length : "),
            number(t, atomIsNullOrUndefined(list) ? 0 : lengthOf(t, list)), textOf(t, " ------") });
}

void LobbyEditorScreen_refreshScroller(ScriptObject* self, String* p_type, MethodEnv*)
{
    using namespace lobbyeditor;
    Toplevel* t = self->toplevel();
    Editor editor(self);
    ScriptObject* scroller = editor.scroller();
    // There is no strip before the first selectMode or after destroy, and then there is nothing to
    // refresh.
    if (!scroller)
        return;
    log(t, { textOf(t, "(Refresh Scroller)") });
    const std::string type = shop::textOf(p_type);
    // For wallpaper and flooring the strip is only told to update which one is in use; for the
    // other types it is handed the working list again.
    if (type == "wallpaper" || type == "flooring")
        call(t, scroller->toAtom(), gamelib::members::FurniScrollingSet::updateCurrentWallFloor);
    else
        call(t, scroller->toAtom(), gamelib::members::FurniScrollingSet::updateAfterInventoryChange,
            { atomOf(editor.workingArray()) });
}

} // namespace tvmplus
