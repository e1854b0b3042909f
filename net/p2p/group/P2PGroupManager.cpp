// net/p2p/group/P2PGroupManager.cpp
#include "net/p2p/group/P2PGroupManager.h"

#include "net/p2p/P2PFlow.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/group/P2PGroup.h"
#include "net/p2p/group/P2PGroupHandle.h"
#include "net/p2p/group/P2PGroupSpec.h"
#include "net/p2p/overlay/P2PGroupStream.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace p2p {

// P2PGroupEventRouter.

P2PGroup* P2PGroupEventRouter::groupOf(P2POverlay* overlay)
{
    // The owner is the group that join stored with setOwnerGroup. An event raised while
    // P2POverlay::create is still running therefore finds no group, and each handler below has to
    // cope with null.
    return overlay ? static_cast<P2PGroup*>(overlay->ownerGroup()) : nullptr;
}

void P2PGroupEventRouter::onNeighborConnected(
    P2POverlay* overlay, const P2PRingPosition& address, const P2PBytes& peerId)
{
    if (P2PGroup* group = groupOf(overlay))
        group->onNeighbourConnected(address, peerId);
}

void P2PGroupEventRouter::onNeighborDisconnected(
    P2POverlay* overlay, const P2PRingPosition& address, const P2PBytes& peerId)
{
    if (P2PGroup* group = groupOf(overlay))
        group->onNeighbourDisconnected(address, peerId);
}

void P2PGroupEventRouter::onCoverageChanged(P2POverlay* overlay)
{
    if (P2PGroup* group = groupOf(overlay))
        group->onCoverageChanged();
}

void P2PGroupEventRouter::onRoutedMessage(
    P2POverlay* overlay, const P2PRingPosition& from, bool fromLocal, const uint8_t* bytes, uint32_t length)
{
    if (P2PGroup* group = groupOf(overlay))
        group->onRoutedMessage(from, fromLocal, bytes, length);
}

// The group is only told. Its reaction is not consulted, so the answer is true with or without a
// group.
bool P2PGroupEventRouter::onFetchSending(P2POverlay* overlay, uint64_t index)
{
    if (P2PGroup* group = groupOf(overlay))
        group->fetchSendNotify(index);
    return true;
}

void P2PGroupEventRouter::onFetchFailed(P2POverlay* overlay, uint64_t index)
{
    if (P2PGroup* group = groupOf(overlay))
        group->fetchFailed(index);
}

void P2PGroupEventRouter::onUpstreamFetch(P2POverlay* overlay, P2PGroupStream* stream, uint64_t number)
{
    if (P2PGroup* group = groupOf(overlay))
        group->onUpstreamFetch(stream, number);
}

void P2PGroupEventRouter::onObjectRequest(P2POverlay* overlay, uint64_t index, int32_t request)
{
    // Without a group nobody can ever answer: refuse at once.
    if (P2PGroup* group = groupOf(overlay))
        group->replicationRequest(index, request);
    else
        overlay->denyRequestedObject(request);
}

// As with onFetchSending, the result does not depend on the group: the object is reported as taken
// even if no group exists to receive it.
bool P2PGroupEventRouter::onObjectReceived(
    P2POverlay* overlay, uint64_t index, const uint8_t* bytes, uint32_t length)
{
    if (P2PGroup* group = groupOf(overlay))
        group->fetchResult(index, bytes, length);
    return true;
}

void P2PGroupEventRouter::onStreamAnnounced(P2POverlay* overlay, P2PGroupStream* stream)
{
    P2PGroup* group = groupOf(overlay);
    // A stream stays open only if a group exists and onStreamAdded accepts it. The null test comes
    // first, so a missing group also ends in close.
    if (!group || !group->onStreamAdded(stream))
        stream->close();
}

