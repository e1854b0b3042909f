// net/p2p/base/P2PComparator.h
//
// P2PComparator: the two key functions of a sorted set. Keys for which
// neither is less than the other form a run; equal tells them apart inside
// it.
#pragma once

#include "net/p2p/base/P2PObject.h"

namespace p2p {

class P2PComparator : public P2PObject {
public:
    using Function = bool (*)(const void* a, const void* b);

    P2PComparator(Function less, Function equal)
        : m_less(less)
        , m_equal(equal)
    {
    }

    virtual bool less(const void* a, const void* b) const { return m_less(a, b); }
    virtual bool equal(const void* a, const void* b) const { return m_equal(a, b); }

private:
    Function m_less;
    Function m_equal;
};

} // namespace p2p
