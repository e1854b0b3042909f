// game/progress/StickerScreen.cpp: the sticker album, a section of the
// between-days panel and the pause menu: the badge count, the nine album
// pages, the badge list with its sort menu and scroll bar, and the link
// between a chosen badge and its sticker.
#include "gen/game/StickerScreen.h"
#include "game/core/GameLog.h"
#include "game/progress/AlbumParts.h"
#include "game/progress/BadgeParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/EventObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

namespace progress_album {

using album::Obj;

// Keeps a scrolling list of badges and the sticker pages in step: a click on either side finds its
// counterpart through the badge index, and lastClickedValue filters out a repeat click.
// setupScreen makes the clip, lays it out and shows page 0; a new layout or sort mode rebuilds the
// list through createScroller. updateScreen then advances the screen's own slide, the list and up
// to two pages, one step per call. The mode names below also form the names of the sort menu's
// children and are the values that panelSortMode is compared with.
constexpr const char* kModes[] = { "number", "abc", "need", "earned" };

// A view of the script object with shortcuts to what the functions below use. The module is
// reached through gameObj, so user, badges, api and sound work only while that member is set.
struct Screen : Obj {
    explicit Screen(ScriptObject* self)
        : Obj(self)
    {
    }
    Atom module() const { return (*this)[gamelib::members::any::gameObj]; }
    Obj clip() const { return at(gamelib::members::any::clip); }
    // Looks the child up in the clip, so it is of use only between setupScreen, which sets the
    // clip, and destroy, which clears it.
    Obj child(std::string_view name) const { return clip().at(name); }
    Obj user() const { return Obj(t, game::get(t, module(), "userData")); }
    Obj badges() const
    {
        return Obj(t, game::get(t, module(), gamelib::members::GameModule::challengeManager));
    }
    Obj api() const { return Obj(t, game::get(t, module(), gamelib::members::any::apiHelper)); }
    Atom handler(std::string_view name) const { return game::method(t, me, name); }
    double moduleNumber(std::string_view name) const
    {
        return album::toNumber(t, game::get(t, module(), name));
    }
    void sound(std::string_view name) const { album::playSound(t, module(), name); }
};

// An unknown mode gives an empty string, which updateSortLabel takes as a sign to leave the old
// text alone.
std::string labelFor(std::string_view mode)
{
    if (mode == "number")
        return "SORT: 123";
    if (mode == "abc")
        return "SORT: NAME";
    if (mode == "need")
        return "SORT: NEED";
    if (mode == "earned")
        return "SORT: EARNED";
    return {};
}

std::string textOf(Toplevel* t, Atom value)
{
    // The UTF-8 copy is a temporary that lives to the end of this statement, long enough for its
    // characters to be copied into the returned string.
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

// Adding and removing share one loop over kModes, so every button that setupScreen connects is
// also disconnected by destroy.
void eachModeButton(const Screen& s, bool listen)
{
    const Obj box = s.child("sortbox");
    for (const char* mode : kModes) {
        const Obj button = box.at(std::string(mode) + "_btn");
        if (listen)
            button.listen("mouseDown", s.handler(gamelib::members::StickerScreen::chooseSorting));
        else
            button.unlisten("mouseDown", s.handler(gamelib::members::StickerScreen::chooseSorting));
    }
}

} // namespace progress_album

using album::Obj;
using progress_album::Screen;

void StickerScreen_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    Atom p_params, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    badgeparts::constructSection(self, p_gameObj, p_container, p_params);
}

