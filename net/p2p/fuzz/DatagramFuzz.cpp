// net/p2p/fuzz/DatagramFuzz.cpp: any bytes as datagrams to an instance
// that has an open session, one still saying hello, one keying, and one
// closing: under the default key (as a startup packet would be), under the
// open session's keys, and raw. Nothing may crash, hang or leak.
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/P2PWire.h"
#include "net/p2p/crypto/P2PSessionCrypto.h"
#include "net/p2p/tests/P2PTestNet.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GCHeap.h"

#include <cstddef>
#include <cstdint>

using namespace p2p;

namespace {

// A packet of those bytes as chunks, protected with keys (null: default),
// for session id.
std::vector<uint8_t> wrap(
    P2PInstance& sender, P2PSessionCrypto* keys, uint32_t id, uint8_t mode, const uint8_t* data, size_t size)
{
    sender.beginPacket(P2PWireLimits::kStartupChunkRoom, mode == 3);
    sender.setPacketMode(mode);
    sender.appendRaw(data, uint32_t(size < 4000 ? size : 4000));
    if (!sender.finishPacket(keys, id))
        return {};
    return std::vector<uint8_t>(sender.datagram(), sender.datagram() + sender.datagramLength());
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
    if (size > 8192)
        return 0;
    P2PTestNet net;
    {
        P2PTestHost a(net, 41001);
        P2PTestHost b(net, 41002);
        P2PTestHost c(net, 41003);
        const sockaddr_in to = b.address();
        const sockaddr* list[] = { reinterpret_cast<const sockaddr*>(&to) };
        P2PSendFlow* open = a.instance().openFlow(list, 1, 0, nullptr, nullptr, 0, 1, nullptr);
        net.settle();
        // A hello to a silent address, and a keying the responder never answers.
        const sockaddr_in silent = p2pLoopback(41999);
        const sockaddr* quiet[] = { reinterpret_cast<const sockaddr*>(&silent) };
        P2PSendFlow* hello = a.instance().openFlow(quiet, 1, 0, nullptr, nullptr, 0, 1, nullptr);
        const sockaddr_in third = c.address();
        const sockaddr* thirdList[] = { reinterpret_cast<const sockaddr*>(&third) };
        c.holdWork = true;
        P2PSendFlow* keying = a.instance().openFlow(thirdList, 1, 0, nullptr, nullptr, 0, 1, nullptr);
        net.settle();
        // One of b's sessions closing.
        P2PSession* toA = nullptr;
        for (int32_t h = b.instance().nextSessionHandle(0); h > 0; h = b.instance().nextSessionHandle(h))
            toA = b.instance().sessionById(uint32_t(h));
        const sockaddr_in from = b.address();
        const sockaddr* source = reinterpret_cast<const sockaddr*>(&from);
        P2PSession* mine = open && open->session() ? open->session() : nullptr;
        const std::vector<uint8_t> forms[] = {
            std::vector<uint8_t>(data, data + size),
            wrap(b.instance(), nullptr, 0, 3, data, size),
            mine && toA ? wrap(b.instance(), toA->keys(), mine->id(), 2, data, size)
                        : std::vector<uint8_t> {},
            mine ? wrap(b.instance(), nullptr, mine->id(), 3, data, size) : std::vector<uint8_t> {},
        };
        for (const std::vector<uint8_t>& datagram : forms) {
            if (!datagram.empty())
                a.instance().receiveDatagram(
                    datagram.data(), uint32_t(datagram.size()), source, a.interfaceHandle());
        }
        if (mine)
            mine->close(P2PSession::kCloseNormal);
        for (const std::vector<uint8_t>& datagram : forms) {
            if (!datagram.empty())
                a.instance().receiveDatagram(
                    datagram.data(), uint32_t(datagram.size()), source, a.interfaceHandle());
        }
        net.settle();
        for (P2PSendFlow* flow : { open, hello, keying }) {
            if (flow) {
                flow->close();
                flow->release();
            }
        }
        c.holdWork = false;
        net.settle();
    }
    return 0;
}
