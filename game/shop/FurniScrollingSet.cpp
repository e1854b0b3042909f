// game/shop/FurniScrollingSet.cpp: the lobby editor's inventory strip. Like
// the shop's row it is a pool of cells, one more than fills the view, moved
// with holder and re-filled as they wrap; unlike it, it never ends (after
// the last item the first comes again), has no centred item, and a tap
// announces the tapped tag on the game's API helper.
//
// Invariants: panelIndexes[i] is the item cell i shows, -1 or an index at
// or past the list's end for an empty cell; with M = max(cells, items),
// the items of the cells in view are consecutive modulo M.
#include "gen/game/FurniScrollingSet.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScrollingRow.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ScrollingCells.h"
#include "game/shop/ShopParts.h"
#include "gen/game/FurniScrollingThumb.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/MovieClipObject.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace tvmplus {

using namespace game;

namespace furnistrip {

using Strip = gamelib::FurniScrollingSetSlotsAccess<>;
using Cell = gamelib::FurniScrollingThumbSlotsAccess<>;

// Stands for "no end" in both directions but stays finite, as the drag rectangle's width is worked
// out from it: 1000000 - (-1000000) = 2000000. Coasting is clamped to the same range.
constexpr double kUnbounded = 1000000;

using Parts = scrollingcells::Cells<Strip, Cell>;
using scrollingcells::atomOf;
using scrollingcells::log;
using scrollingcells::shown;

// Draws the cell again from its entry in panelIndexes, so the item must be set first. The false
// keeps the highlight if the item is the selected one.
void redraw(ScriptObject* self, uint32_t panel)
{
    Toplevel* t = self->toplevel();
    call(t, self->toAtom(), gamelib::members::FurniScrollingSet::updatePanel,
        { number(t, panel), kFalseAtom });
}

// Anything but a true value counts as mouse input. The answer picks the event names both when
// listeners are added and when they are removed, so it has to stay the same in between.
bool multiTouch(ScriptObject* self)
{
    return get(self->toplevel(), Parts::moduleOf(self), gamelib::members::GameModule::isMultiTouch)
        == kTrueAtom;
}
// Wraps an item number into [0, M), then past the list's end is empty.
double wrapped(ScriptObject* self, double item)
{
    // M is at least the number of cells, so no item stands in two cells at once. One step of M is
    // enough for numbers from -M up to 2M: with 7 cells and 10 items, 15 becomes 5 and -5 becomes
    // 5.
    const double m = std::max(Strip(self).numPanels(), Parts::itemCount(self));
    if (item >= m)
        item -= m;
    else if (item < 0)
        item += m;
    // Reached when there are fewer items than cells: with 7 cells and 3 items, -1 wraps to 6,
    // which is past the list and so gives an empty cell.
    return item >= Parts::itemCount(self) ? -1 : item;
}
// Whether the tag is the lobby's wallpaper or flooring in use.
bool isCurrent(ScriptObject* self, Atom tag)
{
    // The number after the stem in the tag is compared with the one kept in the user data: for
    // wallpaper, "wall12" matches when lobbyWallpaper is 12.
    Toplevel* t = self->toplevel();
    const std::string type = shop::textOf(Strip(self).furniType());
    const char* stem = type == "wallpaper" ? "wall" : type == "flooring" ? "floor" : nullptr;
    // Other kinds of furniture have no piece in use, so their cells never carry the mark.
    if (!stem)
        return false;
    const std::string name = shop::textOf(t, tag);
    const size_t at = name.find(stem);
    const std::string rest
        = at == std::string::npos ? std::string() : name.substr(at + std::string(stem).size());
    // A rest that is not a number, as in "wall12b", becomes NaN, which equals nothing, so the tag
    // is not current.
    const double n = t->core()->atomToNumber(textAtom(t, rest));
    const Atom user = get(t, Parts::moduleOf(self), gamelib::members::GameModule::userData);
    return n
        == shop::numberAt(t, user,
            type == "wallpaper" ? gamelib::members::UserData::lobbyWallpaper
                                : gamelib::members::UserData::lobbyFlooring);
}

// Cells that left one end move to the other, visited from the end they
// move toward, each at most once.
void recycle(ScriptObject* self, bool force)
{
    Toplevel* t = self->toplevel();
    Strip strip(self);
    // The order is taken once, before any cell moves, so a cell that has wrapped is not met again
    // in this pass.
    std::vector<scrollingcells::Sorter> sorters = Parts::sortedByPlace(self);
    const double speed = strip.scrollSpeed();
    if (speed > 0)
        std::reverse(sorters.begin(), sorters.end());
    const double spacing = strip.panelSpacingX();
    // The width of the whole pool. A cell that jumps this far lands next to the cell at the other
    // end: 7 cells at a spacing of 50 jump 350.
    const double shift = strip.numPanels() * spacing;
    // Cells are placed inside the holder, which is inside the clip; adding both positions gives a
    // place that can be compared with the view's edges.
    const double offset = Parts::holderX(self) + shop::numberAt(t, Parts::clipOf(self), "x");
    for (const scrollingcells::Sorter& each : sorters) {
        const uint32_t panel = uint32_t(each.idx);
        ScriptObject* cell = Parts::cellAt(self, panel);
        const double left = Cell(cell).x() + offset;
        double direction = 0;
        // A cell wraps on the right once its left edge reaches the view's width, and on the left
        // once all of it is outside. The test on the speed keeps a cell from being sent back the
        // way it came. A forced pass makes the right-hand check even at speed 0.
        if ((speed > 0 || force) && left >= strip.viewWidth())
            direction = -1;
        else if (speed < 0 && left <= -spacing)
            direction = 1;
        if (direction == 0)
            continue;
        const double old = Parts::itemOf(self, panel);
        // The item jumps by the number of cells, in the direction of the cell's own jump, which
        // keeps neighbours consecutive. With 7 cells and 10 items, the cell showing 2 moves to the
        // left end and shows 2 - 7 = -5, wrapped to 5. In a short list it gets its own item back.
        const double item = wrapped(self, old + direction * strip.numPanels());
        Parts::setItemOf(self, panel, item);
        Parts::placeCell(self, cell, Cell(cell).x() + direction * shift, strip.panelStartY());
        log(t,
            "Panel " + shown(t, panel)
                + (direction < 0 ? " OFF RIGHT: Switch from " : " OFF LEFT: Switch from ") + shown(t, old)
                + " to " + shown(t, item));
        // Last, because updatePanel reads the item number just stored.
        redraw(self, panel);
    }
}

} // namespace furnistrip

