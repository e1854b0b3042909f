// runtime/vm/exec/VerifierScopeWriter.cpp
#include "runtime/vm/exec/VerifierScopeWriter.h"

#include <vector>

#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/FrameState.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"
#include "runtime/vm/exec/ScopeTraitsChain.h"

namespace tvmplus {

// Records the scope chains of activations, classes and functions as the instructions that create
// them pass by, then forwards each instruction to the next writer. Each chain joins the verified
// method's outer scopes with what the frame holds on its scope stack, except for an activation,
// which takes the outer scopes alone. The first chain found is stored on the created type or
// method; a class or function met again is compared with it. Recording comes before forwarding, so
// an instruction that fails here is not passed on.
void VerifierScopeWriter::emitOp(const FrameState* s, const uint8_t* pc, uint32_t opcode, Traits* type)
{
    if (opcode == OP_newactivation && type)
        recordActivation(type);
    ForwardingCodeWriter::emitOp(s, pc, opcode, type);
}

// For newclass the type is the class being made, for newfunction it is the Function type the rule
// reported and the operand is the method index. Other opcodes pass through unchanged.
void VerifierScopeWriter::emitOpWithOperand(
    const FrameState* s, const uint8_t* pc, uint32_t opcode, uint32_t operand, Traits* type)
{
    if (opcode == OP_newclass)
        recordClass(s, type);
    else if (opcode == OP_newfunction)
        recordFunction(s, operand, type);
    ForwardingCodeWriter::emitOpWithOperand(s, pc, opcode, operand, type);
}

const ScopeTraitsChain* VerifierScopeWriter::chainFromFrame(
    const FrameState* s, Traits* own, Traits* ownObject)
{
    // One word per scope, bottom first: the type pointer with the with mark or-ed into it. This
    // needs the tag's bits to be zero in a Traits address. With two scopes of which the upper is a
    // with scope, entries[0] is the plain pointer and entries[1] is pointer | tag. The outer
    // scopes are passed separately, as the method's declaring scope.
    std::vector<uintptr_t> entries(size_t(s->scopeCount));
    for (int32_t i = 0; i < s->scopeCount; ++i) {
        const FrameEntry& e = s->scopeEntry(i);
        entries[size_t(i)]
            = reinterpret_cast<uintptr_t>(e.type) | (e.withScope ? ScopeTraitsChain::kWithScopeTag : 0);
    }
    MethodInfo* method = m_verifier->method();
    return ScopeTraitsChain::create(method->pool()->core()->gc(), own, method->declaringScope(),
        entries.data(), uint32_t(entries.size()), nullptr, ownObject);
}

void VerifierScopeWriter::traceChain(const char* what, const ScopeTraitsChain* chain)
{
    if (!m_verifier->isTracing())
        return;
    TextWriter& out = m_verifier->core()->console();
    out.writeCString("  ").writeCString(what).writeCString(" = ");
    BytecodeVerifier::printScopeTypes(out, chain);
    out.writeChar('\n');
}

void VerifierScopeWriter::recordActivation(Traits* activation)
{
    MethodInfo* method = m_verifier->method();
    // One chain serves the activation and its method. If either has one already, nothing is built
    // or compared, so meeting the instruction again is harmless.
    if (method->activationScope() || activation->declaringScope())
        return;
    const ScopeTraitsChain* chain = ScopeTraitsChain::create(
        method->pool()->core()->gc(), activation, method->declaringScope(), nullptr, 0, nullptr, activation);
    activation->setDeclaringScope(chain);
    method->setActivationScope(chain);
}

void VerifierScopeWriter::recordClass(const FrameState* s, Traits* classType)
{
    // A missing class type and a class without instance traits end the same way, in 1107, so both
    // pointers can be used freely below.
    Traits* instanceType = classType ? classType->instanceTraits() : nullptr;
    if (!instanceType)
        m_verifier->fail(1107);
    // The class is made with its base class on top of the scope stack.
    if (Traits* base = instanceType->base()) {
        // The scope holds the class object of the base, so it is its instance type that must
        // match. For B extends A, the top scope must be the class whose instanceTraits() is A. A
        // type without a base needs no scope at all.
        Traits* top = s->scopeCount > 0 ? s->scopeEntry(s->scopeCount - 1).type : nullptr;
        if (!top || top->instanceTraits() != base)
            m_verifier->fail(1107);
    }
    VHgc::GC* gc = m_verifier->core()->gc();
    // The class chain has to exist first: the instance chain is built on top of it, with the class
    // itself as the added scope and no frame entries of its own.
    const ScopeTraitsChain* classChain = chainFromFrame(s, classType, classType);
    const ScopeTraitsChain* instanceChain
        = ScopeTraitsChain::create(gc, instanceType, classChain, nullptr, 0, classType, instanceType);
    Toplevel* toplevel = m_verifier->toplevel();
    classType->resolveWithBases(toplevel);
    instanceType->resolveWithBases(toplevel);
    // A recorded chain is kept and the new one serves for comparison. The instance chain is
    // compared too when one is recorded.
    if (const ScopeTraitsChain* recorded = classType->declaringScope()) {
        const ScopeTraitsChain* recordedInstance = instanceType->declaringScope();
        if (!ScopeTraitsChain::equals(recorded, classChain)
            || (recordedInstance && !ScopeTraitsChain::equals(recordedInstance, instanceChain)))
            m_verifier->fail(1107);
    } else {
        classType->setDeclaringScope(classChain);
        instanceType->setDeclaringScope(instanceChain);
    }
    traceChain("class-scope", classType->declaringScope());
}

void VerifierScopeWriter::recordFunction(const FrameState* s, uint32_t methodIndex, Traits* passed)
{
    MethodInfo* verified = m_verifier->method();
    TvmCore* core = verified->pool()->core();
    // The function's chain is made from the scopes at the point of creation and owned by the
    // Function type, with no object type of its own.
    MethodInfo* function = verified->pool()->getMethodInfo(methodIndex);
    if (!function)
        m_verifier->fail(1107);
    Traits* functionTraits = const_cast<Traits*>(core->functionTraits());
    const ScopeTraitsChain* chain = chainFromFrame(s, functionTraits, nullptr);
    const ScopeTraitsChain* recorded = function->declaringScope();
    if (!recorded) {
        // First time this function is met: it gets its chain here, and later newfunction
        // instructions for it are compared with that chain.
        function->makeFunction(m_verifier->toplevel(), chain);
    } else if (!ScopeTraitsChain::equals(recorded, chain)) {
        // A function that creates itself is let through with a different chain. Inside its own
        // body the frame's scopes come on top of its outer ones: with 1 recorded outer scope and 1
        // pushed scope the new chain has 2 and cannot be equal. The recorded chain stays, provided
        // the reported type is the one that owns it.
        if (function != verified)
            m_verifier->fail(1107);
        if (passed != recorded->traits()) {
            TextWriter& out = core->console();
            out.writeCString("ERROR in ScopeChain::create, mismatched traits ");
            BytecodeVerifier::printType(out, passed);
            out.writeChar(' ');
            BytecodeVerifier::printType(out, recorded->traits());
            out.writeChar('\n');
            m_verifier->fail(1107);
        }
    }
    traceChain("function-scope", function->declaringScope());
}

} // namespace tvmplus
