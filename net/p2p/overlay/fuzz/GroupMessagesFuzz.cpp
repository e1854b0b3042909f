// net/p2p/overlay/fuzz/GroupMessagesFuzz.cpp: any bytes through every reader
// of the group protocols' messages: the join request, replication messages
// with their range lists, posting messages, stream control and data
// messages, the stream announcement and the peer exchange. A range list
// that reads is written back and read again to the same set. Then the same
// bytes reach the handlers of a linked neighbour as each group flow's
// message (the first byte picks the flow), over two overlays on a virtual
// clock.
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/overlay/P2PGroupMessages.h"
#include "net/p2p/overlay/P2PGroupNeighbour.h"
#include "net/p2p/overlay/P2POverlay.h"
#include "net/p2p/overlay/P2POverlayRegistry.h"
#include "net/p2p/tests/P2PTestNet.h"
#include "runtime/gc/FixedMalloc.h"
#include "runtime/gc/GCHeap.h"

#include <cstdint>
#include <cstdlib>

using namespace p2p;

namespace {

std::vector<uint8_t> identityOf(P2PTestHost& host)
{
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    host.crypto().discriminatorForCertificate(host.crypto().ownCertificate(), &bytes, &length);
    std::vector<uint8_t> identity(bytes, bytes + length);
    VHgc::libraryFreeHook(bytes);
    return identity;
}

// The bytes as a message of a linked neighbour's group flows, then a
// little time for what they started.
void throughNeighbour(const uint8_t* data, uint32_t length)
{
    if (!length)
        return;
    P2PTestNet net;
    P2POverlayListener listener;
    const uint8_t group[] = { 'g' };
    P2PTestHost a(net, 42001);
    P2PTestHost b(net, 42002);
    P2POverlay* first = P2POverlay::create(&a.instance(), group, 1, nullptr, 0, &listener);
    P2POverlay* second = P2POverlay::create(&b.instance(), group, 1, nullptr, 0, &listener);
    if (first && second) {
        first->updateHaveRanges(0, 3, true);
        second->updateWantRanges(0, 3, true);
        const sockaddr_in address = b.address();
        P2PAddress* candidate = new P2PAddress();
        candidate->setFromSocketAddress(reinterpret_cast<const sockaddr*>(&address));
        const std::vector<uint8_t> id = identityOf(b);
        first->addKnownPeer(id.data(), uint32_t(id.size()), { candidate }, P2POverlay::kNeighbourPeer);
        candidate->release();
        net.advance(2000, 100);
        if (P2PGroupNeighbour* neighbour = second->neighbour(identityOf(a))) {
            neighbour->retain();
            const uint8_t* body = data + 1;
            const uint32_t bodyLength = length - 1;
            switch (data[0] % 6) {
            case 0:
                neighbour->controlMessage(body, bodyLength);
                break;
            case 1:
                neighbour->routedMessage(body, bodyLength);
                break;
            case 2:
                neighbour->replicationMessage(body, bodyLength);
                break;
            case 3:
                neighbour->postingControlMessage(body, bodyLength);
                break;
            case 4:
                neighbour->postingDataMessage(body, bodyLength);
                break;
            default:
                if (neighbour->incomingControl())
                    second->streamAnnounced(body, bodyLength, neighbour, neighbour->incomingControl());
                break;
            }
            neighbour->release();
            net.advance(3000, 500);
        }
    }
    p2pRelease(first);
    p2pRelease(second);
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
    if (size > 65536)
        return 0;
    const uint32_t length = uint32_t(size);

    P2PJoinRequest join;
    p2pReadJoinRequest(data, length, &join);

    P2PReplicationRead replication;
    if (p2pReadReplication(data, length, &replication)) {
        P2PRangeSet set;
        if (p2pReadRangeList(replication.rest, replication.restLength, &set) && !set.isEmpty()) {
            P2PBuffer written;
            P2PRangeSet again;
            if (!p2pWriteRangeSet(set, &written)
                || !p2pReadRangeList(written.data(), written.length(), &again))
                abort();
            P2PRangeSet difference;
            difference.addAll(&set);
            difference.subtract(&again);
            again.subtract(&set);
            if (!difference.isEmpty() || !again.isEmpty())
                abort();
        }
    }

    P2PPostingRead posting;
    p2pReadPosting(data, length, &posting);

    P2PRangeSet available;
    if (size && size < 2048)
        p2pReadAvailability(data, length, &available);
    uint64_t number = 0;
    p2pReadStreamNumber(data, length, &number);
    P2PFragmentRead fragment;
    p2pReadFragment(data, length, &fragment);

    P2PAnnouncementRead announcement;
    if (p2pReadAnnouncement(data, length, &announcement)) {
        const P2PStreamParameters& p = announcement.parameters;
        if (p.windowDuration < P2PStreamParameters::kMinWindow || p.idleLimit > P2PStreamParameters::kMaxIdle)
            abort();
    }

    P2PAddress session;
    P2PPeerExchangeRead exchange;
    p2pReadPeerExchange(data, length, &session, 3600, &exchange);
    if (exchange.senderAddresses.size() > P2PLinkMessage::kMaxAddresses)
        abort();
    for (const P2PPeerEntry& entry : exchange.entries) {
        if (entry.age > 3600 || entry.addresses.size() > P2PLinkMessage::kMaxAddresses)
            abort();
    }
    if (size <= 4096)
        throughNeighbour(data, length);
    return 0;
}
