// game/shop/ScrollingCells.h: what the shop's scrolling row and the lobby
// editor's inventory strip share: a pool of cells moved with a holder clip
// inside a clip that catches presses, each cell showing the item of its
// panelIndexes entry, and a sorter record per cell that keeps the cells in
// their order on screen. Over the row's own slots (Row) and its cells'
// (Cell); the two rows differ in how cells wrap, bound and announce, which
// stays with each.
#pragma once

#include "game/core/GameLog.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ShopParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tvmplus::game::scrollingcells {

inline Atom atomOf(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

inline void log(Toplevel* t, const std::string& line)
{
    logDebug(t, text(t, line));
}

inline std::string shown(Toplevel* t, double value)
{
    return shop::textOf(t, number(t, value));
}

// A sorter record: the panel and its cell's last position.
struct Sorter {
    Atom record;
    double idx, x, y;
};

template <class Row, class Cell> struct Cells {
    static Atom holderOf(ScriptObject* self) { return atomOf(Row(self).holder()); }
    static Atom clipOf(ScriptObject* self) { return atomOf(Row(self).clip()); }
    static Atom moduleOf(ScriptObject* self) { return atomOf(Row(self).gameObj()); }

    static double itemCount(ScriptObject* self)
    {
        ArrayObject* list = Row(self).workingArray();
        return list ? double(list->getLength()) : 0;
    }
    static bool isItem(ScriptObject* self, double item) { return item >= 0 && item < itemCount(self); }
    static Atom entryAt(ScriptObject* self, double item)
    {
        return Row(self).workingArray()->getUintProperty(uint32_t(item));
    }

    static uint32_t panelCount(ScriptObject* self)
    {
        ScriptObject* thumbs = Row(self).thumbs();
        return thumbs ? lengthOf(self->toplevel(), thumbs->toAtom()) : 0;
    }
    static ScriptObject* cellAt(ScriptObject* self, uint32_t panel)
    {
        return objectOf(elementAt(self->toplevel(), atomOf(Row(self).thumbs()), panel));
    }
    static double itemOf(ScriptObject* self, uint32_t panel)
    {
        return shop::numberOf(
            self->toplevel(), elementAt(self->toplevel(), atomOf(Row(self).panelIndexes()), panel));
    }
    static void setItemOf(ScriptObject* self, uint32_t panel, double item)
    {
        Toplevel* t = self->toplevel();
        setElement(t, atomOf(Row(self).panelIndexes()), panel, number(t, item));
    }

    // The cell's stored position and its clip's.
    static void placeCell(ScriptObject* self, ScriptObject* cell, double x, double y)
    {
        Toplevel* t = self->toplevel();
        Cell(cell).setX(x);
        Cell(cell).setY(y);
        if (MovieClipObject* clip = Cell(cell).clip()) {
            shop::setNumber(t, clip->toAtom(), "x", x);
            shop::setNumber(t, clip->toAtom(), "y", y);
        }
    }

    static double holderX(ScriptObject* self)
    {
        return shop::numberAt(self->toplevel(), holderOf(self), "x");
    }
    static void setHolderX(ScriptObject* self, double x)
    {
        shop::setNumber(self->toplevel(), holderOf(self), "x", x);
    }

    // The clip that catches presses, filled in the colour over the view, and
    // the cells' holder inside it, in the container.
    static Atom makeClips(ScriptObject* self, double colour)
    {
        Toplevel* t = self->toplevel();
        Row row(self);
        const Atom clip = construct(t, "vexa.display.MovieClip");
        row.setClip(static_cast<MovieClipObject*>(objectOf(clip)));
        if (MovieClipObject* container = row.container())
            call(t, container->toAtom(), "addChild", { clip });
        const Atom graphics = get(t, clip, "graphics");
        call(t, graphics, "beginFill", { number(t, colour), number(t, 1) });
        call(t, graphics, "drawRect",
            { number(t, 0), number(t, 0), number(t, row.viewWidth()), number(t, row.viewHeight()) });
        call(t, graphics, "endFill");
        const Atom holder = construct(t, "vexa.display.MovieClip");
        row.setHolder(static_cast<MovieClipObject*>(objectOf(holder)));
        call(t, clip, "addChild", { holder });
        return clip;
    }

    // Cell i of the pool at (x, y) in the holder, empty, with its sorter.
    static void addCell(ScriptObject* self, const char* cellClass, uint32_t i, double x, double y)
    {
        Toplevel* t = self->toplevel();
        Row row(self);
        const Atom cell = construct(t, cellClass, { holderOf(self), number(t, x), number(t, y) });
        call(t, atomOf(row.thumbs()), "push", { cell });
        const Atom record = construct(t, "Object");
        set(t, record, "idx", number(t, i));
        set(t, record, "x", number(t, x));
        set(t, record, "y", number(t, y));
        call(t, atomOf(row.sorters()), "push", { record });
        call(t, atomOf(row.panelIndexes()), "push", { number(t, -1) });
    }

    // The sorter records, their positions refreshed from the cells, left
    // to right (rows top to bottom), stored back in that order.
    static std::vector<Sorter> sortedByPlace(ScriptObject* self)
    {
        Toplevel* t = self->toplevel();
        const Atom list = atomOf(Row(self).sorters());
        std::vector<Sorter> out;
        const uint32_t n = list == kNullAtom ? 0 : lengthOf(t, list);
        out.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            const Atom record = elementAt(t, list, i);
            out.push_back({ record, shop::numberAt(t, record, "idx"), 0, 0 });
        }
        std::stable_sort(
            out.begin(), out.end(), [](const Sorter& a, const Sorter& b) { return a.idx < b.idx; });
        for (Sorter& each : out) {
            ScriptObject* cell = cellAt(self, uint32_t(each.idx));
            each.x = Cell(cell).x();
            each.y = Cell(cell).y();
            shop::setNumber(t, each.record, "x", each.x);
            shop::setNumber(t, each.record, "y", each.y);
        }
        std::stable_sort(out.begin(), out.end(),
            [](const Sorter& a, const Sorter& b) { return shop::compareByPlace(a.x, a.y, b.x, b.y) < 0; });
        // The list may be all that holds the records: storing one over another
        // drops the count of a record that is stored again further on, and the
        // collector could reap it between the stores, so the records are pinned
        // where they wait.
        const VHgc::GCStackMemoryRoot waiting(t->core()->gc(), out.data(), out.size() * sizeof(Sorter));
        for (uint32_t i = 0; i < out.size(); ++i)
            setElement(t, list, i, out[i].record);
        return out;
    }

    // The panel whose cell's 60-pixel thumb centre is nearest (x, y) in the
    // holder, within half a spacing, showing an item that is not
    // disabled; -1 for none.
    static double nearestPanel(
        ScriptObject* self, double x, double y, const std::function<bool(double item)>& disabled)
    {
        double best = -1;
        double bestDistance = 999999;
        const uint32_t n = panelCount(self);
        for (uint32_t i = 0; i < n; ++i) {
            ScriptObject* cell = cellAt(self, i);
            if (!cell)
                continue;
            const double dx = x - (Cell(cell).x() + 30), dy = y - (Cell(cell).y() + 30);
            const double distance = std::sqrt(dx * dx + dy * dy);
            const double item = itemOf(self, i);
            if (distance < bestDistance && distance < Row(self).panelSpacingX() * 0.5 && isItem(self, item)
                && !disabled(item)) {
                best = i;
                bestDistance = distance;
            }
        }
        return best;
    }

    // The chosen panel's cell selected and its item the row's, every other
    // cell deselected; told gets the chosen panel.
    static void selectOnly(ScriptObject* self, double chosen, const std::function<void(double panel)>& told)
    {
        Toplevel* t = self->toplevel();
        const uint32_t n = panelCount(self);
        for (uint32_t i = 0; i < n; ++i) {
            ScriptObject* cell = cellAt(self, i);
            if (!cell)
                continue;
            if (double(i) == chosen) {
                Row(self).setSelectedPanelIndex(itemOf(self, i));
                call(t, cell->toAtom(), gamelib::members::any::selectThumb);
                told(i);
            } else {
                call(t, cell->toAtom(), gamelib::members::any::deselectThumb);
            }
        }
    }

    // The cells destroyed, the lists emptied and every reference the row
    // holds let go, its clips off the stage.
    static void destroyCells(ScriptObject* self)
    {
        Toplevel* t = self->toplevel();
        Row row(self);
        if (ScriptObject* thumbs = row.thumbs()) {
            for (uint32_t i = panelCount(self); i-- > 0;) {
                if (ScriptObject* cell = cellAt(self, i))
                    call(t, cell->toAtom(), gamelib::members::any::destroy);
                call(t, thumbs->toAtom(), "pop");
            }
        }
        for (ScriptObject* list : { row.sorters(), row.panelIndexes() })
            if (list)
                set(t, list->toAtom(), "length", number(t, 0));
        row.setThumbs(nullptr);
        row.setSorters(nullptr);
        row.setPanelIndexes(nullptr);
        row.setWorkingArray(nullptr);
        if (row.holder()) {
            const Atom holder = holderOf(self);
            shop::removeFromParent(t, holder);
            call(t, get(t, holder, "graphics"), "clear");
            row.setHolder(nullptr);
        }
        if (row.clip()) {
            shop::removeFromParent(t, clipOf(self));
            row.setClip(nullptr);
        }
        row.setContainer(nullptr);
        row.setGameObj(nullptr);
    }
};

