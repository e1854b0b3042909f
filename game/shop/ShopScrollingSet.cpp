// game/shop/ShopScrollingSet.cpp: the shop's scrolling row. A pool of
// cells, one column more than fills the view, moves with holder; a cell
// that leaves one end wraps to the other and is redrawn for its new item,
// so pictures are made once per wrap, never per frame. The row is driven by
// frames, not a clock: speeds are pixels per frame.
//
// Invariants: panelIndexes[i] is the item that cell i shows (out of the
// working array: an empty cell); the cells' items are numPanels apart
// across a wrap, so every item in view has exactly one cell.
#include "gen/game/ShopScrollingSet.h"
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/core/ScrollingRow.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ScrollingCells.h"
#include "game/shop/ShopParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/ShopScrollingThumb.h"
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

namespace shoprow {

using Row = gamelib::ShopScrollingSetSlotsAccess<>;
using Cell = gamelib::ShopScrollingThumbSlotsAccess<>;

using Parts = scrollingcells::Cells<Row, Cell>;
using scrollingcells::log;
using scrollingcells::shown;

// The working array's entry at item, as a string ("disabled" entries are
// never centred).
std::string entryText(ScriptObject* self, double item)
{
    return shop::textOf(self->toplevel(), Parts::entryAt(self, item));
}

// The call goes through the script object by member name, so a subclass's updatePanel runs
// although the one in this file is empty. The false argument is p_keepDeselected, so a cell that
// shows the selected item is drawn as selected.
void redraw(ScriptObject* self, uint32_t panel)
{
    Toplevel* t = self->toplevel();
    call(
        t, self->toAtom(), gamelib::members::ShopScrollingSet::updatePanel, { number(t, panel), kFalseAtom });
}

void stopped(ScriptObject* self)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::ShopScrollingSet::stoppedScrolling);
}

// Each frame, cells that left one end move to the other, visited
// from the end they move toward, each at most once.
void recycle(ScriptObject* self, bool force)
{
    Toplevel* t = self->toplevel();
    Row row(self);
    // The order is taken once, before any cell moves, and the loop then works from these records,
    // so placing a cell at the other end can't bring it round again in the same call.
    std::vector<scrollingcells::Sorter> sorters = Parts::sortedByPlace(self);
    const double speed = row.scrollSpeed();
    if (speed > 0)
        std::reverse(sorters.begin(), sorters.end());
    // This is the width of the whole pool: with 10 cells, 2 to a column and 80 pixels between
    // columns it is 5 * 80 = 400. Moving a cell by exactly this keeps the columns evenly spaced
    // across the wrap.
    const double shift = std::floor(row.numPanels() / row.panelsPerColumn()) * row.panelSpacingX();
    const double offset = Parts::holderX(self) + shop::numberAt(t, Parts::clipOf(self), "x");
    for (const scrollingcells::Sorter& each : sorters) {
        const uint32_t panel = uint32_t(each.idx);
        ScriptObject* cell = Parts::cellAt(self, panel);
        const double left = Cell(cell).x() + offset;
        double direction = 0;
        // A positive speed moves the row right, so cells at or past the right edge go back to the
        // left end. Force makes the same test at any speed, which matters when the holder was
        // placed directly and the speed is 0. The left test needs a negative speed and waits until
        // a whole column width is out of view. At speed 0 without force nothing wraps.
        if ((speed > 0 || force) && left >= row.viewWidth())
            direction = -1;
        else if (speed < 0 && left <= -row.panelSpacingX())
            direction = 1;
        if (direction == 0)
            continue;
        const double old = Parts::itemOf(self, panel);
        // The new item may lie outside the list, and that is allowed: item 1 sent left in a pool
        // of 10 becomes -9, which the subclasses draw as an empty cell. A later wrap to the right
        // brings it back to 1.
        const double item = old + direction * row.numPanels();
        Parts::setItemOf(self, panel, item);
        // std::fmod keeps the sign of the item, so the row is lifted back into range: with 2 to a
        // column, -9 gives -1 and then row 1, the same row that item 1 has.
        double rowOf = std::fmod(item, row.panelsPerColumn());
        if (rowOf < 0)
            rowOf += row.panelsPerColumn();
        Parts::placeCell(
            self, cell, Cell(cell).x() + direction * shift, row.panelStartY() + rowOf * row.panelSpacingY());
        log(t,
            "Panel " + shown(t, panel)
                + (direction < 0 ? " OFF RIGHT: Switch from " : " OFF LEFT: Switch from ") + shown(t, old)
                + " to " + shown(t, item));
        // This must follow setItemOf, because the subclasses' updatePanel looks up the item to
        // draw in panelIndexes.
        redraw(self, panel);
    }
}

} // namespace shoprow

