// net/p2p/base/P2PKeyFunctions.h
//
// The standard key functions the library gives its sorted sets: by
// identity, by the value of unsigned 64-bit integers, and by buffer content
// (ordered by hash; buffers of one hash form a run that equality tells
// apart), and by socket address in the same way.
#pragma once

namespace p2p {

bool p2pLessByIdentity(const void* a, const void* b);
bool p2pEqualByIdentity(const void* a, const void* b);
// Keys are addresses of unsigned 64-bit values.
bool p2pLessByUint64(const void* a, const void* b);
bool p2pEqualByUint64(const void* a, const void* b);
// Keys are P2PBuffers.
bool p2pLessByBufferContent(const void* a, const void* b);
bool p2pEqualByBufferContent(const void* a, const void* b);
// Keys are P2PAddresses, ordered by hash (family, port and address only).
bool p2pLessBySocketAddress(const void* a, const void* b);
bool p2pEqualBySocketAddress(const void* a, const void* b);

} // namespace p2p
