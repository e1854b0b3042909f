// game/customers/gallery/GalleryParts.h: what the gallery's files share: its
// art reached by paths of instance names, its fields and the game module's,
// the save record and the registry, and the few script conversions its
// bodies need.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tvmplus::gallery {

// The sort keys and their labels, in the menu's order.
struct SortKey {
    std::string_view key;
    std::string_view label;
};
inline constexpr SortKey kSortKeys[] = {
    { "abc", "NAME" },
    { "new", "NEWEST" },
    { "stars", "MOST STARS" },
    { "stickers", "MOST STICKERS" },
};

// The listeners of the outfit buttons, the page buttons, the grid, the sort
// button and the sort choices, in the order they are added and removed.
struct Listener {
    std::string_view path;
    std::string_view handler;
};
inline constexpr Listener kListeners[] = {
    { "styles.styleA_btn", gamelib::members::CustomerScreen::clickStyleButton },
    { "styles.styleB_btn", gamelib::members::CustomerScreen::clickStyleButton },
    { "styles.styleH_btn", gamelib::members::CustomerScreen::clickStyleButton },
    { "thumbs.left_btn", gamelib::members::CustomerScreen::clickPagePrevious },
    { "thumbs.right_btn", gamelib::members::CustomerScreen::clickPageNext },
    { "thumbs.holder", gamelib::members::any::clickThumb },
    { "thumbs.sort_btn", gamelib::members::any::clickSortButton },
    { "thumbs.sortbox.abc_btn", gamelib::members::any::chooseSorting },
    { "thumbs.sortbox.new_btn", gamelib::members::any::chooseSorting },
    { "thumbs.sortbox.stars_btn", gamelib::members::any::chooseSorting },
    { "thumbs.sortbox.stickers_btn", gamelib::members::any::chooseSorting },
    { "coupon", gamelib::members::CustomerScreen::clickCoupon },
};

using game::numberAt;
using game::numberOf;
inline bool truthOf(Atom value)
{
    return value == kTrueAtom;
}
inline Atom boolAtom(bool value)
{
    return value ? kTrueAtom : kFalseAtom;
}

// The child at a path of instance names ("thumbs.sortbox.abc_btn"); a
// missing link is the null-reference error at the next step, as script's
// clip.a.b reads it.
inline Atom child(Toplevel* t, Atom from, std::string_view path)
{
    Atom at = from;
    while (!path.empty()) {
        const size_t dot = path.find('.');
        at = game::get(t, at, path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return at;
}

inline Atom module(Toplevel* t, ScriptObject* self)
{
    return game::get(t, self->toAtom(), gamelib::members::any::gameObj);
}
inline Atom userData(Toplevel* t, ScriptObject* self)
{
    return game::get(t, module(t, self), "userData");
}
inline Atom registry(Toplevel* t, ScriptObject* self)
{
    return game::get(t, module(t, self), gamelib::members::GameModule::customerData);
}
inline Atom art(Toplevel* t, ScriptObject* self, std::string_view path = {})
{
    return child(t, game::get(t, self->toAtom(), gamelib::members::any::clip), path);
}
inline double field(Toplevel* t, ScriptObject* self, std::string_view name)
{
    return numberAt(t, self->toAtom(), name);
}
inline void setField(Toplevel* t, ScriptObject* self, std::string_view name, double value)
{
    game::set(t, self->toAtom(), name, game::number(t, value));
}
inline void setNumber(Toplevel* t, Atom object, std::string_view name, double value)
{
    game::set(t, object, name, game::number(t, value));
}
inline void setText(Toplevel* t, Atom field, std::string_view value)
{
    game::set(t, field, "text", game::textAtom(t, value));
}
inline void setVisible(Toplevel* t, Atom object, bool visible)
{
    game::set(t, object, "visible", boolAtom(visible));
}
inline void gotoFrame(Toplevel* t, Atom clip, double frame)
{
    game::call(t, clip, "gotoAndStop", { game::number(t, frame) });
}
inline void playSound(Toplevel* t, ScriptObject* self, std::string_view name)
{
    game::call(t, game::get(t, module(t, self), gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { game::textAtom(t, name) });
}
// Neither the clip nor its children take the pointer.
inline void mouseOff(Toplevel* t, Atom clip)
{
    game::set(t, clip, "mouseEnabled", kFalseAtom);
    game::set(t, clip, "mouseChildren", kFalseAtom);
}
inline double askNumber(
    Toplevel* t, Atom object, std::string_view name, std::initializer_list<Atom> args = {})
{
    return numberOf(t, game::call(t, object, name, args));
}
inline bool ask(Toplevel* t, Atom object, std::string_view name, std::initializer_list<Atom> args = {})
{
    return truthOf(game::call(t, object, name, args));
}

// The save record's test of a customer the player has met: unlocked, and
// visited or seen on a day after the first.
bool isAvailable(Toplevel* t, ScriptObject* self, double customer);

// The coupon button of the customer on show: hidden for closers, its check
// mark for the holder, its other face while another customer holds one.
void showCouponButton(Toplevel* t, ScriptObject* self, double customer);
// The coupon's bubble, once per save record, when a coupon can be sent.
void checkCouponTraining(Toplevel* t, ScriptObject* self, double customer);

// A new empty Vector.<T> of the class of that qualified name, or of Number.
Atom newVector(Toplevel* t, std::string_view elementClass);
Atom newNumberVector(Toplevel* t);

// Tracer.log of the texts joined.
void trace(Toplevel* t, std::initializer_list<Atom> parts);
void traceError(Toplevel* t, std::initializer_list<Atom> parts);

} // namespace tvmplus::gallery
