// runtime/vm/core/CallStackEntry.cpp
#include "runtime/vm/core/CallStackEntry.h"

#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/RegisterCells.h"
#include "runtime/vm/exec/ResolvedSignature.h"
#include "runtime/vm/exec/ScopeChain.h"

namespace tvmplus {

// Keeps the chain of running activities as a list threaded through the entries themselves. Linking
// makes an entry the core's top, exit hands the top back to its caller, and visitReferences
// reports the values a frame's registers and scope hold.
void CallStackEntry::link()
{
    m_core->sampleCheck();
    m_caller = m_core->callStackTop();
    m_depth = m_caller ? m_caller->m_depth + 1 : 1;
    m_core->setCallStackTop(this);
}

void CallStackEntry::enterMethod(MethodEnv* env, Atom* locals, const uint8_t* localTypes, void* frameWord)
{
    m_env = env;
    m_method = env->method();
    m_locals = locals;
    m_localTypes = localTypes;
    m_frameWord = frameWord;
    // Linked last, so a reader of the chain finds the frame's fields already set.
    link();
}

void CallStackEntry::exit()
{
    if (!isLinked())
        return;
    if (m_core->callStackTop() != this)
        __builtin_trap(); // invariant 2: an entry above this one is still linked
    m_core->sampleCheck();
    m_core->setCallStackTop(m_caller);
    m_caller = nullptr;
    m_depth = 0;
}

void CallStackEntry::initFakeFrame(MethodInfo* method)
{
    // Also resets the caller and depth, which the assignments below leave out.
    exit();
    m_env = nullptr;
    m_method = method;
    m_name = nullptr;
    m_frameWord = nullptr;
    m_fileName = nullptr;
    m_locals = nullptr;
    m_localTypes = nullptr;
    m_line = 0;
}

void CallStackEntry::visitReferences(Visitor& visitor) const
{
    if (m_locals && m_method) {
        const ResolvedSignature* signature = m_method->getSignature();
        // Numbers and booleans in typed registers hold no reference (and
        // boxing a double would allocate): they are passed over.
        for (int32_t i = signature ? signature->localCount() : 0; i-- > 0;) {
            // Without a type array every register counts as an atom. The test below relies on the
            // numeric order of the type constants: those above kRegisterObject are skipped.
            const uint8_t type = m_localTypes ? m_localTypes[i] : uint8_t(kRegisterAtom);
            if (type <= kRegisterObject)
                visitor.visit(readRegister(m_core, m_locals, m_localTypes, i));
        }
    }
    // The index is unsigned, so it is tested before it is decremented: size 2 visits 1, then 0,
    // and size 0 visits nothing.
    if (const ScopeChain* scope = m_env ? m_env->scope() : nullptr)
        for (uint32_t i = scope->getSize(); i-- > 0;)
            if (atomKind(scope->getScope(i)) == kObjectKind)
                visitor.visit(scope->getScope(i));
}

} // namespace tvmplus