// Stores the arguments and then builds the strip through setupScreen, which reads these slots, so
// each has to be set before that call.
void FurniScrollingSet_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    ArrayObject* p_workingArray, double p_startingIndex, double p_viewWidth, double p_viewHeight,
    String* p_furniType, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    furnistrip::Strip strip(self);
    strip.setGameObj(p_gameObj);
    strip.setContainer(p_container);
    strip.setWorkingArray(p_workingArray);
    strip.setStartingIndex(p_startingIndex);
    // updatePanel compares this with item numbers, not cell numbers, so the highlight follows the
    // item as cells wrap. It keeps the requested item even when setupScreen sets startingIndex
    // back to 0.
    strip.setSelectedPanelIndex(p_startingIndex);
    strip.setViewWidth(p_viewWidth);
    strip.setViewHeight(p_viewHeight);
    strip.setFurniType(p_furniType);
    strip.setPanelsPerColumn(1);
    call(self->toplevel(), self->toAtom(), gamelib::members::FurniScrollingSet::setupScreen);
}

// Builds the strip in a fixed order: clips, lists, the pool of cells, their items, the holder's
// final place, one forced scrolling pass, and last the listener for presses.
void FurniScrollingSet_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace furnistrip;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Strip strip(self);
    // The dark strip that catches presses, and the cells' holder.
    const Atom clip = Parts::makeClips(self, 0x313131);
    // A carousel has no ends.
    strip.setBoundsLeft(-kUnbounded);
    strip.setBoundsRight(kUnbounded);
    // updateScrolling and updateAfterInventoryChange take a null thumbs to mean that the strip is
    // not built.
    strip.setThumbs(objectOf(newVectorOf(t, "verodIred.models.FurniScrollingThumb")));
    strip.setPanelIndexes(objectOf(newVectorOf(t, "int")));
    strip.setSorters(objectOf(newVectorOf(t, "Object")));
    // The start, the pool and the first items, as the shop's row.
    const double spacing = strip.panelSpacingX();
    const double start = strip.startingIndex();
    // Where the starting item would stand in an unscrolled row. With panelStartX 0, spacing 50 and
    // a view of 300, item 8 would be at 400, beyond the last full place at 250, so offset becomes
    // 400; item 3 at 150 fits and the row starts at item 0.
    const double at = strip.panelStartX() + start * spacing;
    double offset = 0;
    if (at > strip.viewWidth() - spacing) {
        offset = std::max(0.0, start) * spacing;
        log(t, "Starting item is off-screen, left-align so the starting item is highlighted.");
    } else {
        log(t,
            "Starting Index is " + shown(t, start) + ", would be at " + shown(t, at)
                + ", that'd be onscreen so set this at 0.");
        // The cells are filled from startingIndex below, so a row that is not scrolled has to
        // begin with item 0.
        strip.setStartingIndex(0);
    }
    // The holder goes back by as much as the cells are placed forward, so on screen the first cell
    // still starts at panelStartX.
    Parts::setHolderX(self, -offset);
    // One more than fills the view, since a scrolled row shows part of a cell at each end: a view
    // of 300 at a spacing of 50 needs 6 + 1 = 7.
    strip.setNumPanels(std::ceil(strip.viewWidth() / spacing) + 1);
    log(t, "(Need " + shown(t, strip.numPanels()) + " panels to fill " + shown(t, strip.viewWidth()) + ")");
    const uint32_t panels = uint32_t(strip.numPanels());
    for (uint32_t i = 0; i < panels; ++i) {
        const double x = offset + strip.panelStartX() + i * spacing;
        const double y = strip.panelStartY();
        Parts::addCell(self, "verodIred.models.FurniScrollingThumb", i, x, y);
    }
    // A negative start counts as 0, so the first cell is not filled with a negative item.
    const double first = std::max(0.0, strip.startingIndex());
    for (uint32_t i = 0; i < panels; ++i) {
        Parts::setItemOf(self, i, first + i);
        redraw(self, i);
    }
    // A short list stands centred.
    const double inset = shop::numberOf(t,
        call(t, definition(t, "quillane.api.utils.CoordUtility"), gamelib::members::CoordUtility::getX,
            { number(t, 0), number(t, 0), number(t, 30) }));
    // The inset is kept free on both sides. With a view of 300 and an inset of 20, 260 is left.
    const double room = strip.viewWidth() - 2 * inset;
    // At a spacing of 50, a room of 260 takes up to 6 cells. Three items are fewer, so the holder
    // moves by 20 + (260 - 150) * 0.5 = 75; with six or more it moves by the inset alone.
    const double n = Parts::itemCount(self);
    if (n < std::ceil(room / spacing))
        Parts::setHolderX(self, Parts::holderX(self) + inset + (room - n * spacing) * 0.5);
    else
        Parts::setHolderX(self, Parts::holderX(self) + inset);
    // Moving the holder right may have pushed cells past the right edge. The forced pass brings
    // them round to the left without waiting for any speed.
    call(t, me, gamelib::members::FurniScrollingSet::updateScrolling, { kTrueAtom });
    // An empty strip still drags.
    shop::listen(t, clip, multiTouch(self) ? "touchBegin" : "mouseDown", me,
        gamelib::members::FurniScrollingSet::clickScroller, true);
}

