// runtime/vm/exec/AotMethodLookup.h
//
// How compiled code finds what it calls when the receiver is a primitive
// value or the callee lives in a library block: the method environment of
// a dispatch id in the VTable of a primitive's builtin class (String 8,
// Number 5, Namespace 3, or whatever class an atom's kind names), and the
// pool a library block has in the running core.
//
// Dispatch ids come from the compiled code, which was generated against the
// same class declarations; an id the VTable does not have means the block
// and the program disagree, VerifyError 1107. A toplevel without the class
// (a host that installed no builtin classes) is VerifyError 1014, "Class %1
// could not be found.".
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodEnv;
class PoolObject;
class String;
struct CompiledBlockDescriptor;
struct MethodFrame;

// Entry id of the VTable of the receiver's type: an object's own, a
// primitive's builtin class's instance VTable. TypeError 1009 for the
// nulls, 1010 for undefined.
MethodEnv* aotPrimitiveMethodEnv(MethodFrame* frame, uint32_t id, Atom receiver);
// Entry id of the instance VTable of String, Number or Namespace of the
// running method's toplevel. The receiver is the compiled code's value; the
// lookup does not depend on it.
MethodEnv* aotStringMethodEnv(MethodFrame* frame, uint32_t id, String* receiver);
MethodEnv* aotNumberMethodEnv(MethodFrame* frame, uint32_t id, double receiver);
MethodEnv* aotNamespaceMethodEnv(MethodFrame* frame, uint32_t id);

// The pool the block of descriptor has in the core of callerPool, or null
// when that core has not loaded it.
PoolObject* aotLibraryPool(PoolObject* callerPool, CompiledBlockDescriptor* descriptor);

} // namespace tvmplus