void P2PGroupEventRouter::onStreamData(P2POverlay* overlay, P2PGroupStream* stream, const uint8_t* bytes,
    uint32_t length, uint64_t firstNumber, uint32_t fragments)
{
    if (P2PGroup* group = groupOf(overlay))
        group->onStreamData(stream, bytes, length, firstNumber, fragments);
}

void P2PGroupEventRouter::onStreamRemoved(P2POverlay* overlay, P2PGroupStream* stream)
{
    if (P2PGroup* group = groupOf(overlay))
        group->onStreamRemoved(stream);
}

void P2PGroupEventRouter::onStreamNotice(P2POverlay* overlay, P2PGroupStream* stream, bool timedOut)
{
    // The flag becomes a number here, 1 for a timeout and 0 for anything else, because the notice
    // travels on to the handles as an integer value.
    if (P2PGroup* group = groupOf(overlay))
        group->onStreamNotice(stream, timedOut ? 1 : 0);
}

bool P2PGroupEventRouter::onPosting(P2POverlay* overlay, const uint8_t* bytes, uint32_t length)
{
    P2PGroup* group = groupOf(overlay);
    // Unlike the fetch handlers, this one passes the group's own verdict back to the overlay, and
    // answers false when no group owns it.
    return group && group->onPosting(bytes, length);
}

// P2PGroupManager.

P2PGroupManager::P2PGroupManager(P2PInstance* instance, P2PMulticastSocketHost* sockets, void* owner)
    : m_instance(instance)
    , m_sockets(sockets)
    , m_owner(owner)
    , m_router(new P2PGroupEventRouter())
{
    if (!instance)
        std::abort();
    P2PBuffer id;
    const char* text = instance->crypto() ? instance->crypto()->peerIdHex() : nullptr;
    // The ID is copied only if the text decodes to exactly 32 bytes, that is 64 hexadecimal
    // digits. With no crypto adapter, no text or another length, the array keeps its initial zeros
    // and construction still succeeds.
    if (text && id.appendHexDecoded(text) && id.length() == sizeof m_ownPeerId)
        std::memcpy(m_ownPeerId, id.data(), sizeof m_ownPeerId);
}

P2PGroupManager::~P2PGroupManager()
{
    // Groups go first, since their overlays were created with m_router as listener; the router's
    // reference is dropped last. Running close a second time is harmless: it finds an empty map
    // and a null server flow.
    close();
    for (auto& entry : m_addresses)
        entry.second->release();
    m_addresses.clear();
    p2pRelease(m_router);
}

