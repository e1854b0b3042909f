// game/shop/ShopScrollingSets.cpp: what a cell of the shop's row shows, one
// class a kind of item: furniture (posters, wallpaper and flooring too),
// station upgrades, and clothing on the previewed body in the colours
// chosen for it, or in the month's holiday colours until one is chosen.
#include "game/core/GameLog.h"
#include "game/orders/OrderParts.h"
#include "game/shop/ShopParts.h"
#include "gen/game/GameMembers.h"
#include "gen/game/ShopScrollingClothingSet.h"
#include "gen/game/ShopScrollingFurniSet.h"
#include "gen/game/ShopScrollingSet.h"
#include "gen/game/ShopScrollingUpgradeSet.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

#include <algorithm>
#include <string>

namespace tvmplus {

using namespace game;

namespace shopsets {

using Row = gamelib::ShopScrollingSetSlotsAccess<>;
using ClothingRow = gamelib::ShopScrollingClothingSetSlotsAccess<>;

Atom orNull(ScriptObject* object)
{
    return object ? object->toAtom() : kNullAtom;
}

// The row's constructor with the common arguments, the receiver first.
void constructRow(MethodEnv* env, ScriptObject* self, MovieClipObject* gameObj, MovieClipObject* container,
    ArrayObject* list, double start, double width, double height, double left, double right)
{
    Toplevel* t = self->toplevel();
    // The array holds nine atoms, but the count passed below is 8, because the receiver in front
    // is not counted as an argument.
    Atom args[] = { self->toAtom(), orNull(gameObj), orNull(container), orNull(list), number(t, start),
        number(t, width), number(t, height), number(t, left), number(t, right) };
    callSuperConstructor(env, self->toAtom(), 8, args);
}

Atom module(ScriptObject* self)
{
    return orNull(Row(self).gameObj());
}

// The panel's item when the panel exists, else nothing to draw.
struct Panel {
    // True when the number names a cell of the pool. When false, the other fields keep their
    // defaults and nothing may be drawn.
    bool exists;
    // The item number the cell stands for. It can be negative or past the end of the list after a
    // wrap.
    double item;
    // True when item is a real place in the working array. Only then are key and selected filled
    // in.
    bool inList;
    bool selected;
    Atom cell;
    // The list's entry for the item, which each row class turns into a string and looks up in its
    // own way; null when inList is false.
    Atom key;
};
// The shared first step of each updatePanel: it turns a cell number into the item, its key and its
// selected state. Callers test exists first, then inList: one means there is no cell to draw on,
// the other a cell that must be emptied.
Panel panelOf(ScriptObject* self, double panel, bool keepDeselected)
{
    Toplevel* t = self->toplevel();
    Row row(self);
    Panel out { false, -1, false, false, kNullAtom, kNullAtom };
    ScriptObject* thumbs = row.thumbs();
    if (panel < 0 || !thumbs || panel >= lengthOf(t, thumbs->toAtom()))
        return out;
    out.exists = true;
    out.cell = elementAt(t, thumbs->toAtom(), uint32_t(panel));
    out.item = shop::numberOf(t, elementAt(t, orNull(row.panelIndexes()), uint32_t(panel)));
    ArrayObject* list = row.workingArray();
    // Both ends are tested because wraps run past either one: in a list of 6, items -9 and 6 both
    // give an empty cell.
    out.inList = list && out.item >= 0 && out.item < list->getLength();
    if (out.inList) {
        out.key = list->getUintProperty(uint32_t(out.item));
        // keepDeselected lets a caller draw the selected item as if it were not selected, without
        // changing the selection.
        out.selected = out.item == row.selectedPanelIndex() && !keepDeselected;
    }
    return out;
}

// The order of these arguments is what the cell's updateContent relies on, and empty() uses the
// same order. The second one is null in both.
void fill(Toplevel* t, const Panel& p, Atom picture, double theme, bool owned)
{
    call(t, p.cell, gamelib::members::any::updateContent,
        { picture, kNullAtom, number(t, p.item), shop::boolAtom(p.selected), number(t, theme),
            shop::boolAtom(owned) });
}
// The item number is still passed on, so the cell is told which place it stands for although it
// has no picture.
void empty(Toplevel* t, const Panel& p)
{
    call(t, p.cell, gamelib::members::any::updateContent,
        { kNullAtom, kNullAtom, number(t, p.item), kFalseAtom, number(t, 0), kFalseAtom });
}

void logClicked(ScriptObject* self, double panel)
{
    Toplevel* t = self->toplevel();
    const Panel p = panelOf(self, panel, false);
    // Only -1 is skipped here. Other negative numbers go on and are logged with an undefined key,
    // as the list is read only from 0 up.
    if (!p.exists || p.item == -1)
        return;
    ArrayObject* list = Row(self).workingArray();
    const Atom key = list && p.item >= 0 ? list->getUintProperty(uint32_t(p.item)) : kUndefinedAtom;
    logDebug(t, join(t, { textAtom(t, "CLICKED "), key }));
}

// The clothing cell's holiday month: the filter's, else the calendar's,
// else the month after the starter month.
double defaultMonth(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    double month = ClothingRow(self).filterThemeMonth();
    // Both -1 and 0 count as no month chosen in the filter, so the user data is asked next.
    if (month == -1 || month == 0)
        month = shop::numberOf(
            t, call(t, get(t, module(self), "userData"), gamelib::members::UserData::getHolidayMonth));
    if (month == 0) {
        month = shop::numberAt(
                    t, definition(t, "verodIred.data.GameData"), gamelib::members::GameData::STARTER_MONTH)
            + 1;
        // Keeps the month in 1 to 12: a starter month of 12 gives 13 and so becomes 1.
        if (month > 12)
            month -= 12;
    }
    return month;
}

// A colour is missing when the list is null, too short for the item, or holds null at its place. A
// stored -1 counts as present, which is how a part that takes no tint is remembered.
bool hasColourFor(Toplevel* t, Atom list, double item)
{
    if (atomIsNullOrUndefined(list) || item >= lengthOf(t, list))
        return false;
    return !atomIsNullOrUndefined(elementAt(t, list, uint32_t(item)));
}

// The cell's clothing key: the tag and, for a tinting item, the tint code
// of its colours; colours not chosen yet are taken from the holiday
// palette, from the panel's own place in it, and stored in the set.
Atom clothingKey(ScriptObject* self, double panel, double item, Atom clothing)
{
    Toplevel* t = self->toplevel();
    // The empty text tells updatePanel that there is no garment, so it does not ask about
    // ownership.
    if (atomIsNullOrUndefined(clothing))
        return textAtom(t, "");
    if (call(t, clothing, gamelib::members::ClothingItem::isTinting) != kTrueAtom)
        return get(t, clothing, gamelib::members::ClothingItem::tag);
    const Atom data = get(t, module(self), gamelib::members::GameModule::clothingData);
    const Atom set = orNull(ClothingRow(self).colorSet());
    // The two tables run in parallel: entry k of kFlags says whether the colour in entry k of
    // kSlots is used, with tintDecalColor paired with color4. Keep them in the same order.
    static constexpr const char* kSlots[]
        = { gamelib::members::TintGroupsColorSet::color1, gamelib::members::TintGroupsColorSet::color2,
              gamelib::members::TintGroupsColorSet::color3, gamelib::members::TintGroupsColorSet::color4 };
    static constexpr const char* kFlags[]
        = { gamelib::members::ClothingItem::tintColor1, gamelib::members::ClothingItem::tintColor2,
              gamelib::members::ClothingItem::tintColor3, gamelib::members::ClothingItem::tintDecalColor };
    double colours[4];
    // Looking at color1 alone is enough, because the branch below writes all four lists at the
    // item's place together.
    if (!hasColourFor(t, get(t, set, gamelib::members::TintGroupsColorSet::color1), item)) {
        const Atom palette = call(
            t, data, gamelib::members::ClothingData::getHolidayPalette, { number(t, defaultMonth(self)) });
        Atom picked[4];
        // The panel number shifts the start in the palette, so neighbouring cells open with
        // different colours: cell 3 asks for entries 3, 4, 5 and 6, and cell 4 for entries 4 to 7.
        for (int k = 0; k < 4; ++k)
            picked[k] = call(
                t, data, gamelib::members::any::getElementFromColorArray, { palette, number(t, panel + k) });
        const Atom fixed = call(t, data, gamelib::members::ClothingData::fixColorsForLimits,
            { clothing, picked[0], picked[1], picked[2], picked[3] });
        for (int k = 0; k < 4; ++k) {
            colours[k] = shop::numberOf(t, elementAt(t, fixed, uint32_t(k)));
            const bool tints = get(t, clothing, kFlags[k]) == kTrueAtom;
            // Storing the result ties the colours to the item and not to the cell. When a wrap
            // later shows the item in another cell, the stored colours are read back instead of
            // being picked again from a new place in the palette.
            setElement(t, get(t, set, kSlots[k]), uint32_t(item), number(t, tints ? colours[k] : -1));
        }
    } else {
        for (int k = 0; k < 4; ++k) {
            const Atom list = get(t, set, kSlots[k]);
            const double chosen
                = hasColourFor(t, list, item) ? shop::numberOf(t, elementAt(t, list, uint32_t(item))) : 0;
            // A missing colour and a stored -1 both become 0 here, so the tint code is never made
            // from a negative number.
            colours[k] = std::max(0.0, chosen);
        }
    }
    const Atom code = call(t, data, gamelib::members::ClothingData::generateTintCode,
        { clothing, number(t, colours[0]), number(t, colours[1]), number(t, colours[2]),
            number(t, colours[3]) });
    return join(t, { get(t, clothing, gamelib::members::ClothingItem::tag), code })->toAtom();
}

} // namespace shopsets

void ShopScrollingFurniSet_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_container, ArrayObject* p_workingArray, double p_startingIndex, double p_viewWidth,
    double p_viewHeight, double p_paddingLeft, double p_paddingRight, String* p_furniType, MethodEnv* env)
{
    set(self->toplevel(), self->toAtom(), gamelib::members::ShopScrollingFurniSet::furniType,
        shop::orNull(p_furniType));
    // The base constructor runs setupScreen, which already calls this class's updatePanel for each
    // cell, so whatever the class needs has to be set before this call.
    shopsets::constructRow(env, self, p_gameObj, p_container, p_workingArray, p_startingIndex, p_viewWidth,
        p_viewHeight, p_paddingLeft, p_paddingRight);
}