// The fields have to be stored before the last call, since setupScreen reads the sizes, paddings,
// list and start index and draws each cell through the subclass. selectedPanelIndex is compared
// with item numbers, not cell numbers, and keeps the requested start even when setupScreen resets
// startingIndex to 0.
void ShopScrollingSet_construct(ScriptObject* self, MovieClipObject* p_gameObj, MovieClipObject* p_container,
    ArrayObject* p_workingArray, double p_startingIndex, double p_viewWidth, double p_viewHeight,
    double p_paddingLeft, double p_paddingRight, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    shoprow::Row row(self);
    row.setGameObj(p_gameObj);
    row.setContainer(p_container);
    row.setWorkingArray(p_workingArray);
    row.setStartingIndex(p_startingIndex);
    row.setSelectedPanelIndex(p_startingIndex);
    row.setViewWidth(p_viewWidth);
    row.setViewHeight(p_viewHeight);
    row.setPaddingLeft(p_paddingLeft);
    row.setPaddingRight(p_paddingRight);
    call(self->toplevel(), self->toAtom(), gamelib::members::ShopScrollingSet::setupScreen);
}

// Builds the row in a fixed order: clips, bounds, start offset, pool size, cells, then their
// items. After that it makes sure something is centred, adjusts the bounds for short and empty
// lists, and listens for presses last.
void ShopScrollingSet_setupScreen(ScriptObject* self, MethodEnv*)
{
    using namespace shoprow;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Row row(self);
    // The white area that catches presses, and the cells' holder.
    const Atom clip = Parts::makeClips(self, 0xFFFFFF);
    shop::setNumber(t, clip, "x", 0);
    shop::setNumber(t, clip, "y", 0);
    // The bounds of holder.x.
    const double n = Parts::itemCount(self);
    const double spacing = row.panelSpacingX();
    // The left bound is the most negative holder position, where the last column is in view. For
    // 20 items, 2 to a column, a 300 pixel view, spacing 80, panelStartX 10 and thumbSize 74 it is
    // 300 - 800 - 20 + 6 = -514. The minimum with 0 keeps a list that fits from getting a left
    // bound to the right of its resting place.
    row.setBoundsLeft(std::min(0.0,
        row.viewWidth() - std::ceil(n / row.panelsPerColumn()) * spacing - 2 * row.panelStartX()
            + (spacing - row.thumbSize())));
    row.setBoundsRight(0);
    // Both paddings widen the range of travel: the left one lowers boundsLeft and the right one
    // raises boundsRight above 0.
    row.setBoundsLeft(row.boundsLeft() - row.paddingLeft());
    row.setBoundsRight(row.boundsRight() + row.paddingRight());
    // The thumbnails start empty.
    row.setThumbs(objectOf(newVectorOf(t, "verodIred.models.ShopScrollingThumb")));
    row.setPanelIndexes(objectOf(newVectorOf(t, "int")));
    row.setSorters(objectOf(newVectorOf(t, "Object")));
    // A start item beyond the view left-aligns the row on its column.
    const double start = row.startingIndex();
    const double column = std::floor(std::max(0.0, start) / row.panelsPerColumn());
    // This is where the start item would sit with the holder at 0. With 2 to a column, spacing 80
    // and panelStartX 10, item 9 is in column 4 at 330, beyond 300 - 80 = 220, so the offset
    // becomes 320. Item 5 would be at 170, so the row opens from item 0 instead.
    const double at = row.panelStartX() + std::floor(start / row.panelsPerColumn()) * spacing;
    double offset = 0;
    if (at > row.viewWidth() - spacing) {
        offset = column * spacing;
        log(t, "Starting item is off-screen, left-align so the starting item is highlighted.");
    } else {
        log(t,
            "Starting Index is " + shown(t, start) + ", would be at " + shown(t, at)
                + ", that'd be onscreen so set this at 0.");
        row.setStartingIndex(0);
    }
    if (row.boundsLeft() == row.boundsRight())
        offset = 0;
    // The holder moves left by the same offset that is added to each cell's x below, so the two
    // cancel on screen: a first cell at 330 in a holder at -320 appears at 10.
    Parts::setHolderX(self, -offset);
    // One spare column.
    row.setNumPanels((std::ceil(row.viewWidth() / spacing) + 1) * row.panelsPerColumn());
    // The pool is whole columns: a 300 pixel view with spacing 80 needs 4 columns, and one more
    // makes 5, or 10 cells at 2 to a column. Because the count is a multiple of panelsPerColumn, a
    // wrapped item keeps its row.
    log(t, "(Need " + shown(t, row.numPanels()) + " panels to fill " + shown(t, row.viewWidth()) + ")");
    // The cells, empty and unselected.
    const uint32_t panels = uint32_t(row.numPanels());
    for (uint32_t i = 0; i < panels; ++i) {
        // Cells fill downwards first and then to the right: with 2 to a column, cell 5 is in
        // column 2, row 1.
        const double col = std::floor(i / row.panelsPerColumn());
        const double r = std::fmod(double(i), row.panelsPerColumn());
        const double x = offset + row.panelStartX() + col * spacing;
        const double y = row.panelStartY() + r * row.panelSpacingY();
        Parts::addCell(self, "verodIred.models.ShopScrollingThumb", i, x, y);
    }
    // Each cell shows its item.
    const double first
        = std::floor(std::max(0.0, row.startingIndex()) / row.panelsPerColumn()) * row.panelsPerColumn();
    // The first item is rounded down to the top of its column, so cell rows and item rows agree: a
    // start of 9 with 2 to a column fills the cells from item 8. Each index is stored before its
    // redraw, which reads it.
    for (uint32_t i = 0; i < panels; ++i) {
        Parts::setItemOf(self, i, first + i);
        redraw(self, i);
    }
    // With nothing at the middle, the last cell that shows an item is
    // brought there.
    if (shop::numberOf(t, call(t, me, gamelib::members::ShopScrollingSet::getCenteredPanelItemIndex)) == -1
        && n > 0) {
        log(t,
            "Nothing is centered, need to move the scroller.  Current Holder X is "
                + shown(t, Parts::holderX(self)));
        // The decrement sits in the test so that the unsigned counter visits panels - 1 down to 0
        // and ends without wrapping round.
        for (uint32_t i = panels; i-- > 0;) {
            if (!Parts::isItem(self, Parts::itemOf(self, i)))
                continue;
            // Solves for the holder position that puts the cell's middle on the view's middle: for
            // a 300 pixel view, a cell at 90 and a thumbSize of 74, that is 150 - 127 = 23, which
            // the next line then limits to the bounds.
            double x = std::round(
                row.viewWidth() * 0.5 - (Cell(Parts::cellAt(self, i)).x() + row.thumbSize() * 0.5));
            // std::clamp requires its lower limit not to exceed the upper one, hence the maximum
            // in the last argument.
            x = std::clamp(x, row.boundsLeft(), std::max(row.boundsLeft(), row.boundsRight()));
            Parts::setHolderX(self, x);
            log(t, "--- Moved Holder to " + shown(t, x) + ", to center on item " + shown(t, i));
            // Force is needed here because the holder was set directly: without a speed, recycle
            // would not wrap the cells that now lie past the right edge.
            call(t, me, gamelib::members::ShopScrollingSet::updateScrolling, { kTrueAtom });
            log(t, "--- > " + shown(t, Parts::holderX(self)));
            break;
        }
    }
    // A short list's last item may come to where the first starts.
    if (n < row.numPanels()) {
        // With right bound 0, spacing 80 and 3 items this gives -160, the distance from the first
        // item to the third when each has its own column. It replaces the bound worked out from
        // the view width.
        const double restricted = row.boundsRight() - spacing * (n - 1);
        log(t, "Restrict bounds from " + shown(t, row.boundsLeft()) + " to " + shown(t, restricted));
        row.setBoundsLeft(restricted);
    }
    // An empty row does not scroll.
    if (n == 0) {
        // This has to come after the short-list step, which for no items would put the left bound
        // one spacing to the right of the right bound.
        row.setBoundsLeft(0);
        row.setBoundsRight(0);
    }
    // The scroll arrows.
    if (Parts::holderX(self) < row.boundsLeft())
        call(t, me, gamelib::members::ShopScrollingSet::updateScrolling, { kTrueAtom });
    // An empty row never takes a press.
    if (n > 0)
        shop::listen(t, clip, shop::kPress, me, gamelib::members::ShopScrollingSet::clickScroller, true);
}

