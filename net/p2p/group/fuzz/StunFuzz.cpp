// net/p2p/group/fuzz/StunFuzz.cpp: any bytes to the relay client's datagram
// path, in each of its states: never started (everything passes through
// as a protocol packet or is ignored), allocating, and allocated (so
// Data indications, lifetimes, addresses and error codes are read). The
// first byte picks the state; the rest is the datagram, given once as it
// comes and once with a STUN header's cookie and length made to fit, so
// the attribute walk runs on nearly every input.
#include "net/p2p/group/P2PTurnClient.h"
#include "net/p2p/tests/P2PTestNet.h"
#include "runtime/gc/GCHeap.h"

#include <cstdint>
#include <cstring>
#include <vector>

using namespace p2p;

namespace {

class QuietListener : public P2PTurnListener {
public:
    void datagramReceived(
        P2PTurnClient*, void*, const uint8_t*, uint32_t, const sockaddr*, uint32_t, int32_t) override
    {
    }
    void sendToServer(P2PTurnClient*, void*, const uint8_t*, uint32_t, const sockaddr*, uint32_t) override { }
};

// Allocate success with a lifetime: the client is allocated after it.
const uint8_t kAllocated[] = { 0x01, 0x03, 0x00, 0x08, 0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10,
    11, 12, 0x00, 0x0D, 0x00, 0x04, 0x00, 0x00, 0x02, 0x58 };

void run(const uint8_t* data, size_t size)
{
    if (!size)
        return;
    P2PTestNet net;
    P2PTestHost host(net, 42301);
    QuietListener listener;
    P2PTurnClient* client = new P2PTurnClient(&host.instance(), &listener, nullptr);
    const sockaddr_in server = p2pLoopback(3478);
    const sockaddr* from = reinterpret_cast<const sockaddr*>(&server);
    const int state = data[0] % 3;
    if (state > 0) {
        client->start(from, state == 1 ? P2PTurnClient::kFamilyIPv4 : P2PTurnClient::kFamilyIPv6);
        host.instance().runTimers();
    }
    if (state == 2)
        client->receive(kAllocated, sizeof kAllocated, from, sizeof server, 1);
    const uint8_t* body = data + 1;
    const uint32_t length = uint32_t(size - 1);
    client->receive(body, length, from, sizeof server, 1);
    if (length >= 20) {
        std::vector<uint8_t> stun(body, body + length);
        stun[0] &= 0x3F;
        const uint32_t attributes = length - 20;
        stun[2] = uint8_t(attributes >> 8);
        stun[3] = uint8_t(attributes & ~3u);
        std::memcpy(stun.data() + 4, "\x21\x12\xA4\x42", 4);
        client->receive(stun.data(), uint32_t(stun.size()), from, sizeof server, 1);
    }
    const uint8_t peer[] = { 'p' };
    client->sendToPeer(peer, sizeof peer, from);
    net.time += 40000;
    host.instance().runTimers();
    client->close();
    client->release();
}

} // namespace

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
    if (size > 70000)
        return 0;
    run(data, size);
    return 0;
}
