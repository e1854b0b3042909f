// net/p2p/crypto/fuzz/CryptoFuzz.cpp: any bytes as a peer would send them
// to the cryptography adapter: a certificate, an endpoint discriminator, a
// keying component answered by a responder, and a protected packet under
// the default keys and under negotiated keys with HMAC and sequence
// numbers. What parses must hold together; what is refused must change
// nothing.
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/crypto/P2PCertificate.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"
#include "net/p2p/crypto/P2PKeyingComponent.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GCHeap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace p2p;

struct Peers {
    P2PCryptoAdapter* initiator;
    P2PCryptoAdapter* responder;
    P2PSessionCrypto* sending; // the initiator's keys
    P2PSessionCrypto* receiving; // the responder's keys
};

Peers* g_peers = nullptr;

void require(bool condition)
{
    if (!condition)
        abort();
}

// Two ephemeral endpoints that require HMAC and sequence numbers, keyed
// once for every input.
Peers* makePeers()
{
    P2PCryptoAdapter::Settings settings;
    settings.hmacSendMode = 1;
    settings.hmacReceiveMode = 2;
    settings.sequenceSendMode = 1;
    settings.sequenceReceiveMode = 2;
    Peers* peers = new Peers;
    peers->initiator = new P2PCryptoAdapter(1, nullptr, nullptr, settings);
    peers->responder = new P2PCryptoAdapter(1, "fuzz.example", nullptr, settings);
    uint8_t* offer = nullptr;
    uint32_t offerLength = 0;
    uint8_t* answer = nullptr;
    uint32_t answerLength = 0;
    require(peers->initiator->createInitiatorKeying(
        peers->responder->ownCertificate(), &peers->sending, &offer, &offerLength));
    require(peers->responder->respondToKeying(
        peers->initiator->ownCertificate(), offer, offerLength, &peers->receiving, &answer, &answerLength));
    require(peers->initiator->finishInitiatorKeying(
        peers->responder->ownCertificate(), answer, answerLength, peers->sending));
    VHgc::libraryFreeHook(offer);
    VHgc::libraryFreeHook(answer);
    return peers;
}

void checkCertificate(P2PCryptoAdapter& adapter, const uint8_t* data, uint32_t size)
{
    P2PCertificate* certificate = adapter.parseCertificate(data, size);
    if (!certificate)
        return;
    require(certificate->signedLength() <= size && certificate->length() == size);
    for (int32_t group : { 2, 5, 14 }) {
        uint32_t length = 0;
        const uint8_t* key = certificate->staticKey(group, &length);
        require(!key || (key >= certificate->bytes() && key + length <= certificate->bytes() + size));
    }
    P2PCertificate* copy = adapter.copyCertificate(certificate);
    require(copy && adapter.certificatesEqual(certificate, copy));
    require(copy->flags() == certificate->flags() && copy->signedLength() == certificate->signedLength());
    // Its own peer-ID discriminator always selects it.
    uint8_t* named = nullptr;
    uint32_t namedLength = 0;
    require(adapter.discriminatorForCertificate(certificate, &named, &namedLength) && namedLength == 34);
    require(adapter.selectsCertificate(named, namedLength, copy));
    VHgc::libraryFreeHook(named);
    adapter.selectsCertificate(data, size, certificate);
    adapter.releaseCertificate(copy);
    adapter.releaseCertificate(certificate);
}

// A parsed discriminator encodes to bytes that parse to the same encoding.
void checkDiscriminator(const uint8_t* data, uint32_t size)
{
    P2PEndpointDiscriminator discriminator;
    if (!discriminator.parse(data, size))
        return;
    P2PBuffer first;
    require(discriminator.encode(&first));
    if (!first.length()) {
        require(!discriminator.peerId() && !discriminator.hostname() && !discriminator.ancillaryData());
        return;
    }
    P2PEndpointDiscriminator again;
    require(again.parse(first.data(), first.length()));
    P2PBuffer second;
    require(again.encode(&second) && second.equals(&first));
    if (discriminator.peerId())
        require(discriminator.peerIdHex() != nullptr);
}

void checkComponent(Peers& peers, const uint8_t* data, uint32_t size)
{
    P2PKeyingComponent parsed;
    p2pParseKeyingComponent(data, size, &parsed);
    P2PSessionCrypto* keys = nullptr;
    uint8_t* answer = nullptr;
    uint32_t answerLength = 0;
    if (peers.responder->respondToKeying(
            peers.initiator->ownCertificate(), data, size, &keys, &answer, &answerLength)) {
        require(keys && keys->keysDerived() && answer);
        VHgc::libraryFreeHook(answer);
        peers.responder->releaseSessionCrypto(keys);
    } else {
        require(!keys);
    }
}

void checkPacket(Peers& peers, const uint8_t* data, uint32_t size)
{
    std::vector<uint8_t> out(size + 16);
    uint32_t outLength = 0;
    peers.initiator->decryptPacket(nullptr, data, size, out.data(), &outLength);
    // Refused packets leave the received set as it was.
    const P2PRangeSet* received = peers.receiving->receivedSequenceNumbers();
    const uint64_t before = received->valueCount();
    if (peers.responder->decryptPacket(peers.receiving, data, size, out.data(), &outLength))
        require(received->valueCount() > before);
    else
        require(received->valueCount() == before);
    // The bytes as a payload come back whole from the peer.
    std::vector<uint8_t> payload(data, data + size);
    payload.resize(size + P2PSessionCrypto::kMaxPadding);
    std::vector<uint8_t> wire(size + P2PSessionCrypto::kOutputSlack);
    uint32_t wireLength = 0;
    require(peers.initiator->encryptPacket(peers.sending, payload.data(), size, wire.data(), &wireLength));
    std::vector<uint8_t> back(wireLength);
    require(
        peers.responder->decryptPacket(peers.receiving, wire.data(), wireLength, back.data(), &outLength));
    require(outLength >= size && std::memcmp(back.data(), data, size) == 0);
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
    if (size > 4096)
        return 0;
    if (!g_peers)
        g_peers = makePeers();
    const uint32_t length = uint32_t(size);
    // A non-null pointer for the empty input, as a packet parser has.
    static const uint8_t kNothing = 0;
    const uint8_t* bytes = size ? data : &kNothing;
    checkCertificate(*g_peers->initiator, bytes, length);
    checkDiscriminator(bytes, length);
    checkComponent(*g_peers, bytes, length);
    checkPacket(*g_peers, bytes, length);
    return 0;
}
