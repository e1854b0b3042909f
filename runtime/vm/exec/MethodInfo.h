// runtime/vm/exec/MethodInfo.h
//
// MethodInfo: one method of one constant pool: where its signature record
// lies in the block, its flags, the type it is declared in, its activation
// type, and how it runs (native handler, compiled function or bytecode
// body). The parser makes one per method signature of a block.
//
// Signatures are rebuilt on demand from the record (held weakly, kept alive
// for a while by the core's recent cache). Printable names are made on
// demand too.
//
// Invariants:
//  1. A method is bound to at most one declaring scope, once; later binding
//     attempts leave the first (makeMethodOf answers false).
//  2. A bytecode method (neither native nor compiled) has at most one body
//     position; native and compiled methods have none (the body word holds
//     their argument thunk).
//  3. The signature position points at the method's record inside its
//     pool's block (the parser checked the whole record).
//  4. A method bound to a scope chain as a function was never offered a
//     declaring Traits (makeFunction refuses one that was).
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/gc/GCWeakRef.h"
#include "runtime/vm/exec/CompiledBlockDescriptor.h"
#include "runtime/vm/exec/NativeMethodEntry.h"

namespace tvmplus {

class HandlerTable;
class PoolObject;
class ResolvedSignature;
class ScopeTraitsChain;
class String;
class Toplevel;
class Traits;
class TvmCore;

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
    // The initialiser the VM makes for a Traits without one: no record, no
    // body, resolved, declared in t; it stores the slot defaults.
    static MethodInfo* createInitializerOf(VHgc::GC* gc, Traits* t);
    // The compiled initialiser of an activation: method methodId of pool,
    // without a signature record.
    static MethodInfo* createCompiledInitializer(VHgc::GC* gc, int32_t methodId, PoolObject* pool);
    // A native or compiled method the VM makes (activation initialisers).
    static MethodInfo* createNative(
        VHgc::GC* gc, int32_t methodId, Traits* declaring, const NativeMethodEntry& native);
    ~MethodInfo() override;
    // Exact tracing (the object is allocated traced): the signature's weak
    // reference, the declaring scope and activation (Traits or scope-type
    // chain), the pool, a bytecode method's handler table and the name.
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    int32_t methodId() const { return m_methodId; }
    PoolObject* pool() const { return m_pool; }
    const uint8_t* signaturePosition() const { return m_signaturePosition; }
    uint32_t flags() const { return m_flags; }
    uint8_t furtherFlags() const { return m_furtherFlags; }
    bool hasFlag(uint32_t flag) const { return (m_flags & flag) != 0; }
    void setFlag(uint32_t flag) { m_flags |= flag; }
    void clearFlag(uint32_t flag) { m_flags &= ~flag; }
    void setFurtherFlag(uint8_t flag) { m_furtherFlags |= flag; }

    bool isNative() const { return hasFlag(kNative); }
    bool isFinal() const { return hasFlag(kFinal); }
    bool isCompiled() const { return (m_furtherFlags & kCompiledAheadOfTime) != 0; }
    bool isCompiledAheadOfTime() const { return isCompiled(); }
    // Bytecode and ahead-of-time methods carry line and file information.
    bool hasDebuggerInformation() const { return hasFlag(kMayRunAsBytecode) || isCompiled(); }

    // The printable name: "pkg::Class/method", "pkg::Class/get x",
    // "pkg::Class$cinit", "pkg::Class$init", "pkg::Class$/staticMethod",
    // the bare name of a method
    // without a declaring Traits, else "MethodInfo-" and the index. Null
    // only for a method the VM made without a name.
    String* getMethodName() const;
    // Whether the method is the initialiser of its declaring Traits.
    bool isInitialiserOf(const Traits* t) const;
    // Neither native nor compiled: the interpreter runs its body.
    bool isBytecode() const { return !isNative(); }

    // --- How it runs ----------------------------------------------------------

