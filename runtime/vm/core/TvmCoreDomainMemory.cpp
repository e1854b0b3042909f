// runtime/vm/core/TvmCoreDomainMemory.cpp: the core's record of the domain
// environments whose domain memory is a byte array. A byte store tells its
// own subscribers when its bytes move; storage that workers share moves
// through another worker's store too, and then the group asks every
// running core to tell its environments where the bytes are now.
#include "runtime/vm/core/ByteArray.h"
#include "runtime/vm/core/DomainEnv.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/core/WeakRefList.h"

namespace tvmplus {

// Collected and scanned whole: the list's words lead to its storage, which
// traces the weak references.
class DomainMemoryUsers : public VHgc::GCObject {
public:
    explicit DomainMemoryUsers(VHgc::GC* gc)
        : envs(gc)
    {
    }
    WeakRefList<DomainEnv*> envs;
};

void TvmCore::noteDomainMemoryUser(DomainEnv* env)
{
    if (!m_domainMemoryUsers)
        m_domainMemoryUsers = new (m_gc, VHgc::AllocHasPointers) DomainMemoryUsers(m_gc);
    WeakRefList<DomainEnv*>& envs = m_domainMemoryUsers->envs;
    if (envs.indexOf(env) >= 0)
        return;
    // Entries of environments that died make room first.
    for (uint32_t i = envs.length(); i-- > 0;)
        if (!envs.get(i))
            envs.removeAt(i);
    envs.add(env);
}

void TvmCore::renotifySharedDomainMemory()
{
    if (!m_domainMemoryUsers)
        return;
    WeakRefList<DomainEnv*>& envs = m_domainMemoryUsers->envs;
    for (uint32_t i = 0; i < envs.length(); ++i) {
        DomainEnv* env = envs.get(i);
        // An environment keeps its memory object alive while it uses it.
        ByteArray* memory = env ? env->domainMemory() : nullptr;
        if (memory && memory->isShareable())
            memory->notifySubscribers();
    }
}

} // namespace tvmplus
