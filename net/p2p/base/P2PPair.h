// net/p2p/base/P2PPair.h
//
// P2PPair: a dictionary's key and value, both held (retained) for the
// pair's lifetime.
#pragma once

#include "net/p2p/base/P2PObject.h"

namespace p2p {

class P2PPair : public P2PObject {
public:
    P2PPair(P2PObject* first, P2PObject* second)
        : m_first(p2pRetain(first))
        , m_second(p2pRetain(second))
    {
    }
    ~P2PPair() override
    {
        p2pRelease(m_first);
        p2pRelease(m_second);
    }

    virtual P2PObject* first() const { return m_first; }
    virtual P2PObject* second() const { return m_second; }

private:
    P2PObject* m_first;
    P2PObject* m_second;
};

} // namespace p2p
