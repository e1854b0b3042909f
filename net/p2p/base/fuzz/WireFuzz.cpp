// net/p2p/base/fuzz/WireFuzz.cpp: any bytes through the decoders of the
// wire format: varints with and without a length bound, an option list
// walked as a packet parser walks it, hexadecimal text decoding, socket
// addresses in the form handshake and redirect messages carry, and a
// peer's Diffie-Hellman public value.
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PChecksum.h"
#include "net/p2p/base/P2PDiffieHellman.h"
#include "net/p2p/base/P2PVarint.h"
#include "runtime/gc/GCHeap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Every varint that decodes encodes back to the same bytes unless it had
// leading zero groups or saturated; its value always re-decodes to itself.
void checkVarints(const uint8_t* data, size_t size)
{
    const uint8_t* end = data + size;
    for (const uint8_t* p = data; p < end;) {
        uint64_t value = 0;
        const size_t used = p2p::p2pVarintDecode(p, &value, end);
        if (!used)
            break;
        uint8_t encoded[p2p::kP2PVarintMaxBytes];
        const size_t length = p2p::p2pVarintEncode(value, encoded);
        uint64_t again = 0;
        if (p2p::p2pVarintDecode(encoded, &again, encoded + length) != length || again != value)
            abort();
        p += used;
    }
}

// Options as a packet carries them: a length-prefixed run holding a type
// varint and the value; each one is appended to a buffer again and must
// come out byte for byte.
void checkOptions(const uint8_t* data, size_t size)
{
    p2p::P2PBuffer rebuilt;
    const uint8_t* end = data + size;
    for (const uint8_t* p = data; p < end;) {
        uint32_t length = 0;
        const size_t prefix = p2p::p2pVarintDecodeLength(p, &length, end);
        if (!prefix || length == 0)
            break;
        const uint8_t* field = p + prefix;
        uint64_t type = 0;
        const size_t typeBytes = p2p::p2pVarintDecode(field, &type, field + length);
        if (typeBytes) {
            const uint32_t valueLength = uint32_t(length - typeBytes);
            const uint32_t before = rebuilt.length();
            if (!p2p::p2pOptionAppend(type, field + typeBytes, valueLength, &rebuilt))
                abort();
            if (std::memcmp(rebuilt.data() + rebuilt.length() - valueLength, field + typeBytes, valueLength)
                || rebuilt.length() <= before)
                abort();
        }
        p = field + length;
    }
    (void)p2p::p2pChecksum16(rebuilt.data(), rebuilt.length());
}

// The bytes as a zero-terminated text: decoding either succeeds with half
// as many bytes, whose hexadecimal form is the text in lower case, or fails
// with the buffer as it was.
void checkHex(const uint8_t* data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    p2p::P2PBuffer buffer(nullptr, 3, 0);
    const size_t characters = std::strlen(text.data());
    if (!buffer.appendHexDecoded(text.data())) {
        if (buffer.length() != 3)
            abort();
        return;
    }
    if (buffer.length() != 3 + characters / 2)
        abort();
    p2p::P2PBuffer hex;
    hex.appendHex(buffer.data() + 3, buffer.length() - 3);
    for (size_t i = 0; i < characters; ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'F' ? char(text[i] - 'A' + 'a') : text[i];
        if (hex.data()[i] != uint8_t(c))
            abort();
    }
}

// Addresses one after another: what reads back writes the same address and
// origin again, reads back equal, and its text fits the text buffer.
void checkAddresses(const uint8_t* data, size_t size)
{
    const uint8_t* end = data + size;
    for (const uint8_t* p = data; p < end;) {
        p2p::P2PAddress address;
        const uint32_t used = address.readWireForm(p, end);
        if (!used)
            break;
        uint8_t written[p2p::P2PAddress::kIPv6WireBytes];
        if (address.writeWireForm(written) != used || (written[0] & 0x83) != (p[0] & 0x83)
            || std::memcmp(written + 1, p + 1, used - 1))
            abort();
        char text[p2p::P2PAddress::kTextCapacity];
        if (address.toText(text, false) >= sizeof text || std::strlen(text) >= sizeof text)
            abort();
        p2p::P2PAddress again;
        if (again.readWireForm(written, written + used) != used || !again.equals(&address)
            || again.hash() != address.hash())
            abort();
        p += used;
    }
}

// The bytes as the peer's public value, against the prime 2^255 - 19. With
// the private key 1 an accepted value is its own secret (less its leading
// zero bytes); with a long key the value is accepted alike, since the
// checks look at the value alone, and the secret lies below the prime.
void checkPeerValue(const uint8_t* data, size_t size)
{
    uint8_t prime[32];
    std::memset(prime, 0xff, sizeof prime);
    prime[0] = 0x7f;
    prime[31] = 0xed;
    uint8_t longKey[40];
    for (size_t i = 0; i < sizeof longKey; ++i)
        longKey[i] = uint8_t(0x9e * i + 0x37);
    const uint8_t one = 1;
    p2p::P2PDiffieHellman identity;
    p2p::P2PDiffieHellman keyed;
    if (!identity.setPrime(prime, sizeof prime) || !identity.setPrivateKey(&one, 1)
        || !keyed.setPrime(prime, sizeof prime) || !keyed.setPrivateKey(longKey, sizeof longKey))
        abort();
    const uint32_t count = uint32_t(size);
    const int accepted = identity.computeSharedSecret(data, count);
    if (keyed.computeSharedSecret(data, count) != accepted)
        abort();
    uint32_t length = 0;
    const uint8_t* secret = identity.sharedSecret(&length);
    if (!accepted) {
        if (secret || keyed.sharedSecret(&length))
            abort();
        return;
    }
    size_t skipped = 0;
    while (skipped < size && !data[skipped])
        ++skipped;
    if (!secret || length != size - skipped || std::memcmp(secret, data + skipped, length))
        abort();
    secret = keyed.sharedSecret(&length);
    if (!secret || !length || length > sizeof prime
        || (length == sizeof prime && std::memcmp(secret, prime, length) >= 0))
        abort();
}

} // namespace

// The library's storage comes from the runtime's allocator, which lives in
// the heap.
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
    checkVarints(data, size);
    checkOptions(data, size);
    checkHex(data, size);
    checkAddresses(data, size);
    checkPeerValue(data, size);
    return 0;
}
