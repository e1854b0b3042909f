// game/shop/ShopPalette.cpp: the colour palette of a garment's slot: the
// slot's allowed colours (or the 48 main ones) in columns of four, the
// month's holiday colours in a column beside them. A choice stores the
// colour for the item in the sub-section's colour set, lets following slots
// follow, re-tints the item's cell, and the next frame names the item anew.
#include "game/core/GameLog.h"
#include "game/core/ScriptGuards.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ShopScreenParts.h"
#include "gen/game/GameMembers.h"
#include "player/events/natives/InputEventObjects.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cmath>
#include <string>

namespace tvmplus {

using namespace game;

namespace shoppalette {

// The pitch of the main grid in both directions. showColorPalette places cells by it and
// clickColorPalette divides by it to find the pressed cell, so drawing and hit testing stay in
// step only while both use the same value.
constexpr double kCell = 35;
// The grid is filled up to twelve columns of four. It is a minimum for drawing, not a limit: a
// longer colour list simply adds columns.
constexpr uint32_t kMainCells = 48;

// A coloured cell, its marks off the pointer.
Atom colourCell(ScriptObject* self, Atom colour, bool owned)
{
    // The tint is set on the clip's "color" child alone, so the "owned" and "unavailable" marks
    // beside it keep their own look. Both marks are given a definite state here; the holiday
    // column changes them afterwards.
    Toplevel* t = self->toplevel();
    const Atom cell = shop::newClip(t, "shop_clothes_colorclip");
    const Atom tint = get(t, cell, "color");
    set(t, get(t, tint, "transform"), "colorTransform",
        call(t, self->toAtom(), gamelib::members::any::createColorTransform, { colour }));
    // Cell and marks ignore the pointer so that a press lands on the palette itself.
    // clickColorPalette depends on this, because it reads localX and localY as palette
    // coordinates.
    shop::takesNoPointer(t, cell);
    shop::gotoFrame(t, cell, 1);
    for (const char* mark : { "owned", "unavailable" })
        shop::takesNoPointer(t, get(t, cell, mark));
    shop::show(t, get(t, cell, "owned"), owned);
    shop::show(t, get(t, cell, "unavailable"), false);
    return cell;
}
Atom blankCell(Toplevel* t)
{
    const Atom cell = shop::newClip(t, "shop_clothes_colorclip_empty");
    shop::takesNoPointer(t, cell);
    return cell;
}
bool contains(Toplevel* t, Atom list, Atom colour)
{
    // A null or undefined list counts as empty. Colours are compared as numbers, so two atoms that
    // hold the same value in different forms still match.
    const uint32_t n = atomIsNullOrUndefined(list) ? 0 : lengthOf(t, list);
    for (uint32_t i = 0; i < n; ++i)
        if (shop::numberOf(t, elementAt(t, list, i)) == shop::numberOf(t, colour))
            return true;
    return false;
}
// The holiday column's top and step: four cells or fewer stand 35 apart
// from the grid's top, more stand 32 apart from 10 above it.
void columnOf(double count, double paletteY, double* top, double* step)
{
    *top = count > 4 ? paletteY - 10 : paletteY;
    *step = count > 4 ? 32 : 35;
}

} // namespace shoppalette

void ShopScreen_clickChooseColor(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    shopscreen::Screen screen(self);
    // A second press closes the palette.
    shopscreen::playClick(self);
    // An open palette makes this press a toggle: it is removed and nothing else runs, so the
    // scroller is not released a second time and no new swatch is looked up.
    if (screen.colorPalette()) {
        call(t, me, gamelib::members::ShopScreen::removeColorPalette);
        return;
    }
    // The row stops scrolling.
    if (ScriptObject* scroller = screen.scroller())
        guarded(
            [&] {
                // The release has its own guard, apart from the one around opening the palette. A
                // script error here is logged and the palette still opens.
                call(t, scroller->toAtom(), gamelib::members::any::releaseScroller, { kNullAtom, kTrueAtom });
            },
            [&](const ScriptException& e) {
                logError(t, join(t, { textAtom(t, "ERROR STOPPING SCROLLER: "), errorMessage(t, e) }));
            });
    // The swatch that was pressed.
    guarded(
        [&] {
            const Atom target = get(t, p_e ? p_e->toAtom() : kNullAtom, "currentTarget");
            const Atom panel = get(t, shopscreen::clipOf(self), "swatchpanel");
            int slot = 0;
            // The pressed clip is matched by identity against the four children color1 to color4,
            // and the first match gives the slot. With no match slot stays 0 and the lambda
            // returns before a palette is opened.
            for (int k = 1; k <= 4 && !slot; ++k)
                if (get(t, panel, "color" + std::to_string(k)) == target)
                    slot = k;
            if (!slot)
                return;
            const Atom set = screen.currentColorSet() ? screen.currentColorSet()->toAtom() : kNullAtom;
            const Atom list = get(t, set, "color" + std::to_string(slot));
            const Atom current = elementAt(t, list, uint32_t(screen.selectedIndex()));
            // The slot's present colour is passed as an unsigned 32-bit value, the form in which
            // showColorPalette compares it with each listed colour to mark the one in use. An
            // entry of -1, for example, arrives as 4294967295.
            call(t, me, gamelib::members::ShopScreen::showColorPalette,
                { number(t, slot), shop::orNull(screen.selectedSKU()),
                    number(t, double(uint32_t(t->core()->atomToInt32(current)))) });
        },
        [&](const ScriptException& e) {
            logError(t, join(t, { textAtom(t, "ERROR SHOWING PALETTE: "), errorMessage(t, e) }));
        });
}

void ShopScreen_showColorPalette(
    ScriptObject* self, double p_slot, String* p_sku, uint32_t p_current, MethodEnv*)
{
    using namespace shoppalette;
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    shopscreen::Screen screen(self);
    const Atom data = shopscreen::moduleField(self, gamelib::members::GameModule::clothingData);
    // A new palette over the shop.
    call(t, me, gamelib::members::ShopScreen::removeColorPalette);
    // The previous palette is removed before this line, while the screen's colorPalette field
    // still refers to it; the setter below then points that field at the new clip.
    const Atom palette = shop::newClip(t, "shop_clothes_colorbg");
    screen.setColorPalette(static_cast<MovieClipObject*>(objectOf(palette)));
    shop::show(t, palette, true);
    // One listener on the background serves the whole palette. The cells have none of their own,
    // and clickColorPalette works out from the coordinates which one was meant.
    shop::listen(t, palette, shop::kPress, me, gamelib::members::ShopScreen::clickColorPalette, true);
    call(t, shopscreen::clipOf(self), "addChild", { palette });
    shop::setNumber(t, palette, "y", 113);
    // Despite its name this field holds the slot number, 1 to 4, not a colour.
    // clickColorPaletteSwatch reads it to know which colour list to write.
    screen.setColorPaletteColor(p_slot);
    // The main grid, column by column, blanks up to 48 cells.
    const Atom colours = call(
        t, data, gamelib::members::ClothingData::getMainPalette, { shop::orNull(p_sku), number(t, p_slot) });
    // The colour list is kept because a press yields only an index. Cells are pushed in list order
    // with the blanks after them, so a cell's index is also its colour's index.
    screen.setColorPaletteData(static_cast<ArrayObject*>(objectOf(colours)));
    const Atom cells = newVectorOf(t, "vexa.display.MovieClip");
    screen.setColorSwatches(objectOf(cells));
    const uint32_t n = lengthOf(t, colours);
    for (uint32_t j = 0; j < n; ++j) {
        const Atom c = elementAt(t, colours, j);
        call(t, cells, "push", { colourCell(self, c, shop::numberOf(t, c) == double(p_current)) });
    }
    while (lengthOf(t, cells) < kMainCells)
        call(t, cells, "push", { blankCell(t) });
    for (uint32_t j = 0; j < lengthOf(t, cells); ++j) {
        const Atom cell = elementAt(t, cells, j);
        // Cells run down a column before moving right. Cell 6 has column floor(6 / 4) = 1 and row
        // 6 % 4 = 2, so it stands 35 right of the start and 70 below the top. clickColorPalette
        // inverts this sum, so change both together.
        shop::setNumber(t, cell, "x", screen.paletteStartX() + std::floor(j / 4.0) * kCell);
        shop::setNumber(t, cell, "y", screen.paletteY() + (j % 4) * kCell);
        call(t, palette, "addChild", { cell });
    }
    // The holiday column; a colour the slot lacks is marked.
    const Atom holiday = call(t, data, gamelib::members::ClothingData::getHolidayPalette,
        { call(t, me, gamelib::members::ShopScreen::getClothingMonth) });
    screen.setHolidayPaletteData(static_cast<ArrayObject*>(objectOf(holiday)));
    const Atom column = newVectorOf(t, "vexa.display.MovieClip");
    screen.setHolidaySwatches(objectOf(column));
    const uint32_t h = atomIsNullOrUndefined(holiday) ? 0 : lengthOf(t, holiday);
    for (uint32_t k = 0; k < h; ++k) {
        const Atom c = elementAt(t, holiday, k);
        const Atom cell = colourCell(self, c, false);
        // colourCell leaves both marks off. A holiday colour outside the slot's list gets
        // "unavailable"; one inside it gets "owned" only if it is the current colour, so a cell
        // never shows both.
        if (!contains(t, colours, c)) {
            shop::show(t, get(t, cell, "unavailable"), true);
        } else {
            shop::show(t, get(t, cell, "owned"), shop::numberOf(t, c) == double(p_current));
        }
        call(t, column, "push", { cell });
    }
    // A short column is padded to four cells, so an empty holiday list shows four blanks. The
    // blanks are not in holidayPaletteData, and clickColorPalette counts that data, so pressing
    // one chooses nothing.
    if (h <= 3)
        while (lengthOf(t, column) < 4)
            call(t, column, "push", { blankCell(t) });
    double top = 0, step = 0;
    // The layout depends on the number of colours, not of cells, and clickColorPalette passes the
    // same count. Five colours start 10 above the grid and stand at -10, 22, 54, 86 and 118 from
    // its top.
    columnOf(h, screen.paletteY(), &top, &step);
    for (uint32_t k = 0; k < lengthOf(t, column); ++k) {
        const Atom cell = elementAt(t, column, k);
        shop::setNumber(t, cell, "x", screen.holidayPaletteStartX());
        shop::setNumber(t, cell, "y", top + k * step);
        call(t, palette, "addChild", { cell });
    }
    // The holiday colours' label.
    const Atom label = shop::newClip(t, "shop_clothes_holidaycolortext");
    shop::setNumber(t, label, "x", screen.holidayLabelX());
    shop::setNumber(t, label, "y", screen.paletteY());
    shop::takesNoPointer(t, label);
    call(t, palette, "addChild", { label });
    screen.setHolidayLabel(static_cast<MovieClipObject*>(objectOf(label)));
}

void ShopScreen_clickColorPalette(ScriptObject* self, MouseEventObject* p_e, MethodEnv*)
{
    using namespace shoppalette;
    Toplevel* t = self->toplevel();
    shopscreen::Screen screen(self);
    const Atom event = p_e ? p_e->toAtom() : kNullAtom;
    const double x = shop::numberAt(t, event, "localX"), y = shop::numberAt(t, event, "localY");
    const double n = screen.holidayPaletteData() ? screen.holidayPaletteData()->getLength() : 0;
    const double main = screen.colorPaletteData() ? screen.colorPaletteData()->getLength() : 0;
    double index = -1;
    bool holiday = false;
    const double py = screen.paletteY();
    // The grid's height of 140 is four rows of 35, with the lower edge excluded so that the row is
    // at most 3. A press 40 right and 75 down gives floor(40 / 35) * 4 + floor(75 / 35) = 6.
    if (x >= screen.paletteStartX() && y >= py && y < py + 140) {
        index = std::floor((x - screen.paletteStartX()) / kCell) * 4 + std::floor((y - py) / kCell);
        // Blank cells and the space to the right of the last column give an index beyond the
        // colour list, which becomes -1, no choice.
        if (!(index < main))
            index = -1;
    } else {
        double top = 0, step = 0;
        columnOf(n, py, &top, &step);
        const double hx = screen.holidayPaletteStartX();
        // The lower edge is included here, so a press exactly on it gives index n and the test
        // below turns it into -1. With five colours that is floor(160 / 32) = 5, one past the
        // last.
        if (y >= top && x >= hx && x <= hx + kCell && y <= top + step * n) {
            holiday = true;
            index = std::floor((y - top) / step);
            if (!(index < n))
                index = -1;
        }
    }
    // The click sounds for a miss as well. A miss does not call the swatch method, so the palette
    // stays open.
    shopscreen::playClick(self);
    if (index > -1)
        call(t, self->toAtom(), gamelib::members::ShopScreen::clickColorPaletteSwatch,
            { number(t, index), shop::boolAtom(holiday) });
}

void ShopScreen_clickColorPaletteSwatch(ScriptObject* self, double p_index, bool p_holiday, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    const Atom me = self->toAtom();
    shopscreen::Screen screen(self);
    ArrayObject* list = p_holiday ? screen.holidayPaletteData() : screen.colorPaletteData();
    const double length = list ? list->getLength() : 0;
    // The chosen colour goes into its slot.
    if (p_index >= 0 && p_index < length) {
        const double c = shop::numberOf(t, list->getUintProperty(uint32_t(p_index)));
        const Atom set = screen.currentColorSet() ? screen.currentColorSet()->toAtom() : kNullAtom;
        // With nothing selected the index is -1 and this conversion gives a huge value. The
        // condition below tests selectedIndex again, and only a passing test lets the value be
        // used.
        const uint32_t at = uint32_t(screen.selectedIndex());
        if (c != -1 && !atomIsNullOrUndefined(set) && screen.selectedIndex() >= 0) {
            const double slot = screen.colorPaletteColor();
            if (slot >= 1 && slot <= 4)
                setElement(t, get(t, set, "color" + std::to_string(int(slot))), at, number(t, c));
            // Slots that follow another take their forced colour, each
            // reading the slots afresh.
            const Atom item
                = call(t, shopscreen::moduleField(self, gamelib::members::GameModule::clothingData),
                    gamelib::members::ClothingData::getItemFromSKU, { shop::orNull(screen.selectedSKU()) });
            // Slot 1 is never forced, and the slot just chosen is skipped so that the player's
            // choice is not overwritten. Going upwards matters: a colour forced into slot 2 is
            // already in the set when slots 3 and 4 are worked out from the first three.
            for (int j = 2; j <= 4; ++j) {
                if (atomIsNullOrUndefined(item)
                    || call(t, item, gamelib::members::ClothingItem::isForcingColor, { number(t, j) })
                        != kTrueAtom
                    || double(j) == slot)
                    continue;
                Atom colours[3];
                for (int k = 0; k < 3; ++k) {
                    const Atom entry = elementAt(t, get(t, set, "color" + std::to_string(k + 1)), at);
                    colours[k] = number(t, double(uint32_t(t->core()->atomToInt32(entry))));
                }
                setElement(t, get(t, set, "color" + std::to_string(j)), at,
                    call(t, item, gamelib::members::ClothingItem::getForceColor,
                        { number(t, j), colours[0], colours[1], colours[2] }));
            }
            // The cell re-tinted; the next frame names the item anew.
            if (ScriptObject* scroller = screen.scroller())
                call(t, scroller->toAtom(), gamelib::members::ShopScrollingSet::updatePanelColors,
                    { number(t, screen.selectedIndex()) });
            // The selection is cleared last, because the item lookup needs the SKU and the re-tint
            // needs the index. Clearing it sooner would leave both without their item.
            screen.setSelectedIndex(-1);
            screen.setSelectedSKU(nullptr);
        }
    }
    // The palette closes even if the index was out of range, the colour was -1 or nothing was
    // selected; in those cases no colour is stored.
    call(t, me, gamelib::members::ShopScreen::removeColorPalette);
}

} // namespace tvmplus
