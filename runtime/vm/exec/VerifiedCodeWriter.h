// runtime/vm/exec/VerifiedCodeWriter.h
//
// VerifiedCodeWriter: what the bytecode verifier tells about each
// instruction it accepts, in its writing pass. Every operation does nothing
// here; writers derive from ForwardingCodeWriter to watch the stream.
//
// What a writer can rely on: beginMethod comes first and endMethod last;
// blocks follow in increasing position order; each reachable instruction
// gets beforeInstruction, then the emit, null-check and coerce operations
// issued for it, then afterInstruction; dead code issues nothing. A block
// resumed from a saved state gets beginBlock first. When the verifier runs
// on into a position where another block begins, that position has had
// beforeInstruction without afterInstruction, and gets beforeInstruction
// again after the next beginBlock.
//
// Arguments: state is the verifier's current frame (read only); pc points
// at the instruction's opcode byte; opcode is the instruction as issued,
// which differs from the byte at pc when the verifier bound it early
// (a getproperty bound to a slot arrives as getslot); type is the result's
// Traits when known, else null; a frame index is absolute.
#pragma once

#include <cstdint>

namespace tvmplus {

class BytecodeVerifier;
class FrameState;
class MethodInfo;
class Traits;

class VerifiedCodeWriter {
public:
    virtual ~VerifiedCodeWriter() = default;

    virtual void emitOp(const FrameState*, const uint8_t* /*pc*/, uint32_t /*opcode*/, Traits* /*type*/) { }
    virtual void emitOpWithOperand(
        const FrameState*, const uint8_t* /*pc*/, uint32_t /*opcode*/, uint32_t /*operand*/, Traits* /*type*/)
    {
    }
    virtual void emitOpWithTwoOperands(const FrameState*, const uint8_t* /*pc*/, uint32_t /*opcode*/,
        uint32_t /*operand1*/, uint32_t /*operand2*/, Traits* /*type*/)
    {
    }
    virtual void emitMethodCall(const FrameState*, const uint8_t* /*pc*/, uint32_t /*opcode*/,
        MethodInfo* /*target*/, uint32_t /*dispatchId*/, uint32_t /*argc*/, Traits* /*resultType*/)
    {
    }
    virtual void emitDropUnderTop(const FrameState*, const uint8_t* /*pc*/, uint32_t /*count*/) { }
    virtual void emitNullCheck(const FrameState*, int32_t /*index*/) { }
    virtual void emitCoerce(const FrameState*, int32_t /*index*/, Traits* /*type*/) { }
    virtual void beginMethod(const FrameState*, const uint8_t* /*pc*/, BytecodeVerifier*) { }
    virtual void endMethod(const FrameState*) { }
    virtual void beginBlock(const FrameState*) { }
    virtual void afterInstruction(const FrameState*, const uint8_t* /*pc*/, uint32_t /*opcode*/) { }
    virtual void beforeInstruction(const FrameState*, const uint8_t* /*pc*/) { }
    // Verification failed; the chain's owner calls it on the head.
    virtual void abandon() { }
};

} // namespace tvmplus
