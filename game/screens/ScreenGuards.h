// game/screens/ScreenGuards.h: the guarded blocks of the screens' bodies: a
// script error inside one is caught and handed on (to be logged or
// dropped), never stopping the game; an uncatchable one goes on up. And
// the Number of a value, which the guarded code reads often.
#pragma once

#include "game/core/ScriptCalls.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus::game {

template <class Body, class Failed> void guarded(Body body, Failed failed)
{
    try {
        body();
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
        failed(e);
    }
}

template <class Body> void guarded(Body body)
{
    guarded(body, [](const ScriptException&) {});
}

// The error's message, as script reads `e.message` (a thrown value that is
// no object stands for itself).
inline Atom errorMessage(Toplevel* toplevel, const ScriptException& e)
{
    return objectOf(e.atom()) ? get(toplevel, e.atom(), "message") : e.atom();
}

// A value as script's Number(value).
inline double numberOf(Toplevel* toplevel, Atom value)
{
    return toplevel->core()->atomToNumber(value);
}

} // namespace tvmplus::game
