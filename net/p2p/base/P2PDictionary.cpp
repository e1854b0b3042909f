// net/p2p/base/P2PDictionary.cpp
#include "net/p2p/base/P2PDictionary.h"

#include "net/p2p/base/P2PPair.h"

namespace p2p {

namespace {

// Keeps key/value pairs as items of a sorted set and turns item calls into key and value calls.
// Setting wraps both in a new pair and hands it to the set, while lookup finds the item and
// unwraps it. The walks pass a small context through the set's user data, since their lambdas
// capture nothing.
template <typename Function> struct PairVisit {
    const P2PDictionary* dictionary;
    Function function;
    void* userData;
};

} // namespace

const void* P2PDictionary::keyOf(const void* item) const
{
    // Items were stored as P2PObject pointers, so the void pointer must go back to that type
    // before the downcast.
    return static_cast<const P2PPair*>(static_cast<const P2PObject*>(item))->first();
}

P2PObject* P2PDictionary::valueOf(const void* item) const
{
    return static_cast<const P2PPair*>(static_cast<const P2PObject*>(item))->second();
}

P2PObject* P2PDictionary::makePair(const void* key, P2PObject* value)
{
    // The key must point to a P2PObject here; a dictionary with plain keys has to override this
    // together with keyOf and valueOf.
    return new P2PPair(static_cast<P2PObject*>(const_cast<void*>(key)), value);
}

P2PObject* P2PDictionary::get(const void* key) const
{
    const void* item = find(key);
    // Null means either no such key or an item whose value is null.
    return item ? valueOf(item) : nullptr;
}

int P2PDictionary::set(P2PObject* value, const void* key)
{
    P2PObject* pair = makePair(key, value);
    const int inserted = insert(pair);
    // The set holds its own reference now (or none, after a failure).
    p2pRelease(pair);
    return inserted;
}

int P2PDictionary::forEach(PairFunction function, void* userData) const
{
    PairVisit<PairFunction> visit { this, function, userData };
    return P2PSortedSet::forEach(
        [](void* item, void* data) {
            auto& v = *static_cast<PairVisit<PairFunction>*>(data);
            return v.function(v.dictionary->keyOf(item), v.dictionary->valueOf(item), v.userData);
        },
        &visit);
}

void P2PDictionary::forEachSafely(SafePairFunction function, void* userData) const
{
    PairVisit<SafePairFunction> visit { this, function, userData };
    P2PSortedSet::forEachSafely(
        [](void* item, void* data) {
            auto& v = *static_cast<PairVisit<SafePairFunction>*>(data);
            return v.function(v.dictionary->keyOf(item), v.dictionary->valueOf(item), v.userData);
        },
        &visit, p2pRetainItem, p2pReleaseItem);
}

} // namespace p2p