// p_panel is a cell number, which logClicked turns into the item's list entry. Choosing a cell has
// no other effect here.
void ShopScrollingFurniSet_selectedThumb(ScriptObject* self, double p_panel, MethodEnv*)
{
    shopsets::logClicked(self, p_panel);
}

// Draws one cell from the game data: the list entry is a furniture tag that leads to the piece,
// and the piece gives the theme and the tag for the ownership check.
void ShopScrollingFurniSet_updatePanel(ScriptObject* self, double p_panel, bool p_keepDeselected, MethodEnv*)
{
    using namespace shopsets;
    Toplevel* t = self->toplevel();
    const Panel p = panelOf(self, p_panel, p_keepDeselected);
    if (!p.exists)
        return;
    if (!p.inList) {
        empty(t, p);
        return;
    }
    const Atom key = t->core()->atomToString(p.key)->toAtom();
    const Atom gameData = get(t, module(self), gamelib::members::GameModule::gameData);
    const Atom furni = call(t, gameData, gamelib::members::GameData::getFurniFromTag, { key });
    // The month whose theme tag the piece carries; 0 for none.
    const double position = shop::numberOf(t,
        call(t, get(t, gameData, gamelib::members::GameData::themeTagsPerMonth), "indexOf",
            { get(t, furni, gamelib::members::any::theme) }));
    // indexOf returns -1 for a theme that is not in the list, and place 0 is treated the same way,
    // so both give 0, while a tag at place 5 gives theme 5.
    const double theme = position > 0 ? position : 0;
    const Atom picture = call(t, gameData, gamelib::members::GameData::generateFurniThumbBitmap,
        { key, number(t, 40), number(t, 40), number(t, 74), number(t, 74) });
    const bool owned
        = call(t, get(t, module(self), "userData"), gamelib::members::UserData::alreadyOwnsFurniture,
              { get(t, furni, gamelib::members::FurniData::tag) })
        == kTrueAtom;
    fill(t, p, picture, theme, owned);
}

