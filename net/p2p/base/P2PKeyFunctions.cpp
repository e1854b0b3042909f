// net/p2p/base/P2PKeyFunctions.cpp
#include "net/p2p/base/P2PKeyFunctions.h"

#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PBuffer.h"

#include <cstdint>
#include <functional>

namespace p2p {

namespace {

// Supplies matching order and equality functions for sorted sets, over addresses, 64-bit numbers,
// buffers and socket addresses. Each pair must be used together, since ordering by hash alone
// cannot tell colliding keys apart.
const P2PBuffer* bufferOf(const void* key)
{
    return static_cast<const P2PBuffer*>(static_cast<const P2PObject*>(key));
}

} // namespace

bool p2pLessByIdentity(const void* a, const void* b)
{
    // The built-in < is unspecified for unrelated pointers, while std::less gives a total order.
    return std::less<const void*>()(a, b);
}

bool p2pEqualByIdentity(const void* a, const void* b)
{
    return a == b;
}

bool p2pLessByUint64(const void* a, const void* b)
{
    return *static_cast<const uint64_t*>(a) < *static_cast<const uint64_t*>(b);
}

bool p2pEqualByUint64(const void* a, const void* b)
{
    return *static_cast<const uint64_t*>(a) == *static_cast<const uint64_t*>(b);
}

bool p2pLessByBufferContent(const void* a, const void* b)
{
    // Different contents with one hash are not less either way, so only equals separates them.
    return bufferOf(a)->hash() < bufferOf(b)->hash();
}

bool p2pEqualByBufferContent(const void* a, const void* b)
{
    return bufferOf(a)->equals(bufferOf(b));
}

bool p2pLessBySocketAddress(const void* a, const void* b)
{
    // Cast straight from void, so keys must be passed as P2PAddress pointers.
    return static_cast<const P2PAddress*>(a)->hash() < static_cast<const P2PAddress*>(b)->hash();
}

bool p2pEqualBySocketAddress(const void* a, const void* b)
{
    return static_cast<const P2PAddress*>(a)->equals(static_cast<const P2PAddress*>(b));
}

} // namespace p2p
