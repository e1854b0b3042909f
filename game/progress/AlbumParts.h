// game/progress/AlbumParts.h: what the sticker album's classes share: the
// members they reach by name, their listeners, sounds and layout values.
#pragma once

#include "game/core/ScriptCalls.h"
#include "gen/game/GameMembers.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace tvmplus::album {

// One object of the album as its script reaches it.
struct Obj {
    Obj(Toplevel* toplevel, Atom self)
        : t(toplevel)
        , me(self)
    {
    }
    explicit Obj(ScriptObject* self)
        : t(self->toplevel())
        , me(self->toAtom())
    {
    }
    Toplevel* t;
    Atom me;

    Atom operator[](std::string_view name) const { return game::get(t, me, name); }
    Obj at(std::string_view name) const { return Obj(t, game::get(t, me, name)); }
    void put(std::string_view name, Atom value) const { game::set(t, me, name, value); }
    void put(std::string_view name, double value) const { game::set(t, me, name, game::number(t, value)); }
    void putBool(std::string_view name, bool value) const { put(name, value ? kTrueAtom : kFalseAtom); }
    void putText(std::string_view name, std::string_view value) const { put(name, game::textAtom(t, value)); }
    Atom call(std::string_view name, std::initializer_list<Atom> args = {}) const
    {
        return game::call(t, me, name, args);
    }
    double num(std::string_view name) const { return t->core()->atomToNumber((*this)[name]); }
    bool truth(std::string_view name) const { return t->core()->atomToBoolean((*this)[name]); }
    bool null() const { return atomIsNullOrUndefined(me); }
    void frame(double n) const { call("gotoAndStop", { game::number(t, n) }); }
    void listen(std::string_view type, Atom handler) const
    {
        call("addEventListener", { game::textAtom(t, type), handler });
    }
    void unlisten(std::string_view type, Atom handler) const
    {
        call("removeEventListener", { game::textAtom(t, type), handler });
    }
    // Off its parent, when it has one.
    void detach() const
    {
        if (null())
            return;
        const Atom parent = (*this)["parent"];
        if (!atomIsNullOrUndefined(parent))
            game::call(t, parent, "removeChild", { me });
    }
};

inline Atom number(Toplevel* t, double v)
{
    return game::number(t, v);
}

inline bool truth(Toplevel* t, Atom v)
{
    return t->core()->atomToBoolean(v);
}

inline double toNumber(Toplevel* t, Atom v)
{
    return t->core()->atomToNumber(v);
}

// CoordUtility.getX(narrow, middle, wide) for the visible width.
inline double coordX(Toplevel* t, double narrow, double middle, double wide)
{
    return toNumber(t,
        game::call(t, game::definition(t, "quillane.api.utils.CoordUtility"),
            gamelib::members::CoordUtility::getX, { number(t, narrow), number(t, middle), number(t, wide) }));
}

inline void playSound(Toplevel* t, Atom module, std::string_view name)
{
    game::call(t, game::get(t, module, gamelib::members::GameModule::soundManager),
        gamelib::members::SoundManager::playSound, { game::textAtom(t, name) });
}

inline Atom newClip(Toplevel* t)
{
    return game::construct(t, "vexa.display.MovieClip");
}

} // namespace tvmplus::album

namespace tvmplus::album {

// list.length and list[i], for Arrays and Vectors alike.
inline double lengthOf(Toplevel* t, Atom list)
{
    return toNumber(t, game::get(t, list, "length"));
}

inline Atom elementAt(Toplevel* t, Atom list, double i)
{
    return game::get(t, list, std::to_string(static_cast<long long>(i)));
}

// A static member of a class: Cls.name(args...).
inline Atom callStatic(
    Toplevel* t, std::string_view cls, std::string_view name, std::initializer_list<Atom> args = {})
{
    return game::call(t, game::definition(t, cls), name, args);
}

// StringUtility.resizeTextToFit(field, text, 5, "center").
inline void fitText(Toplevel* t, Atom field, Atom text)
{
    callStatic(t, "quillane.api.utils.StringUtility", gamelib::members::StringUtility::resizeTextToFit,
        { field, text, number(t, 5), game::textAtom(t, "center") });
}

} // namespace tvmplus::album

namespace tvmplus::album {

// The clip's timeline has a frame of that label: a timeline sent to a label
// it lacks goes to its first frame without a word, so callers look first.
inline bool hasLabel(Toplevel* t, Atom clip, Atom name)
{
    const Atom labels = game::get(t, clip, "currentLabels");
    if (atomIsNullOrUndefined(labels) || atomIsNullOrUndefined(name))
        return false;
    for (double i = 0, n = lengthOf(t, labels); i < n; ++i)
        if (t->core()->equals(game::get(t, elementAt(t, labels, i), "name"), name) == kTrueAtom)
            return true;
    return false;
}

} // namespace tvmplus::album