void ShopScrollingUpgradeSet_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_container, ArrayObject* p_workingArray, double p_startingIndex, double p_viewWidth,
    double p_viewHeight, double p_paddingLeft, double p_paddingRight, MethodEnv* env)
{
    shopsets::constructRow(env, self, p_gameObj, p_container, p_workingArray, p_startingIndex, p_viewWidth,
        p_viewHeight, p_paddingLeft, p_paddingRight);
}

void ShopScrollingUpgradeSet_selectedThumb(ScriptObject* self, double p_panel, MethodEnv*)
{
    shopsets::logClicked(self, p_panel);
}

// Follows the same path as the furniture row, but the picture is a clip from the library and not a
// drawn bitmap, and ownership is asked as a bonus by the key itself.
void ShopScrollingUpgradeSet_updatePanel(
    ScriptObject* self, double p_panel, bool p_keepDeselected, MethodEnv*)
{
    using namespace shopsets;
    Toplevel* t = self->toplevel();
    const Panel p = panelOf(self, p_panel, p_keepDeselected);
    if (!p.exists)
        return;
    if (!p.inList) {
        empty(t, p);
        return;
    }
    const Atom key = t->core()->atomToString(p.key)->toAtom();
    // A new clip is made on each redraw, and the item's key is used as the frame label that picks
    // its picture.
    const Atom picture = shop::newClip(t, "shop_upgrade_thumb");
    shop::gotoLabel(t, picture, key);
    shop::setNumber(t, picture, "scaleX", 1.25);
    shop::setNumber(t, picture, "scaleY", 1.25);
    const bool owned
        = call(t, get(t, module(self), "userData"), gamelib::members::UserData::hasBonus, { key })
        == kTrueAtom;
    // The 0 is the same value the furniture row passes for a piece without a theme.
    fill(t, p, picture, 0, owned);
}

