// net/mediaserver/p2p/natives/NetGroupNatives.h
//
// The legacy NetGroup's native dispatcher (class 2108) and the native group
// it makes for a script NetGroup. Method 203 makes the group (only for a
// call from a script NetGroup) and joins it; every other method checks its
// argument count and types, serialises messages in the connection's object
// encoding and hands the operation to the group. Wrong counts or types, a
// receiver that is no group or a group without a session do nothing.
//
// BridgedNetGroupNative: the group of a script NetGroup. Its statuses become
// "netStatus" events of the script object, with their payloads decoded as
// script values; its join and close become events of the connection's
// script object naming the group. It keeps its script object alive until
// the group closes or its session closes, so a movie's group keeps working
// without a script reference to it for as long as its connection lives.
#pragma once

#include "net/mediaserver/p2p/NetGroupNative.h"

#include <memory>

struct LegacyNativeCall;
class LegacyScriptObject;

namespace tvmplus {
class NetGroupObject;
}

class BridgedNetGroupNative final : public NetGroupNative {
public:
    static constexpr uint8_t kKindGroup = 41;

    BridgedNetGroupNative(NetConnection* session, tvmplus::NetGroupObject* owner);
    ~BridgedNetGroupNative() override;

    tvmplus::NetGroupObject* owner() const;
    // The script object is going: nothing reaches it from now on.
    void forgetOwner();

protected:
    void deliverStatus(const NetEventRecord& record) override;
    void connectionStatus(const char* code, const char* level) override;
    void closed() override { releaseOwner(); }

private:
    class OwnerRoot;
    void releaseOwner();

    std::unique_ptr<OwnerRoot> m_owner;
    bool m_retained = false;
};

namespace netgroupnatives {

enum Method : uint32_t {
    kClose = 0,
    kScriptConstruct = 203,
    kPost = 344,
    kSendToNearest = 345,
    kSendToNeighbor = 346,
    kGetReceiveMode = 347,
    kSetReceiveMode = 348,
    kGetEstimatedMemberCount = 349,
    kGetNeighborCount = 350,
    kGetLocalCoverageFrom = 353,
    kGetLocalCoverageTo = 354,
    kGetReplicationStrategy = 355,
    kSetReplicationStrategy = 356,
    kUpdateHaveBlocks = 357,
    kUpdateWantBlocks = 358,
    kWriteRequestedBlock = 359,
    kDenyRequestedBlock = 360,
    kAddNeighbor = 361,
    kAddMemberHint = 362,
};

void dispatch(LegacyNativeCall& call);
// The dispatcher as the row of class 2108.
void install();
// The group of a legacy group peer (kind 41), or null.
BridgedNetGroupNative* groupOf(LegacyScriptObject* peer);

} // namespace netgroupnatives
