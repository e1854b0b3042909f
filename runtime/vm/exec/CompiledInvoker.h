// runtime/vm/exec/CompiledInvoker.h
//
// The generic invoker: calls a compiled method from 8-byte argument cells
// (receiver first; a declared parameter in the native representation of its
// type, a 32-bit value in the first four bytes, a double in all eight;
// arguments beyond the declared ones as atoms).
//
// The C++ compiler places the arguments: the generator emits one invoker
// per distinct typed signature ("per-signature invoker"), which reads the
// cells and calls the body with its own prototype, so the platform's calling
// convention (registers, stack, alignment) is the compiler's business. This
// file adds what the generated invoker leaves to its caller: the argument
// count check, declared defaults for missing optional parameters, and the
// conversion of parameters typed Object (undefined becomes null).
//
// Also here: the conversions between atoms and native representations by
// declared type that the execution manager's entries share.
#pragma once

#include <cstdint>

#include "runtime/gc/GC.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
class Traits;
class TvmCore;

// The typed entries of compiled methods: invokeCompiledNumber for a method
// whose declared result is Number (the result as a double), invokeCompiled
// for every other (the result's native representation in a word).
// ArgumentError 1063 for too few arguments, or too many for a method that
// takes no extra ones; TypeError 1034 from a default or an Object parameter
// that cannot be converted. cells is not changed.
uintptr_t invokeCompiled(MethodEnv* env, int32_t argc, uint64_t* cells);
double invokeCompiledNumber(MethodEnv* env, int32_t argc, uint64_t* cells);
// The atom entry of compiled methods (argv[0] the receiver, argc
// arguments after it): each given argument converted to its declared type
// (TypeError 1034 when it cannot), then the typed entry's steps, the result
// boxed by the declared result type. argv is not changed.
Atom invokeCompiledFromAtoms(MethodEnv* env, int32_t argc, Atom* argv);
// The same with the receiver apart from the arguments: args[1..argc] (args[0]
// is not read; args may be null when argc is 0), so that a caller holding
// them so (a base constructor's call) needs no vector of its own.
Atom invokeCompiledWithReceiver(MethodEnv* env, Atom receiver, int32_t argc, const Atom* args);

// The native representation of atom for a declared type (null: untyped),
// converting as the script's coercion does (TypeError 1034 when it cannot).
uint64_t unboxNative(TvmCore* core, const Traits* type, Atom atom);
// The receiver's native representation: no checks, it is already of the
// declaring type.
uint64_t unboxReceiver(const Traits* type, Atom atom);
// The atom of a value in the native representation of type.
Atom boxNative(TvmCore* core, const Traits* type, uint64_t cell);
// Whether values of type travel as doubles.
bool isNumberType(const Traits* type);

// Argument cells for one call: on the native stack up to kStackBytes, from
// the collector's scratch memory beyond (released, also when an exception
// passes, by the destructor). Scratch memory is scanned as a root, so
// values boxed into it stay alive for the call.
// The stack part is taken by the caller (TVM_ARGUMENT_CELLS_STACK), sized to
// the call: a fixed kStackBytes array in every calling frame would make one
// call into native code cost several KB of stack, more than a handler of a
// stack overflow has.
class ArgumentCells {
public:
    static constexpr uint64_t kStackBytes = 4000;
    static constexpr bool fitsOnStack(uint64_t count) { return count <= kStackBytes / sizeof(uint64_t); }
    // stack: count cells in the caller's frame when they fit, else null.
    ArgumentCells(VHgc::GC* gc, uint64_t count, void* stack);
    ~ArgumentCells();
    ArgumentCells(const ArgumentCells&) = delete;
    ArgumentCells& operator=(const ArgumentCells&) = delete;
    uint64_t* data() { return m_cells; }
    bool onStack() const { return m_mark.gc == nullptr; }

private:
    uint64_t* m_cells;
    VHgc::GCScratchMark m_mark;
};

// The stack part of an ArgumentCells of count cells, in the calling frame,
// or null when they do not fit. It lasts until that frame returns: never
// take it in a loop.
#define TVM_ARGUMENT_CELLS_STACK(count)                                                                      \
    (::tvmplus::ArgumentCells::fitsOnStack(count) ? __builtin_alloca(size_t(count) * sizeof(uint64_t))       \
                                                  : nullptr)

} // namespace tvmplus