// The order matters here: the clip comes first because child() reads it, then the page count for
// the dots, then the layout, because a sticker page measures the distance between the placed
// buttons when it is made.
void StickerScreen_setupScreen(ScriptObject* self, MethodEnv*)
{
    const Screen s(self);
    Toplevel* t = s.t;
    s.put(gamelib::members::StickerScreen::clip, game::construct(t, "stickerScreenMC"));
    s.put(gamelib::members::StickerScreen::totalPages,
        album::toNumber(t, s.badges().call(gamelib::members::ChallengeManager::getTotalStickerPages)));
    // The layout function doubles as the listener for screenResized and does not use its event, so
    // a null will do for this first call.
    s.call(gamelib::members::StickerScreen::updateLayout, { kNullAtom });
    s.api().listen("screenResized", s.handler(gamelib::members::StickerScreen::updateLayout));
    s.api().listen("stickerPanel", s.handler(gamelib::members::StickerScreen::onClickPanel));
    s.child("right_btn").listen("mouseDown", s.handler(gamelib::members::StickerScreen::clickNext));
    s.child("left_btn").listen("mouseDown", s.handler(gamelib::members::StickerScreen::clickPrevious));
    s.child("sort_btn").listen("mouseDown", s.handler(gamelib::members::StickerScreen::clickSortButton));
    progress_album::eachModeButton(s, true);
    s.child("sortbox").putBool("visible", false);
    const double earned = album::toNumber(t, s.user().call(gamelib::members::UserData::getTotalBadgesEarned));
    const double total
        = album::toNumber(t, s.badges().call(gamelib::members::ChallengeManager::getNumberOfBadges));
    s.child("tally_txt")
        .put("text",
            game::join(t, { album::number(t, earned), game::textAtom(t, "/"), album::number(t, total) })
                ->toAtom());
    s.child("percent_txt")
        .put("text",
            game::join(t, { album::number(t, std::floor(earned / total * 100)), game::textAtom(t, "%") })
                ->toAtom());
    // Direction 0 makes the first page appear in place instead of sliding in, and the null sku
    // leaves its outlines hidden.
    s.call(gamelib::members::StickerScreen::showStickerPage,
        { album::number(t, 0), kNullAtom, album::number(t, 0) });
}

// Each place call offers three x values and coordX picks one for the current screen. The later
// lines read positions back from the clip, so the buttons and arrows must be placed before
// anything is derived from them.
void StickerScreen_updateLayout(ScriptObject* self, EventObject*, MethodEnv*)
{
    const Screen s(self);
    Toplevel* t = s.t;
    const auto place = [&](const char* name, double narrow, double middle, double wide) {
        s.child(name).put("x", album::coordX(t, narrow, middle, wide));
    };
    place("arrow_left", 75, 41, 5);
    place("arrow_right", 404, 437, 464);
    place("sort_btn", 17, -28, -30);
    s.child("sortbox").put("x", s.child("sort_btn").num("x") + 19);
    place("left_btn", 0, -45, -53);
    place("right_btn", 480, 524, 533);
    const Obj holder = s.child("stickerholder");
    holder.put("y", album::coordX(t, 227, 225, 225));
    const double scale = album::coordX(t, 85, 100, 100) / 100;
    holder.put("scaleX", scale);
    holder.put("scaleY", scale);
    // The panel holder sits at the left screen edge, so positions inside it are counted from
    // there; createScroller allows for this when it works out where the panels start.
    s.child("panelholder").put("x", s.moduleNumber(gamelib::members::GameModule::OFFSCREEN_LEFT));
    const double left = s.child("arrow_left").num("x");
    // The scroll ball keeps 12 pixels clear of both arrows. With the arrows at 75 and 404 it
    // starts at 87 and has a range of 404 - 75 - 24 = 305, which ends at 392.
    s.put(gamelib::members::StickerScreen::panelScrollbarStart, left + 12);
    s.put(gamelib::members::StickerScreen::panelScrollbarRange, s.child("arrow_right").num("x") - left - 24);
    s.put(gamelib::members::StickerScreen::panelScrollAreaStart, s.child("left_btn").num("x") + 3);
    // The list takes its sizes when it is constructed, so a new layout means a new list. False
    // keeps the panel that was selected.
    s.call(gamelib::members::StickerScreen::createScroller, { kFalseAtom });
    s.call(gamelib::members::StickerScreen::updateScrollBar, { kTrueAtom });
}

