// game/shop/ShopScrollingThumb.cpp: one cell of the shop's row. The row
// keeps a fixed pool of cells and re-fills them as they wrap, so a cell
// knows only its picture, its item index and its two looks.
//
// Frames of menu_shop_thumb: 1 plain, 2 owned, 3 selected, 4 empty, 5
// selected and owned; of its theme_edge: 1 plain, 2 selected, 3 selected
// and owned, 4 owned.
#include "gen/game/ShopScrollingThumb.h"
#include "game/shop/ScrollingCells.h"
#include "game/shop/ShopParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

using namespace game;

namespace shopthumb {

using Cell = gamelib::ShopScrollingThumbSlotsAccess<>;

using Parts = scrollingcells::Thumb<Cell>;

// Month themes 1 to 12 show the badge and its edge; anything else hides them.
void showBadge(Toplevel* t, Atom clip, double theme)
{
    shop::show(t, get(t, clip, "theme_edge"), Parts::showBadge(t, clip, theme));
}

} // namespace shopthumb

void ShopScrollingThumb_construct(ScriptObject* self, MovieClipObject* p_container, double p_x, double p_y,
    DisplayObjectObject* p_content, double p_index, Atom p_data, bool p_isSelected, double p_theme,
    MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    shopthumb::Cell cell(self);
    cell.setContainer(p_container);
    cell.setX(p_x);
    cell.setY(p_y);
    cell.setContent(p_content);
    cell.setIndex(p_index);
    cell.setData(p_data);
    cell.setIsSelected(p_isSelected);
    cell.setTheme(p_theme);
    cell.setIsOwned(false);
    call(self->toplevel(), self->toAtom(), gamelib::members::ShopScrollingThumb::setupThumb);
}

void ShopScrollingThumb_setupThumb(ScriptObject* self, MethodEnv*)
{
    using namespace shopthumb;
    Toplevel* t = self->toplevel();
    Cell cell(self);
    const Atom clip = Parts::makeClip(self, "menu_shop_thumb");
    showBadge(t, clip, cell.theme());
    shop::gotoFrame(t, clip, cell.isSelected() ? 3 : 1);
    shop::gotoFrame(t, get(t, clip, "theme_edge"), cell.isSelected() ? 2 : 1);
    if (!cell.content())
        shop::gotoFrame(t, clip, 4);
    Parts::placeClip(self, clip);
}

void ShopScrollingThumb_updateContent(ScriptObject* self, DisplayObjectObject* p_content, Atom p_data,
    double p_index, bool p_isSelected, double p_theme, bool p_isOwned, MethodEnv*)
{
    using namespace shopthumb;
    Toplevel* t = self->toplevel();
    Cell cell(self);
    // The old content goes.
    Parts::dropContent(self, nullptr);
    cell.setData(kNullAtom);
    // The new content is shown.
    cell.setContent(p_content);
    if (p_content)
        call(t, get(t, Parts::clipOf(self), "thumb"), "addChild", { p_content->toAtom() });
    // An update with index -1 keeps the old index.
    if (!atomIsNullOrUndefined(p_data))
        cell.setData(p_data);
    if (p_index != -1)
        cell.setIndex(p_index);
    // The theme's badge and whether it is owned.
    cell.setTheme(p_theme);
    cell.setIsOwned(p_isOwned);
    showBadge(t, Parts::clipOf(self), p_theme);
    call(t, self->toAtom(),
        p_isSelected ? gamelib::members::any::selectThumb : gamelib::members::any::deselectThumb);
}

void ShopScrollingThumb_setOwned(ScriptObject* self, bool p_owned, MethodEnv*)
{
    shopthumb::Cell cell(self);
    cell.setIsOwned(p_owned);
    call(self->toplevel(), self->toAtom(),
        cell.isSelected() ? gamelib::members::any::selectThumb : gamelib::members::any::deselectThumb);
}

void ShopScrollingThumb_selectThumb(ScriptObject* self, MethodEnv*)
{
    using namespace shopthumb;
    Toplevel* t = self->toplevel();
    Cell cell(self);
    cell.setIsSelected(true);
    const Atom clip = Parts::clipOf(self);
    shop::gotoFrame(t, clip, cell.isOwned() ? 5 : 3);
    shop::gotoFrame(t, get(t, clip, "theme_edge"), cell.isOwned() ? 3 : 2);
}

void ShopScrollingThumb_deselectThumb(ScriptObject* self, MethodEnv*)
{
    using namespace shopthumb;
    Toplevel* t = self->toplevel();
    Cell cell(self);
    cell.setIsSelected(false);
    const Atom clip = Parts::clipOf(self);
    shop::gotoFrame(t, clip, cell.isOwned() ? 2 : 1);
    shop::gotoFrame(t, get(t, clip, "theme_edge"), cell.isOwned() ? 4 : 1);
    if (!cell.content()) {
        shop::gotoFrame(t, clip, 4);
        shop::show(t, get(t, clip, gamelib::members::any::theme), false);
        shop::show(t, get(t, clip, "theme_edge"), false);
    }
}

void ShopScrollingThumb_destroy(ScriptObject* self, MethodEnv*)
{
    shopthumb::Parts::destroy(self);
}

} // namespace tvmplus
