// tools/telemetry/TlmValue.cpp
#include "tools/telemetry/TlmValue.h"

TlmCycleGroup* TlmValue::group() const
{
    return m_cycleWord && !(m_cycleWord & 1) ? reinterpret_cast<TlmCycleGroup*>(m_cycleWord) : nullptr;
}

uint32_t TlmValue::tableRetains() const
{
    return (m_cycleWord & 1) ? uint32_t(m_cycleWord >> 1) : 0;
}

void TlmValue::joinGroup(TlmCycleGroup* group)
{
    m_cycleWord = reinterpret_cast<uintptr_t>(group);
}

void TlmValue::retain()
{
    ++m_refCount;
    if (TlmCycleGroup* g = group(); g && !g->isOpen())
        g->retain();
}

void TlmValue::retainCounted()
{
    if (TlmCycleGroup* g = group()) {
        g->retainCounted();
        return;
    }
    ++m_refCount;
    m_cycleWord = ((uintptr_t(tableRetains()) + 1) << 1) | 1;
}

void TlmValue::release()
{
    if (TlmCycleGroup* g = group()) {
        g->release();
        return;
    }
    if (--m_refCount == 0)
        delete this;
}

void TlmCycleGroup::retain()
{
    ++count;
}

void TlmCycleGroup::release()
{
    if (count <= 0)
        return;
    if (--count > 0)
        return;
    // Every member lets go of what it holds while all are alive (releases
    // between members reach the group, now at 0, and do nothing); only then
    // does any go.
    std::vector<TlmValue*> doomed;
    doomed.swap(members);
    for (TlmValue* member : doomed)
        member->releaseHeld();
    for (TlmValue* member : doomed)
        delete member;
    delete this;
}
