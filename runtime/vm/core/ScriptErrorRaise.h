// runtime/vm/core/ScriptErrorRaise.h
//
// The script errors that names, hash tables and traits raise. They all
// leave through raiseScriptError, which is where the toplevel's error path
// (error objects, the message table, "VERIFY FAILED: " under verify-only)
// takes over once it exists: until then the error travels as a
// ScriptErrorRaised carrying its class, number and message arguments.
//
// Every caller decides first whether to raise at all: without a toplevel
// the builders work silently and rely on verified input.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tvmplus {

class String;
class Toplevel;

enum class ScriptErrorClass : uint8_t { Error, TypeError, VerifyError, ReferenceError, RangeError };

class ScriptErrorRaised : public std::exception {
public:
    ScriptErrorRaised(ScriptErrorClass errorClass, int32_t errorId, std::string arg1, std::string arg2)
        : errorClass(errorClass), errorId(errorId), arg1(std::move(arg1)), arg2(std::move(arg2))
    {
    }
    const char* what() const noexcept override { return "script error"; }

    ScriptErrorClass errorClass;
    int32_t errorId;
    std::string arg1;
    std::string arg2;
};

// Raises the error through toplevel. The arguments are the texts the
// message's %1 and %2 stand for.
[[noreturn]] void raiseScriptError(Toplevel* toplevel, ScriptErrorClass errorClass, int32_t errorId,
                                   std::string arg1 = {}, std::string arg2 = {});

// The UTF-8 text of a string, for error arguments.
std::string textOf(const String* s);

} // namespace tvmplus