// Replaces the panel list with one in the current sort order. With p_startAtFirst it begins at the
// first entry and turns the album to that badge; otherwise it carries over the old list's selected
// index, or uses 0 when there was no list.
void StickerScreen_createScroller(ScriptObject* self, bool p_startAtFirst, MethodEnv*)
{
    const Screen s(self);
    Toplevel* t = s.t;
    double startingIndex = 0;
    const Obj old = s.at(gamelib::members::StickerScreen::scrollingPanels);
    if (!old.null()) {
        // The selected index has to be read before the old list is destroyed just below.
        startingIndex = p_startAtFirst
            ? 0
            : album::toNumber(t, old.call(gamelib::members::StickerScrollingSet::getSelectedIndex));
        old.call(gamelib::members::any::destroy);
        s.put(gamelib::members::StickerScreen::scrollingPanels, kNullAtom);
    }
    const Atom order = s.call(
        gamelib::members::StickerScreen::getBadges, { s[gamelib::members::StickerScreen::panelSortMode] });
    const double offLeft = s.moduleNumber(gamelib::members::GameModule::OFFSCREEN_LEFT);
    const double viewWidth = s.moduleNumber(gamelib::members::GameModule::OFFSCREEN_RIGHT) - offLeft;
    const double boundsWidth = (s.child("right_btn").num("x") - s.child("left_btn").num("x")) - offLeft;
    // Subtracting offLeft turns an x in the screen's clip into one inside panelholder, which
    // updateLayout places at offLeft. With offLeft at -45, an area start of -42 becomes 3.
    const double panelStartX = s.num(gamelib::members::StickerScreen::panelScrollAreaStart) - offLeft;
    s.put(gamelib::members::StickerScreen::scrollingPanels,
        game::construct(t, "verodIred.models.StickerScrollingSet",
            { s.module(), s.child("panelholder").me, order, album::number(t, startingIndex),
                album::number(t, viewWidth), album::number(t, 118), album::number(t, 2),
                album::number(t, boundsWidth), album::number(t, panelStartX) }));
    // The new list may stand at another position than the old one, so the ball is placed without
    // asking whether the list is moving.
    s.call(gamelib::members::StickerScreen::updateScrollBar, { kTrueAtom });
    s.call(gamelib::members::StickerScreen::updateSortLabel);
    if (p_startAtFirst) {
        ArrayObject* list = dynamic_cast<ArrayObject*>(game::objectOf(order));
        // After a new sort the first badge's sticker is shown and outlined. No scrolling is asked
        // for, as the list was just built to start at index 0.
        s.call(gamelib::members::StickerScreen::hiliteSticker,
            { list->getUintProperty(0), kTrueAtom, kFalseAtom });
    }
    // Closes the menu after a choice; a rebuild caused by a new layout closes it too.
    s.child("sortbox").putBool("visible", false);
}

// Places the ball at start + percent * range: with start 87, range 305 and a percent of 0.5 it
// stands at 239.5. Without p_force the work is skipped while the list is at rest, which suits the
// call on every updateScreen.
void StickerScreen_updateScrollBar(ScriptObject* self, bool p_force, MethodEnv*)
{
    const Screen s(self);
    const Obj list = s.at(gamelib::members::StickerScreen::scrollingPanels);
    if (list.null())
        return;
    if (!p_force && !album::truth(s.t, list.call(gamelib::members::any::isMoving)))
        return;
    s.child("scrollball")
        .put("x",
            s.num(gamelib::members::StickerScreen::panelScrollbarStart)
                + album::toNumber(s.t, list.call(gamelib::members::any::getPercent))
                    * s.num(gamelib::members::StickerScreen::panelScrollbarRange));
}

// Opens or closes the sort menu. Row widths and the marked mode are set only on opening, so they
// follow the current background width and panelSortMode each time.
void StickerScreen_clickSortButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const Screen s(self);
    s.sound("buttonclick.wav");
    const Obj box = s.child("sortbox");
    if (box.truth("visible")) {
        box.putBool("visible", false);
        return;
    }
    box.putBool("visible", true);
    // The rows are 20 pixels narrower than the menu's background: a background of 140 gives rows
    // of 120.
    const double width = box.at(gamelib::members::HotshotEnemy::bg).num("width") - 20;
    const std::string current
        = progress_album::textOf(s.t, s[gamelib::members::StickerScreen::panelSortMode]);
    for (const char* mode : progress_album::kModes) {
        const Obj bg = box.at(std::string("bg_") + mode);
        bg.put("width", width);
        box.at(std::string(mode) + "_btn").put("width", width);
        // Frame 2 marks the row of the mode in use, frame 1 the others.
        bg.frame(current == mode ? 2 : 1);
    }
}

