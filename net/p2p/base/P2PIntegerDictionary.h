// net/p2p/base/P2PIntegerDictionary.h
//
// P2PIntegerDictionary: a dictionary keyed by unsigned 64-bit integers
// (ordered as unsigned numbers), whose items are P2PIntegerEntry objects.
#pragma once

#include "net/p2p/base/P2PDictionary.h"

#include <cstdint>

namespace p2p {

class P2PIntegerDictionary : public P2PDictionary {
public:
    using EntryFunction = int (*)(uint64_t key, P2PObject* value, void* userData);
    using SafeEntryFunction = bool (*)(uint64_t key, P2PObject* value, void* userData);

    P2PIntegerDictionary();

    // An entry's key is the address of its stored 64-bit key.
    const void* keyOf(const void* item) const override;
    // Reads the key at the pointer and makes an entry.
    P2PObject* makePair(const void* key, P2PObject* value) override;
    virtual P2PObject* makeEntry(uint64_t key, P2PObject* value);

    P2PObject* get(uint64_t key) const { return P2PDictionary::get(&key); }
    int set(P2PObject* value, uint64_t key) { return P2PDictionary::set(value, &key); }
    int remove(uint64_t key) { return P2PDictionary::remove(&key); }
    int forEach(EntryFunction function, void* userData) const;
    void forEachSafely(SafeEntryFunction function, void* userData) const;

protected:
    P2PObject* valueOf(const void* item) const override;
};

} // namespace p2p