    // Makes the method a compiled one: native-like, never bytecode. The
    // invoker (the generated per-signature thunk) calls the function from
    // argument cells; null where the block gives none.
    void setCompiled(CompiledMethodProc function, NativeThunk invoker = nullptr);
    CompiledMethodProc compiledFunction() const
    {
        return isCompiled() ? reinterpret_cast<CompiledMethodProc>(m_handler) : nullptr;
    }
    NativeThunk compiledInvoker() const
    {
        return isCompiled() ? reinterpret_cast<NativeThunk>(m_handlerWord2) : nullptr;
    }
    // The entries the execution manager installs: typed (argument cells,
    // a NativeThunk or, for a Number result, a NativeNumberThunk) and atom
    // (an argument count and atoms, receiver first).
    void* typedEntry() const { return m_typedEntry; }
    void setTypedEntry(void* entry) { m_typedEntry = entry; }
    void* atomEntry() const { return m_atomEntry; }
    void setAtomEntry(void* entry) { m_atomEntry = entry; }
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

    // The exception handlers the verifier read from the body (bytecode
    // methods), or null before it did.
    HandlerTable* handlerTable() const
    {
        return isBytecode() ? reinterpret_cast<HandlerTable*>(m_handler) : nullptr;
    }
    void setHandlerTable(HandlerTable* table);

    // The code the interpreter runs (FusedInstructions.h): a copy of the
    // body's code made at verification, or null to run the block's bytes.
    const uint8_t* runCode() const { return m_runCode; }
    void setRunCode(const uint8_t* code);

    // On-stack replacement of a bytecode method: the loop count at which it
    // is compiled, and whether it may be.
    uint32_t osrThreshold() const { return isBytecode() ? uint32_t(m_handlerWord2) : 0; }
    void setOsrThreshold(uint32_t threshold);
    bool isOsrEnabled() const { return (m_furtherFlags & kOsrEnabled) != 0; }

    // --- Signature ----------------------------------------------------------------

    // The signature, rebuilt when the collector dropped it.
    ResolvedSignature* getSignature();
    // Builds the signature with toplevel (bad types raise), once.
    void resolveSignature(Toplevel* toplevel);
    bool isResolved() const { return hasFlag(kResolved); }
    // Bytes for memory statistics: 16 per parameter plus 112.
    uint64_t signatureSize();

    // --- Scopes -------------------------------------------------------------------

    // The Traits the method is declared in (a class, an instance type or a
    // script; for a function, its chain's Traits), or null.
    Traits* declaringTraits() const;
    // The scope types the method was defined in: a function's own chain,
    // else its declaring Traits' recorded chain; null when none is known.
    const ScopeTraitsChain* declaringScope() const;
    // Binds the method to t when it has no declaring scope yet (invariant
    // 1); answers whether it did. Records the attempt either way.
    bool makeMethodOf(Traits* t);
    // Binds the method as a function to chain: VerifyError 1107 when it was
    // ever offered a declaring Traits (invariant 4).
    void makeFunction(Toplevel* toplevel, const ScopeTraitsChain* chain);

    Traits* activationTraits() const;
    void setActivationTraits(Traits* t);
    // The activation's scope types (their Traits is the activation Traits).
    const ScopeTraitsChain* activationScope() const;
    void setActivationScope(const ScopeTraitsChain* chain);

private:
    MethodInfo(int32_t methodId, PoolObject* pool, const uint8_t* signaturePosition, uint8_t recordFlags,
        const NativeMethodEntry* native);

    void keepSignature(ResolvedSignature* s);
    // The display form of the builtin vector classes' names.
    static String* vectorDisplayName(TvmCore* core, Traits* t);

    // Tag of a scope word that holds a scope chain instead of a Traits.
    static constexpr uintptr_t kScopeChainTag = 1;

    void* m_typedEntry = nullptr;
    void* m_atomEntry = nullptr;
    VHgc::GCWeakRef* m_signatureRef = nullptr;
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
    const uint8_t* m_runCode = nullptr; // collected memory without pointers
    String* m_name = nullptr; // a counted reference
    uint32_t m_flags;
    uint8_t m_furtherFlags = 0;
};

} // namespace tvmplus