// The button's name carries the choice: "need_btn" becomes "need". A name without "_btn" would be
// used whole, because substr then runs to the end.
void StickerScreen_chooseSorting(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    const Screen s(self);
    const std::string name
        = progress_album::textOf(s.t, game::get(s.t, game::get(s.t, p_e->toAtom(), "currentTarget"), "name"));
    s.putText(gamelib::members::StickerScreen::panelSortMode, name.substr(0, name.find("_btn")));
    // The mode must be stored before this call, since createScroller reads it back both to sort
    // the badges and to set the label.
    s.call(gamelib::members::StickerScreen::createScroller, { kTrueAtom });
    s.sound("buttonclick.wav");
}

void StickerScreen_updateSortLabel(ScriptObject* self, MethodEnv*)
{
    const Screen s(self);
    const std::string label = progress_album::labelFor(
        progress_album::textOf(s.t, s[gamelib::members::StickerScreen::panelSortMode]));
    if (!label.empty())
        s.child("sort_txt").putText("text", label);
}

// Returns all badge indices in the order of p_mode. It builds a record per badge with the values
// to sort by, lets the script array sort the records, then keeps only their indices. Null,
// "number" or an unknown mode leaves the records in index order, and a total of 0 gives an empty
// array.
ArrayObject* StickerScreen_getBadges(ScriptObject* self, String* p_mode, MethodEnv*)
{
    const Screen s(self);
    Toplevel* t = s.t;
    const Obj badges = s.badges();
    const Obj user = s.user();
    const double total
        = album::toNumber(t, badges.call(gamelib::members::ChallengeManager::getNumberOfBadges));
    ArrayObject* records = arrayClassOf(t)->newArray();
    for (double i = 0; i < total; ++i) {
        const Atom index = album::number(t, i);
        // The rank serves the "need" mode, where higher comes first: 3 is an open quest not yet
        // viewed, 2 an open quest already viewed, 1 a badge that is no quest or is locked, and 0 a
        // badge the user already has.
        double quest = 0;
        if (album::truth(t, user.call(gamelib::members::UserData::hasBadge, { index })))
            quest = 0;
        else if (!album::truth(t, badges.call(gamelib::members::ChallengeManager::getBadgeIsQuest, { index }))
            || album::truth(t, badges.call(gamelib::members::ChallengeManager::shouldLockBadge, { index })))
            quest = 1;
        else
            quest = album::truth(t, user.call(gamelib::members::UserData::hasViewedBadge, { index })) ? 2 : 3;
        const Obj record(t, game::construct(t, "Object"));
        record.put("idx", index);
        record.put(
            "percent", badges.call(gamelib::members::ChallengeManager::getBadgePercentCompletion, { index }));
        record.put("title", badges.call(gamelib::members::ChallengeManager::getChallengeTitle, { index }));
        record.put("quest", quest);
        records->push(record.me);
    }
    const std::string mode = p_mode ? progress_album::textOf(t, p_mode->toAtom()) : "";
    const Atom array = game::definition(t, "Array");
    // The two sort options are separate bits, so adding them combines them. Without NUMERIC,
    // sortOn would compare the values as text and put 9 ahead of 80.
    const double numericDescending = album::toNumber(t, game::get(t, array, "NUMERIC"))
        + album::toNumber(t, game::get(t, array, "DESCENDING"));
    if (mode == "abc")
        game::call(t, records->toAtom(), "sortOn", { game::textAtom(t, "title"), album::number(t, 0) });
    else if (mode == "need")
        game::call(t, records->toAtom(), "sortOn",
            { game::textAtom(t, "quest"), album::number(t, numericDescending) });
    else if (mode == "earned")
        game::call(t, records->toAtom(), "sortOn",
            { game::textAtom(t, "percent"), album::number(t, numericDescending) });
    ArrayObject* out = arrayClassOf(t)->newArray();
    for (uint32_t i = 0; i < records->getLength(); ++i)
        out->push(game::get(t, records->getUintProperty(i), "idx"));
    return out;
}

// The counterpart of a sticker click: the event's value is a badge index, and the flags ask for
// its page but no scrolling, because the clicked panel is already in view. A repeat click on the
// same badge plays the sound and stops there.
void StickerScreen_onClickPanel(ScriptObject* self, EventObject* p_e, MethodEnv*)
{
    const Screen s(self);
    Toplevel* t = s.t;
    const Atom value = game::get(t, p_e->toAtom(), "value");
    game::logDebug(t, game::join(t, { game::textAtom(t, "Clicked panel for "), value }));
    s.sound("buttonclick.wav");
    if (t->core()->equals(s[gamelib::members::StickerScreen::lastClickedValue], value) != kTrueAtom) {
        s.call(gamelib::members::StickerScreen::hiliteSticker, { value, kTrueAtom, kFalseAtom });
        s.put(gamelib::members::StickerScreen::lastClickedValue, value);
    }
}

