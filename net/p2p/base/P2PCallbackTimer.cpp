// net/p2p/base/P2PCallbackTimer.cpp
#include "net/p2p/base/P2PCallbackTimer.h"

namespace p2p {

// Passes each firing on to a plain function, and balances the constructor's optional retain of the
// user object with one release in the destructor.
P2PCallbackTimer::P2PCallbackTimer(Callback callback, P2PObject* user, bool retainUser)
    : m_callback(callback)
    , m_user(user)
    , m_retainsUser(retainUser && user)
{
    if (m_retainsUser)
        user->retain();
}

P2PCallbackTimer::~P2PCallbackTimer()
{
    if (m_retainsUser)
        p2pRelease(m_user);
}

void P2PCallbackTimer::fire(uint32_t now)
{
    if (m_callback)
        m_callback(this, now, m_user);
}

} // namespace p2p
