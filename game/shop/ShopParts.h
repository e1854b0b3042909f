// game/shop/ShopParts.h: what the shop's bodies share: reads and writes of
// display children by name, the press listeners, the click sound, and the
// conversions of the script's values.
#pragma once

#include "game/core/ScriptCalls.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <string>
#include <string_view>

namespace tvmplus::shop {

// Every press of the shop acts on the press, not on a full click.
inline constexpr std::string_view kPress = "mouseDown";

using game::numberAt;
using game::numberOf;
using game::removeFromParent;
inline std::string textOf(Toplevel* t, Atom value)
{
    return StringUtf8Copy(t->core()->atomToString(value)).c_str();
}
inline std::string textOf(String* value)
{
    return value ? std::string(StringUtf8Copy(value).c_str()) : std::string();
}
inline Atom boolAtom(bool value)
{
    return value ? kTrueAtom : kFalseAtom;
}
inline Atom orNull(String* value)
{
    return value ? value->toAtom() : kNullAtom;
}

// object.a.b.c, each step read by name.
inline Atom at(Toplevel* t, Atom from, std::string_view path)
{
    while (!path.empty()) {
        const size_t dot = path.find('.');
        from = game::get(t, from, path.substr(0, dot));
        path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    }
    return from;
}

inline void show(Toplevel* t, Atom clip, bool visible)
{
    game::set(t, clip, "visible", boolAtom(visible));
}
inline bool isVisible(Toplevel* t, Atom clip)
{
    return game::get(t, clip, "visible") == kTrueAtom;
}
inline void setNumber(Toplevel* t, Atom object, std::string_view name, double value)
{
    game::set(t, object, name, game::number(t, value));
}
inline void setText(Toplevel* t, Atom field, std::string_view value)
{
    game::set(t, field, "text", game::textAtom(t, value));
}
inline void gotoFrame(Toplevel* t, Atom clip, double frame)
{
    game::call(t, clip, "gotoAndStop", { game::number(t, frame) });
}
inline void gotoLabel(Toplevel* t, Atom clip, Atom label)
{
    game::call(t, clip, "gotoAndStop", { label });
}
inline void takesNoPointer(Toplevel* t, Atom clip)
{
    game::set(t, clip, "mouseEnabled", kFalseAtom);
    game::set(t, clip, "mouseChildren", kFalseAtom);
}
// Adds (on) or removes a listener that calls handler of owner.
inline void listen(
    Toplevel* t, Atom target, std::string_view type, Atom owner, std::string_view handler, bool on)
{
    game::call(t, target, on ? "addEventListener" : "removeEventListener",
        { game::textAtom(t, type), game::method(t, owner, handler) });
}

inline void playSound(Toplevel* t, Atom module, std::string_view name)
{
    game::call(t, game::get(t, module, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { game::textAtom(t, name) });
}

// A clip made from the art library by its class name.
inline Atom newClip(Toplevel* t, std::string_view symbol)
{
    return game::construct(t, symbol);
}

// The rows' cell records ({idx, x, y}) in the orders their sorts use: by
// index, and by place (x, then y); -1, 0 or 1 as Array.sort takes them.
inline double compareNumbers(double a, double b)
{
    return a > b ? 1 : a < b ? -1 : 0;
}

inline double compareByPlace(double ax, double ay, double bx, double by)
{
    if (ax != bx)
        return ax > bx ? 1 : -1;
    if (ay != by)
        return ay > by ? 1 : -1;
    return 0;
}

inline double compareRecordsByIndex(Toplevel* t, Atom a, Atom b)
{
    return compareNumbers(numberAt(t, a, "idx"), numberAt(t, b, "idx"));
}

inline double compareRecordsByPlace(Toplevel* t, Atom a, Atom b)
{
    return compareByPlace(numberAt(t, a, "x"), numberAt(t, a, "y"), numberAt(t, b, "x"), numberAt(t, b, "y"));
}

} // namespace tvmplus::shop
