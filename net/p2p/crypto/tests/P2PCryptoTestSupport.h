// net/p2p/crypto/tests/P2PCryptoTestSupport.h: byte blocks the adapter
// hands out, taken into vectors and freed, and option lists built by hand.
#pragma once

#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PVarint.h"
#include "runtime/gc/FixedMalloc.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace p2p {

using Bytes = std::vector<uint8_t>;

// The block as bytes, given back to the host hook.
inline Bytes takeBlock(uint8_t* block, uint32_t length)
{
    Bytes bytes(block, block + length);
    VHgc::libraryFreeHook(block);
    return bytes;
}

struct Option {
    uint64_t type;
    Bytes value;
};

// An option list; a type of ~0 writes a marker.
inline Bytes options(std::initializer_list<Option> list)
{
    P2PBuffer buffer;
    for (const Option& option : list) {
        if (option.type == ~uint64_t(0)) {
            const uint8_t marker = 0;
            buffer.append(&marker, 1);
        } else {
            p2pOptionAppend(option.type, option.value.data(), uint32_t(option.value.size()), &buffer);
        }
    }
    return Bytes(buffer.data(), buffer.data() + buffer.length());
}

constexpr uint64_t kMarker = ~uint64_t(0);

} // namespace p2p