// Links a badge to its sticker in either direction. p_showPage brings up the sticker's page with
// its outline, p_scrollList brings the badge's panel into view; each caller asks only for the side
// that the user did not click.
void StickerScreen_hiliteSticker(
    ScriptObject* self, double p_badgeIndex, bool p_showPage, bool p_scrollList, MethodEnv*)
{
    const Screen s(self);
    Toplevel* t = s.t;
    const Atom sku = s.badges().call(
        gamelib::members::ChallengeManager::getStickerForChallenge, { album::number(t, p_badgeIndex) });
    const double page
        = album::toNumber(t, s.badges().call(gamelib::members::ChallengeManager::getStickerPage, { sku }));
    if (p_showPage) {
        const Obj shown = s.at(gamelib::members::StickerScreen::stickerPage);
        if (!shown.null() && shown.num(gamelib::members::StickerPage::pageNumber) == page) {
            // When the right page is already up only its outline changes, with no slide and no
            // sound.
            shown.call(gamelib::members::StickerPage::highlightSticker, { sku });
        } else {
            // The album turns towards the wanted page: from page 5 to page 2 gives -1, from 2 to 5
            // gives 1. With no page shown it is 1.
            const double dir
                = !shown.null() && shown.num(gamelib::members::StickerPage::pageNumber) > page ? -1 : 1;
            s.call(gamelib::members::StickerScreen::showStickerPage,
                { album::number(t, page), sku, album::number(t, dir) });
            s.sound("dropticket.wav");
        }
    }
    const Obj list = s.at(gamelib::members::StickerScreen::scrollingPanels);
    if (p_scrollList && !list.null())
        list.call(gamelib::members::StickerScrollingSet::scrollToPanel, { album::number(t, p_badgeIndex) });
}

// Makes p_page the shown page and sends the previous one off in the same direction. At most two
// pages exist at a time, stickerPage and lastStickerPage, and each move between these members has
// to keep it so.
void StickerScreen_showStickerPage(
    ScriptObject* self, double p_page, String* p_highlightSku, double p_dir, MethodEnv*)
{
    const Screen s(self);
    Toplevel* t = s.t;
    const Obj leaving = s.at(gamelib::members::StickerScreen::lastStickerPage);
    if (!leaving.null()) {
        // A quick second turn can find the earlier page still on its way out. It is destroyed at
        // once, since its slot is needed for the page that leaves now.
        leaving.call(gamelib::members::any::destroy);
        s.put(gamelib::members::StickerScreen::lastStickerPage, kNullAtom);
    }
    const Obj shown = s.at(gamelib::members::StickerScreen::stickerPage);
    if (!shown.null()) {
        s.put(gamelib::members::StickerScreen::lastStickerPage, shown.me);
        shown.call(gamelib::members::StickerPage::leavePage, { album::number(t, p_dir) });
    }
    // The new page adds itself to stickerholder while it is being constructed, so no separate
    // addChild is needed here.
    s.put(gamelib::members::StickerScreen::stickerPage,
        game::construct(t, "verodIred.models.StickerPage",
            { s.module(), s.me, s.child("stickerholder").me, album::number(t, p_page),
                p_highlightSku ? p_highlightSku->toAtom() : kNullAtom, album::number(t, p_dir) }));
    const double total = s.num(gamelib::members::StickerScreen::totalPages);
    // The clip needs a child dot_0, dot_1 and so on for each page. Frame 2 marks the current one.
    for (double i = 0; i < total; ++i)
        s.child("dot_" + std::to_string(int(i))).frame(i == p_page ? 2 : 1);
    s.child("left_btn").frame(p_page == 0 ? 2 : 1);
    // Pages count from 0, so with nine of them page 8 is the last and puts this button on frame 2,
    // as page 0 does for the left one.
    s.child("right_btn").frame(p_page == total - 1 ? 2 : 1);
}