// Starts a drag and remembers where the holder stood, so that releaseScroller can tell a tap from
// a drag.
void FurniScrollingSet_clickScroller(ScriptObject* self, EventObject* p_event, MethodEnv*)
{
    using namespace furnistrip;
    Toplevel* t = self->toplevel();
    Strip strip(self);
    // A second finger pressed while the strip is held must not replace the first one's id or
    // starting place.
    if (strip.isScrolling())
        return;
    const double x = Parts::holderX(self);
    strip.setClickX(x);
    strip.setLastScrollX(x);
    strip.setIsScrolling(true);
    strip.setDidMoveScroller(false);
    const Atom holder = Parts::holderOf(self);
    // The height of 0 at the holder's own y lets the drag move it sideways only.
    const Atom bounds = construct(t, "vexa.geom.Rectangle",
        { number(t, strip.boundsLeft()), get(t, holder, "y"),
            number(t, strip.boundsRight() - strip.boundsLeft()), number(t, 0) });
    if (multiTouch(self)) {
        // Kept because releaseScroller compares it with the id of each finger lifted, and stopping
        // the drag needs it as well.
        strip.setTouchPointID(shop::numberAt(t, p_event ? p_event->toAtom() : kNullAtom, "touchPointID"));
        call(t, holder, "startTouchDrag", { number(t, strip.touchPointID()), kFalseAtom, bounds });
        // Listens on the module and not on the strip, so a finger lifted outside the strip still
        // ends the drag.
        shop::listen(t, Parts::moduleOf(self), "touchEnd", self->toAtom(),
            gamelib::members::FurniScrollingSet::releaseScroller, true);
    } else {
        call(t, holder, "startDrag", { kFalseAtom, bounds });
        shop::listen(t, Parts::moduleOf(self), "mouseUp", self->toAtom(),
            gamelib::members::FurniScrollingSet::releaseScroller, true);
    }
}