// Starts a drag unless one is running, scrolling is disabled or the list is empty. clickX is kept
// to tell a tap from a drag on release, and lastScrollX is set to the same place so that the first
// dragged frame measures its move from here.
void ShopScrollingSet_clickScroller(ScriptObject* self, MouseEventObject*, MethodEnv*)
{
    using namespace shoprow;
    Toplevel* t = self->toplevel();
    Row row(self);
    if (row.isScrolling() || row.isScrollingDisabled() || Parts::itemCount(self) == 0)
        return;
    const double x = Parts::holderX(self);
    row.setClickX(x);
    row.setLastScrollX(x);
    row.setIsScrolling(true);
    row.setDidMoveScroller(false);
    const Atom holder = Parts::holderOf(self);
    // The rectangle has no height, so the holder can slide between the two bounds but its y stays
    // fixed. The false passed to startDrag keeps the grabbed point under the pointer instead of
    // centring the holder on it.
    const Atom bounds = construct(t, "vexa.geom.Rectangle",
        { number(t, row.boundsLeft()), get(t, holder, "y"), number(t, row.boundsRight() - row.boundsLeft()),
            number(t, 0) });
    call(t, holder, "startDrag", { kFalseAtom, bounds });
    // The release is heard on the module rather than on the row's clip, so a drag can also end off
    // the row. releaseScroller removes this listener again.
    shop::listen(t, Parts::moduleOf(self), "mouseUp", self->toAtom(),
        gamelib::members::ShopScrollingSet::releaseScroller, true);
}

