// game/workers/EditorRef.h: one object of the character editor's panels and
// rows as their script reaches it: members by name, calls, listeners.
#pragma once

#include "game/core/ScriptCalls.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <initializer_list>
#include <string_view>

namespace tvmplus::editorref {

// Pairs an object's atom with the toplevel needed to reach it, so that script lookups can be
// chained as in `ref.at("a").num("b")`. Reads, writes and calls go through the `game` helpers by
// name at the moment of use, and no member value is cached. `listen`, `unlisten` and `detach` do
// nothing on a null or undefined object; the other members pass the atom on unchecked, so ask
// `null()` first where an object may be absent.
struct Ref {
    Ref(Toplevel* toplevel, Atom self)
        : t(toplevel)
        , me(self)
    {
    }
    explicit Ref(ScriptObject* self)
        : t(self->toplevel())
        , me(self->toAtom())
    {
    }
    Toplevel* t;
    Atom me;

    Atom operator[](std::string_view name) const { return game::get(t, me, name); }
    // Wraps whatever the member holds, even null or undefined, so the result can need a `null()`
    // test before it is used further.
    Ref at(std::string_view name) const { return Ref(t, game::get(t, me, name)); }
    void put(std::string_view name, Atom value) const { game::set(t, me, name, value); }
    void put(std::string_view name, double value) const { game::set(t, me, name, game::number(t, value)); }
    void putBool(std::string_view name, bool value) const { put(name, value ? kTrueAtom : kFalseAtom); }
    Atom call(std::string_view name, std::initializer_list<Atom> args = {}) const
    {
        return game::call(t, me, name, args);
    }
    // Script coercion applies: a null member reads as 0 and an undefined one as NaN, which fails
    // every ordered comparison.
    double num(std::string_view name) const { return t->core()->atomToNumber((*this)[name]); }
    bool truth(std::string_view name) const { return t->core()->atomToBoolean((*this)[name]); }
    bool null() const { return atomIsNullOrUndefined(me); }
    void frame(double n) const { call("gotoAndStop", { game::number(t, n) }); }
    void show(bool visible) const { put("visible", visible ? kTrueAtom : kFalseAtom); }
    void listen(std::string_view type, Atom handler) const
    {
        if (!null())
            call("addEventListener", { game::textAtom(t, type), handler });
    }
    void unlisten(std::string_view type, Atom handler) const
    {
        // Pass the same handler that `listen` was given, since a listener is matched by type and
        // function.
        if (!null())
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
    Atom handler(std::string_view name) const { return game::method(t, me, name); }
    Atom text(std::string_view s) const { return game::textAtom(t, s); }
    Atom number(double v) const { return game::number(t, v); }
};

} // namespace tvmplus::editorref