// One cell of such a row: its clip of the row's cell symbol inside the
// row's holder, the item's picture in the clip's "thumb", the month badge.
template <class Cell> struct Thumb {
    static Atom clipOf(ScriptObject* self) { return atomOf(Cell(self).clip()); }

    // Month themes 1 to 12 show the badge; anything else hides it. Answers
    // whether it shows.
    static bool showBadge(Toplevel* t, Atom clip, double theme)
    {
        const Atom badge = get(t, clip, gamelib::members::any::theme);
        const bool shown = theme > 0 && theme < 13;
        if (shown)
            shop::gotoFrame(t, badge, theme);
        else
            call(t, badge, "stop");
        shop::show(t, badge, shown);
        return shown;
    }

    // The old picture goes unless it is the one passed again; a bitmap's
    // pixels are let go but not disposed, since the catalogue that made
    // them may keep them.
    static void dropContent(ScriptObject* self, DisplayObjectObject* keep)
    {
        Toplevel* t = self->toplevel();
        Cell cell(self);
        DisplayObjectObject* content = cell.content();
        if (!content || content == keep)
            return;
        if (dynamic_cast<BitmapObject*>(content))
            set(t, content->toAtom(), "bitmapData", kNullAtom);
        shop::removeFromParent(t, content->toAtom());
        cell.setContent(nullptr);
    }

    // The cell's clip of the symbol, stopped, taking no pointer, with the
    // picture it was made with.
    static Atom makeClip(ScriptObject* self, const char* symbol)
    {
        Toplevel* t = self->toplevel();
        Cell cell(self);
        const Atom clip = shop::newClip(t, symbol);
        cell.setClip(static_cast<MovieClipObject*>(objectOf(clip)));
        shop::takesNoPointer(t, clip);
        call(t, clip, "stop");
        if (DisplayObjectObject* content = cell.content())
            call(t, get(t, clip, "thumb"), "addChild", { content->toAtom() });
        return clip;
    }

    // The clip at the cell's place in its container.
    static void placeClip(ScriptObject* self, Atom clip)
    {
        Toplevel* t = self->toplevel();
        Cell cell(self);
        shop::setNumber(t, clip, "x", cell.x());
        shop::setNumber(t, clip, "y", cell.y());
        if (MovieClipObject* container = cell.container())
            call(t, container->toAtom(), "addChild", { clip });
    }

    static void destroy(ScriptObject* self)
    {
        Toplevel* t = self->toplevel();
        Cell cell(self);
        dropContent(self, nullptr);
        cell.setData(kNullAtom);
        shop::removeFromParent(t, clipOf(self));
        cell.setClip(nullptr);
        cell.setContainer(nullptr);
    }
};

} // namespace tvmplus::game::scrollingcells
