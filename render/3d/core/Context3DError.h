// render/3d/core/Context3DError.h
//
// Context3DError: a numbered script error the core found (class, id and
// the decimal texts of %1 to %3), kept as a value so that a caller without
// a toplevel can see which rule failed and a caller with one raises it.
#pragma once

#include "runtime/vm/core/ScriptErrorRaise.h"

#include <array>
#include <cstdint>
#include <string>

namespace tvmplus {
class Toplevel;
}

struct Context3DError {
    tvmplus::ScriptErrorClass errorClass = tvmplus::ScriptErrorClass::Error;
    int32_t id = 0;
    std::array<std::string, 3> args;

    explicit operator bool() const { return id != 0; }

    static Context3DError error(
        int32_t id, int64_t a1 = INT64_MIN, int64_t a2 = INT64_MIN, int64_t a3 = INT64_MIN)
    {
        return make(tvmplus::ScriptErrorClass::Error, id, a1, a2, a3);
    }
    static Context3DError range(
        int32_t id, int64_t a1 = INT64_MIN, int64_t a2 = INT64_MIN, int64_t a3 = INT64_MIN)
    {
        return make(tvmplus::ScriptErrorClass::RangeError, id, a1, a2, a3);
    }
    // Raises the error through toplevel; nothing for no error.
    void raise(tvmplus::Toplevel* toplevel) const
    {
        if (id != 0)
            tvmplus::raiseScriptError(toplevel, errorClass, id, args[0], args[1], args[2]);
    }

private:
    // INT64_MIN marks an argument the message does not take.
    static Context3DError make(tvmplus::ScriptErrorClass cls, int32_t id, int64_t a1, int64_t a2, int64_t a3)
    {
        Context3DError e;
        e.errorClass = cls;
        e.id = id;
        const int64_t values[3] = { a1, a2, a3 };
        for (size_t i = 0; i < 3; ++i)
            if (values[i] != INT64_MIN)
                e.args[i] = std::to_string(values[i]);
        return e;
    }
};
