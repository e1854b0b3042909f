// runtime/vm/exec/VerifyAllPass.cpp
#include "runtime/vm/exec/VerifyAllPass.h"

#include "runtime/vm/core/PoolObject.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TraitsBindings.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BytecodeVerifier.h"
#include "runtime/vm/exec/ExecutionPolicy.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/OpcodeTable.h"

namespace tvmplus {

namespace {

// One core, one thread: the pass of the block being prepared. A block
// prepared while another is (a dependency) runs its own pass inside.
VerifyAllPass* gActivePass = nullptr;

Atom returnUndefined(MethodEnv*, int32_t, Atom*)
{
    return kUndefinedAtom;
}

} // namespace

// Passes nest like a stack: each saves the one active before it and its destructor puts that back,
// so passes must be destroyed in the reverse order of their construction.
VerifyAllPass::VerifyAllPass(Toplevel* toplevel, PoolEnv* poolEnv)
    : m_toplevel(toplevel)
    , m_poolEnv(poolEnv)
    , m_outer(gActivePass)
{
    gActivePass = this;
}

VerifyAllPass::~VerifyAllPass()
{
    gActivePass = m_outer;
}

VerifyAllPass* VerifyAllPass::active()
{
    return gActivePass;
}

void VerifyAllPass::queueType(Traits* t)
{
    // A type stays in the seen set after it leaves the queue, so it is expanded at most once per
    // pass, even when types and methods lead back to each other.
    if (!t || t->isInterface() || !m_seenTypes.insert(t).second)
        return;
    m_types.push_back(t);
}

void VerifyAllPass::queueMethod(MethodInfo* m)
{
    if (!m || m->hasFlag(MethodInfo::kVerified | MethodInfo::kVerifyPending))
        return;
    m->setFlag(MethodInfo::kVerifyPending);
    m_methods.push_back(m);
}

void VerifyAllPass::drainTypes()
{
    while (!m_types.empty()) {
        Traits* t = m_types.front();
        m_types.erase(m_types.begin());
        t->resolveWithBases(m_toplevel);
        queueMethod(t->init());
        TraitsBindings* bindings = t->getTraitsBindings();
        for (uint32_t i = 0; bindings && i < bindings->methodCount(); ++i)
            queueMethod(bindings->method(i));
    }
}

bool VerifyAllPass::isReady(MethodInfo* m) const
{
    return m->isInitialiserOf(m->declaringTraits()) || m->declaringScope();
}

void VerifyAllPass::verify(MethodInfo* m)
{
    // Verifying can queue more types and methods through the recorder. The flags change only once
    // this call returns, so a method whose verification throws is not marked verified.
    ExecutionPolicy::verifyMethod(m, m_toplevel, m_poolEnv);
    m->clearFlag(MethodInfo::kVerifyPending);
    m->setFlag(MethodInfo::kVerified);
    if (m->pool()->core()->config().verifyOnly)
        m->setAtomEntry(reinterpret_cast<void*>(&returnUndefined));
}

void VerifyAllPass::run(PoolObject* pool)
{
    for (uint32_t i = 0; i < pool->scriptCount(); ++i)
        queueType(pool->getScriptTraits(i));
    std::vector<MethodInfo*> waiting;
    // Each round retries what the last left waiting. Say f has no scope and g, verified after it,
    // supplies one: round one parks f and verifies g, round two verifies f. A round that verifies
    // nothing can unblock nothing, so the loop ends.
    for (;;) {
        drainTypes();
        bool verifiedAny = false;
        while (!m_methods.empty()) {
            MethodInfo* m = m_methods.back();
            m_methods.pop_back();
            if (m->hasFlag(MethodInfo::kVerified))
                continue;
            if (!isReady(m)) {
                waiting.push_back(m);
                continue;
            }
            verify(m);
            verifiedAny = true;
            // Expands types recorded by this verification at once, so their methods join the
            // current round.
            drainTypes();
        }
        if (waiting.empty() || !verifiedAny)
            break;
        // The inner loop has emptied the queue, so the swap makes the waiting methods the next
        // round's work.
        m_methods.swap(waiting);
        waiting.clear();
    }
    // These never got a scope. Dropping the pending mark keeps them from looking queued after the
    // pass ends.
    for (MethodInfo* m : waiting)
        m->clearFlag(MethodInfo::kVerifyPending);
}

void VerifyAllRecorder::beginMethod(const FrameState* s, const uint8_t* pc, BytecodeVerifier* verifier)
{
    // Kept because a newfunction operand is a method index that needs the pool of the method being
    // verified.
    m_verifier = verifier;
    ForwardingCodeWriter::beginMethod(s, pc, verifier);
}

void VerifyAllRecorder::emitOp(const FrameState* s, const uint8_t* pc, uint32_t opcode, Traits* type)
{
    if (opcode == OP_newactivation)
        m_pass->queueType(type);
    ForwardingCodeWriter::emitOp(s, pc, opcode, type);
}

void VerifyAllRecorder::emitOpWithOperand(
    const FrameState* s, const uint8_t* pc, uint32_t opcode, uint32_t operand, Traits* type)
{
    if (opcode == OP_newclass && type) {
        m_pass->queueType(type);
        m_pass->queueType(type->instanceTraits());
    } else if (opcode == OP_newfunction && m_verifier) {
        m_pass->queueMethod(m_verifier->method()->pool()->getMethodInfo(operand));
    }
    ForwardingCodeWriter::emitOpWithOperand(s, pc, opcode, operand, type);
}

} // namespace tvmplus
