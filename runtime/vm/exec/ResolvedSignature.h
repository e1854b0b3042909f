// runtime/vm/exec/ResolvedSignature.h
//
// ResolvedSignature: a method's signature with its types resolved: result
// and parameter Traits, optional parameters' default values, and the sizes
// of its frame read from its body header. Rebuilt on demand from the block:
// its MethodInfo holds it weakly, the core's recent cache for a while.
//
// Invariants:
//  1. There are paramCount() + 1 types (the receiver first) followed by
//     optionalCount() default values.
//  2. requiredParamCount() = paramCount() - optionalCount() >= 0.
#pragma once

#include <cstdint>

#include "runtime/gc/GCObject.h"
#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/RecentCache.h"

namespace tvmplus {

class InlineCaches;
class MethodInfo;
class Toplevel;
class Traits;

class ResolvedSignature : public VHgc::GCFinalizedObject, public RecentCacheEntry {
public:
    // Reads the signature of method (and its body header) from the block;
    // with a toplevel, bad types and values raise. Resolving (once per
    // method) also settles how an untyped function takes its arguments.
    static ResolvedSignature* build(MethodInfo* method, Toplevel* toplevel, bool resolving);

    Traits* returnTraits() const { return m_returnTraits; }
    // The code the interpreter runs: the method's run copy once made (the
    // same length and offsets as the block's), else the block's bytes.
    const uint8_t* codeStart() const { return m_codeStart; }
    // The block's own bytes of the code.
    const uint8_t* blockCodeStart() const { return m_blockCodeStart; }
    // Called by the verification that made the method's run copy. No
    // barrier: the method holds the copy through one and outlives every use
    // of its signature's code (a frame that runs it holds the method).
    void useRunCode(const uint8_t* code) { m_codeStart = code; }
    // The body's code length in bytes (0 without a body).
    int32_t codeLength() const { return m_codeLength; }
    int32_t paramCount() const { return m_paramCount; }
    int32_t optionalCount() const { return m_optionalCount; }
    int32_t requiredParamCount() const { return m_paramCount - m_optionalCount; }
    // 8 bytes for the receiver and 8 per parameter.
    int32_t argumentAreaSize() const { return m_argumentAreaSize; }
    int32_t maxStack() const { return m_maxStack; }
    int32_t localCount() const { return m_localCount; }
    int32_t maxScopeDepth() const { return m_scopeDepth; }
    int32_t frameSize() const { return m_frameSize; }
    bool isNative() const { return m_isNative != 0; }
    bool acceptsExtraArguments() const { return m_acceptsExtraArguments != 0; }

    // Parameter i's type; 0 is the receiver. Null for untyped.
    Traits* paramTraits(int32_t i) const { return m_types[i]; }
    // Whether argc arguments need no step but a test of each int
    // parameter's value (intParams): argc is the parameter count, none is
    // optional, and each is untyped or int (at most 31 of them). An
    // interpreted call's common shape, kept here so that a call tests one
    // word rather than each parameter's type.
    bool takesArgumentsPlainly(int32_t argc) const { return m_plainArgumentCount == argc; }
    // Bit k set for each int parameter k (1-based), up to parameter 31.
    uint32_t intParams() const { return m_intParams; }
    // Whether a returned value already has the return type without a
    // look at the type: no return type, or int and an int atom in range.
    bool returnsPlainly(Atom a) const
    {
        return m_returnKind == kReturnsAny
            || (m_returnKind == kReturnsInt && atomIsInt(a) && atomIntValue(a) == int32_t(atomIntValue(a)));
    }
    // The default of optional parameter i (0-based among the optional ones).
    Atom defaultValue(int32_t i) const { return defaults()[i]; }

    // The interpreter's inline caches of the body (InlineCache.h), made on
    // its first run; they go with the signature.
    InlineCaches* inlineCaches() const { return m_inlineCaches; }
    void setInlineCaches(InlineCaches* caches);

private:
    ResolvedSignature(int32_t paramCount, int32_t optionalCount)
        : m_paramCount(paramCount)
        , m_optionalCount(optionalCount)
    {
    }
    static ResolvedSignature* allocate(VHgc::GC* gc, int32_t paramCount, int32_t optionalCount);
    Atom* defaults() { return reinterpret_cast<Atom*>(&m_types[m_paramCount + 1]); }
    const Atom* defaults() const { return reinterpret_cast<const Atom*>(&m_types[m_paramCount + 1]); }

    // What returnsPlainly tests.
    static constexpr uint8_t kReturnsAny = 0;
    static constexpr uint8_t kReturnsInt = 1;
    static constexpr uint8_t kReturnsOther = 2;

    Traits* m_returnTraits = nullptr;
    const uint8_t* m_codeStart = nullptr;
    const uint8_t* m_blockCodeStart = nullptr;
    InlineCaches* m_inlineCaches = nullptr;
    int32_t m_codeLength = 0;
    int32_t m_paramCount;
    int32_t m_optionalCount;
    int32_t m_argumentAreaSize = 8;
    int32_t m_maxStack = 2;
    int32_t m_localCount = 1;
    int32_t m_scopeDepth = 0;
    int32_t m_frameSize = 0;
    uint8_t m_isNative = 0;
    uint8_t m_acceptsExtraArguments = 0;
    uint8_t m_returnKind = kReturnsAny;
    int32_t m_plainArgumentCount = -1;
    uint32_t m_intParams = 0;
    Traits* m_types[1];
};

} // namespace tvmplus
