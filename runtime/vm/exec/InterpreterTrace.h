// runtime/vm/exec/InterpreterTrace.h
//
// The interpreter's trace ("interp" verbose word) on the core's console:
// "interp <method>" at entry, one state line and the instruction before
// every instruction, "exit <method>" at a return.
//
// A state line: 26 blanks, "[" the locals "] {" the live scope entries "} ("
// the operand stack, bottom first ")"; a stack of more than 21 entries shows
// "..." and the count left out, ": ", then only the top 21. The next line
// is two blanks, "[file:line] " when a debugger is attached and the current
// call-stack entry has a file, the instruction's offset, ":" and the
// instruction as the instruction printer writes it. Atoms are written in
// the console's form.
#pragma once

#include <cstdint>

#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class MethodInfo;
class TvmCore;

// "<word><method name>\n".
void traceInterpreterMethod(TvmCore* core, const char* word, MethodInfo* method);

// The state before the instruction at pc: registers (locals from 0, the
// scope stack from scopeBase, maxScopeDepth entries, then the operand
// stack up to sp), scopeDepth live scope entries.
void showInterpreterState(MethodInfo* method, const uint8_t* codeStart, const uint8_t* pc,
    const Atom* registers, const Atom* sp, int32_t scopeDepth, const Atom* scopeBase, int32_t maxScopeDepth);

} // namespace tvmplus
