// game/shop/FurniScrollingThumb.cpp: one cell of the lobby editor's
// inventory strip: the piece's picture, its month badge, how many the
// player has (a tally shown above one) and the check mark of the lobby's
// current wallpaper or flooring. Frames of lobby_editor_thumb: 1 a cell
// with a picture, 2 an empty one.
#include "gen/game/FurniScrollingThumb.h"
#include "game/shop/ScrollingCells.h"
#include "game/shop/ShopParts.h"
#include "gen/game/GameMembers.h"
#include "player/display/natives/BitmapObject.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/ScriptObject.h"

namespace tvmplus {

using namespace game;

namespace furnithumb {

using Cell = gamelib::FurniScrollingThumbSlotsAccess<>;

using Parts = scrollingcells::Thumb<Cell>;

void showFrame(ScriptObject* self)
{
    shop::gotoFrame(self->toplevel(), Parts::clipOf(self), Cell(self).content() ? 1 : 2);
}
// The current wallpaper or flooring shows the check mark on an empty tally.
void showCurrent(ScriptObject* self, bool current)
{
    Toplevel* t = self->toplevel();
    const Atom clip = Parts::clipOf(self);
    const Atom tally = get(t, clip, gamelib::members::any::tally);
    if (current) {
        shop::show(t, tally, true);
        shop::setText(t, get(t, tally, "amount_txt"), "");
    }
    shop::show(t, get(t, clip, "checkmark"), current);
}
} // namespace furnithumb

void FurniScrollingThumb_construct(ScriptObject* self, MovieClipObject* p_container, double p_x, double p_y,
    DisplayObjectObject* p_content, double p_index, Atom p_data, bool p_isSelected, double p_theme,
    double p_amount, bool p_isCurrent, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    furnithumb::Cell cell(self);
    cell.setContainer(p_container);
    cell.setX(p_x);
    cell.setY(p_y);
    cell.setContent(p_content);
    cell.setIndex(p_index);
    cell.setData(p_data);
    cell.setIsSelected(p_isSelected);
    cell.setTheme(p_theme);
    cell.setAmount(p_amount);
    cell.setIsCurrent(p_isCurrent);
    call(self->toplevel(), self->toAtom(), gamelib::members::FurniScrollingThumb::setupThumb);
}

void FurniScrollingThumb_setupThumb(ScriptObject* self, MethodEnv*)
{
    using namespace furnithumb;
    Toplevel* t = self->toplevel();
    Cell cell(self);
    const Atom clip = Parts::makeClip(self, "lobby_editor_thumb");
    Parts::showBadge(t, clip, cell.theme());
    showFrame(self);
    Parts::placeClip(self, clip);
}

void FurniScrollingThumb_updateContent(ScriptObject* self, DisplayObjectObject* p_content, Atom p_data,
    double p_index, bool p_isSelected, double p_theme, double p_amount, bool p_isCurrent, MethodEnv*)
{
    using namespace furnithumb;
    Toplevel* t = self->toplevel();
    Cell cell(self);
    const Atom clip = Parts::clipOf(self);
    // The old content goes and the new one is shown.
    Parts::dropContent(self, p_content);
    cell.setData(kNullAtom);
    cell.setContent(p_content);
    if (p_content && get(t, p_content->toAtom(), "parent") != get(t, clip, "thumb"))
        call(t, get(t, clip, "thumb"), "addChild", { p_content->toAtom() });
    // An update with index -1 keeps the old index.
    if (!atomIsNullOrUndefined(p_data))
        cell.setData(p_data);
    if (p_index != -1)
        cell.setIndex(p_index);
    // The theme's badge.
    cell.setTheme(p_theme);
    Parts::showBadge(t, clip, p_theme);
    // A tally only above one.
    cell.setAmount(p_amount);
    const Atom tally = get(t, clip, gamelib::members::any::tally);
    shop::show(t, tally, p_amount > 1);
    if (p_amount > 1)
        set(t, get(t, tally, "amount_txt"), "text", t->core()->atomToString(number(t, p_amount))->toAtom());
    // The item in use is marked.
    cell.setIsCurrent(p_isCurrent);
    showCurrent(self, p_isCurrent);
    showFrame(self);
    call(t, self->toAtom(),
        p_isSelected ? gamelib::members::any::selectThumb : gamelib::members::any::deselectThumb);
}

void FurniScrollingThumb_updateIsCurrent(ScriptObject* self, bool p_current, MethodEnv*)
{
    using namespace furnithumb;
    Toplevel* t = self->toplevel();
    Cell(self).setIsCurrent(p_current);
    showCurrent(self, p_current);
    if (!p_current)
        shop::show(t, get(t, Parts::clipOf(self), gamelib::members::any::tally), false);
}

void FurniScrollingThumb_selectThumb(ScriptObject* self, MethodEnv*)
{
    furnithumb::Cell(self).setIsSelected(true);
}

void FurniScrollingThumb_deselectThumb(ScriptObject* self, MethodEnv*)
{
    furnithumb::Cell(self).setIsSelected(false);
    furnithumb::showFrame(self);
}

void FurniScrollingThumb_destroy(ScriptObject* self, MethodEnv*)
{
    furnithumb::Parts::destroy(self);
}

} // namespace tvmplus
