// player/core/base/ThreadLocalKey.cpp
#include "player/core/base/ThreadLocalKey.h"

ThreadLocalKey::ThreadLocalKey()
{
    m_created = VHgc::tlsCreate(&m_key);
}

ThreadLocalKey::~ThreadLocalKey()
{
    if (m_created) {
        m_created = false;
        VHgc::tlsDelete(m_key);
    }
}

void* ThreadLocalKey::get() const
{
    return m_created ? VHgc::tlsGet(m_key) : nullptr;
}

bool ThreadLocalKey::set(void* value)
{
    return m_created && VHgc::tlsSet(m_key, value);
}