P2PGroupHandle* P2PGroupManager::join(const char* specifier, void* userContext, P2PGroupListener* listener)
{
    // 1. A listener and a valid specifier.
    if (!listener)
        return nullptr;
    P2PGroupSpec spec;
    if (!p2pParseGroupSpec(specifier, &spec))
        return nullptr;

    // 2. Digests, identifier and the overlay's own name. A group without
    // peer-to-peer gets a name of its own, so no other node shares it.
    const uint8_t* canonical = reinterpret_cast<const uint8_t*>(specifier);
    P2PGroupDigests digests;
    // Only the first canonicalLength bytes of the specifier enter the digests, so specifiers that
    // differ only after that prefix lead to the same group.
    if (!p2pGroupDigests(canonical, spec.canonicalLength, spec.version, &digests))
        return nullptr;
    std::string overlayName = digests.identifierText;
    // The 32 random bytes add 64 hexadecimal digits to the overlay name only. The map key below
    // stays the plain identifier, so a second join through this manager still finds the same
    // group.
    if (spec.peerToPeerDisabled) {
        uint8_t salt[32];
        P2PBuffer hex;
        if (!m_instance->crypto()->randomBytes(salt, sizeof salt) || !hex.appendHex(salt, sizeof salt))
            return nullptr;
        overlayName.append(reinterpret_cast<const char*>(hex.data()), hex.length());
    }

    // 3. Permissions: failing ones only clear the handle's rights.
    const bool mayPublish = p2pCheckAuthorization(spec.multicast, &spec.publishPassword,
        spec.hasPublishAuthorisation ? &spec.publishAuthorisation : nullptr);
    const bool mayPost = p2pCheckAuthorization(spec.posting, &spec.postingPassword,
        spec.hasPostingAuthorisation ? &spec.postingAuthorisation : nullptr);

    // 4. The server's address, when there is a server flow.
    sockaddr_storage server {};
    uint32_t serverLength = sizeof server;
    // Bootstrap peers in step 6 need both a server flow and a known far address for it. Without
    // them the join goes on and merely skips those peers.
    const bool hasServer = m_serverFlow && m_serverFlow->farAddress(&server, &serverLength);

    // 5. The group, made on the first join of its identifier.
    P2PGroup* group = this->group(digests.identifierText);
    // A later join of the same identifier skips this whole block and only adds addresses,
    // bootstrap peers and a handle. The rights of that handle still come from its own specifier.
    if (!group) {
        P2POverlay* overlay
            = P2POverlay::create(m_instance, reinterpret_cast<const uint8_t*>(overlayName.data()),
                uint32_t(overlayName.size()), nullptr, 0, m_router);
        if (!overlay)
            return nullptr;
        uint32_t enabled = 0;
        enabled |= spec.routing ? uint32_t(P2PGroup::kRouting) : 0u;
        enabled |= spec.multicast ? uint32_t(P2PGroup::kMulticast) : 0u;
        enabled |= spec.replication ? uint32_t(P2PGroup::kReplication) : 0u;
        enabled |= spec.posting ? uint32_t(P2PGroup::kPosting) : 0u;
        enabled |= spec.memberUpdates ? uint32_t(P2PGroup::kMemberUpdates) : 0u;
        group = new P2PGroup(this, overlay, digests.identifierText, specifier, spec.version, enabled);
        // This drops the reference create returned. The overlay is used again right after, so the
        // group must have taken its own reference in its constructor.
        overlay->release();
        // Event routing depends on this link: without it groupOf yields null, so neighbour and
        // data events are dropped, announced streams are closed and object requests are denied.
        overlay->setOwnerGroup(group);
        // The map holds the group's first reference.
        m_groups[digests.identifierText] = group;
        if (!group->setKeys(digests.d1, canonical, spec.canonicalLength)) {
            group->shutdown();
            return nullptr;
        }
        if (spec.serverChannel)
            group->openServerChannel(digests.identifier);
        group->addStreamDescriptors(spec.streamDescriptors);
    }

    // 6. Addresses, and bootstrap peers through the server.
    group->addMulticastAddresses(spec.addresses);
    if (hasServer) {
        for (const P2PSpecBytes& peer : spec.bootstrapPeers) {
            // The count is read afresh for each peer, so the mode can change within one list. With
            // 9 records known a peer gets mode 0; once the count reaches 10, the following ones
            // get mode 2.
            const int32_t mode = group->overlay()->peerRecordCount() < uint32_t(kBootstrapConnects) ? 0 : 2;
            group->addBootstrapPeer(peer.data(), uint32_t(peer.size()), mode);
        }
    }

    // 7-8. The handle; the group keeps its own reference.
    P2PGroupHandle* handle = new P2PGroupHandle(
        group, userContext, listener, mayPublish, mayPost, spec.routing, spec.replication);
    // On refusal the handle is first detached from the group, then the reference from its
    // construction is dropped. On success that same reference is the one the caller receives.
    if (!group->addHandle(handle)) {
        group->removeHandle(handle);
        handle->release();
        return nullptr;
    }
    // Armed only once the group has accepted the handle, so the timer never runs for a join that
    // returned null.
    handle->armReady();
    return handle;
}

bool P2PGroupManager::offerServerFlow(P2PRecvFlow* flow)
{
    const P2PFlow* answered = flow ? flow->associatedFlow() : nullptr;
    // Stopping here on null also matters for the loop: a group without a server channel could
    // otherwise match a flow that answers nothing.
    if (!answered)
        return false;
    for (auto& [id, group] : m_groups)
        if (group->serverChannel() == answered)
            return group->flowListener().take(flow);
    return false;
}