// Turns one page on, and does nothing on the last page. A missing page counts as page 0. The null
// sku means the new page opens without an outline.
void StickerScreen_clickNext(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const Screen s(self);
    const Obj shown = s.at(gamelib::members::StickerScreen::stickerPage);
    const double page = shown.null() ? 0 : shown.num(gamelib::members::StickerPage::pageNumber);
    if (page < s.num(gamelib::members::StickerScreen::totalPages) - 1) {
        s.sound("buttonclick.wav");
        s.call(gamelib::members::StickerScreen::showStickerPage,
            { album::number(s.t, page + 1), kNullAtom, album::number(s.t, 1) });
    }
}

// The mirror of clickNext: direction -1 brings the page in from the left, and on page 0 or without
// a page nothing happens.
void StickerScreen_clickPrevious(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    const Screen s(self);
    const Obj shown = s.at(gamelib::members::StickerScreen::stickerPage);
    if (!shown.null() && shown.num(gamelib::members::StickerPage::pageNumber) > 0) {
        s.sound("buttonclick.wav");
        s.call(gamelib::members::StickerScreen::showStickerPage,
            { album::number(s.t, shown.num(gamelib::members::StickerPage::pageNumber) - 1), kNullAtom,
                album::number(s.t, -1) });
    }
}

// Called by the leaving page from its own updatePage once it has slid out, so destroy runs while
// that function is still active.
void StickerScreen_removeLastStickerPage(ScriptObject* self, MethodEnv*)
{
    const Screen s(self);
    const Obj leaving = s.at(gamelib::members::StickerScreen::lastStickerPage);
    if (!leaving.null())
        leaving.call(gamelib::members::any::destroy);
    s.put(gamelib::members::StickerScreen::lastStickerPage, kNullAtom);
}

void StickerScreen_updateScreen(ScriptObject* self, MethodEnv*)
{
    const Screen s(self);
    const Obj clip = s.clip();
    const double x = clip.num("x");
    if (x != 0) {
        // The distance is taken before the step, and each step halves it. At a distance of 1 or
        // less the clip is set to exactly 0, which also stops this block from running again.
        const double d = 0 - x;
        clip.put("x", x + d * 0.5);
        if (std::fabs(d) <= 1) {
            clip.put("x", 0.0);
            const Obj cover = s.at(gamelib::members::StickerScreen::coverPiece);
            // The cover is needed only during the slide, so it goes as soon as the clip arrives.
            if (!cover.null()) {
                cover.at("graphics").call("clear");
                cover.detach();
                s.put(gamelib::members::StickerScreen::coverPiece, kNullAtom);
            }
        }
    }
    const Obj list = s.at(gamelib::members::StickerScreen::scrollingPanels);
    if (!list.null()) {
        list.call(gamelib::members::any::updateScreen);
        s.call(gamelib::members::StickerScreen::updateScrollBar, { kFalseAtom });
    }
    // The leaving page may clear lastStickerPage during its own update. Each member is read only
    // when its turn comes, and a null one is skipped.
    for (const char* page :
        { gamelib::members::StickerScreen::stickerPage, gamelib::members::StickerScreen::lastStickerPage }) {
        const Obj p = s.at(page);
        if (!p.null())
            p.call(gamelib::members::StickerPage::updatePage);
    }
}

namespace progress_album {

// Runs a step that touches the container and logs a script error instead of passing it on. The
// rest of the step is lost: if addChild throws in addToContainer, the clip is neither moved nor
// given a cover.
template <typename Step> void guardedInHost(Toplevel* t, Step step)
{
    try {
        step();
    } catch (const ScriptException& e) {
        // An uncatchable exception must reach the runtime, so it is thrown on and not logged.
        if (e.isUncatchable())
            throw;
        game::logError(
            t, game::join(t, { game::textAtom(t, "Error adding subscreen to container: "), e.atom() }));
    }
}

bool holds(Toplevel* t, const Obj& container, const Obj& clip)
{
    return album::truth(t, container.call("contains", { clip.me }));
}

} // namespace progress_album

