// net/p2p/overlay/fuzz/GroupMessagesFuzz.cpp: any bytes through every reader
// of the group protocols' messages: the join request, replication messages
// with their range lists, posting messages, stream control and data
// messages, the stream announcement and the peer exchange. A range list
// that reads is written back and read again to the same set.
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PRangeSet.h"
#include "net/p2p/overlay/P2PGroupMessages.h"

#include <cstdint>
#include <cstdlib>

using namespace p2p;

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
    return 0;
}
