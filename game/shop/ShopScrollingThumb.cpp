// game/shop/ShopScrollingThumb.cpp: one cell of the shop's row. The row
// keeps a fixed pool of cells and re-fills them as they wrap, so a cell
// knows only its picture, its item index and its two looks.
//
// Frames of menu_shop_thumb: 1 plain, 2 owned, 3 selected, 4 empty, 5
// selected and owned; of its theme_edge: 1 plain, 2 selected, 3 selected
// and owned, 4 owned.
#include "gen/game/ShopScrollingThumb.h"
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

Atom clipOf(ScriptObject* self)
{
    MovieClipObject* clip = Cell(self).clip();
    return clip ? clip->toAtom() : kNullAtom;
}

// Month themes 1 to 12 show the badge and its edge; anything else hides them.
void showBadge(Toplevel* t, Atom clip, double theme)
{
    const Atom badge = get(t, clip, "theme");
    const bool shown = theme > 0 && theme < 13;
    if (shown)
        shop::gotoFrame(t, badge, theme);
    else
        call(t, badge, "stop");
    shop::show(t, badge, shown);
    shop::show(t, get(t, clip, "theme_edge"), shown);
}

// The picture goes; a bitmap's pixels are let go but not disposed, since the
// catalogue that made them may keep them.
void dropContent(ScriptObject* self)
{
    Toplevel* t = self->toplevel();
    Cell cell(self);
    DisplayObjectObject* content = cell.content();
    if (!content)
        return;
    if (dynamic_cast<BitmapObject*>(content))
        set(t, content->toAtom(), "bitmapData", kNullAtom);
    shop::removeFromParent(t, content->toAtom());
    cell.setContent(nullptr);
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
    const Atom clip = shop::newClip(t, "menu_shop_thumb");
    cell.setClip(static_cast<MovieClipObject*>(objectOf(clip)));
    shop::takesNoPointer(t, clip);
    call(t, clip, "stop");
    if (DisplayObjectObject* content = cell.content())
        call(t, get(t, clip, "thumb"), "addChild", { content->toAtom() });
    showBadge(t, clip, cell.theme());
    shop::gotoFrame(t, clip, cell.isSelected() ? 3 : 1);
    shop::gotoFrame(t, get(t, clip, "theme_edge"), cell.isSelected() ? 2 : 1);
    if (!cell.content())
        shop::gotoFrame(t, clip, 4);
    shop::setNumber(t, clip, "x", cell.x());
    shop::setNumber(t, clip, "y", cell.y());
    if (MovieClipObject* container = cell.container())
        call(t, container->toAtom(), "addChild", { clip });
}

void ShopScrollingThumb_updateContent(ScriptObject* self, DisplayObjectObject* p_content, Atom p_data,
    double p_index, bool p_isSelected, double p_theme, bool p_isOwned, MethodEnv*)
{
    using namespace shopthumb;
    Toplevel* t = self->toplevel();
    Cell cell(self);
    // 1-2
    dropContent(self);
    cell.setData(kNullAtom);
    // 3
    cell.setContent(p_content);
    if (p_content)
        call(t, get(t, clipOf(self), "thumb"), "addChild", { p_content->toAtom() });
    // An update with index -1 keeps the old index.
    if (!atomIsNullOrUndefined(p_data))
        cell.setData(p_data);
    if (p_index != -1)
        cell.setIndex(p_index);
    // 5-6
    cell.setTheme(p_theme);
    cell.setIsOwned(p_isOwned);
    showBadge(t, clipOf(self), p_theme);
    call(t, self->toAtom(), p_isSelected ? "selectThumb" : "deselectThumb");
}

void ShopScrollingThumb_setOwned(ScriptObject* self, bool p_owned, MethodEnv*)
{
    shopthumb::Cell cell(self);
    cell.setIsOwned(p_owned);
    call(self->toplevel(), self->toAtom(), cell.isSelected() ? "selectThumb" : "deselectThumb");
}

void ShopScrollingThumb_selectThumb(ScriptObject* self, MethodEnv*)
{
    using namespace shopthumb;
    Toplevel* t = self->toplevel();
    Cell cell(self);
    cell.setIsSelected(true);
    const Atom clip = clipOf(self);
    shop::gotoFrame(t, clip, cell.isOwned() ? 5 : 3);
    shop::gotoFrame(t, get(t, clip, "theme_edge"), cell.isOwned() ? 3 : 2);
}

void ShopScrollingThumb_deselectThumb(ScriptObject* self, MethodEnv*)
{
    using namespace shopthumb;
    Toplevel* t = self->toplevel();
    Cell cell(self);
    cell.setIsSelected(false);
    const Atom clip = clipOf(self);
    shop::gotoFrame(t, clip, cell.isOwned() ? 2 : 1);
    shop::gotoFrame(t, get(t, clip, "theme_edge"), cell.isOwned() ? 4 : 1);
    if (!cell.content()) {
        shop::gotoFrame(t, clip, 4);
        shop::show(t, get(t, clip, "theme"), false);
        shop::show(t, get(t, clip, "theme_edge"), false);
    }
}

void ShopScrollingThumb_destroy(ScriptObject* self, MethodEnv*)
{
    using namespace shopthumb;
    Toplevel* t = self->toplevel();
    Cell cell(self);
    dropContent(self);
    cell.setData(kNullAtom);
    shop::removeFromParent(t, clipOf(self));
    cell.setClip(nullptr);
    cell.setContainer(nullptr);
}

} // namespace tvmplus