// Ends the drag, then takes one of three ways: a tap selects a cell, a slow release stops the
// strip, and a fast one leaves its speed for updateScrolling to use up. A forced release skips the
// check of the finger's id.
void FurniScrollingSet_releaseScroller(ScriptObject* self, EventObject* p_event, bool p_forced, MethodEnv*)
{
    using namespace furnistrip;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Strip strip(self);
    guarded([&] {
        const bool touches = multiTouch(self);
        // Only the finger that holds the strip lets it go.
        if (touches && !p_forced
            && shop::numberAt(t, p_event ? p_event->toAtom() : kNullAtom, "touchPointID")
                != strip.touchPointID())
            return;
        // The drag ends.
        strip.setIsScrolling(false);
        const Atom holder = Parts::holderOf(self);
        if (touches) {
            // clickScroller adds this listener at each press, so it is taken off at each release.
            shop::listen(t, Parts::moduleOf(self), "touchEnd", me,
                gamelib::members::FurniScrollingSet::releaseScroller, false);
            call(t, holder, "stopTouchDrag", { number(t, strip.touchPointID()) });
            // Cleared only after stopTouchDrag has been given the id.
            strip.setTouchPointID(-1);
        } else {
            shop::listen(t, Parts::moduleOf(self), "mouseUp", me,
                gamelib::members::FurniScrollingSet::releaseScroller, false);
            call(t, holder, "stopDrag");
        }
        // A tap chooses the cell under the finger.
        if (std::fabs(Parts::holderX(self) - strip.clickX()) < strip.clickThreshold()
            && !strip.didMoveScroller()) {
            // A finger's release point is the event's; a touch need not move
            // the stage's mouse.
            Atom x = get(t, holder, "mouseX"), y = get(t, holder, "mouseY");
            // Without an event, as a forced release may come, the mouse position read above
            // stands.
            if (touches && p_event) {
                const double sx = shop::numberAt(t, p_event->toAtom(), "stageX");
                const double sy = shop::numberAt(t, p_event->toAtom(), "stageY");
                // An event without usable coordinates also falls back on the mouse position.
                if (std::isfinite(sx) && std::isfinite(sy)) {
                    // selectNearestThumb takes places inside the holder, the same space as mouseX
                    // and mouseY, so the stage position is converted.
                    const Atom local = call(t, holder, "globalToLocal",
                        { construct(t, "vexa.geom.Point", { number(t, sx), number(t, sy) }) });
                    x = get(t, local, "x");
                    y = get(t, local, "y");
                }
            }
            call(t, me, gamelib::members::FurniScrollingSet::selectNearestThumb, { x, y });
            // A tap on a moving strip slows it without stopping it dead: a speed of 2 becomes 0.5.
            // The return then skips the stop below.
            strip.setScrollSpeed(strip.scrollSpeed() * 0.25);
            return;
        }
        // A slow release stops; a fast one coasts.
        if (std::fabs(strip.scrollSpeed()) <= 3) {
            strip.setScrollSpeed(0);
            strip.setLastScrollX(Parts::holderX(self));
            call(t, me, gamelib::members::FurniScrollingSet::stoppedScrolling);
        }
    });
}

