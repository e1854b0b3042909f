// net/p2p/base/fuzz/AddressFuzz.cpp: any bytes as the address wire form a
// handshake or redirect message carries. What reads back writes the same
// address and origin again, and its text fits the text buffer.
#include "net/p2p/base/P2PAddress.h"
#include "runtime/gc/GCHeap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap::create(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint8_t* end = data + size;
    for (const uint8_t* p = data; p < end;) {
        p2p::P2PAddress address;
        const uint32_t used = address.readWireForm(p, end);
        if (!used)
            break;
        uint8_t written[p2p::P2PAddress::kIPv6WireBytes];
        if (address.writeWireForm(written) != used || (written[0] & 0x83) != (p[0] & 0x83)
            || memcmp(written + 1, p + 1, used - 1))
            abort();
        char text[p2p::P2PAddress::kTextCapacity];
        if (address.toText(text, false) >= sizeof text || strlen(text) >= sizeof text)
            abort();
        p2p::P2PAddress again;
        if (again.readWireForm(written, written + used) != used || !again.equals(&address)
            || again.hash() != address.hash())
            abort();
        p += used;
    }
    return 0;
}
