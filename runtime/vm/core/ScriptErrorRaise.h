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
// Without a toplevel (code working for no domain yet: a block parsed for the
// core alone, the builtin library's own parse) the core throws the error
// itself (TvmCore::throwBuiltinError): a BuiltinErrorThrown, which the
// host's exception frame and script handlers take like any other script
// exception.
//
// Every caller decides first whether to raise at all: without a toplevel
// some builders work silently and rely on verified input.
#pragma once

#include <cstdint>
#include <string>

namespace tvmplus {

class String;
class Toplevel;
class TvmCore;

enum class ScriptErrorClass : uint8_t {
    Error,
    TypeError,
    VerifyError,
    ReferenceError,
    RangeError,
    ArgumentError
};

// The builtin class number of an error class (Error 17, TypeError 24, ...).
uint32_t builtinClassNumberOf(ScriptErrorClass errorClass);

// Raises the error through toplevel, or through core when toplevel is
// null. The arguments are the texts the message's %1, %2 and %3 stand for;
// an empty one is absent.
[[noreturn]] void raiseScriptError(TvmCore* core, Toplevel* toplevel, ScriptErrorClass errorClass,
    int32_t errorId, std::string arg1 = {}, std::string arg2 = {}, std::string arg3 = {});
// The same for callers that always have a toplevel. Without one it falls
// back to the core of the collector this thread has entered; with neither
// the process stops, since there is nothing to make the error with.
[[noreturn]] void raiseScriptError(Toplevel* toplevel, ScriptErrorClass errorClass, int32_t errorId,
    std::string arg1 = {}, std::string arg2 = {}, std::string arg3 = {});

// The UTF-8 text of a string, for error arguments.
std::string textOf(const String* s);

} // namespace tvmplus
