// runtime/vm/exec/MethodInfo.h
//
// MethodInfo: one method of one constant pool: where its signature record
// lies in the block, its flags, the type it is declared in, its activation
// type, and how it runs (native handler, compiled function or bytecode
// body). The parser makes one per method signature of a block.
//
// This is the part the parser fills and traits, stack traces and the
// debugger read. Signatures (resolved lazily from the record), the entries
// set by the execution manager and the making of printable names arrive
// with the rest of method information; the fields they use are laid out
// here already, in their final order.
//
// Invariants:
//  1. A method is bound to at most one declaring scope, once; later binding
//     attempts leave the first (makeMethodOf answers false).
//  2. A bytecode method (neither native nor compiled) has at most one body
//     position; native and compiled methods have none (the body word holds
//     their argument thunk).
//  3. The signature position points at the method's record inside its
//     pool's block (the parser checked the whole record).
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/NativeMethodEntry.h"

namespace tvmplus {

class PoolObject;
class String;
class Traits;

class MethodInfo : public VHgc::GCFinalizedObject {
public:
    // Flags. The low eight bits are those of the block's method record.
    enum Flag : uint32_t {
        kNeedArguments = 0x01,
        kNeedActivation = 0x02,
        kNeedRest = 0x04,
        kHasOptional = 0x08,
        kIgnoreRest = 0x10,
        kNative = 0x20,
        kSetsDxns = 0x40,
        kHasParamNames = 0x80,
        kRecordFlagsMask = 0xFF,
        // Kept by the VM.
        kIsGetter = 0x100,
        kIsSetter = 0x200,
        kOverride = 0x400,
        kBuiltin = 0x800,
        kOverrideChecked = 0x1000,
        kNeedsDxns = 0x4000,
        kHasExceptions = 0x8000,
        kVerified = 0x10000,
        kVerifyPending = 0x20000,
        kFinal = 0x40000,
        kBoundToTraits = 0x80000,
        kMayRunAsBytecode = 0x100000,
        kResolved = 0x200000,
        kInitializer = 0x400000,
        kArgumentCellFrames = 0x800000,
        kInterpreterEntries = 0x2000000,
        kVerifyFailed = 0x4000000,
        kAllParamsUntyped = 0x40000000,
        kIsFunction = 0x80000000,
    };
    // Further flags.
    enum FurtherFlag : uint8_t {
        kMadeUpOptional = 0x01,
        kMakeMethodOfCalled = 0x02,
        kCompiledAheadOfTime = 0x04,
        kHasNativeThunk = 0x08,
        kOsrEnabled = 0x10,
        kTakesArgumentVector = 0x20,
    };

    // A method of the block: its index, its signature record and the
    // record's flags byte. With a native row the method is native (its
    // handler and thunk from the row); without one it may run as bytecode.
    static MethodInfo* create(VHgc::GC* gc, int32_t methodId, PoolObject* pool,
        const uint8_t* signaturePosition, uint8_t recordFlags, const NativeMethodEntry* native);
    // A method without a signature record, with the flags given and its
    // printable name (methods that tests of stack traces and the debugger
    // make).
    static MethodInfo* create(
        VHgc::GC* gc, String* printableName, uint32_t flags = 0, uint8_t furtherFlags = 0);
    ~MethodInfo() override;

    int32_t methodId() const { return m_methodId; }
    PoolObject* pool() const { return m_pool; }
    const uint8_t* signaturePosition() const { return m_signaturePosition; }
    uint32_t flags() const { return m_flags; }
    uint8_t furtherFlags() const { return m_furtherFlags; }
    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    void setFlag(uint32_t flag) { m_flags |= flag; }
    void clearFlag(uint32_t flag) { m_flags &= ~flag; }

    bool isNative() const { return hasFlag(kNative); }
    bool isFinal() const { return hasFlag(kFinal); }
    bool isCompiled() const { return (m_furtherFlags & kCompiledAheadOfTime) != 0; }
    bool isCompiledAheadOfTime() const { return isCompiled(); }
    // Bytecode and ahead-of-time methods carry line and file information.
    bool hasDebuggerInformation() const { return hasFlag(kMayRunAsBytecode) || isCompiled(); }

    // The printable name ("Class/method", "Class$init", ...), null when the
    // method has none (kept once made).
    String* getMethodName() const { return m_name; }
    // Neither native nor compiled: the interpreter runs its body.
    bool isBytecode() const { return !isNative(); }

    // --- How it runs ----------------------------------------------------------

    // Makes the method a compiled one: native-like, never bytecode.
    void setCompiled(CompiledMethodProc function);
    CompiledMethodProc compiledFunction() const
    {
        return isCompiled() ? reinterpret_cast<CompiledMethodProc>(m_handler) : nullptr;
    }
    NativeHandler nativeHandler() const
    {
        return isNative() && !isCompiled() ? reinterpret_cast<NativeHandler>(m_handler) : nullptr;
    }
    NativeThunk nativeThunk() const
    {
        return (m_furtherFlags & kHasNativeThunk) ? reinterpret_cast<NativeThunk>(m_bodyOrThunk) : nullptr;
    }
    void setTakesArgumentVector() { m_furtherFlags |= kTakesArgumentVector; }

    // The body's position (its max-stack field) in the block, or null.
    const uint8_t* bodyPosition() const
    {
        return isBytecode() ? reinterpret_cast<const uint8_t*>(m_bodyOrThunk) : nullptr;
    }
    void setBodyPosition(const uint8_t* position) { m_bodyOrThunk = reinterpret_cast<uintptr_t>(position); }

    // On-stack replacement of a bytecode method: the loop count at which it
    // is compiled, and whether it may be.
    uint32_t osrThreshold() const { return isBytecode() ? uint32_t(m_handlerWord2) : 0; }
    void setOsrThreshold(uint32_t threshold);
    bool isOsrEnabled() const { return (m_furtherFlags & kOsrEnabled) != 0; }

    // --- Scopes -------------------------------------------------------------------

    // The Traits the method is declared in (a class, an instance type or a
    // script), or null.
    Traits* declaringTraits() const;
    // Binds the method to t when it has no declaring scope yet (invariant
    // 1); answers whether it did. Records the attempt either way.
    bool makeMethodOf(Traits* t);

    Traits* activationTraits() const;
    void setActivationTraits(Traits* t);

private:
    MethodInfo(int32_t methodId, PoolObject* pool, const uint8_t* signaturePosition, uint8_t recordFlags,
        const NativeMethodEntry* native);

    // Tag of a scope word that holds a scope chain instead of a Traits.
    static constexpr uintptr_t kScopeChainTag = 1;

    void* m_typedEntry = nullptr;
    void* m_atomEntry = nullptr;
    void* m_signatureRef = nullptr;
    uintptr_t m_declaringScope = 0;
    uintptr_t m_activation = 0;
    PoolObject* m_pool;
    const uint8_t* m_signaturePosition;
    int32_t m_methodId;
    // Body position (bytecode) or argument thunk (native, compiled).
    uintptr_t m_bodyOrThunk = 0;
    // Native: handler and adjustment. Compiled: the function. Bytecode: the
    // handler table and the on-stack-replacement threshold.
    uintptr_t m_handler = 0;
    uintptr_t m_handlerWord2 = 0;
    String* m_name = nullptr; // a counted reference
    uint32_t m_flags;
    uint8_t m_furtherFlags = 0;
};

} // namespace tvmplus
