// runtime/vm/exec/AotExceptions.h
//
// The exception entry points of compiled code: the handler search a
// compiled method runs in its C++ catch (ExceptionFrame.h shows the shape)
// and the throw statement.
//
// The catch scope of a clause that binds a variable (a catch Traits with
// one slot and an object of it) is made by aotCatchScopeTraits and
// aotNewCatchScope, not here.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class ExceptionFrame;
class HandlerTable;
class MethodEnv;
class Traits;
struct MethodFrame;

// One try/catch clause of a compiled method, in the method's constant data
// in clause order: the range of locations it protects, [start, end), and
// the pool's multiname index of the catch variable's name (0 for none).
struct HandlerRecord {
    int32_t start;
    int32_t end;
    uint32_t nameIndex;
    uint8_t reserved[12];
};
static_assert(sizeof(HandlerRecord) == 24, "handler records are 24 bytes in compiled data");

// Called in the C++ catch of a compiled method whose frame is armed: the
// core's state as it was at arming, then the first clause whose range holds
// location and whose type (types[i]; null takes every value) the thrown
// value has. On a match the frame is armed again, so the catch block and
// the rest of the method stay protected, the value is stored in *caught and
// the clause's index returned. Without a match, and always for an exception
// no script handler may take, the same Exception is thrown on: it keeps its
// stack trace and lands in the next frame out.
int32_t aotFindExceptionHandler(MethodEnv* env, ExceptionFrame* frame, int32_t location, int32_t handlerCount,
    const HandlerRecord* handlers, Traits* const* types, Atom* caught);

// The same search for an interpreted method: its verified HandlerTable,
// by the offset of the instruction that raised (the table's ranges are
// offsets from the code start). With any verbose bit set, a chosen handler
// is traced as "enter <method> catch <type>" ("*" for every type).
int32_t aotFindBytecodeHandler(
    MethodEnv* env, ExceptionFrame* frame, int32_t offset, const HandlerTable* table, Atom* caught);

// The throw statement: a new Exception for the value, thrown.
[[noreturn]] void aotThrow(MethodFrame* frame, Atom atom);

} // namespace tvmplus