// Ends a drag in one of three ways: a tap, a fast release that coasts on, or a full stop with
// stoppedScrolling called at once. A forced release skips the first two. It can also be called
// when no drag is running, as disableScrolling does.
void ShopScrollingSet_releaseScroller(ScriptObject* self, MouseEventObject*, bool p_forced, MethodEnv*)
{
    using namespace shoprow;
    Toplevel* t = self->toplevel();
    Row row(self);
    // From here on updateScrolling takes its coasting branch instead of following the pointer.
    row.setIsScrolling(false);
    if (row.gameObj())
        shop::listen(t, Parts::moduleOf(self), "mouseUp", self->toAtom(),
            gamelib::members::ShopScrollingSet::releaseScroller, false);
    if (row.holder())
        call(t, Parts::holderOf(self), "stopDrag");
    if (!p_forced) {
        // A tap coasts out its small remainder and selects nothing.
        if (std::fabs(Parts::holderX(self) - row.clickX()) < row.clickThreshold() && !row.didMoveScroller()) {
            row.setScrollSpeed(row.scrollSpeed() * 0.25);
            return;
        }
        // Above 3 pixels a frame the row keeps its speed, and updateScrolling reports the stop
        // later. At 3 or below it stops here.
        if (std::fabs(row.scrollSpeed()) > 3)
            return;
    }
    row.setScrollSpeed(0);
    if (row.holder())
        row.setLastScrollX(Parts::holderX(self));
    stopped(self);
}

