// runtime/vm/exec/DebuggerMethodInfo.h
//
// DebuggerMethodInfo: what the debugger learns about one method while its
// body runs or is scanned: its source file, the range of lines it covers and
// the names of its local registers (each "undefined" until named).
//
// Invariants:
//  1. firstLine() <= lastLine() once a line was seen; both are -1 before.
//  2. A register's name is set once: later names leave the first.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class String;
class TvmCore;

class DebuggerMethodInfo : public VHgc::GCFinalizedObject {
public:
    // Room for registerCount names, all the core's "undefined" string.
    static DebuggerMethodInfo* create(TvmCore* core, int32_t registerCount, int32_t furtherCount);
    ~DebuggerMethodInfo() override;

    // The source file information (whatever the debugger's source model
    // keeps for a file), or null.
    void* file() const { return m_file; }
    void setFile(void* file);
    int32_t firstLine() const { return m_firstLine; }
    int32_t lastLine() const { return m_lastLine; }
    // Widens the line range to cover line.
    void seeLine(int32_t line);
    // The lowest code offset (from the block's start) of a line seen; 0
    // until one is.
    uint32_t firstOffset() const { return m_firstOffset; }
    void seeOffset(uint32_t offset)
    {
        if (m_firstOffset == 0 || offset < m_firstOffset)
            m_firstOffset = offset;
    }

    int32_t registerCount() const { return m_registerCount; }
    int32_t furtherCount() const { return m_furtherCount; }
    // The name of register i: "undefined" when unnamed or out of range.
    String* registerName(int32_t i) const;
    // Names register i unless it is named already (invariant 2).
    void setRegisterName(int32_t i, String* name);
    // The name of local i, counted after the paramCount parameters (and the
    // receiver in register 0).
    String* localName(int32_t i, int32_t paramCount) const;

private:
    DebuggerMethodInfo(String* undefinedName, int32_t registerCount, int32_t furtherCount)
        : m_undefined(undefinedName)
        , m_registerCount(registerCount)
        , m_furtherCount(furtherCount)
    {
    }

    void* m_file = nullptr;
    int32_t m_firstLine = -1;
    int32_t m_lastLine = -1;
    uint32_t m_firstOffset = 0;
    // The default name: the core's constant, held as long as the core.
    String* m_undefined;
    int32_t m_registerCount;
    int32_t m_furtherCount;
    String* m_names[1]; // counted references
};

} // namespace tvmplus
