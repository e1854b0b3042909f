// runtime/vm/exec/VerifierScopeWriter.h
//
// VerifierScopeWriter: the writer the verifier puts in front of its
// caller's chain in the writing pass. It works out the scope types of what
// the code creates before passing the instruction on:
//   newactivation  the activation's chain (the method's outer scopes), once;
//   newclass       the class's and its instances' chains: the method's outer
//                  scopes and the frame's scope stack (whose top must be the
//                  base class), then the class itself for the instances;
//   newfunction    the function's chain, owned by the Function type.
// A chain recorded before must equal the new one: VerifyError 1107 when a
// class or function would be created under two different scope stacks.
#pragma once

#include "runtime/vm/exec/ForwardingCodeWriter.h"

namespace tvmplus {

class ScopeTraitsChain;

class VerifierScopeWriter final : public ForwardingCodeWriter {
public:
    VerifierScopeWriter(VerifiedCodeWriter* next, BytecodeVerifier* verifier)
        : ForwardingCodeWriter(next)
        , m_verifier(verifier)
    {
    }

    void emitOp(const FrameState* s, const uint8_t* pc, uint32_t opcode, Traits* type) override;
    void emitOpWithOperand(
        const FrameState* s, const uint8_t* pc, uint32_t opcode, uint32_t operand, Traits* type) override;

private:
    void recordActivation(Traits* activation);
    void recordClass(const FrameState* s, Traits* classType);
    void recordFunction(const FrameState* s, uint32_t methodIndex, Traits* passed);
    // The method's outer scope types plus the frame's scope stack.
    const ScopeTraitsChain* chainFromFrame(const FrameState* s, Traits* own, Traits* ownObject);
    void traceChain(const char* what, const ScopeTraitsChain* chain);

    BytecodeVerifier* m_verifier;
};

} // namespace tvmplus