// Finds the cell for a point inside the holder, moves the selection to it and reports it through
// selectedThumb.
void FurniScrollingSet_selectNearestThumb(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    using namespace furnistrip;
    Toplevel* t = self->toplevel();
    guarded([&] {
        // The test given to nearestPanel picks out entries that read "disabled". A result of -1
        // means no cell was found; then nothing is selected and no sound plays.
        const double best = Parts::nearestPanel(self, p_x, p_y,
            [&](double item) { return shop::textOf(t, Parts::entryAt(self, item)) == "disabled"; });
        if (best == -1)
            return;
        shop::playSound(t, Parts::moduleOf(self), "buttonclick.wav");
        Parts::selectOnly(self, best, [&](double panel) {
            call(t, self->toAtom(), gamelib::members::FurniScrollingSet::selectedThumb, { number(t, panel) });
        });
    });
}

// Turns a cell number into its item's tag and sends that tag, with the furniture type, as an
// "eventFurni" event.
void FurniScrollingSet_selectedThumb(ScriptObject* self, double p_panel, MethodEnv*)
{
    using namespace furnistrip;
    Toplevel* t = self->toplevel();
    // Written as a negation so that NaN is turned away along with numbers outside the pool.
    if (!(p_panel >= 0 && p_panel < Parts::panelCount(self)))
        return;
    const double item = Parts::itemOf(self, uint32_t(p_panel));
    // An empty cell has no tag to announce.
    if (item == -1 || !Parts::isItem(self, item))
        return;
    const Atom tag = Parts::entryAt(self, item);
    logDebug(t, join(t, { textAtom(t, "CLICKED "), tag }));
    const Atom event = construct(t, "verodIred.events.StringEvent",
        { textAtom(t, "eventFurni"), kFalseAtom, kFalseAtom, t->core()->atomToString(tag)->toAtom(),
            shop::orNull(Strip(self).furniType()) });
    // Sent from the API helper and not from the strip, so listeners need no reference to this
    // object.
    call(t, get(t, Parts::moduleOf(self), gamelib::members::GameModule::apiHelper), "dispatchEvent",
        { event });
}

// One ordinary scrolling step; the forced kind is run by setupScreen.
void FurniScrollingSet_updateScreen(ScriptObject* self, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::FurniScrollingSet::updateScrolling,
        { kFalseAtom });
}

// Moves the holder, or follows it while it is dragged, and then wraps the cells that left the
// view.
void FurniScrollingSet_updateScrolling(ScriptObject* self, bool p_force, MethodEnv*)
{
    using namespace furnistrip;
    Strip strip(self);
    // Before the strip is built there is nothing to move, and the holder's place cannot be read.
    if (!strip.thumbs() || !strip.holder())
        return;
    const double x = Parts::holderX(self);
    // During a drag the player moves the holder, so its place is only read here; writing it would
    // work against the drag.
    if (strip.isScrolling()) {
        game::scrollingrow::followDrag(strip, x);
    } else {
        // coast comes first because it may change the speed that the next line adds to the
        // holder's place.
        if (game::scrollingrow::coast(strip))
            call(self->toplevel(), self->toAtom(), gamelib::members::FurniScrollingSet::stoppedScrolling);
        Parts::setHolderX(self, std::clamp(x + strip.scrollSpeed(), strip.boundsLeft(), strip.boundsRight()));
    }
    // After the move, as recycle judges each cell by the holder's new place and by the sign of the
    // speed.
    recycle(self, p_force);
}

// Empty, but releaseScroller and updateScrolling call it by name when the strip comes to rest, so
// it has to exist.
void FurniScrollingSet_stoppedScrolling(ScriptObject*, MethodEnv*)
{
}