void P2PGroupManager::setServerFlow(P2PFlow* flow)
{
    // The new flow is retained before the old one is released, so setting the flow already held
    // cannot destroy it in between. Null just clears the field.
    if (flow)
        flow->retain();
    P2PFlow* old = m_serverFlow;
    m_serverFlow = flow;
    p2pRelease(old);
}

P2PGroup* P2PGroupManager::group(const std::string& groupId) const
{
    auto found = m_groups.find(groupId);
    return found == m_groups.end() ? nullptr : found->second;
}

void P2PGroupManager::receiveMulticast(
    const uint8_t* bytes, uint32_t length, const sockaddr* sender, int32_t handle)
{
    auto found = m_addresses.find(handle);
    if (found == m_addresses.end() || !bytes)
        return;
    if (P2PGroup* group = found->second->ownerGroup())
        group->receiveMulticast(bytes, length, sender);
}

void P2PGroupManager::close()
{
    // Works on a retained copy of the list, because a group that leaves through removeGroup during
    // its shutdown would invalidate an iterator over m_groups and could lose its last reference
    // midway.
    std::vector<P2PGroup*> groups;
    for (auto& entry : m_groups) {
        entry.second->retain();
        groups.push_back(entry.second);
    }
    for (P2PGroup* group : groups) {
        group->shutdown();
        group->release();
    }
    // Releases the map's reference for groups that are still listed; those that removeGroup took
    // out have already given theirs back.
    for (auto& entry : m_groups)
        entry.second->release();
    m_groups.clear();
    setServerFlow(nullptr);
}

void P2PGroupManager::removeGroup(const std::string& groupId, P2PGroup* group)
{
    auto found = m_groups.find(groupId);
    // The pointer is compared as well as the identifier, so a group can only remove its own entry
    // and not another one registered under the same name.
    if (found == m_groups.end() || found->second != group)
        return;
    // Erased before the release, since the map's reference may be the last one and the entry would
    // then point to a destroyed group.
    m_groups.erase(found);
    group->release();
}

void P2PGroupManager::openMulticastSocket(P2PMulticastAddress* address)
{
    // A list handle of 0 or more means the address is already registered, so a repeated call
    // neither opens a second socket nor takes a second reference.
    if (!address || address->listHandle() >= 0)
        return;
    const int32_t handle = m_nextHandle++;
    address->retain();
    // Registered before the host is asked for a socket, so a datagram delivered under this handle
    // during the open call already finds its address.
    m_addresses[handle] = address;
    address->setListHandle(handle);
    const int32_t socket = m_sockets ? m_sockets->openMulticastSocket(
                               this, m_owner, address->groupAddress(), address->sourceAddress(), handle)
                                     : -1;
    // Every negative result is stored as -1. The address stays registered even then, and
    // closeMulticastSocket must still be called to drop its reference.
    address->setSocketId(socket < 0 ? -1 : socket);
}

void P2PGroupManager::closeMulticastSocket(P2PMulticastAddress* address)
{
    if (!address)
        return;
    // An unregistered address has list handle -1, which is never a key because handles count up
    // from 1. A second close therefore ends at the test below.
    auto found = m_addresses.find(address->listHandle());
    if (found == m_addresses.end() || found->second != address)
        return;
    // The entry goes even when the host could not open a socket for it: a
    // registration kept would hold its group for the manager's lifetime.
    if (address->socketId() >= 0 && m_sockets)
        m_sockets->closeMulticastSocket(this, m_owner, address->socketId());
    // Both numbers are reset while the address is still sure to exist; the release at the end may
    // destroy it. Resetting the list handle also lets openMulticastSocket register the address
    // again.
    address->setSocketId(-1);
    address->setListHandle(-1);
    m_addresses.erase(found);
    address->release();
}

} // namespace p2p
