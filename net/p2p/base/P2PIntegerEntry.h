// net/p2p/base/P2PIntegerEntry.h
//
// P2PIntegerEntry: an integer dictionary's unsigned 64-bit key and the
// value it holds (retained for the entry's lifetime).
#pragma once

#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PIntegerEntry : public P2PObject {
public:
    P2PIntegerEntry(uint64_t key, P2PObject* value)
        : m_key(key)
        , m_value(p2pRetain(value))
    {
    }
    ~P2PIntegerEntry() override { p2pRelease(m_value); }

    // The stored key's address: the dictionary's key of the entry.
    virtual const uint64_t* key() const { return &m_key; }
    virtual P2PObject* value() const { return m_value; }

private:
    uint64_t m_key;
    P2PObject* m_value;
};

} // namespace p2p
