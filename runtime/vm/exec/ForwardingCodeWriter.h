// runtime/vm/exec/ForwardingCodeWriter.h
//
// ForwardingCodeWriter: passes every operation unchanged to the next writer
// of a chain. A writer that watches the verified stream overrides what it
// cares about, does its work and calls the base operation to forward.
// next is never null and not owned: a chain is torn down by whoever built
// it, in reverse order.
#pragma once

#include "runtime/vm/exec/VerifiedCodeWriter.h"

namespace tvmplus {

class ForwardingCodeWriter : public VerifiedCodeWriter {
public:
    explicit ForwardingCodeWriter(VerifiedCodeWriter* next)
        : m_next(next)
    {
    }

    VerifiedCodeWriter* next() const { return m_next; }

    void emitOp(const FrameState* s, const uint8_t* pc, uint32_t opcode, Traits* type) override
    {
        m_next->emitOp(s, pc, opcode, type);
    }
    void emitOpWithOperand(
        const FrameState* s, const uint8_t* pc, uint32_t opcode, uint32_t operand, Traits* type) override
    {
        m_next->emitOpWithOperand(s, pc, opcode, operand, type);
    }
    void emitOpWithTwoOperands(const FrameState* s, const uint8_t* pc, uint32_t opcode, uint32_t operand1,
        uint32_t operand2, Traits* type) override
    {
        m_next->emitOpWithTwoOperands(s, pc, opcode, operand1, operand2, type);
    }
    void emitMethodCall(const FrameState* s, const uint8_t* pc, uint32_t opcode, MethodInfo* target,
        uint32_t dispatchId, uint32_t argc, Traits* resultType) override
    {
        m_next->emitMethodCall(s, pc, opcode, target, dispatchId, argc, resultType);
    }
    void emitDropUnderTop(const FrameState* s, const uint8_t* pc, uint32_t count) override
    {
        m_next->emitDropUnderTop(s, pc, count);
    }
    void emitNullCheck(const FrameState* s, int32_t index) override { m_next->emitNullCheck(s, index); }
    void emitCoerce(const FrameState* s, int32_t index, Traits* type) override
    {
        m_next->emitCoerce(s, index, type);
    }
    void beginMethod(const FrameState* s, const uint8_t* pc, BytecodeVerifier* verifier) override
    {
        m_next->beginMethod(s, pc, verifier);
    }
    void endMethod(const FrameState* s) override { m_next->endMethod(s); }
    void beginBlock(const FrameState* s) override { m_next->beginBlock(s); }
    void afterInstruction(const FrameState* s, const uint8_t* pc, uint32_t opcode) override
    {
        m_next->afterInstruction(s, pc, opcode);
    }
    void beforeInstruction(const FrameState* s, const uint8_t* pc) override
    {
        m_next->beforeInstruction(s, pc);
    }
    void abandon() override { m_next->abandon(); }

private:
    VerifiedCodeWriter* m_next;
};

} // namespace tvmplus
