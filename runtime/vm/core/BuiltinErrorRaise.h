// runtime/vm/core/BuiltinErrorRaise.h
//
// BuiltinErrorThrown: how a script error travels while its builtin error
// class has no class object (the builtin classes are not installed, or not
// yet resolved) or when it is raised with no toplevel at all (the core
// makes it, TvmCore::throwBuiltinError): a ScriptException whose thrown
// value is the formatted message, which also records the builtin class
// number, the error id and the texts of the message's arguments. Script
// handlers catch it as any ScriptException; native code and tests can read
// the rest. Once the error classes exist, errors raised through a toplevel
// are instances of their class and travel as plain ScriptExceptions.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "runtime/vm/core/ScriptException.h"

namespace tvmplus {

class BuiltinErrorThrown : public ScriptException {
public:
    BuiltinErrorThrown(Exception* exception, uint32_t classNumber, int32_t errorId, std::string arg1 = {},
        std::string arg2 = {}, std::string arg3 = {})
        : ScriptException(exception)
        , classNumber(classNumber)
        , errorId(errorId)
        , arg1(std::move(arg1))
        , arg2(std::move(arg2))
        , arg3(std::move(arg3))
    {
    }

    uint32_t classNumber;
    int32_t errorId;
    // The UTF-8 texts that stood for %1 to %3; empty when absent.
    std::string arg1;
    std::string arg2;
    std::string arg3;
};

} // namespace tvmplus
