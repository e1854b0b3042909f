// net/p2p/base/P2PIntegerDictionary.cpp
#include "net/p2p/base/P2PIntegerDictionary.h"

#include "net/p2p/base/P2PIntegerEntry.h"
#include "net/p2p/base/P2PKeyFunctions.h"

namespace p2p {

namespace {

// Adapts the pair dictionary to 64-bit integer keys by overriding how an item is made and how its
// key and value are read; searching and ordering stay in the base classes. Keys travel through
// those classes as addresses, and the typed walks turn them back into numbers.
const P2PIntegerEntry* entryOf(const void* item)
{
    return static_cast<const P2PIntegerEntry*>(static_cast<const P2PObject*>(item));
}

template <typename Function> struct EntryVisit {
    Function function;
    void* userData;
};

} // namespace

// Both comparators read 64 bits through the pointer, so every key given to the base must be the
// address of a uint64_t.
P2PIntegerDictionary::P2PIntegerDictionary()
    : P2PDictionary(p2pLessByUint64, p2pEqualByUint64)
{
}

const void* P2PIntegerDictionary::keyOf(const void* item) const
{
    return entryOf(item)->key();
}

P2PObject* P2PIntegerDictionary::valueOf(const void* item) const
{
    return entryOf(item)->value();
}

P2PObject* P2PIntegerDictionary::makePair(const void* key, P2PObject* value)
{
    // The number is copied into the entry, so the address need only last for the call; set passes
    // its own parameter's address.
    return makeEntry(*static_cast<const uint64_t*>(key), value);
}

P2PObject* P2PIntegerDictionary::makeEntry(uint64_t key, P2PObject* value)
{
    return new P2PIntegerEntry(key, value);
}

int P2PIntegerDictionary::forEach(EntryFunction function, void* userData) const
{
    EntryVisit<EntryFunction> visit { function, userData };
    // This is the second of two nested adapters: the base turns an item into key address and
    // value, and this one reads the number before calling the caller's function.
    return P2PDictionary::forEach(
        [](const void* key, P2PObject* value, void* data) {
            auto& v = *static_cast<EntryVisit<EntryFunction>*>(data);
            return v.function(*static_cast<const uint64_t*>(key), value, v.userData);
        },
        &visit);
}

void P2PIntegerDictionary::forEachSafely(SafeEntryFunction function, void* userData) const
{
    EntryVisit<SafeEntryFunction> visit { function, userData };
    P2PDictionary::forEachSafely(
        [](const void* key, P2PObject* value, void* data) {
            auto& v = *static_cast<EntryVisit<SafeEntryFunction>*>(data);
            return v.function(*static_cast<const uint64_t*>(key), value, v.userData);
        },
        &visit);
}

} // namespace p2p