void ShopScrollingClothingSet_construct(ScriptObject* self, MovieClipObject* p_gameObj,
    MovieClipObject* p_container, ArrayObject* p_workingArray, double p_startingIndex, double p_viewWidth,
    double p_viewHeight, double p_paddingLeft, double p_paddingRight, String* p_gender,
    String* p_clothingType, ScriptObject* p_colorSet, double p_filterThemeMonth, MethodEnv* env)
{
    // These four are set before the base constructor runs, because it draws the first cells and
    // updatePanel reads the gender, the colour set and the filter month. Set afterwards, they
    // would be missing from that first drawing.
    shopsets::ClothingRow row(self);
    row.setGender(p_gender);
    row.setClothingType(p_clothingType);
    row.setColorSet(p_colorSet);
    row.setFilterThemeMonth(p_filterThemeMonth);
    shopsets::constructRow(env, self, p_gameObj, p_container, p_workingArray, p_startingIndex, p_viewWidth,
        p_viewHeight, p_paddingLeft, p_paddingRight);
}

void ShopScrollingClothingSet_selectedThumb(ScriptObject* self, double p_panel, MethodEnv*)
{
    shopsets::logClicked(self, p_panel);
}

// Draws one garment in its colours. The key made here is used for ownership, picture and theme
// alike, so all three speak of the same tinted item.
void ShopScrollingClothingSet_updatePanel(
    ScriptObject* self, double p_panel, bool p_keepDeselected, MethodEnv*)
{
    using namespace shopsets;
    Toplevel* t = self->toplevel();
    const Panel p = panelOf(self, p_panel, p_keepDeselected);
    if (!p.exists)
        return;
    if (!p.inList) {
        empty(t, p);
        return;
    }
    const Atom data = get(t, module(self), gamelib::members::GameModule::clothingData);
    const Atom clothing = call(t, data, gamelib::members::ClothingData::getItemFromSKU,
        { t->core()->atomToString(p.key)->toAtom() });
    // This call can also write: for a tinting garment without colours it fills in the colour set
    // that was passed to the constructor, so a plain redraw may change that set.
    const Atom key = clothingKey(self, p_panel, p.item, clothing);
    const bool owned = shop::textOf(t, key).empty()
        ? false
        : call(t, get(t, module(self), "userData"), gamelib::members::UserData::alreadyOwnsClothing, { key })
            == kTrueAtom;
    ClothingRow row(self);
    const Atom picture = call(t, data, gamelib::members::ClothingData::generateClothingThumbBitmap,
        { key, shop::orNull(row.gender()), number(t, 40), number(t, 40), number(t, 74), number(t, 74) });
    // The filter's month is passed as it stands, -1 or 0 included. The fallback months of
    // defaultMonth serve only to choose colours.
    const double theme = shop::numberOf(t,
        call(t, data, gamelib::members::ClothingData::getClothingThemeFrame,
            { key, number(t, row.filterThemeMonth()) }));
    fill(t, p, picture, theme, owned);
}

// The gender is stored first, as each redraw reads it for the picture. The cells keep their items,
// colours and selection; only their drawing is renewed. Without thumbs the loop does not run.
void ShopScrollingClothingSet_updatePanelsForGender(ScriptObject* self, String* p_gender, MethodEnv*)
{
    Toplevel* t = self->toplevel();
    shopsets::ClothingRow(self).setGender(p_gender);
    ScriptObject* thumbs = shopsets::Row(self).thumbs();
    const uint32_t n = thumbs ? lengthOf(t, thumbs->toAtom()) : 0;
    for (uint32_t i = 0; i < n; ++i)
        call(t, self->toAtom(), gamelib::members::ShopScrollingClothingSet::updatePanel,
            { number(t, i), kFalseAtom });
}

void ShopScrollingClothingSet_destroy(ScriptObject* self, MethodEnv* env)
{
    // Only the reference is dropped. The colour set came from the caller, and its contents are
    // left as they are.
    shopsets::ClothingRow(self).setColorSet(nullptr);
    // The base version is called directly as a function; a call by member name would reach this
    // override again.
    ShopScrollingSet_destroy(self, env);
}

} // namespace tvmplus