// Returns an item number, or -1 when no usable cell is near the middle, and may also change the
// selection. The middle is taken in the holder's coordinates: a 300 pixel view with the holder at
// -200 gives 350, so a cell at 330 with thumbSize 74 is 17 away.
double ShopScrollingSet_getCenteredPanelItemIndex(ScriptObject* self, MethodEnv*)
{
    using namespace shoprow;
    Row row(self);
    double best = -1;
    double bestDistance = 999999;
    const uint32_t n = Parts::panelCount(self);
    const double middle = row.viewWidth() * 0.5 - Parts::holderX(self);
    for (uint32_t i = 0; i < n; ++i) {
        ScriptObject* cell = Parts::cellAt(self, i);
        if (!cell)
            continue;
        const double distance = std::fabs(middle - (Cell(cell).x() + row.thumbSize() * 0.5));
        const double item = Parts::itemOf(self, i);
        // A cell counts only within half a column spacing of the middle. The strict comparison
        // keeps the earlier cell on a tie, as between cells of one column. isItem comes before
        // entryText so that the list is read only for an item that is in it.
        if (distance < bestDistance && distance <= row.panelSpacingX() * 0.5 && Parts::isItem(self, item)
            && entryText(self, item) != "disabled") {
            best = i;
            bestDistance = distance;
        }
    }
    const double bestItem = best == -1 ? -1 : Parts::itemOf(self, uint32_t(best));
    // best is a cell number while bestItem is an item number, and only the item is compared with
    // the selection. The empty callback means that scrolling an item to the middle does not call
    // selectedThumb.
    if (bestItem != row.selectedPanelIndex())
        Parts::selectOnly(self, best, [](double) {});
    return bestItem;
}

// p_panel is a cell number, not an item number. selectedThumb is called here directly, once, after
// the empty callback.
void ShopScrollingSet_selectCenteredIndex(ScriptObject* self, double p_panel, MethodEnv*)
{
    using namespace shoprow;
    Toplevel* t = self->toplevel();
    Parts::selectOnly(self, p_panel, [](double) {});
    call(t, self->toAtom(), gamelib::members::ShopScrollingSet::selectedThumb, { number(t, p_panel) });
}

void ShopScrollingSet_selectNearestThumb(ScriptObject* self, double p_x, double p_y, MethodEnv*)
{
    using namespace shoprow;
    Toplevel* t = self->toplevel();
    guarded([&] {
        const double best = Parts::nearestPanel(
            self, p_x, p_y, [&](double item) { return entryText(self, item) == "disabled"; });
        // This return leaves only the guarded lambda. With no cell found there is no click sound
        // and the selection stays as it was.
        if (best == -1)
            return;
        shop::playSound(t, Parts::moduleOf(self), "buttonclick.wav");
        Parts::selectOnly(self, best, [&](double panel) {
            call(t, self->toAtom(), gamelib::members::ShopScrollingSet::selectedThumb, { number(t, panel) });
        });
    });
}

// An empty hook: the furniture, upgrade and clothing rows replace it to log the chosen item.
void ShopScrollingSet_selectedThumb(ScriptObject*, double, MethodEnv*)
{
}

// The ordinary step, without force: a row at rest wraps no cells.
void ShopScrollingSet_updateScreen(ScriptObject* self, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::ShopScrollingSet::updateScrolling,
        { kFalseAtom });
}

// Moves the row one step and then wraps the cells. The order matters, as recycle judges each cell
// by the holder's new position and takes the direction from the speed left here.
void ShopScrollingSet_updateScrolling(ScriptObject* self, bool p_force, MethodEnv*)
{
    using namespace shoprow;
    Row row(self);
    if (!row.thumbs() || !row.holder())
        return;
    const double x = Parts::holderX(self);
    // While dragging, the speed is the last frame's move.
    if (row.isScrolling()) {
        game::scrollingrow::followDrag(row, x);
    } else {
        // Coasting, capped and decaying.
        if (game::scrollingrow::coast(row))
            stopped(self);
        // No bounce and no snap; a bound stops the row.
        const double moved = x + row.scrollSpeed();
        Parts::setHolderX(self, moved);
        // The position is read back so that the bounds are tested against where the holder now is.
        // Resting exactly on a bound passes both tests, so stoppedScrolling is not called again
        // from here each frame.
        const double now = Parts::holderX(self);
        if (now > row.boundsRight()) {
            Parts::setHolderX(self, row.boundsRight());
            row.setScrollSpeed(0);
            stopped(self);
        } else if (now < row.boundsLeft()) {
            Parts::setHolderX(self, row.boundsLeft());
            row.setScrollSpeed(0);
            stopped(self);
        }
    }
    recycle(self, p_force);
}

