// runtime/vm/core/CallStackEntry.cpp
#include "runtime/vm/core/CallStackEntry.h"

#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodEnv.h"

namespace tvmplus {

CallStackEntry::CallStackEntry(TvmCore* core, String* name)
    : m_core(core)
    , m_name(name)
{
    if (name)
        link();
}

void CallStackEntry::link()
{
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
    link();
}

void CallStackEntry::exit()
{
    if (!isLinked())
        return;
    if (m_core->callStackTop() != this)
        __builtin_trap(); // invariant 2: an entry above this one is still linked
    m_core->setCallStackTop(m_caller);
    m_caller = nullptr;
    m_depth = 0;
}

void CallStackEntry::initFakeFrame(MethodInfo* method)
{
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

} // namespace tvmplus
