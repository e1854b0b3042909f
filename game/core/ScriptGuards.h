// game/core/ScriptGuards.h: the guarded blocks of the game's bodies, as
// script's try/catch writes them: a script error inside one is caught and
// handed on (to be logged or dropped), never stopping the game; an
// uncatchable one (a timeout, the out-of-memory abort) goes on up.
#pragma once

#include "game/core/ScriptCalls.h"
#include "runtime/vm/core/ScriptException.h"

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

} // namespace tvmplus::game
