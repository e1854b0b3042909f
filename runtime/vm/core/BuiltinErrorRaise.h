// runtime/vm/core/BuiltinErrorRaise.h
//
// BuiltinErrorThrown: how a script error raised through the Toplevel
// travels while its builtin error class has no class object (the builtin
// classes are not installed, or not yet resolved): a ScriptException whose
// thrown value is the formatted message, which also records the builtin
// class number and the error id. Script handlers catch it as any
// ScriptException; native code and tests can read the class and id.
// Once the error classes exist the error is an instance of its class and
// travels as a plain ScriptException.
#pragma once

#include <cstdint>

#include "runtime/vm/core/ScriptException.h"

namespace tvmplus {

class BuiltinErrorThrown : public ScriptException {
public:
    BuiltinErrorThrown(Exception* exception, uint32_t classNumber, int32_t errorId)
        : ScriptException(exception)
        , classNumber(classNumber)
        , errorId(errorId)
    {
    }

    uint32_t classNumber;
    int32_t errorId;
};

} // namespace tvmplus
