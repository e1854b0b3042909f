// net/p2p/base/P2PCallbackTimer.h
//
// P2PCallbackTimer: a timer whose work is a plain function given the timer,
// the time and a user object, which the timer may own a reference to.
#pragma once

#include "net/p2p/base/P2PTimer.h"

namespace p2p {

class P2PCallbackTimer : public P2PTimer {
public:
    using Callback = void (*)(P2PTimer* timer, uint32_t now, P2PObject* user);

    // Retains a non-null user object when told to, and releases it then
    // with the timer.
    P2PCallbackTimer(Callback callback, P2PObject* user, bool retainUser);
    ~P2PCallbackTimer() override;

    void fire(uint32_t now) override;

    P2PObject* user() const { return m_user; }

private:
    Callback m_callback;
    P2PObject* m_user;
    bool m_retainsUser;
};

} // namespace p2p
