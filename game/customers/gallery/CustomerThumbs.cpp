// game/customers/gallery/CustomerThumbs.cpp: the gallery's grid of customer
// thumbnails: the list in the chosen order with its tally, pages two rows
// high and as wide as the screen allows, the page buttons and the slide,
// the press on a thumbnail, and the sort menu. The customers the player has
// met lead the list, so they lead every page and slot k of a page belongs to
// entry k of customerThumbCustomerIndexes.
#include "game/customers/gallery/GalleryParts.h"
#include "game/customers/roster/ClassLookups.h"
#include "game/save/SaveCells.h"
#include "gen/game/CustomerScreen.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

#include <cmath>
#include <string>

namespace tvmplus {

using game::call;
using game::construct;
using game::get;
using game::number;
using game::set;
using game::textAtom;

namespace gallery_thumbs {

// A missing list counts as empty. The thumbnail lists are null before the first page and after
// removeCustomerThumbs, and this lets a press in that state find no entry.
uint32_t lengthOf(Toplevel* t, Atom list)
{
    return atomIsNullOrUndefined(list) ? 0 : uint32_t(gallery::numberAt(t, list, "length"));
}

// list[i]: an object's indexed read, which reading it by the index's
// name comes to, without the name made for it.
Atom at(Toplevel* t, Atom list, uint32_t i)
{
    if (atomIsObject(list) && !atomIsNullOrUndefined(list))
        return game::objectOf(list)->getUintProperty(i);
    // Values that aren't objects, and null, take the slower read by name, because the indexed read
    // above needs a real object to call.
    return get(t, list, std::to_string(i));
}

void push(Toplevel* t, Atom list, Atom value)
{
    call(t, list, "push", { value });
}

// From the last entry to the first, each entry handed to drop, then cleared
// and removed.
template <class Drop> void emptyFromEnd(Toplevel* t, Atom list, Drop drop)
{
    // The first page is built before the lists exist, and its call to removeCustomerThumbs arrives
    // here with null.
    if (atomIsNullOrUndefined(list))
        return;
    // The counter is unsigned, so it is tested before it is lowered: a length of 3 visits 2, 1 and
    // 0, and a length of 0 visits nothing. Going from the end keeps the entry in hand the last
    // one, which is the one pop removes.
    for (uint32_t i = lengthOf(t, list); i-- > 0;) {
        const Atom entry = at(t, list, i);
        if (!atomIsNullOrUndefined(entry))
            drop(entry);
        game::objectOf(list)->setUintProperty(i, kNullAtom);
        call(t, list, "pop");
    }
}

void removeFromParent(Toplevel* t, Atom object)
{
    const Atom parent = get(t, object, "parent");
    if (!atomIsNullOrUndefined(parent))
        call(t, parent, "removeChild", { object });
}

std::string textOf(Toplevel* t, Atom value)
{
    // The copy's characters belong to a temporary that ends with this statement, so they are
    // returned as a string of their own.
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}

// One thumbnail for record r in slot s.
Atom thumbnail(Toplevel* t, ScriptObject* self, Atom record, double slot)
{
    // Builds the clip, fills it from the customer's record and adds it to the page's lists, but
    // leaves placing it to the caller. The slot is the position on the page, not in the whole
    // list.
    const Atom me = self->toAtom();
    const Atom customers = gallery::registry(t, self);
    const Atom gameObj = gallery::module(t, self);
    // The customer's record and whether it is unlocked.
    const double c = gallery::numberAt(t, record, "idx");
    const Atom name = call(t, customers, gamelib::members::any::getCustomerClipName, { number(t, c) });
    // This one answer decides the portrait, the sticker mark, the colour and whether a press finds
    // the customer, so these can't disagree within one thumbnail.
    const bool available = gallery::isAvailable(t, self, c);
    // Portraits are drawn at the display's upscale; the bitmap shows them
    // in layout units.
    const Atom pixels = call(t, customers, gamelib::members::CustomerData::getCustomerBitmap,
        { number(t, c), gallery::boolAtom(!available) });
    const Atom bitmap = construct(
        roster::ClassLookups::find(t, "vexa.display.Bitmap"), { pixels, textAtom(t, "auto"), kTrueAtom });
    // The upscale used is capped at maxThumbUpscale. With a cap of 2, an upscale of 3 gives a
    // scale of 0.5, while an upscale of 1.5 gives about 0.67.
    const double scale = 1
        / std::fmin(gallery::numberAt(t, customers, gamelib::members::CustomerData::maxThumbUpscale),
            gallery::numberAt(t, gameObj, gamelib::members::GameModule::upscaleAmount));
    gallery::setNumber(t, bitmap, "scaleX", scale);
    gallery::setNumber(t, bitmap, "scaleY", scale);
    // The thumbnail holds the portrait.
    const Atom thumb = construct(roster::ClassLookups::find(t, "menu_customer_thumb"));
    call(t, get(t, thumb, "inside"), "addChild", { bitmap });
    gallery::setNumber(t, thumb, gamelib::members::any::customerIndex, c);
    set(t, thumb, "thumbIndex", intToAtom(int32_t(slot)));
    // Stars from the seal and the stars (seal x 5 + stars).
    const double stars = gallery::numberAt(t, record, gamelib::members::miniGameScreenMC::stars);
    const Atom star = get(t, thumb, "star");
    // Seal 2 with 3 stars makes 13 and shows frame 3; 15 and more shows frame 4. Frame 2 covers
    // everything lower, and a total below 5 is hidden altogether by the next step.
    gallery::gotoFrame(t, star, stars >= 15 ? 4 : stars >= 10 ? 3 : 2);
    if (stars < 5)
        gallery::setVisible(t, star, false);
    // Three stickers earn a mark, or the gift box while the second
    // outfit is still to come.
    const bool full = gallery::numberAt(t, record, gamelib::members::any::stickers) >= 3;
    const bool owned = t->core()->atomToBoolean(get(t, record, "alt"));
    const Atom sticker = get(t, thumb, "sticker");
    gallery::setVisible(t, sticker, available && full);
    // Frame 1 is the plain mark for a customer whose second outfit is owned, frame 2 the gift box.
    // A locked customer with three stickers shows neither and is only written to the log.
    if (available && full)
        gallery::gotoFrame(t, sticker, owned ? 1 : 2);
    else if (!available && full && !owned)
        gallery::trace(t, { textAtom(t, "***!!!*** Locked customer with giftbox: "), name });
    // Presses go to the grid.
    gallery::setVisible(t, get(t, thumb, "btn"), false);
    // The thumbnail lets the pointer through, and clickThumb works out the slot from the grid's
    // mouse position.
    gallery::mouseOff(t, thumb);
    // A locked customer's thumbnail is greyed.
    const Atom label = available
        ? call(t, customers, gamelib::members::CustomerData::getCustomerColor, { number(t, c) })
        : textAtom(t, "disabled");
    call(t, get(t, thumb, "bg"), "gotoAndStop", { label });
    call(t, get(t, thumb, "edge"), "gotoAndStop", { label });
    // The thumbnail is kept, for the page and for cleanup.
    push(t, get(t, me, gamelib::members::CustomerScreen::customerThumbClips), thumb);
    // The bitmap and its pixels are kept apart from the clip because each is let go in its own
    // way: the bitmap is detached, the pixels are disposed.
    push(t, get(t, me, gamelib::members::CustomerScreen::customerThumbBitmaps), bitmap);
    push(t, get(t, me, gamelib::members::CustomerScreen::customerThumbBMPs), pixels);
    // Leaving out locked customers doesn't shift the entries before them, since available
    // customers come first. With 5 available on a page of 8, slots 0 to 4 have entries and slots 5
    // to 7 fall past the end of the list.
    if (available)
        push(t, get(t, me, gamelib::members::CustomerScreen::customerThumbCustomerIndexes), number(t, c));
    return thumb;
}

} // namespace gallery_thumbs

// Loads the list for the current customerSortMode, so the mode must be set before the call. The
// grid isn't touched; callers follow up with populateCustomerThumbs to show the new order.
void CustomerScreen_getCustomers(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The customers in the chosen order.
    const Atom list = call(t, gallery::registry(t, self), gamelib::members::CustomerData::getCustomersForMenu,
        { get(t, me, gamelib::members::CustomerScreen::customerSortMode) });
    set(t, me, gamelib::members::CustomerScreen::customerArray, list);
    // How many are unlocked.
    const uint32_t n = gallery_thumbs::lengthOf(t, list);
    double unlocked = 0;
    // Counted with the same test the thumbnails use, so the tally agrees with what the grid shows
    // as available. The percentage is rounded down: 7 of 30 gives 23%.
    for (uint32_t i = 0; i < n; ++i)
        if (gallery::isAvailable(t, self, gallery::numberAt(t, gallery_thumbs::at(t, list, i), "idx")))
            ++unlocked;
    gallery::setField(t, self, gamelib::members::CustomerScreen::numUnlocked, unlocked);
    // The tally and its percentage.
    const Atom thumbs = gallery::art(t, self, gamelib::members::any::thumbs);
    set(t, get(t, thumbs, "tally_txt"), "text",
        game::join(t, { number(t, unlocked), textAtom(t, "/"), number(t, n) })->toAtom());
    set(t, get(t, thumbs, "percent_txt"), "text",
        game::join(t, { number(t, std::floor(unlocked / n * 100)), textAtom(t, "%") })->toAtom());
}

// Replaces the whole page: it clears the old thumbnails, works out columns and pages from the
// current layout, settles which page to show, and fills the grid. The page asked for is a wish; it
// may be lowered to the last page or changed to keep the shown customer in view.
void CustomerScreen_populateCustomerThumbs(ScriptObject* self, double p_page, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // A page asks for the same few classes for each of its thumbnails.
    roster::ClassLookups classes(t);
    const Atom me = self->toAtom();
    const Atom thumbs = gallery::art(t, self, gamelib::members::any::thumbs);
    const Atom grid = get(t, thumbs, gamelib::members::any::holder);
    // The old page's thumbnails go.
    call(t, me, gamelib::members::CustomerScreen::removeCustomerThumbs);
    set(t, me, gamelib::members::CustomerScreen::customerThumbClips,
        gallery::newVector(t, "vexa.display.MovieClip"));
    set(t, me, gamelib::members::CustomerScreen::customerThumbBitmaps,
        gallery::newVector(t, "vexa.display.Bitmap"));
    set(t, me, gamelib::members::CustomerScreen::customerThumbBMPs,
        gallery::newVector(t, "vexa.display.BitmapData"));
    set(t, me, gamelib::members::CustomerScreen::customerThumbCustomerIndexes, gallery::newNumberVector(t));
    const Atom list = get(t, me, gamelib::members::CustomerScreen::customerArray);
    const double n = gallery_thumbs::lengthOf(t, list);
    // Read before the new count is stored below, because the comparison of the two is how a change
    // of columns is noticed.
    const double oldPerRow = gallery::field(t, self, gamelib::members::CustomerScreen::thumbsPerRow);
    // The room between the grid's left edge and the figure.
    const double room = gallery::numberAt(t, gallery::art(t, self, "holder"), "x")
        - gallery::numberAt(t, thumbs, "x") - 120;
    gallery::setField(t, self, gamelib::members::CustomerScreen::thumbSpaceAvailable, room);
    const double spacing = gallery::field(t, self, gamelib::members::CustomerScreen::thumbSpacing);
    // Only whole columns count. If the spacing were 60, a room of 279 would give 4 columns and so
    // 8 slots on a page.
    const double perRow = std::floor(room / spacing);
    gallery::setField(t, self, gamelib::members::CustomerScreen::thumbsPerRow, perRow);
    const double perPage = 2 * perRow;
    // An empty list has no page; the grid stays empty.
    const double pages = perPage > 0 ? std::ceil(n / perPage) : 0;
    gallery::setField(t, self, gamelib::members::CustomerScreen::customerPages, pages);
    // Page numbers start at 0, so a number past the end falls back to pages - 1. This happens when
    // a wider layout fits more on a page and leaves fewer pages.
    double page = p_page < pages ? p_page : pages - 1;
    // The customer on show stays in view when the columns change.
    const double current = gallery::field(t, self, gamelib::members::CustomerScreen::currentCustomer);
    // With the same column count the customers keep their pages, so the search is skipped and
    // ordinary paging isn't pulled back to the shown customer. A current customer of -1 means
    // there is nobody to follow.
    if (perRow != oldPerRow && current != -1 && perPage > 0) {
        for (uint32_t i = 0; i < uint32_t(n); ++i)
            if (gallery::numberAt(t, gallery_thumbs::at(t, list, i), "idx") == current) {
                // The list position divided by the page size gives the page: entry 13 with 8 on a
                // page is on page 1.
                const double own = std::floor(i / perPage);
                if (own != page) {
                    page = own;
                    gallery::trace(t,
                        { textAtom(t, "Res changed, Customer "), number(t, current),
                            textAtom(t, " wasn't on page anymore, switch to page "), number(t, page) });
                }
                break;
            }
    }
    // The page starts off the side it comes from.
    gallery::setField(t, self, gamelib::members::CustomerScreen::customerSet, page);
    // A page coming after the old one starts on the right at +room, one coming before it on the
    // left. updateScreen then eases the grid to 0, which it does only while pageIsChanging is
    // false.
    if (p_direction == 1)
        gallery::setNumber(t, grid, "x", room);
    else if (p_direction == -1)
        gallery::setNumber(t, grid, "x", -room);
    else if (p_direction == 0)
        gallery::setNumber(t, grid, "x", 0);
    set(t, me, gamelib::members::CustomerScreen::pageIsChanging, kFalseAtom);
    // A thumbnail for each slot on the page.
    const double startX = gallery::field(t, self, gamelib::members::CustomerScreen::thumbStartX),
                 startY = gallery::field(t, self, gamelib::members::CustomerScreen::thumbStartY);
    for (double s = 0; s < perPage; ++s) {
        // Slot 3 of page 2 with 8 on a page is list entry 19. Positions past the end of the list
        // are filled with blank slots, so the last page keeps its full grid.
        const double r = s + perPage * page;
        Atom slot;
        if (r < n) {
            slot = gallery_thumbs::thumbnail(t, self, gallery_thumbs::at(t, list, uint32_t(r)), s);
        } else {
            slot = construct(roster::ClassLookups::find(t, "menu_customer_thumb_blankslot"));
            gallery::mouseOff(t, slot);
            // A blank slot joins the clip list so that cleanup removes it with the rest. It gets
            // no customer index, so a press on it finds nothing.
            gallery_thumbs::push(t, get(t, me, gamelib::members::CustomerScreen::customerThumbClips), slot);
        }
        // With 4 columns, slot 5 has a remainder of 1 and a quotient of 1, which is the second
        // column of the second row.
        gallery::setNumber(t, slot, "x", startX + std::fmod(s, perRow) * spacing);
        gallery::setNumber(t, slot, "y", startY + std::floor(s / perRow) * spacing);
        call(t, grid, "addChild", { slot });
    }
    // The buttons and texts follow the grid's width; the cover hides the
    // incoming page up to the screen's right edge.
    const double w = startX + perRow * spacing;
    const Atom right = get(t, thumbs, "right_btn");
    const Atom percent = get(t, thumbs, "percent_txt");
    gallery::setNumber(t, right, "x", w);
    gallery::setNumber(t, percent, "x", w - 40);
    gallery::setNumber(t, get(t, thumbs, "tally_txt"), "x", gallery::numberAt(t, percent, "x") - 73);
    const Atom cover = get(t, thumbs, "cover");
    const double offRight
        = gallery::numberAt(t, gallery::module(t, self), gamelib::members::GameModule::OFFSCREEN_RIGHT);
    gallery::setNumber(t, cover, "x", gallery::numberAt(t, right, "x"));
    // The button's x is relative to thumbs, so the x of thumbs is added before measuring to the
    // screen's edge. With the button at 250, thumbs at 4 and the edge at 480, the cover is 226
    // wide.
    gallery::setNumber(
        t, cover, "width", offRight - (gallery::numberAt(t, right, "x") + gallery::numberAt(t, thumbs, "x")));
    gallery::trace(t,
        { textAtom(t, "Right at "), get(t, right, "x"), textAtom(t, ", Thumbs at "), get(t, thumbs, "x"),
            textAtom(t, ", OFFSCREEN at "), number(t, offRight), textAtom(t, ".  Width should be "),
            get(t, cover, "width") });
    // The second test is needed because with no pages the page is -1, which also differs from 0.
    // The button for the next page hides on the last one: page 2 of 3 fails 2 < 2.
    gallery::setVisible(t, get(t, thumbs, "left_btn"), page != 0 && pages > 0);
    gallery::setVisible(t, right, page < pages - 1);
    // Each rebuild closes the sort menu, and this is how the menu goes away after a choice in
    // chooseSorting.
    gallery::setVisible(t, get(t, thumbs, "sortbox"), false);
    call(t, me, gamelib::members::CustomerScreen::updateSortLabel);
}

// The order matters: each bitmap lets go of its pixels before the pixels are disposed, so no
// bitmap is left holding released data. The lists are set to null at the end, which makes a second
// call do nothing.
void CustomerScreen_removeCustomerThumbs(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The pictures, their pixels (released), then the slots.
    gallery_thumbs::emptyFromEnd(
        t, get(t, me, gamelib::members::CustomerScreen::customerThumbBitmaps), [&](Atom bitmap) {
            gallery_thumbs::removeFromParent(t, bitmap);
            set(t, bitmap, "bitmapData", kNullAtom);
        });
    // dispose frees the pixel memory at once instead of waiting for the garbage collector, which
    // counts when paging through many portraits.
    gallery_thumbs::emptyFromEnd(t, get(t, me, gamelib::members::CustomerScreen::customerThumbBMPs),
        [&](Atom pixels) { call(t, pixels, "dispose"); });
    gallery_thumbs::emptyFromEnd(t, get(t, me, gamelib::members::CustomerScreen::customerThumbClips),
        [&](Atom clip) { gallery_thumbs::removeFromParent(t, clip); });
    for (const char* name : { gamelib::members::CustomerScreen::customerThumbBitmaps,
             gamelib::members::CustomerScreen::customerThumbBMPs,
             gamelib::members::CustomerScreen::customerThumbClips,
             gamelib::members::CustomerScreen::customerThumbCustomerIndexes })
        set(t, me, name, kNullAtom);
}

// Only records the wish to change page. updateScreen slides the old page out on the following
// frames and then builds the next one from pageChangeDir.
void CustomerScreen_leaveCustomerThumbs(ScriptObject* self, double p_direction, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    set(t, self->toAtom(), gamelib::members::CustomerScreen::pageIsChanging, kTrueAtom);
    gallery::setField(t, self, gamelib::members::CustomerScreen::pageChangeDir, p_direction);
}

void CustomerScreen_clickPageNext(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    // The last page is pages - 1, so with 3 pages a press on page 2 does nothing. Together with
    // the matching test for page 0 in clickPagePrevious, this keeps the page number that
    // updateScreen computes within the list, and presses during a slide are dropped.
    if (gallery::truthOf(get(t, self->toAtom(), gamelib::members::CustomerScreen::pageIsChanging))
        || gallery::field(t, self, gamelib::members::CustomerScreen::customerSet)
            >= gallery::field(t, self, gamelib::members::CustomerScreen::customerPages) - 1)
        return;
    gallery::playSound(t, self, "buttonclick.wav");
    call(t, self->toAtom(), gamelib::members::CustomerScreen::leaveCustomerThumbs, { number(t, 1) });
}

void CustomerScreen_clickPagePrevious(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    if (gallery::truthOf(get(t, self->toAtom(), gamelib::members::CustomerScreen::pageIsChanging))
        || gallery::field(t, self, gamelib::members::CustomerScreen::customerSet) <= 0)
        return;
    gallery::playSound(t, self, "buttonclick.wav");
    call(t, self->toAtom(), gamelib::members::CustomerScreen::leaveCustomerThumbs, { number(t, -1) });
}

// Turns the pointer's place on the grid into a slot and the slot into a customer, opens that
// customer's details and remembers the press. Presses that lead to no new customer make no sound.
void CustomerScreen_clickThumb(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // No clicks while the page changes.
    if (gallery::truthOf(get(t, me, gamelib::members::CustomerScreen::pageIsChanging)))
        return;
    // The slot under the pointer.
    const Atom grid = gallery::art(t, self, "thumbs.holder");
    const double spacing = gallery::field(t, self, gamelib::members::CustomerScreen::thumbSpacing);
    // The mouse position is relative to the grid, so it stays right while a new page is still
    // easing in. With a start of 10 and a spacing of 60, a mouseX of 135 is in column 2.
    const double column
        = std::floor((gallery::numberAt(t, grid, "mouseX")
                         - gallery::field(t, self, gamelib::members::CustomerScreen::thumbStartX))
            / spacing);
    const double row
        = std::floor((gallery::numberAt(t, grid, "mouseY")
                         - gallery::field(t, self, gamelib::members::CustomerScreen::thumbStartY))
            / spacing);
    // Column 2 of row 1 with 4 columns is slot 6, the same numbering populateCustomerThumbs uses
    // to place the slots. A press left of or above the first thumbnail gives a negative column or
    // row.
    const double slot
        = column + row * gallery::field(t, self, gamelib::members::CustomerScreen::thumbsPerRow);
    // Unavailable customers and empty slots have no entry.
    const Atom indexes = get(t, me, gamelib::members::CustomerScreen::customerThumbCustomerIndexes);
    const double c = slot >= 0 && slot < gallery_thumbs::lengthOf(t, indexes)
        ? gallery::numberOf(t, gallery_thumbs::at(t, indexes, uint32_t(slot)))
        : -1;
    if (c == -1)
        return;
    // Nothing to do when the same customer is pressed again.
    const bool holiday = p_e && gallery::truthOf(get(t, p_e->toAtom(), "shiftKey"));
    // The shift state is compared as well, so pressing the same customer again with shift held, or
    // released after a shifted press, still opens the details.
    if (c == gallery::numberOf(t, get(t, me, gamelib::members::CustomerScreen::lastClickedValue))
        && holiday == gallery::truthOf(get(t, me, gamelib::members::CustomerScreen::lastClickedHoliday)))
        return;
    // The customer's details open.
    call(t, me, gamelib::members::CustomerScreen::showCustomerDetails, { number(t, c), kTrueAtom });
    set(t, me, gamelib::members::CustomerScreen::lastClickedValue, number(t, c));
    set(t, me, gamelib::members::CustomerScreen::lastClickedHoliday, gallery::boolAtom(holiday));
    gallery::playSound(t, self, "buttonclick.wav");
}

// The same button opens and closes the menu. The widths and the marked entry are set on each
// opening, because the column count or the sort mode may have changed since the last one.
void CustomerScreen_clickSortButton(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    gallery::playSound(t, self, "buttonclick.wav");
    const Atom box = gallery::art(t, self, "thumbs.sortbox");
    if (gallery::truthOf(get(t, box, "visible"))) {
        gallery::setVisible(t, box, false);
        return;
    }
    gallery::setVisible(t, box, true);
    const Atom bg = get(t, box, gamelib::members::HotshotEnemy::bg);
    // The box is as wide as the grid's columns less 5, and each entry 20 narrower than that: 4
    // columns at a spacing of 60 give 235 and 215.
    gallery::setNumber(t, bg, "width",
        gallery::field(t, self, gamelib::members::CustomerScreen::thumbsPerRow)
                * gallery::field(t, self, gamelib::members::CustomerScreen::thumbSpacing)
            - 5);
    const double width = gallery::numberAt(t, bg, "width") - 20;
    const std::string mode = gallery_thumbs::textOf(
        t, get(t, self->toAtom(), gamelib::members::CustomerScreen::customerSortMode));
    for (const gallery::SortKey& sort : gallery::kSortKeys) {
        const Atom back = get(t, box, "bg_" + std::string(sort.key));
        gallery::setNumber(t, back, "width", width);
        gallery::setNumber(t, get(t, box, std::string(sort.key) + "_btn"), "width", width);
        // The entry in use shows frame 2 and the others frame 1. The key has to match the art's
        // names, since both the bg_ and the _btn child are found by it.
        gallery::gotoFrame(t, back, sort.key == mode ? 2 : 1);
    }
}

// currentTarget is the button that carries the listener, even if the press landed on something
// inside it. A button named stickers_btn gives the mode stickers; a name without _btn would be
// used whole.
void CustomerScreen_chooseSorting(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    // The key is the button's name up to "_btn".
    const std::string name
        = gallery_thumbs::textOf(t, get(t, get(t, p_e ? p_e->toAtom() : kNullAtom, "currentTarget"), "name"));
    set(t, me, gamelib::members::CustomerScreen::customerSortMode,
        textAtom(t, name.substr(0, name.find("_btn"))));
    // The list is sorted again before the page is built from it. The view returns to page 0, since
    // the old page number means nothing in the new order.
    call(t, me, gamelib::members::CustomerScreen::getCustomers);
    call(t, me, gamelib::members::CustomerScreen::populateCustomerThumbs, { number(t, 0), number(t, 0) });
    gallery::playSound(t, self, "buttonclick.wav");
}

void CustomerScreen_updateSortLabel(ScriptObject* self, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const std::string mode = gallery_thumbs::textOf(
        t, get(t, self->toAtom(), gamelib::members::CustomerScreen::customerSortMode));
    // Translates the mode's key into its label. A mode that matches no key leaves the text as it
    // was.
    for (const gallery::SortKey& sort : gallery::kSortKeys)
        if (sort.key == mode)
            gallery::setText(t, gallery::art(t, self, "thumbs.sort_txt"), sort.label);
}

} // namespace tvmplus
