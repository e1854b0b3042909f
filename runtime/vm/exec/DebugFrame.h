// runtime/vm/exec/DebugFrame.h
//
// DebugFrame: one running script frame as the debugger client sees it: its
// source position, receiver, arguments and locals (read from the frame's
// registers and boxed to atoms), and writes back into those registers.
// Made by Debugger::frameAt for the call-stack entry depth steps from the
// innermost; valid while that entry stays linked.
//
// Registers are atoms, or, when the entry carries register type codes, cells
// of the codes' native forms (RegisterCells.h). Register 0 is the receiver,
// 1 .. paramCount the arguments, the rest the locals.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Atom.h"

namespace tvmplus {

class CallStackEntry;
class Debugger;
class SourceFile;
class String;

class DebugFrame : public VHgc::GCFinalizedObject {
public:
    // Null when the allocation fails.
    static DebugFrame* create(Debugger* debugger, CallStackEntry* entry, int32_t depth);

    // The entry's file in its block's source model and its line; true only
    // with a file and a line above 0.
    virtual bool sourceLocation(SourceFile*& file, int32_t& line) const;
    // count = the method's parameter count; values a collected array of
    // them (null when count is 0). False without registers.
    virtual bool arguments(Atom*& values, int32_t& count) const;
    virtual bool locals(Atom*& values, int32_t& count) const;
    // False for an index outside the arguments, or a value that the
    // register's type cannot hold.
    virtual bool setArgument(int32_t i, Atom value);
    // Also false for local 0 of a method whose first local is its arguments
    // or rest array (method flags 0x01, 0x04).
    virtual bool setLocal(int32_t i, Atom value);
    // Register 0; false and undefined without registers or method.
    virtual bool thisValue(Atom& value) const;
    virtual bool methodName(String*& name) const;
    // The debug information's name of register i, else "undefined".
    virtual bool registerName(int32_t i, String*& name) const;

    CallStackEntry* entry() const { return m_entry; }
    int32_t depth() const { return m_depth; }

private:
    DebugFrame(Debugger* debugger, CallStackEntry* entry, int32_t depth)
        : m_entry(entry)
        , m_debugger(debugger)
        , m_depth(depth)
    {
    }

    int32_t paramCount() const;
    // The registers after the parameters, at least none.
    int32_t localCount() const;
    bool hasRegisters() const;
    bool firstLocalIsArray() const;
    // A collected array of count boxed registers from first; null for 0.
    Atom* boxRange(int32_t first, int32_t count) const;

    CallStackEntry* m_entry;
    Debugger* m_debugger;
    int32_t m_depth;
};

} // namespace tvmplus
