// net/p2p/group/P2PGroup.cpp
#include "net/p2p/group/P2PGroup.h"

#include "net/p2p/P2PFlow.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"
#include "net/p2p/crypto/P2POptionReader.h"
#include "net/p2p/group/P2PGroupHandle.h"
#include "net/p2p/group/P2PGroupManager.h"
#include "net/p2p/group/P2PGroupSpec.h"
#include "net/p2p/group/P2PIpMulticastStats.h"
#include "net/p2p/overlay/P2PGroupMessages.h"
#include "net/p2p/overlay/P2PGroupStream.h"
#include "net/p2p/overlay/P2POverlay.h"

#include <algorithm>
#include <cstring>

namespace p2p {

namespace {

// Writes each byte as two lower-case hex digits, high half first, so 0x3f becomes "3f". The text
// has a fixed width of twice kBytes, and neighbour events rely on equal positions giving equal
// text, since it is the key of m_neighbours.
std::string positionText(const P2PRingPosition& position)
{
    static const char kDigits[] = "0123456789abcdef";
    uint8_t bytes[P2PRingPosition::kBytes];
    position.toBytes(bytes);
    std::string text;
    for (uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

// The overlay names a peer by its discriminator carrying only the peer id.
bool identityOf(const uint8_t* peerId, uint32_t length, P2PBuffer* out)
{
    // A null or empty peer id fails before anything is appended, so callers can pass option values
    // straight from a datagram.
    return peerId && length && p2pOptionAppend(P2PEndpointDiscriminator::kPeerId, peerId, length, out);
}

std::string nameText(const std::vector<uint8_t>& name)
{
    return std::string(name.begin(), name.end());
}

} // namespace

// Takes a reference on the manager and on the overlay, both given back by the destructor. A null
// specifier is kept as empty text, because a std::string cannot be built from a null pointer.
P2PGroup::P2PGroup(P2PGroupManager* manager, P2POverlay* overlay, const std::string& groupId,
    const char* specifier, uint64_t version, uint32_t enabled)
    : m_manager(manager)
    , m_overlay(overlay)
    , m_groupId(groupId)
    , m_specifier(specifier ? specifier : "")
    , m_version(version)
    , m_enabled(enabled)
{
    m_manager->retain();
    m_overlay->retain();
    P2PRingPosition from, to;
    // The coverage texts are filled here because onCoverageChanged() runs only on a later change;
    // coverageFrom() and coverageTo() must already answer before that.
    m_overlay->coverageBounds(&from, &to);
    m_coverageFrom = positionText(from);
    m_coverageTo = positionText(to);
    std::memset(m_scratch, 0, sizeof m_scratch);
}

// Gives back whatever shutdown() has not already dropped. After a shutdown the timers and the
// server channel are null and the address list is empty, so those steps find nothing left to do.
P2PGroup::~P2PGroup()
{
    if (m_announceTimer) {
        m_announceTimer->cancel();
        p2pRelease(m_announceTimer);
    }
    if (m_descriptorTimer) {
        m_descriptorTimer->cancel();
        p2pRelease(m_descriptorTimer);
    }
    for (auto& entry : m_ipStats)
        entry.second->release();
    for (P2PMulticastAddress* address : m_addresses)
        address->release();
    for (auto& entry : m_byName) {
        for (P2PGroupStream* stream : entry.second)
            stream->release();
    }
    p2pRelease(m_serverChannel);
    // The overlay's link back is cleared only while it still points here, so a link to another
    // group stays as it is. This needs m_overlay, hence its release comes afterwards.
    if (m_overlay->ownerGroup() == this)
        m_overlay->setOwnerGroup(nullptr);
    m_overlay->release();
    m_manager->release();
}

uint32_t P2PGroup::random()
{
    uint32_t value = 0;
    m_manager->instance()->crypto()->randomBytes(&value, sizeof value);
    return value;
}

// Each handle in the copy carries an extra reference, so every call must be paired with
// releaseAll(). A handle that leaves during a fan-out stays alive and is still called if its turn
// has not come.
std::vector<P2PGroupHandle*> P2PGroup::snapshot() const
{
    std::vector<P2PGroupHandle*> handles(m_handles.begin(), m_handles.end());
    for (P2PGroupHandle* handle : handles)
        handle->retain();
    return handles;
}

void P2PGroup::releaseAll(const std::vector<P2PGroupHandle*>& handles)
{
    for (P2PGroupHandle* handle : handles)
        handle->release();
}

// The join's steps.

bool P2PGroup::setKeys(const uint8_t d1[32], const uint8_t* canonical, uint32_t length)
{
    // The 128-bit setting uses the first 16 of the 32 bytes, once for each direction. If one of
    // the three keys is refused, m_keyed stays false and both announce() and receiveMulticast() do
    // nothing.
    m_keyed = m_lanEncrypt.setKey(d1, P2PAes::k128, false) && m_lanDecrypt.setKey(d1, P2PAes::k128, true)
        && m_lanMac.setKey(canonical, length);
    return m_keyed;
}

void P2PGroup::addMulticastAddresses(const std::vector<P2PMulticastAddress*>& addresses)
{
    if (m_closing)
        return;
    bool added = false;
    for (P2PMulticastAddress* address : addresses) {
        // Finds the first address not less than the new one, which serves both as the duplicate
        // test and as the insertion point. With A and C held, B finds C and goes in before it; a
        // second C compares equal and is skipped.
        auto at = std::lower_bound(m_addresses.begin(), m_addresses.end(), address,
            [](const P2PMulticastAddress* a, const P2PMulticastAddress* b) {
                return P2PMulticastAddress::compare(a, b) < 0;
            });
        if (at != m_addresses.end() && P2PMulticastAddress::compare(*at, address) == 0)
            continue;
        // Ownership is claimed before the reference is taken and the socket opened, so an address
        // that refuses this group leaves no trace here.
        if (!address->setOwnerGroup(this))
            continue;
        address->retain();
        m_addresses.insert(at, address);
        m_manager->openMulticastSocket(address);
        added = true;
    }
    // Streams bound before the group had an address count from now on.
    if (added) {
        // Only streams with a user context are bound, and those that already have counts keep
        // them.
        for (auto& entry : m_byName)
            for (P2PGroupStream* stream : entry.second)
                if (stream->userContext())
                    keepIpMulticastStats(stream);
    }
    // A call that brought only duplicates or refused addresses ends here and leaves the
    // announcement schedule alone.
    if (!added || !enabled(kMemberUpdates))
        return;
    m_fastAnnouncements = kFastAnnouncements;
    // Gives 20 to 79 ms: a random value of 125 leaves 5 after division by 60, hence 25 ms. The
    // spread keeps members that join together from announcing at the same instant.
    const uint32_t delay = 20 + random() % 60;
    if (m_announceTimer)
        rescheduleAnnouncement(delay);
    else
        m_announceTimer = m_manager->instance()->createTimer(delay, 1000, announceFired, this, false);
}

void P2PGroup::addStreamDescriptors(const std::set<std::vector<uint8_t>>& descriptors)
{
    if (descriptors.empty() || m_closing)
        return;
    for (const std::vector<uint8_t>& descriptor : descriptors)
        m_pendingDescriptors.push_back(descriptor);
    // One timer serves several calls: descriptors added while it is pending are picked up by the
    // same run.
    if (!m_descriptorTimer)
        m_descriptorTimer = m_manager->instance()->createTimer(0, 0, descriptorsFired, this, false);
}

void P2PGroup::descriptorsFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2PGroup* group = static_cast<P2PGroup*>(user);
    timer->cancel();
    // The member is cleared before the descriptors are processed, because a listener reached from
    // there may call addStreamDescriptors(), which arms a new timer only when this pointer is
    // null.
    if (group->m_descriptorTimer == timer) {
        group->m_descriptorTimer = nullptr;
        timer->release();
    }
    group->processStreamDescriptors();
}

void P2PGroup::processStreamDescriptors()
{
    // Listeners reached from the loop may drop the last outside reference; this one keeps the
    // members valid up to the matching release.
    retain();
    // Taken out first: a stream's announcement reaches the handles, whose
    // listeners may join again and add descriptors of their own.
    const std::vector<std::vector<uint8_t>> pending = std::move(m_pendingDescriptors);
    m_pendingDescriptors.clear();
    for (const std::vector<uint8_t>& descriptor : pending) {
        // Tested on each turn, since announcing one stream can lead to shutdown(). The remaining
        // descriptors are then dropped.
        if (m_closing)
            break;
        // A stream named by the specifier is there for as long as the
        // group: silence does not end it.
        if (P2PGroupStream* stream
            = m_overlay->streamFromDescriptor(descriptor.data(), uint32_t(descriptor.size())))
            stream->setIdleLimit(0);
    }
    release();
}

void P2PGroup::keepIpMulticastStats(P2PGroupStream* stream)
{
    // Only a group on the local network can hear a stream there; without
    // an address the server's report leaves the counts out.
    if (!m_addresses.empty() && !m_ipStats.count(stream))
        m_ipStats[stream] = new P2PIpMulticastStats(m_manager->instance()->now());
}

const P2PIpMulticastStats* P2PGroup::ipMulticastStats(P2PGroupStream* stream) const
{
    auto found = m_ipStats.find(stream);
    return found == m_ipStats.end() ? nullptr : found->second;
}

// Pairs the given peer id with the far address of the server flow, so without such a flow nothing
// can be introduced. Mode 2 makes the peer a hint; any other mode asks for a neighbour. A hint
// option heard on the local network comes through here with mode 2.
bool P2PGroup::addBootstrapPeer(const uint8_t* peerId, uint32_t length, int32_t mode)
{
    P2PFlow* server = m_manager->serverFlow();
    sockaddr_storage storage {};
    // Goes in as the capacity of the storage, so it must be set before the call.
    uint32_t storageLength = sizeof storage;
    P2PBuffer identity;
    if (m_closing || !server || !server->farAddress(&storage, &storageLength)
        || !identityOf(peerId, length, &identity))
        return false;
    P2PAddress* address = new P2PAddress();
    const bool ok = address->setFromSocketAddress(reinterpret_cast<const sockaddr*>(&storage))
        && m_overlay->addKnownPeer(identity.data(), identity.length(), { address },
            mode == 2 ? P2POverlay::kHintPeer : P2POverlay::kNeighbourPeer);
    address->release();
    return ok;
}

bool P2PGroup::openServerChannel(const uint8_t identifier[32])
{
    P2PFlow* server = m_manager->serverFlow();
    // The channel is opened at most once while the group holds it. A failed attempt leaves
    // m_serverChannel null, so a later call may try again.
    if (m_serverChannel || !server || m_closing)
        return false;
    P2PFlowDescriptor descriptor;
    descriptor.setKind(P2PFlowDescriptor::kGroupControl);
    P2PSendFlow* flow = m_manager->instance()->openFlowOnSession(
        server, &descriptor, kServerChannelQueue, kServerChannelPriority, nullptr);
    if (!flow)
        return false;
    // The server answers on the flow it opened to us, when it did.
    bool ok = true;
    // The server flow may be of another kind than a receiving one; there is then nothing to
    // associate with, and ok simply stays true.
    if (auto* incoming = dynamic_cast<P2PRecvFlow*>(server))
        ok = flow->associateAsReturnFlow(incoming);
    flow->setKind(P2PFlowDescriptor::kGroupControl);
    P2PBuffer message;
    // The steps are chained, so the first failure skips the rest and ends in the cleanup below.
    // The message is one byte 0x01 followed by option 0x15 holding the 32 bytes.
    ok = ok && message.append(&kServerChannelGroup, 1)
        && p2pOptionAppend(kServerChannelIdentifier, identifier, 32, &message)
        && flow->write(message.data(), message.length());
    if (!ok) {
        flow->close();
        flow->release();
        return false;
    }
    // The reference from openFlowOnSession passes to the member; shutdown() or the destructor
    // gives it back.
    m_serverChannel = flow;
    return true;
}

bool P2PGroup::addHandle(P2PGroupHandle* handle)
{
    // The insertion is tested last, so a closing group or a null handle never touches the set. A
    // handle already present returns false and gains no second reference.
    if (m_closing || !handle || !m_handles.insert(handle).second)
        return false;
    handle->retain();
    return true;
}

void P2PGroup::removeHandle(P2PGroupHandle* handle)
{
    // m_waiting and the streams' handle sets hold bare pointers that rely on the reference kept
    // through m_handles. They are emptied of this handle first, because the release below may
    // destroy it.
    m_waiting.erase(handle);
    for (auto& entry : m_byName) {
        for (P2PGroupStream* stream : entry.second) {
            if (auto* set = static_cast<P2PStreamHandles*>(stream->userContext()))
                set->handles.erase(handle);
        }
    }
    // Stops a repeated removal from releasing twice. It also covers a handle that shutdown() has
    // already taken out.
    if (!m_handles.erase(handle))
        return;
    handle->release();
    if (m_handles.empty() && !m_closing)
        shutdown();
}

void P2PGroup::addWaiting(P2PGroupHandle* handle)
{
    // Only an attached handle may wait, since m_waiting takes no reference of its own.
    if (!m_closing && m_handles.count(handle))
        m_waiting.insert(handle);
}

void P2PGroup::removeWaiting(P2PGroupHandle* handle)
{
    m_waiting.erase(handle);
}

void P2PGroup::shutdown()
{
    // 1. Closing, and alive until the end whatever the steps release.
    if (m_closing)
        return;
    // Set before any step, because closing the overlay or a handle can call back into this group.
    // It stops a nested shutdown and keeps new handles, streams and addresses out.
    m_closing = true;
    retain();

    // 2. The overlay, which closes its streams and links, and the server
    // channel.
    m_overlay->close();
    if (m_serverChannel) {
        // The member is emptied before the close, so a call arriving back during it does not find
        // a channel that is on its way out.
        P2PFlow* channel = m_serverChannel;
        m_serverChannel = nullptr;
        channel->close();
        channel->release();
    }
    m_flowListener.close();

    // 3. Stream names (the closing flag keeps the notices back), then the
    // handles.
    std::vector<P2PGroupStream*> streams;
    // Copied out because onStreamRemoved() erases from m_byName, which would upset a walk over the
    // map itself.
    for (auto& entry : m_byName)
        streams.insert(streams.end(), entry.second.begin(), entry.second.end());
    for (P2PGroupStream* stream : streams)
        onStreamRemoved(stream);
    const std::vector<P2PGroupHandle*> handles = snapshot();
    // Closing a handle may lead to removeHandle(), which changes m_handles; the copy keeps this
    // loop steady.
    for (P2PGroupHandle* handle : handles)
        handle->close();
    releaseAll(handles);
    // Handles that did not leave through removeHandle() still hold the group's reference, which is
    // given back here.
    for (P2PGroupHandle* handle : m_handles)
        handle->release();
    m_handles.clear();

    // 4. The multicast sockets.
    for (P2PMulticastAddress* address : m_addresses) {
        // The socket is closed while the address still belongs to the group; ownership and the
        // reference go afterwards.
        m_manager->closeMulticastSocket(address);
        address->dropOwnerGroup();
        address->release();
    }
    m_addresses.clear();

    // 5-6. The waiting handles; the manager forgets the group; no more
    // announcements.
    m_waiting.clear();
    m_pendingDescriptors.clear();
    if (m_descriptorTimer) {
        m_descriptorTimer->cancel();
        p2pRelease(m_descriptorTimer);
        m_descriptorTimer = nullptr;
    }
    // The manager may drop its reference to the group here. The one taken at the start keeps the
    // announcement timer below reachable.
    m_manager->removeGroup(m_groupId, this);
    if (m_announceTimer) {
        m_announceTimer->cancel();
        p2pRelease(m_announceTimer);
        m_announceTimer = nullptr;
    }
    // This may destroy the group, so no member may be used after it.
    release();
}

// The local network.

void P2PGroup::announceFired(P2PTimer*, uint32_t, P2PObject* user)
{
    P2PGroup* group = static_cast<P2PGroup*>(user);
    group->announce();
    // Reads the count after announce() has lowered it. Starting from 2, the first announcement
    // leaves 1 and the next follows after 1000 ms; the second leaves 0 and the next follows after
    // 25000 to 29999 ms.
    group->rescheduleAnnouncement(group->m_fastAnnouncements > 0 ? 1000 : 25000 + group->random() % 5000);
}

void P2PGroup::rescheduleAnnouncement(uint32_t delay)
{
    // There is no timer when member updates are off, before the first address is added, or after
    // shutdown; the request is then dropped.
    if (m_announceTimer)
        m_announceTimer->scheduleIn(int32_t(delay));
}

// Builds the option list, encrypts it into m_scratch, appends the shortened MAC and sends the same
// bytes to each eligible address. A step that fails ends the attempt with nothing sent.
void P2PGroup::announce()
{
    if (m_closing || !m_keyed)
        return;
    // 1-3. The own peer id, the answer request while fast announcements
    // remain, zero padding to whole blocks.
    P2PBuffer plain;
    if (!p2pOptionAppend(kLanAnnouncement, m_manager->ownPeerId(), 32, &plain))
        return;
    if (m_fastAnnouncements > 0) {
        if (!p2pOptionAppend(kLanAnswerSoon, nullptr, 0, &plain))
            return;
        // Counted when the request goes into the list, so a failure further down still uses up one
        // fast announcement.
        --m_fastAnnouncements;
    }
    static const uint8_t kZeros[P2PAes::kBlockBytes] = {};
    // The outer remainder turns a full block of padding into none: a list of 35 bytes gets 13 and
    // becomes 48, while one of 48 gets 0 rather than 16.
    const uint32_t pad = (P2PAes::kBlockBytes - plain.length() % P2PAes::kBlockBytes) % P2PAes::kBlockBytes;
    if (pad && !plain.append(kZeros, pad))
        return;
    const uint32_t length = plain.length();

    // 4-5. Ciphertext and the first 8 bytes of its MAC.
    uint8_t chain[P2PAes::kBlockBytes] = {};
    // Two constants share a name: this one is the full size of the MAC, while the bare kTagBytes
    // used below is the group's 8 bytes that are actually sent.
    uint8_t tag[P2PHmacSha256::kTagBytes];
    // The MAC object is shared with receiveMulticast(), so what an earlier datagram left in it
    // must be cleared first.
    m_lanMac.reset();
    if (!m_lanEncrypt.encryptChained(chain, plain.data(), length / P2PAes::kBlockBytes, m_scratch)
        || !m_lanMac.update(m_scratch, length) || !m_lanMac.final(tag))
        return;
    // The tag follows the ciphertext directly: 48 bytes of ciphertext give a datagram of 56.
    std::memcpy(m_scratch + length, tag, kTagBytes);

    // 6. Every address that is not source-specific: a source-specific one
    // hears only its source.
    P2PMulticastSocketHost* sockets = m_manager->socketHost();
    for (P2PMulticastAddress* address : m_addresses) {
        if (!address->sourceAddress() && sockets)
            sockets->sendMulticast(m_manager, m_manager->owner(), address->socketId(),
                address->groupAddress(), m_scratch, length + kTagBytes);
    }
    // This node has now been heard, so the protection of its turn ends and other members'
    // announcements may defer the timer again.
    m_suppressCount = 0;
}

// Compares ring positions rather than peer id bytes. If the identity or its position cannot be
// made, the answer is false and the sender counts as another member.
bool P2PGroup::isOwnPeer(const uint8_t* peerId, uint32_t length)
{
    P2PBuffer identity;
    P2PRingPosition position;
    return identityOf(peerId, length, &identity)
        && m_manager->instance()->crypto()->ringPosition(identity.data(), identity.length(), &position)
        && P2PRingPosition::equal(position, m_overlay->ownRingPosition());
}

void P2PGroup::introduceLanMember(const uint8_t* peerId, uint32_t length, const sockaddr* sender)
{
    P2PBuffer identity;
    if (!sender || !identityOf(peerId, length, &identity))
        return;
    // The first members heard of are connected to; later ones only known,
    // so a crowded network does not make every node link with every other.
    int32_t kind = P2POverlay::kHintPeer;
    if (m_lanMembers < kLanMemberConnects) {
        ++m_lanMembers;
        kind = P2POverlay::kNeighbourPeer;
    }
    P2PAddress* address = new P2PAddress();
    if (address->setFromSocketAddress(sender))
        m_overlay->addKnownPeer(identity.data(), identity.length(), { address }, kind);
    address->release();
}

// Checks the MAC, decrypts, walks the options, and only then acts on an answer request and on
// fragments, since these two depend on other options that may stand anywhere in the list.
void P2PGroup::receiveMulticast(const uint8_t* bytes, uint32_t length, const sockaddr* sender)
{
    // 1. Only whole blocks and a tag, within the datagram limit.
    if (m_closing || !m_keyed || !bytes || length > kMaxDatagram || length < kTagBytes
        || (length - kTagBytes) % P2PAes::kBlockBytes)
        return;
    // Cannot wrap, because shorter lengths were refused above. A length of 56 leaves 48 bytes, and
    // 8 alone leaves an empty list. The longest length accepted is 8184, that is 511 blocks and
    // the tag, so the plain text fits m_scratch.
    const uint32_t cipherLength = length - kTagBytes;

    // 2. The MAC.
    uint8_t tag[P2PHmacSha256::kTagBytes];
    // The MAC covers the ciphertext, so a datagram that does not match is dropped before anything
    // is decrypted or parsed.
    m_lanMac.reset();
    if (!m_lanMac.update(bytes, cipherLength) || !m_lanMac.final(tag))
        return;
    // Gathers the differences of all 8 bytes instead of stopping at the first, so the time taken
    // does not depend on where they differ.
    uint8_t difference = 0;
    for (uint32_t i = 0; i < kTagBytes; ++i)
        difference |= uint8_t(tag[i] ^ bytes[cipherLength + i]);
    if (difference)
        return;

    // 3. The options.
    uint8_t chain[P2PAes::kBlockBytes] = {};
    if (cipherLength
        && !m_lanDecrypt.decryptChained(chain, bytes, cipherLength / P2PAes::kBlockBytes, m_scratch))
        return;
    bool own = false;
    bool answerSoon = false;
    // This pointer and those in the fragment list point into the plain copy below and are valid
    // only until the method returns.
    const uint8_t* streamId = nullptr;
    uint32_t streamIdLength = 0;
    std::vector<std::pair<const uint8_t*, uint32_t>> fragments;
    // Alive to the end, and walked from a copy: a descriptor's stream
    // reaches the handles, whose listeners may leave the group or have it
    // use its scratch area again.
    struct Hold {
        P2PGroup* group;
        ~Hold() { group->release(); }
    };
    retain();
    // Gives the reference back on each return path. Declared before the plain copy, it is
    // destroyed after it, so the group can go away only once the copy is gone.
    const Hold hold { this };
    const std::vector<uint8_t> plain(m_scratch, m_scratch + cipherLength);
    P2POptionReader reader(plain.data(), cipherLength);
    for (;;) {
        const P2POptionReader::Result result = reader.next();
        // The end of the list and an unreadable option both stop the walk; options handled before
        // that keep their effect.
        if (result != P2POptionReader::kOption)
            break;
        if (reader.isMarker())
            continue;
        const uint8_t* value = reader.value();
        const uint32_t valueLength = reader.valueLength();
        switch (reader.type()) {
        case kLanAnnouncement:
            if (!enabled(kMemberUpdates))
                break;
            // Multicast can bring this node's own datagrams back. They must not defer its timer,
            // add it as a peer, or make it answer its own request.
            if (isOwnPeer(value, valueLength)) {
                own = true;
                break;
            }
            introduceLanMember(value, valueLength, sender);
            // After a request the count is 5, so the next five announcements of others lower it
            // and leave the timer alone; the sixth defers it by 15000 to 29999 ms. While fast
            // announcements remain there is no deferral.
            if (m_suppressCount > 0)
                --m_suppressCount;
            else if (m_fastAnnouncements == 0)
                rescheduleAnnouncement(15000 + random() % 15000);
            break;
        case kLanHint:
            if (enabled(kMemberUpdates))
                addBootstrapPeer(value, valueLength, 2);
            break;
        case kLanAnswerSoon:
            answerSoon = true;
            break;
        case kLanStreamId:
            // One identifier serves all fragments of the datagram; if several are present, the
            // last one counts.
            streamId = value;
            streamIdLength = valueLength;
            break;
        case kLanFragment:
            fragments.emplace_back(value, valueLength);
            break;
        case kLanDescriptor:
            // A bound limit keeps a chatty network from filling the group
            // with streams nobody plays.
            if (enabled(kMulticast) && m_streamCount < kMaxLanStreams)
                m_overlay->streamFromDescriptor(value, valueLength);
            break;
        default:
            break;
        }
    }

    // 4. A request to answer soon, from another member.
    if (answerSoon && !own && m_announceTimer && m_fastAnnouncements == 0) {
        // Runs after the loop, so it overrides the deferral that the requester's own announcement
        // may have caused in the same datagram. The delay is 125 to 499 ms.
        rescheduleAnnouncement(125 + random() % 375);
        m_suppressCount = kSuppressAfterRequest;
    }

    // 5. Fragments of a known stream, taken as from outside the links.
    if (fragments.empty() || !streamId || m_closing)
        return;
    // Looked up after the options, so a descriptor in the same datagram may have just created the
    // stream.
    P2PGroupStream* stream = m_overlay->findStream(streamId, streamIdLength);
    if (!stream)
        return;
    // Delivery reaches listeners that may have the stream removed; this reference keeps it valid
    // until the loop ends.
    stream->retain();
    for (const auto& fragment : fragments) {
        P2PFragmentRead read;
        // An unreadable fragment is skipped without losing the others, and a group or stream
        // closed by an earlier delivery receives no more.
        if (m_closing || stream->isClosed() || !p2pReadFragment(fragment.first, fragment.second, &read))
            continue;
        stream->fragmentArrived(
            nullptr, read.flags, read.number, read.further, read.payload, read.payloadLength);
        // Searched again for each fragment, because delivering one may have removed the stream and
        // its counts. The size added is that of the whole option value, not of the payload alone.
        auto counted = m_ipStats.find(stream);
        if (counted != m_ipStats.end())
            counted->second->add(fragment.second, m_manager->instance()->now());
    }
    stream->release();
}

// Overlay events.

bool P2PGroup::neighbourTexts(const P2PRingPosition& position, const std::vector<uint8_t>& identity,
    std::string* address, std::string* peerId)
{
    P2PEndpointDiscriminator discriminator;
    if (identity.empty() || !discriminator.parse(identity.data(), uint32_t(identity.size())))
        return false;
    const char* text = discriminator.peerIdHex();
    // An identity without a peer id yields no texts and leaves the outputs untouched. Connect and
    // disconnect both use this test, so a neighbour never announced is not reported as gone
    // either.
    if (!text)
        return false;
    *peerId = text;
    *address = positionText(position);
    return true;
}

void P2PGroup::onNeighbourConnected(const P2PRingPosition& position, const std::vector<uint8_t>& identity)
{
    std::string address, peerId;
    if (!neighbourTexts(position, identity, &address, &peerId))
        return;
    // Stored before the fan-out, so a listener reading neighbours() already finds the new one. The
    // same position seen again replaces the peer id.
    m_neighbours[address] = peerId;
    const std::vector<P2PGroupHandle*> handles = snapshot();
    for (P2PGroupHandle* handle : handles)
        handle->neighborConnected(address.c_str(), peerId.c_str());
    releaseAll(handles);
}

void P2PGroup::onNeighbourDisconnected(const P2PRingPosition& position, const std::vector<uint8_t>& identity)
{
    std::string address, peerId;
    if (!neighbourTexts(position, identity, &address, &peerId))
        return;
    // Removed first for the same reason: listeners see the map without this neighbour. The
    // position text alone is the key.
    m_neighbours.erase(address);
    const std::vector<P2PGroupHandle*> handles = snapshot();
    for (P2PGroupHandle* handle : handles)
        handle->neighborDisconnected(address.c_str(), peerId.c_str());
    releaseAll(handles);
}

void P2PGroup::onCoverageChanged()
{
    P2PRingPosition from, to;
    m_overlay->coverageBounds(&from, &to);
    // Both texts are replaced before the handles hear of it, because the notice carries no values
    // and they have to read them from the group.
    m_coverageFrom = positionText(from);
    m_coverageTo = positionText(to);
    const std::vector<P2PGroupHandle*> handles = snapshot();
    for (P2PGroupHandle* handle : handles)
        handle->localCoverageChanged();
    releaseAll(handles);
}

void P2PGroup::onRoutedMessage(
    const P2PRingPosition& from, bool fromLocal, const uint8_t* bytes, uint32_t length)
{
    if (!enabled(kRouting))
        return;
    const std::string text = positionText(from);
    const std::vector<P2PGroupHandle*> handles = snapshot();
    for (P2PGroupHandle* handle : handles)
        handle->routedMessageReceived(text.c_str(), fromLocal, bytes, length);
    releaseAll(handles);
}

// The result says whether the posting may travel on: 16384 bytes still may, 16385 may not, though
// both reach the handles. With posting disabled it is neither delivered nor passed on.
bool P2PGroup::onPosting(const uint8_t* bytes, uint32_t length)
{
    if (!enabled(kPosting))
        return false;
    const std::vector<P2PGroupHandle*> handles = snapshot();
    for (P2PGroupHandle* handle : handles)
        handle->postingReceived(bytes, length);
    releaseAll(handles);
    // Larger postings are delivered here but not passed on.
    return length <= kMaxPassedPosting;
}

bool P2PGroup::onStreamAdded(P2PGroupStream* stream)
{
    // 1. Streams without a name, or in a group without multicast, are
    // refused.
    if (!stream || stream->name().empty() || !enabled(kMulticast) || m_closing)
        return false;
    // 2-3. Its name's set.
    auto found = m_byName.find(stream->name());
    // Must be read before the indexing below, which creates the entry and would make each name
    // look known.
    const bool newName = found == m_byName.end();
    std::set<P2PGroupStream*>& streams = m_byName[stream->name()];
    // A stream already in the set is accepted again without a second reference, count or notice.
    if (!streams.insert(stream).second)
        return true;
    stream->retain();
    // 4. Its handle set, bound once.
    bool bound = false;
    if (!stream->userContext()) {
        // The new set's reference passes to the stream's user context when binding succeeds, and
        // onStreamRemoved() gives it back. If the receiver refuses to open, it is released here
        // and the stream stays listed by name but unbound.
        P2PStreamHandles* set = new P2PStreamHandles();
        if (stream->isPublisher()) {
            stream->setUserContext(set);
            bound = true;
        } else {
            bound = static_cast<P2PGroupStreamReceiver*>(stream)->open(set, P2PGroupStreamReceiver::kInOrder);
        }
        if (!bound)
            set->release();
    }
    // Only bound streams are counted, matching the removal, which lowers the count only when there
    // is a handle set.
    if (bound) {
        ++m_streamCount;
        keepIpMulticastStats(stream);
    }
    // 5. A new name is news to every handle.
    if (bound && newName) {
        const std::string text = nameText(stream->name());
        const std::vector<P2PGroupHandle*> handles = snapshot();
        for (P2PGroupHandle* handle : handles)
            handle->streamPublished(text.c_str());
        releaseAll(handles);
    }
    return true;
}

void P2PGroup::onStreamData(
    P2PGroupStream* stream, const uint8_t* bytes, uint32_t length, uint64_t first, uint32_t fragments)
{
    auto* set = static_cast<P2PStreamHandles*>(stream->userContext());
    auto named = m_byName.find(stream->name());
    // Data of a stream that is unbound or already out of its name's set is dropped.
    if (!set || named == m_byName.end() || !named->second.count(stream))
        return;
    // Waiting handles of exactly this name attach on its first message.
    if (!m_waiting.empty()) {
        // Walked from a copy because attaching erases from m_waiting inside the loop.
        const std::vector<P2PGroupHandle*> waiting(m_waiting.begin(), m_waiting.end());
        for (P2PGroupHandle* handle : waiting) {
            if (handle->attach(stream)) {
                set->handles.insert(handle);
                m_waiting.erase(handle);
            }
        }
    }
    // Taken after the waiting handles have attached, so the message that triggered the attachment
    // reaches them too.
    std::vector<P2PGroupHandle*> handles(set->handles.begin(), set->handles.end());
    for (P2PGroupHandle* handle : handles)
        handle->retain();
    for (P2PGroupHandle* handle : handles)
        handle->streamMessage(stream, bytes, length, first, fragments);
    releaseAll(handles);
    m_flowListener.delivered(stream, first, fragments, length);
}

void P2PGroup::onStreamRemoved(P2PGroupStream* stream)
{
    // 0. A relay the server feeds it through closes with it.
    m_flowListener.streamRemoved(stream);
    // 1. Out of its name's set.
    auto named = m_byName.find(stream->name());
    // A stream not in the set, such as one removed earlier, ends here, so a repeated call does not
    // release it twice.
    if (named == m_byName.end() || !named->second.erase(stream))
        return;
    auto* set = static_cast<P2PStreamHandles*>(stream->userContext());
    if (set && m_streamCount)
        --m_streamCount;
    // 2. Every handle forgets it.
    const std::vector<P2PGroupHandle*> handles = snapshot();
    for (P2PGroupHandle* handle : handles)
        handle->streamRemoved(stream);
    releaseAll(handles);
    auto counted = m_ipStats.find(stream);
    if (counted != m_ipStats.end()) {
        // m_ipStats is keyed by the bare stream pointer, so the entry must go before the stream's
        // own reference is given back below.
        counted->second->release();
        m_ipStats.erase(counted);
    }
    // 3. Its handle set goes.
    if (set) {
        // The context is cleared before the set is released, so the stream never points to a set
        // that is gone.
        stream->setUserContext(nullptr);
        set->release();
    }
    // 4. The name's last stream.
    if (named->second.empty()) {
        // The text is made first, because the name is the map key and disappears with the entry.
        const std::string text = nameText(named->first);
        m_byName.erase(named);
        if (!m_closing) {
            const std::vector<P2PGroupHandle*> all = snapshot();
            for (P2PGroupHandle* handle : all)
                handle->streamUnpublished(text.c_str());
            releaseAll(all);
        }
    }
    // Comes last, as this may destroy the stream whose name and context were used above.
    stream->release();
}

void P2PGroup::onStreamNotice(P2PGroupStream* stream, uint64_t value)
{
    auto* set = static_cast<P2PStreamHandles*>(stream->userContext());
    if (!set)
        return;
    // Goes only to handles attached to this stream; unlike data, a notice does not attach waiting
    // ones.
    std::vector<P2PGroupHandle*> handles(set->handles.begin(), set->handles.end());
    for (P2PGroupHandle* handle : handles)
        handle->retain();
    for (P2PGroupHandle* handle : handles)
        handle->streamNotice(stream, value);
    releaseAll(handles);
}

void P2PGroup::fetchSendNotify(uint64_t index)
{
    const std::vector<P2PGroupHandle*> handles = snapshot();
    for (P2PGroupHandle* handle : handles)
        handle->fetchSendNotify(index);
    releaseAll(handles);
}

void P2PGroup::onUpstreamFetch(P2PGroupStream* stream, uint64_t index)
{
    // This request goes to the flow listener rather than to the handles. Once closing, it is
    // dropped, since shutdown() closes that listener.
    if (!m_closing)
        m_flowListener.requestFromServer(stream, index);
}

void P2PGroup::fetchFailed(uint64_t index)
{
    const std::vector<P2PGroupHandle*> handles = snapshot();
    for (P2PGroupHandle* handle : handles)
        handle->fetchFailed(index);
    releaseAll(handles);
}

void P2PGroup::replicationRequest(uint64_t index, int32_t request)
{
    const std::vector<P2PGroupHandle*> handles = snapshot();
    for (P2PGroupHandle* handle : handles)
        handle->replicationRequest(index, request);
    releaseAll(handles);
}

// The bytes are passed to each handle in turn and not kept by the group.
void P2PGroup::fetchResult(uint64_t index, const uint8_t* bytes, uint32_t length)
{
    const std::vector<P2PGroupHandle*> handles = snapshot();
    for (P2PGroupHandle* handle : handles)
        handle->fetchResult(index, bytes, length);
    releaseAll(handles);
}

} // namespace p2p