// Puts the clip into the container and sets the start of its slide: direction 1 begins one screen
// width to the right, -1 one width to the left, and 0 leaves x as it is. updateScreen then moves
// it to 0.
void StickerScreen_addToContainer(ScriptObject* self, double p_dir, MethodEnv*)
{
    const Screen s(self);
    Toplevel* t = s.t;
    progress_album::guardedInHost(t, [&] {
        const Obj container = s.at(gamelib::members::StickerScreen::container);
        const Obj clip = s.clip();
        // Calling addChild for a clip that is already a child would move it to the front, so the
        // container is asked first.
        if (!container.null() && !clip.null() && !progress_album::holds(t, container, clip))
            container.call("addChild", { clip.me });
        const double width = s.moduleNumber(gamelib::members::GameModule::maxScreenWidth);
        if (p_dir == 1)
            clip.put("x", width);
        else if (p_dir == -1)
            clip.put("x", -width);
        // A cover left from an unfinished slide is kept as it is, so there is never more than one.
        // Direction 0 has no slide and needs none.
        if (s.at(gamelib::members::StickerScreen::coverPiece).null() && p_dir != 0) {
            const Obj cover(t, album::newClip(t));
            const Obj graphics = cover.at("graphics");
            graphics.call("beginFill", { album::number(t, 0), album::number(t, 1) });
            graphics.call("drawRect",
                { album::number(t, 0), album::number(t, 0), album::number(t, 400), album::number(t, 320) });
            graphics.call("endFill");
            // The cover is a child of the clip and travels ahead of it. For direction 1 the 400
            // wide block ends exactly at OFFSCREEN_LEFT; for -1 it begins at OFFSCREEN_RIGHT.
            cover.put("x",
                p_dir == 1 ? s.moduleNumber(gamelib::members::GameModule::OFFSCREEN_LEFT) - 400
                           : s.moduleNumber(gamelib::members::GameModule::OFFSCREEN_RIGHT));
            s.put(gamelib::members::StickerScreen::coverPiece, cover.me);
            clip.call("addChild", { cover.me });
        }
    });
}

// Only takes the clip out of the container. The clip and its pages stay alive, so addToContainer
// can put it back. The check matters because removeChild throws for a clip that is not a child.
void StickerScreen_removeFromContainer(ScriptObject* self, MethodEnv*)
{
    const Screen s(self);
    progress_album::guardedInHost(s.t, [&] {
        const Obj container = s.at(gamelib::members::StickerScreen::container);
        const Obj clip = s.clip();
        if (!container.null() && !clip.null() && progress_album::holds(s.t, container, clip))
            container.call("removeChild", { clip.me });
    });
}

// Undoes setupScreen: the cover, the listeners, the list and both pages, then the clip and the
// references. gameObj goes last, because the api and the listeners' owner are found through it.
void StickerScreen_destroy(ScriptObject* self, MethodEnv*)
{
    const Screen s(self);
    const Obj cover = s.at(gamelib::members::StickerScreen::coverPiece);
    if (!cover.null()) {
        cover.at("graphics").call("clear");
        cover.detach();
        s.put(gamelib::members::StickerScreen::coverPiece, kNullAtom);
    }
    // The api helper belongs to the module and not to this screen, so its listeners have to be
    // removed here or it would go on calling a destroyed screen.
    s.api().unlisten("screenResized", s.handler(gamelib::members::StickerScreen::updateLayout));
    s.api().unlisten("stickerPanel", s.handler(gamelib::members::StickerScreen::onClickPanel));
    // These buttons are children of the clip, so they are looked up only if there is one.
    if (!s.clip().null()) {
        s.child("right_btn").unlisten("mouseDown", s.handler(gamelib::members::StickerScreen::clickNext));
        s.child("left_btn").unlisten("mouseDown", s.handler(gamelib::members::StickerScreen::clickPrevious));
        s.child("sort_btn")
            .unlisten("mouseDown", s.handler(gamelib::members::StickerScreen::clickSortButton));
        progress_album::eachModeButton(s, false);
    }
    for (const char* part :
        { gamelib::members::StickerScreen::scrollingPanels, gamelib::members::StickerScreen::stickerPage,
            gamelib::members::StickerScreen::lastStickerPage }) {
        const Obj o = s.at(part);
        if (!o.null())
            o.call(gamelib::members::any::destroy);
        // Clearing each member makes updateScreen and updateScrollBar pass over it from now on.
        s.put(part, kNullAtom);
    }
    s.clip().detach();
    s.put(gamelib::members::StickerScreen::container, kNullAtom);
    s.put(gamelib::members::StickerScreen::clip, kNullAtom);
    s.put(gamelib::members::StickerScreen::gameObj, kNullAtom);
}

} // namespace tvmplus
