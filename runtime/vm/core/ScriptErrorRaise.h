// runtime/vm/core/ScriptErrorRaise.h
//
// The script errors that names, hash tables, traits, the block parser,
// method environments, domains and the entry points of compiled code raise,
// named by a small error class and the message number with its arguments
// as UTF-8 texts.
//
// raiseScriptError hands them to the toplevel: the class becomes its
// builtin class number and the texts Strings, and Toplevel::raiseBuiltinError
// takes over, so the error is an instance of its error class (or, while
// that class has no class object, a BuiltinErrorThrown carrying the class
// number, id and message), thrown as a ScriptException that script catch
// clauses see; under verify-only a VerifyError prints "VERIFY FAILED: " and
// ends the process instead.
//
// ScriptErrorRaised is thrown only when there is no toplevel (nullptr):
// code working for no domain yet (a block parsed for the core alone, the
// fuzz target). Script handlers never see it; native callers that can meet
// it catch it themselves.
//
// Every caller decides first whether to raise at all: without a toplevel
// some builders work silently and rely on verified input.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tvmplus {

class String;
class Toplevel;

enum class ScriptErrorClass : uint8_t {
    Error,
    TypeError,
    VerifyError,
    ReferenceError,
    RangeError,
    ArgumentError
};

// The error as it travels without a toplevel.
class ScriptErrorRaised : public std::exception {
public:
    ScriptErrorRaised(ScriptErrorClass errorClass, int32_t errorId, std::string arg1, std::string arg2,
        std::string arg3 = {})
        : errorClass(errorClass)
        , errorId(errorId)
        , arg1(std::move(arg1))
        , arg2(std::move(arg2))
        , arg3(std::move(arg3))
    {
    }
    const char* what() const noexcept override { return "script error"; }

    ScriptErrorClass errorClass;
    int32_t errorId;
    std::string arg1;
    std::string arg2;
    std::string arg3;
};

// The builtin class number of an error class (Error 17, TypeError 24, ...).
uint32_t builtinClassNumberOf(ScriptErrorClass errorClass);

// Raises the error through toplevel, or as a ScriptErrorRaised when
// toplevel is null. The arguments are the texts the message's %1, %2 and
// %3 stand for; an empty one is absent.
[[noreturn]] void raiseScriptError(Toplevel* toplevel, ScriptErrorClass errorClass, int32_t errorId,
    std::string arg1 = {}, std::string arg2 = {}, std::string arg3 = {});

// The UTF-8 text of a string, for error arguments.
std::string textOf(const String* s);

} // namespace tvmplus
