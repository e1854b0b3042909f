// runtime/vm/exec/MethodInfo.h
//
// MethodInfo: one method of a constant pool. This is the part that stack
// traces, the debugger and traits read: the method's printable name and its
// flags (traits bind getters and setters and refuse overrides of final
// methods by them).
// Signatures, entries, the pool and the handler table arrive with the
// execution subsystem.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"

namespace tvmplus {

class String;

class MethodInfo : public VHgc::GCFinalizedObject {
public:
    // Method flags (the low byte as in the bytecode's method record).
    enum Flag : uint32_t {
        kNeedActivation = 0x02,
        kNative = 0x20,
        kIsGetter = 0x100,
        kIsSetter = 0x200,
        kOverride = 0x400,
        kFinal = 0x40000,
        kMayRunAsBytecode = 0x100000,
    };
    // Further flags.
    enum FurtherFlag : uint8_t {
        kCompiledAheadOfTime = 4,
    };

    static MethodInfo* create(VHgc::GC* gc, String* printableName, uint32_t flags = 0, uint8_t furtherFlags = 0);
    ~MethodInfo() override;

    // The printable name ("Class/method", "Class$init", ...), null when the
    // method has none.
    String* getMethodName() const { return m_name; }
    uint32_t flags() const { return m_flags; }
    uint8_t furtherFlags() const { return m_furtherFlags; }
    bool isNative() const { return (m_flags & kNative) != 0; }
    bool isFinal() const { return (m_flags & kFinal) != 0; }
    bool isCompiledAheadOfTime() const { return (m_furtherFlags & kCompiledAheadOfTime) != 0; }
    // Bytecode and ahead-of-time methods carry line and file information.
    bool hasDebuggerInformation() const { return (m_flags & kMayRunAsBytecode) != 0 || isCompiledAheadOfTime(); }

private:
    MethodInfo(uint32_t flags, uint8_t furtherFlags) : m_flags(flags), m_furtherFlags(furtherFlags) {}

    String* m_name = nullptr; // a counted reference
    uint32_t m_flags;
    uint8_t m_furtherFlags;
};

} // namespace tvmplus
