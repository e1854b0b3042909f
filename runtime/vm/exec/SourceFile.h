// runtime/vm/exec/SourceFile.h
//
// SourceFile: one source file of a bytecode block as the debugger sees it:
// its name, the methods with code in it (in the order the block's scan met
// them), the lines that carry code and the breakpoints a debugger client
// has set. A breakpoint can only sit on a line that carries code.
//
// Invariants:
//  1. breakpoints is a subset of code lines.
//  2. A method appears at most once in the functions list.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/GCList.h"
#include "runtime/vm/exec/DebugBitSet.h"

namespace tvmplus {

class DebuggerMethodInfo;
class MethodInfo;
class String;

class SourceFile : public VHgc::GCFinalizedObject {
public:
    static SourceFile* create(VHgc::GC* gc, String* name);
    ~SourceFile() override;

    virtual String* name() const { return m_name; }
    virtual int32_t functionCount() const { return int32_t(m_functions.length()); }
    // Null outside [0, functionCount()).
    virtual MethodInfo* functionAt(int32_t i) const;
    // True, with the breakpoint set, only on a line that carries code.
    virtual bool setBreakpoint(int32_t line);
    // True when a breakpoint was there and is now gone.
    virtual bool clearBreakpoint(int32_t line);
    virtual bool hasBreakpoint(int32_t line) const { return m_breakpoints.test(line); }

    // Line `line` of method carries code at offset (from the block's start);
    // record widens the method's line and offset range. A method's lines
    // are added together, before another method's (invariant 2 rests on it).
    void addLine(int32_t line, MethodInfo* method, DebuggerMethodInfo* record, uint32_t offset);
    bool isCodeLine(int32_t line) const { return m_codeLines.test(line); }

private:
    SourceFile(VHgc::GC* gc);

    String* m_name = nullptr; // a counted reference
    GCList<MethodInfo*> m_functions;
    DebugBitSet m_codeLines;
    DebugBitSet m_breakpoints;
};

} // namespace tvmplus
