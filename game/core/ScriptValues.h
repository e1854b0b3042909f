// game/core/ScriptValues.h: the script's conversions of a value, which
// nearly every body of the game reads: Number(value), Boolean(value), and
// the Number of a member read by its public name.
#pragma once

#include "game/core/ScriptCalls.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <string_view>

namespace tvmplus::game {

// Number(value).
inline double numberOf(Toplevel* toplevel, Atom value)
{
    return toplevel->core()->atomToNumber(value);
}

// Number(object.name).
inline double numberOf(Toplevel* toplevel, Atom object, std::string_view name)
{
    return numberOf(toplevel, get(toplevel, object, name));
}

// The same read, under the name the display code gives it.
inline double numberAt(Toplevel* toplevel, Atom object, std::string_view name)
{
    return numberOf(toplevel, object, name);
}

// Boolean(value).
inline bool truthOf(Toplevel* toplevel, Atom value)
{
    return toplevel->core()->atomToBoolean(value);
}

// Neither null nor undefined.
inline bool present(Atom value)
{
    return !atomIsNullOrUndefined(value);
}

} // namespace tvmplus::game
