// runtime/vm/exec/VerifyAllPass.h
//
// VerifyAllPass: with the verify-all or verify-only setting, verifies every
// method a block can reach when the block is prepared, before any of its
// code runs. It starts from the block's scripts, takes each type's
// initialiser and methods, and through its recorder (a writer in the
// verifier's chain) what the verified code creates: activation types,
// classes and their instance types, and functions.
//
// A method whose outer scopes are not known yet (a function no verified
// code has created so far) waits until a later round; the pass ends after a
// round that verified nothing. With verify-only, a verified method's atom
// entry returns undefined: nothing runs.
#pragma once

#include <unordered_set>
#include <vector>

#include "runtime/vm/exec/ForwardingCodeWriter.h"

namespace tvmplus {

class MethodInfo;
class PoolEnv;
class PoolObject;
class Toplevel;
class Traits;

class VerifyAllPass {
public:
    VerifyAllPass(Toplevel* toplevel, PoolEnv* poolEnv);
    ~VerifyAllPass();
    VerifyAllPass(const VerifyAllPass&) = delete;
    VerifyAllPass& operator=(const VerifyAllPass&) = delete;

    void run(PoolObject* pool);

    // The pass running on this thread, or null.
    static VerifyAllPass* active();

    void queueType(Traits* t);
    void queueMethod(MethodInfo* m);

private:
    void drainTypes();
    bool isReady(MethodInfo* m) const;
    void verify(MethodInfo* m);

    Toplevel* m_toplevel;
    PoolEnv* m_poolEnv;
    VerifyAllPass* m_outer;
    std::vector<Traits*> m_types;
    std::unordered_set<const Traits*> m_seenTypes;
    std::vector<MethodInfo*> m_methods;
};

// The pass's writer: records what the verified code creates, then forwards.
class VerifyAllRecorder final : public ForwardingCodeWriter {
public:
    VerifyAllRecorder(VerifiedCodeWriter* next, VerifyAllPass* pass)
        : ForwardingCodeWriter(next)
        , m_pass(pass)
    {
    }

    void beginMethod(const FrameState* s, const uint8_t* pc, BytecodeVerifier* verifier) override;
    void emitOp(const FrameState* s, const uint8_t* pc, uint32_t opcode, Traits* type) override;
    void emitOpWithOperand(
        const FrameState* s, const uint8_t* pc, uint32_t opcode, uint32_t operand, Traits* type) override;

private:
    VerifyAllPass* m_pass;
    BytecodeVerifier* m_verifier = nullptr;
};

} // namespace tvmplus