// Fills one cell from the item that panelIndexes gives it. It is called whenever a cell gets
// another item, and p_keepDeselected draws the cell without the highlight even if its item is
// selected.
void FurniScrollingSet_updatePanel(ScriptObject* self, double p_panel, bool p_keepDeselected, MethodEnv*)
{
    using namespace furnistrip;
    Toplevel* t = self->toplevel();
    Strip strip(self);
    // The second test is negated so that NaN is refused too.
    if (p_panel < 0 || !(p_panel < Parts::panelCount(self)))
        return;
    ScriptObject* cell = Parts::cellAt(self, uint32_t(p_panel));
    const double item = Parts::itemOf(self, uint32_t(p_panel));
    if (!Parts::isItem(self, item)) {
        // An empty cell gets a null picture and a null record, so it does not keep showing the
        // item it had before.
        call(t, cell->toAtom(), gamelib::members::any::updateContent,
            { kNullAtom, kNullAtom, number(t, item), kFalseAtom, number(t, 0), number(t, 0), kFalseAtom });
        return;
    }
    const Atom tag = Parts::entryAt(self, item);
    const Atom module = Parts::moduleOf(self);
    const Atom gameData = get(t, module, gamelib::members::GameModule::gameData);
    // The month of the piece's holiday theme.
    const Atom furni = call(t, gameData, gamelib::members::GameData::getFurniFromTag, { tag });
    // Stays 0 for a tag without a furniture record, and also when indexOf finds no theme (-1) or
    // finds it at place 0. A theme at place 10 gives 10.
    double theme = 0;
    if (!atomIsNullOrUndefined(furni)) {
        const double at = shop::numberOf(t,
            call(t, get(t, gameData, gamelib::members::GameData::themeTagsPerMonth), "indexOf",
                { get(t, furni, gamelib::members::any::theme) }));
        theme = at > 0 ? at : 0;
    }
    // A cell that already shows the tag keeps its picture.
    Atom picture = kNullAtom;
    const Atom data = Cell(cell).data();
    // The sku in the cell's record tells which tag its picture was made for. Pictures are thus
    // made only when the tag differs, while the amount, highlight and mark are worked out again
    // each time.
    if (!atomIsNullOrUndefined(data)
        && shop::textOf(t, get(t, data, gamelib::members::StickerData::sku)) == shop::textOf(t, tag)
        && Cell(cell).content()) {
        picture = Cell(cell).content()->toAtom();
        logDebug(t, join(t, { textAtom(t, "(Reuse thumb for "), tag, textAtom(t, ")") }));
    } else {
        picture = call(t, gameData, gamelib::members::GameData::generateFurniThumbBitmap,
            { tag, number(t, 32), number(t, 32), number(t, 54), number(t, 54) });
        logDebug(t, join(t, { textAtom(t, "(NEW thumb for "), tag, textAtom(t, ")") }));
    }
    // How many of the item the player owns.
    const Atom amount = call(t, get(t, module, gamelib::members::GameModule::userData),
        gamelib::members::UserData::getFurniAmount,
        { atomIsNullOrUndefined(furni) ? tag : get(t, furni, gamelib::members::FurniData::tag), kFalseAtom });
    // A new record for each fill, so cells never share one; its sku is what the check for reuse
    // above looks for.
    const Atom record = construct(t, "Object");
    set(t, record, gamelib::members::StickerData::sku, tag);
    // The cell shows the item.
    call(t, cell->toAtom(), gamelib::members::any::updateContent,
        { picture, record, number(t, item),
            shop::boolAtom(item == strip.selectedPanelIndex() && !p_keepDeselected), number(t, theme), amount,
            shop::boolAtom(isCurrent(self, tag)) });
}