// Gives 0 at the right bound, where the list begins, and 1 at the left bound: with bounds of -480
// and 20, a holder at -230 gives -250 / -500 = 0.5. Equal bounds return 0 first, which avoids
// dividing by zero.
double ShopScrollingSet_getPercent(ScriptObject* self, MethodEnv*)
{
    using namespace shoprow;
    Row row(self);
    if (row.boundsLeft() == 0 || row.boundsLeft() == row.boundsRight())
        return 0;
    return std::clamp(
        (Parts::holderX(self) - row.boundsRight()) / (row.boundsLeft() - row.boundsRight()), 0.0, 1.0);
}

void ShopScrollingSet_stoppedScrolling(ScriptObject*, MethodEnv*)
{
}

// An empty hook that subclasses replace to draw one cell. The number is the cell's place in the
// pool, not the item's place in the list.
void ShopScrollingSet_updatePanel(ScriptObject*, double, bool, MethodEnv*)
{
}

// The first cell showing the item is redrawn; the subclass reads colours
// and ownership afresh.
void ShopScrollingSet_updatePanelColors(ScriptObject* self, double p_item, MethodEnv*)
{
    using namespace shoprow;
    // An item has at most one cell, so the search can end at the first match. If no cell shows the
    // item nothing is drawn now, and it is drawn afresh when a wrap brings it in.
    const uint32_t n = Parts::panelCount(self);
    for (uint32_t i = 0; i < n; ++i)
        if (Parts::itemOf(self, i) == p_item) {
            redraw(self, i);
            return;
        }
}

// Stores nothing about ownership itself. The cell is redrawn from the user data, so that has to be
// updated before this call.
void ShopScrollingSet_setOwned(ScriptObject* self, double p_item, MethodEnv* env)
{
    ShopScrollingSet_updatePanelColors(self, p_item, env);
}

void ShopScrollingSet_updatePanelsForGender(ScriptObject*, String*, MethodEnv*)
{
}

// The forced release ends a running drag, sets the speed to 0 and calls stoppedScrolling, even
// when nothing was moving. The flag then makes clickScroller ignore presses; updateScrolling does
// not look at it.
void ShopScrollingSet_disableScrolling(ScriptObject* self, MethodEnv*)
{
    call(self->toplevel(), self->toAtom(), gamelib::members::ShopScrollingSet::releaseScroller,
        { kNullAtom, kTrueAtom });
    shoprow::Row(self).setIsScrollingDisabled(true);
}

void ShopScrollingSet_enableScrolling(ScriptObject* self, MethodEnv*)
{
    shoprow::Row(self).setIsScrollingDisabled(false);
}

// Both listeners are removed before the cells go, the mouseUp one too, since the row may be
// destroyed in the middle of a drag and the module would still hold it.
void ShopScrollingSet_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace shoprow;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    Row row(self);
    if (row.clip())
        shop::listen(t, Parts::clipOf(self), shop::kPress, me,
            gamelib::members::ShopScrollingSet::clickScroller, false);
    if (row.gameObj())
        shop::listen(t, Parts::moduleOf(self), "mouseUp", me,
            gamelib::members::ShopScrollingSet::releaseScroller, false);
    Parts::destroyCells(self);
}

double ShopScrollingSet_sortByIndex(ScriptObject* self, Atom p_a, Atom p_b, MethodEnv*)
{
    return shop::compareRecordsByIndex(self->toplevel(), p_a, p_b);
}

double ShopScrollingSet_sortByX(ScriptObject* self, Atom p_a, Atom p_b, MethodEnv*)
{
    return shop::compareRecordsByPlace(self->toplevel(), p_a, p_b);
}

} // namespace tvmplus