// Puts a new list under the cells without moving them: the lowest item shown keeps its place, and
// the other cells are numbered from it.
void FurniScrollingSet_updateAfterInventoryChange(ScriptObject* self, ArrayObject* p_newArray, MethodEnv*)
{
    using namespace furnistrip;
    Toplevel* t = self->toplevel();
    Strip strip(self);
    // The row takes the new list.
    const double oldLength = Parts::itemCount(self);
    log(t,
        "---- Update After Inventory Change.  Old Working Array Length: " + shown(t, oldLength)
            + ".  New Length: " + shown(t, p_newArray ? p_newArray->getLength() : 0));
    // Stored even when there are no cells yet, so a strip built later starts with the new list.
    strip.setWorkingArray(p_newArray);
    if (!strip.thumbs())
        return;
    // The lowest item shown, and the place of its leftmost cell.
    const std::vector<scrollingcells::Sorter> sorters = Parts::sortedByPlace(self);
    // from is a place counted from the left, not a cell number. If the cells show 8, 9, 0, 1, 2,
    // 3, 4, the lowest is 0 and from is 2.
    double lowest = -1, from = 0;
    for (uint32_t j = 0; j < sorters.size(); ++j) {
        const double item = Parts::itemOf(self, uint32_t(sorters[j].idx));
        if (item != -1 && (lowest == -1 || item < lowest)) {
            lowest = item;
            from = j;
        }
    }
    log(t, "Item Index Lowest Used: " + shown(t, lowest));
    // The panel number of the fourth record, as the strip always did.
    if (lowest == -1) {
        lowest = 0;
        from = sorters.size() > 3 ? sorters[3].idx : 0;
        log(t, "(Empty, set to something)");
    }
    // The cells from the left continue the list from there.
    for (uint32_t k = 0; k < sorters.size(); ++k) {
        // Continues that example: with 11 items in the new list the first two cells get -2 and -1,
        // wrapped to 9 and 10, and the third keeps 0.
        const double item = wrapped(self, lowest + (double(k) - from));
        // k is the place on screen and idx the cell's number; the two part ways as soon as cells
        // have wrapped.
        const uint32_t panel = uint32_t(sorters[k].idx);
        Parts::setItemOf(self, panel, item);
        redraw(self, panel);
    }
}

// Refreshes only the mark for the wallpaper or flooring in use, leaving pictures, amounts and
// highlight as they are, so it costs less than redrawing each cell.
void FurniScrollingSet_updateCurrentWallFloor(ScriptObject* self, MethodEnv*)
{
    using namespace furnistrip;
    Toplevel* t = self->toplevel();
    for (uint32_t i = 0; i < Parts::panelCount(self); ++i) {
        const double item = Parts::itemOf(self, i);
        if (Parts::isItem(self, item))
            call(t, Parts::cellAt(self, i)->toAtom(), gamelib::members::FurniScrollingThumb::updateIsCurrent,
                { shop::boolAtom(isCurrent(self, Parts::entryAt(self, item))) });
    }
}

// Takes off the listeners and ends a drag that may still be running, since the strip can be
// destroyed while a finger holds it. Each part is tested first because setup may not have made it.
void FurniScrollingSet_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace furnistrip;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Strip strip(self);
    guarded([&] {
        const bool touches = multiTouch(self);
        if (strip.clip())
            shop::listen(t, Parts::clipOf(self), touches ? "touchBegin" : "mouseDown", me,
                gamelib::members::FurniScrollingSet::clickScroller, false);
        if (strip.gameObj())
            shop::listen(t, Parts::moduleOf(self), touches ? "touchEnd" : "mouseUp", me,
                gamelib::members::FurniScrollingSet::releaseScroller, false);
        if (strip.holder()) {
            if (touches)
                call(t, Parts::holderOf(self), "stopTouchDrag", { number(t, strip.touchPointID()) });
            else
                call(t, Parts::holderOf(self), "stopDrag");
        }
    });
    // Last, because the steps above still need the clip and the holder.
    Parts::destroyCells(self);
}

// Orders two sorter records by index, for script code that sorts them; the functions here get
// their order from sortedByPlace.
double FurniScrollingSet_sortByIndex(ScriptObject* self, Atom p_a, Atom p_b, MethodEnv*)
{
    return shop::compareRecordsByIndex(self->toplevel(), p_a, p_b);
}

// The same for the records' places on screen.
double FurniScrollingSet_sortByX(ScriptObject* self, Atom p_a, Atom p_b, MethodEnv*)
{
    return shop::compareRecordsByPlace(self->toplevel(), p_a, p_b);
}

} // namespace tvmplus
