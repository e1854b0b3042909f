// net/p2p/overlay/P2POverlay.cpp
#include "net/p2p/overlay/P2POverlay.h"
#include "net/p2p/overlay/P2POverlayLists.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/base/P2PTimer.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/overlay/P2PGroupMessages.h"
#include "net/p2p/overlay/P2PGroupNeighbour.h"
#include "net/p2p/overlay/P2PGroupStream.h"
#include "net/p2p/overlay/P2POverlayRegistry.h"

#include <algorithm>
#include <cmath>

namespace p2p {

void P2POverlayListener::onObjectRequest(P2POverlay* overlay, uint64_t, int32_t request)
{
    overlay->denyRequestedObject(request);
}

void P2POverlayListener::onStreamAnnounced(P2POverlay*, P2PGroupStream* stream)
{
    stream->close();
}

P2PKnownPeer::~P2PKnownPeer()
{
    setCandidates({});
    p2pRelease(neighbour);
}

void P2PKnownPeer::setCandidates(const std::vector<P2PAddress*>& addresses)
{
    for (P2PAddress* address : addresses)
        p2pRetain(address);
    for (P2PAddress* address : candidates)
        p2pRelease(address);
    candidates = addresses;
}

P2PPostingEntry::~P2PPostingEntry()
{
    if (fetchTimer) {
        fetchTimer->cancel();
        p2pRelease(fetchTimer);
    }
}

bool P2PPostingEntry::fetchWanted(uint32_t now) const
{
    return !known && !fetchingFrom && p2pTimeBefore(now, created + P2POverlay::kFetchableFor);
}

P2POverlay* P2POverlay::create(P2PInstance* instance, const uint8_t* groupId, uint32_t groupIdLength,
    const uint8_t* authorisation, uint32_t authorisationLength, P2POverlayListener* listener)
{
    if (!instance || !groupId || !groupIdLength || !listener || instance->isClosing())
        return nullptr;
    P2POverlayRegistry* registry = P2POverlayRegistry::of(instance);
    if (!registry || registry->overlay(P2PBytes(groupId, groupId + groupIdLength)))
        return nullptr;
    P2POverlay* overlay = new P2POverlay(instance, registry, listener);
    overlay->m_groupId.assign(groupId, groupId + groupIdLength);
    if (authorisation) {
        overlay->m_hasAuthorisation = true;
        overlay->m_authorisation.assign(authorisation, authorisation + authorisationLength);
    }
    overlay->m_lastHeartbeat = instance->now() - 1;
    overlay->recomputeCoverage();
    overlay->m_heartbeat = instance->createTimer(kHeartbeat, 0, heartbeatFired, overlay, false);
    overlay->m_prune = instance->createTimer(kPrunePeriod, kPrunePeriod, pruneFired, overlay, false);
    if (!overlay->m_heartbeat || !overlay->m_prune || !registry->addOverlay(overlay)) {
        overlay->m_closing = true;
        overlay->cancelTimer(&overlay->m_heartbeat);
        overlay->cancelTimer(&overlay->m_prune);
        overlay->release();
        return nullptr;
    }
    return overlay;
}

P2POverlay::P2POverlay(P2PInstance* instance, P2POverlayRegistry* registry, P2POverlayListener* listener)
    : m_instance(instance)
    , m_registry(registry)
    , m_listener(listener)
{
}

P2POverlay::~P2POverlay()
{
    for (P2PTimer** timer : { &m_heartbeat, &m_prune, &m_fetch, &m_gossip, &m_expiryTimer })
        cancelTimer(timer);
    for (auto& entry : m_neighbours)
        entry.second->release();
    for (auto& entry : m_known)
        entry.second->release();
    for (auto& entry : m_postings)
        entry.second->release();
    for (P2PAddress* address : m_ownAddresses)
        address->release();
}

void P2POverlay::cancelTimer(P2PTimer** timer)
{
    if (!*timer)
        return;
    (*timer)->cancel();
    p2pRelease(*timer);
    *timer = nullptr;
}

const P2PRingPosition& P2POverlay::ownRingPosition() const
{
    return m_registry->ownRingPosition();
}

uint32_t P2POverlay::randomInteger() const
{
    return m_registry->randomInteger();
}

double P2POverlay::randomFraction() const
{
    return m_registry->randomFraction();
}

void P2POverlay::close()
{
    if (m_closing)
        return;
    m_closing = true;
    retain();
    m_listener->onClosed(this);
    std::vector<P2PGroupNeighbour*> neighbours;
    for (auto& entry : m_neighbours) {
        entry.second->retain();
        neighbours.push_back(entry.second);
    }
    for (P2PGroupNeighbour* neighbour : neighbours) {
        neighbour->tearDown();
        neighbour->release();
    }
    std::vector<P2PGroupStream*> streams;
    for (auto& entry : m_streams) {
        entry.second->retain();
        streams.push_back(entry.second);
    }
    for (P2PGroupStream* stream : streams) {
        stream->close();
        stream->release();
    }
    for (auto& entry : m_streams)
        entry.second->release();
    m_streams.clear();
    for (auto& entry : m_postings)
        entry.second->release();
    m_postings.clear();
    m_fetchList.clear();
    m_arrivals.clear();
    cancelTimer(&m_fetch);
    cancelTimer(&m_gossip);
    cancelTimer(&m_expiryTimer);
    cancelTimer(&m_heartbeat);
    cancelTimer(&m_prune);
    m_registry->removeOverlay(this);
    release();
}

// Membership.

void P2POverlay::addOwnAddress(const P2PAddress* address)
{
    for (const P2PAddress* held : m_ownAddresses) {
        if (held->equals(address))
            return;
    }
    P2PAddress* copy = new P2PAddress();
    copy->assign(address);
    m_ownAddresses.push_back(copy);
}

P2PKnownPeer* P2POverlay::knownPeer(const P2PBytes& peerId) const
{
    auto found = m_known.find(peerId);
    return found == m_known.end() ? nullptr : found->second;
}

P2PKnownPeer* P2POverlay::findOrCreateKnownPeer(const P2PBytes& peerId)
{
    if (P2PKnownPeer* peer = knownPeer(peerId))
        return peer;
    P2PKnownPeer* peer = new P2PKnownPeer();
    if (peerId.empty()
        || !m_instance->crypto()->ringPosition(peerId.data(), uint32_t(peerId.size()), &peer->address)) {
        peer->release();
        return nullptr;
    }
    peer->peerId = peerId;
    peer->lastSeen = m_instance->seconds();
    m_known[peerId] = peer;
    return peer;
}

bool P2POverlay::touchKnownPeer(P2PKnownPeer* peer, uint64_t seconds)
{
    if ((peer->flags & P2PKnownPeer::kSeen) && peer->lastSeen >= seconds)
        return false;
    peer->lastSeen = seconds;
    peer->flags = uint8_t((peer->flags & ~P2PKnownPeer::kHint) | P2PKnownPeer::kSeen);
    return true;
}

bool P2POverlay::addKnownPeer(
    const uint8_t* peerId, uint32_t length, const std::vector<P2PAddress*>& addresses, int32_t kind)
{
    if (m_closing || !peerId || !length)
        return false;
    const P2PBytes id(peerId, peerId + length);
    P2PKnownPeer* peer = findOrCreateKnownPeer(id);
    if (!peer)
        return false;
    if (!peer->neighbour && peer->candidates.empty())
        peer->setCandidates(addresses);
    if (!(peer->flags & P2PKnownPeer::kSeen))
        peer->flags = uint8_t(
            kind == kHintPeer ? peer->flags | P2PKnownPeer::kHint : peer->flags & ~P2PKnownPeer::kHint);
    peer->flags = uint8_t(
        kind == kNeighbourPeer ? peer->flags | P2PKnownPeer::kPinned : peer->flags & ~P2PKnownPeer::kPinned);
    if (kind == kNeighbourPeer) {
        if (!neighbour(id) && !P2PRingPosition::equal(peer->address, ownRingPosition()))
            neighbourFor(id, nullptr);
        return true;
    }
    return true;
}

void P2POverlay::setNearestMode(bool nearest)
{
    if (nearest == m_nearest)
        return;
    m_nearest = nearest;
    for (auto& entry : m_neighbours)
        entry.second->sendReceiveMode();
    recomputeCoverage();
}

std::vector<P2PRingEntry> P2POverlay::ringEntries() const
{
    std::vector<P2PRingEntry> entries;
    for (const P2PGroupNeighbour* neighbour : m_ring)
        entries.push_back({ neighbour->address(), neighbour->isNearest() });
    return entries;
}

double P2POverlay::estimatedMemberCount() const
{
    return p2pEstimatedMembers(ringEntries());
}

void P2POverlay::coverageBounds(P2PRingPosition* start, P2PRingPosition* end) const
{
    *start = m_coverageStart;
    *end = m_coverageEnd;
}

void P2POverlay::recomputeCoverage()
{
    P2PRingPosition start, end;
    p2pCoverage(ownRingPosition(), m_nearest, ringEntries(), &start, &end);
    if (P2PRingPosition::equal(start, m_coverageStart) && P2PRingPosition::equal(end, m_coverageEnd))
        return;
    m_coverageStart = start;
    m_coverageEnd = end;
    if (!m_closing)
        m_listener->onCoverageChanged(this);
}

int32_t P2POverlay::routeToNearest(const P2PRingPosition& target, const P2PRingPosition& start,
    const P2PRingPosition& end, const uint8_t* bytes, uint32_t length)
{
    if (m_closing)
        return -2;
    const int32_t choice = p2pRouteChoice(ownRingPosition(), m_nearest, ringEntries(), target, start, end);
    if (choice >= 0)
        return m_ring[size_t(choice)]->sendRouted(bytes, length, nullptr) ? 0 : -2;
    if (choice == kP2PRouteHere) {
        m_listener->onRoutedMessage(this, ownRingPosition(), true, bytes, length);
        return 1;
    }
    return -1;
}

int32_t P2POverlay::sendToNeighbor(int32_t mode, const uint8_t* bytes, uint32_t length)
{
    if (m_closing)
        return -2;
    if (m_ring.empty())
        return -1;
    if (mode == kSuccessor || mode == kPredecessor) {
        P2PGroupNeighbour* neighbour = mode == kSuccessor ? m_ring.front() : m_ring.back();
        return neighbour->sendRouted(bytes, length, nullptr) ? 0 : -2;
    }
    bool any = false;
    const std::vector<P2PGroupNeighbour*> ring = m_ring;
    for (P2PGroupNeighbour* neighbour : ring)
        any = neighbour->sendRouted(bytes, length, nullptr) || any;
    return any ? 0 : -1;
}

bool P2POverlay::usable(const P2PKnownPeer* peer, bool connected) const
{
    if (connected)
        return peer->neighbour && peer->neighbour->isLinked();
    return peer->neighbour || !peer->lastFailed || peer->lastFailed + peer->backOff <= m_instance->seconds();
}

bool P2POverlay::selectNeighbours(const P2PRingPosition& target, bool connected, std::set<P2PKnownPeer*>* w)
{
    const bool own = P2PRingPosition::equal(target, ownRingPosition());
    const uint64_t now = m_instance->seconds();
    uint32_t wanted = 6;
    if (own) {
        for (auto& entry : m_known) {
            if ((entry.second->flags & P2PKnownPeer::kPinned) && usable(entry.second, connected))
                w->insert(entry.second);
        }
        wanted = kWantedCount;
    }
    auto stale = [&](const P2PKnownPeer* peer) {
        return !peer->neighbour && ((peer->flags & P2PKnownPeer::kHint) || peer->lastSeen + 300 < now);
    };
    std::vector<P2PKnownPeer*> list;
    for (auto& entry : m_known) {
        if (usable(entry.second, connected) && (own || !stale(entry.second)))
            list.push_back(entry.second);
    }
    auto byDistance = [&](const P2PKnownPeer* a, const P2PKnownPeer* b) {
        P2PRingPosition da, db;
        p2pClockwise(target, a->address, &da);
        p2pClockwise(target, b->address, &db);
        return P2PRingPosition::less(da, db);
    };
    std::stable_sort(list.begin(), list.end(), byDistance);
    if (list.empty())
        return true;
    P2PKnownPeer* first = list.front();
    std::vector<P2PKnownPeer*> copy = list;
    uint32_t added = 0;
    for (P2PKnownPeer* peer : list) {
        if (added >= 3)
            break;
        if (!P2PRingPosition::equal(peer->address, target)) {
            w->insert(peer);
            ++added;
        }
    }
    added = 0;
    for (auto at = list.rbegin(); at != list.rend() && added < 3; ++at, ++added)
        w->insert(*at);
    // Fingers at halving distances until the closest peer is the first
    // successor again.
    for (int k = 1; k <= 256; ++k) {
        P2PRingPosition offset, point;
        offset.setZero();
        P2PRingPosition::fromFraction(std::ldexp(1.0, -k), offset);
        if (P2PRingPosition::isZero(offset))
            break;
        P2PRingPosition::add(target, offset, point);
        P2PKnownPeer* closest = nullptr;
        P2PRingPosition best;
        for (auto& entry : m_known) {
            P2PKnownPeer* peer = entry.second;
            if (!peer->neighbour && (connected || !usable(peer, false)))
                continue;
            P2PRingPosition d;
            P2PRingPosition::distance(point, peer->address, d);
            if (!closest || P2PRingPosition::less(d, best)) {
                closest = peer;
                best = d;
            }
        }
        if (!closest || closest == first)
            break;
        w->insert(closest);
    }
    std::vector<P2PKnownPeer*> preference;
    for (auto& entry : m_known) {
        if (entry.second->neighbour && entry.second->neighbour->isLinked())
            preference.push_back(entry.second);
    }
    std::stable_sort(preference.begin(), preference.end(), [&](const P2PKnownPeer* a, const P2PKnownPeer* b) {
        const uint32_t ra = a->neighbour->smoothedRtt();
        const uint32_t rb = b->neighbour->smoothedRtt();
        if (ra != rb)
            return ra < rb;
        P2PRingPosition da, db;
        P2PRingPosition::distance(target, a->address, da);
        P2PRingPosition::distance(target, b->address, db);
        return P2PRingPosition::less(db, da);
    });
    uint32_t preferred = 0;
    for (P2PKnownPeer* peer : preference) {
        if (preferred >= wanted)
            break;
        if (w->count(peer))
            continue;
        if (!peer->neighbour->hasSurplus() || (own && randomFraction() < 0.9)) {
            w->insert(peer);
            ++preferred;
        }
    }
    copy.erase(std::remove_if(copy.begin(), copy.end(), stale), copy.end());
    const int64_t extra = int64_t(copy.size()) - int64_t(w->size());
    if (extra >= 1) {
        const uint32_t n = wanted - std::min(wanted, preferred) + 1;
        const double q = double(n) / double(extra);
        uint32_t more = 0;
        for (P2PKnownPeer* peer : copy) {
            if (more >= n)
                break;
            if (w->count(peer) || (peer->neighbour && peer->neighbour->hasSurplus()))
                continue;
            if (randomFraction() < q) {
                w->insert(peer);
                ++more;
            }
        }
    }
    return true;
}

P2PGroupNeighbour* P2POverlay::neighbour(const P2PBytes& peerId) const
{
    auto found = m_neighbours.find(peerId);
    return found == m_neighbours.end() ? nullptr : found->second;
}

P2PGroupNeighbour* P2POverlay::neighbourFor(const P2PBytes& peerId, P2PRecvFlow* incomingControl)
{
    if (m_closing)
        return nullptr;
    P2PGroupNeighbour* found = neighbour(peerId);
    if (found && (found->flags() & P2PGroupNeighbour::kTornDown)) {
        m_neighbours.erase(peerId);
        found->release();
        found = nullptr;
    }
    if (found) {
        if (incomingControl)
            found->adoptIncomingControl(incomingControl);
        return found;
    }
    P2PKnownPeer* peer = findOrCreateKnownPeer(peerId);
    if (!peer)
        return nullptr;
    P2PGroupNeighbour* created = new P2PGroupNeighbour(this, peerId.data(), uint32_t(peerId.size()));
    m_neighbours[peerId] = created;
    p2pRetain(created);
    p2pRelease(peer->neighbour);
    peer->neighbour = created;
    created->retain();
    const bool ok = created->connect(incomingControl, peer->candidates);
    created->release();
    return ok ? neighbour(peerId) : nullptr;
}

void P2POverlay::neighbourConnected(P2PGroupNeighbour* neighbour)
{
    P2PKnownPeer* peer = findOrCreateKnownPeer(neighbour->peerId());
    const uint64_t now = m_instance->seconds();
    if (peer) {
        peer->backOff = kP2PFirstBackOff;
        peer->connectedSince = now;
        if (!(peer->flags & P2PKnownPeer::kSeen) || peer->lastSeen < now)
            peer->lastSeen = now;
        peer->flags = uint8_t(
            (peer->flags & ~P2PKnownPeer::kHint) | P2PKnownPeer::kSeen | P2PKnownPeer::kWasConnected);
        if (peer->neighbour != neighbour) {
            neighbour->retain();
            p2pRelease(peer->neighbour);
            peer->neighbour = neighbour;
        }
    }
    P2PRingPosition mine;
    p2pClockwise(ownRingPosition(), neighbour->address(), &mine);
    auto at = m_ring.begin();
    for (; at != m_ring.end(); ++at) {
        P2PRingPosition theirs;
        p2pClockwise(ownRingPosition(), (*at)->address(), &theirs);
        if (!P2PRingPosition::less(theirs, mine))
            break;
    }
    m_ring.insert(at, neighbour);
    if (!m_closing)
        m_listener->onNeighborConnected(this, neighbour->address(), neighbour->peerId());
    for (auto& entry : m_streams)
        entry.second->addNeighbour(neighbour);
    m_fetchNeighbours.push_back(neighbour);
    m_announceNeighbours.push_back(neighbour);
    recomputeCoverage();
}

void P2POverlay::neighbourRemoved(P2PGroupNeighbour* neighbour, bool wasConnected)
{
    auto found = m_neighbours.find(neighbour->peerId());
    if (found == m_neighbours.end() || found->second != neighbour)
        return;
    retain();
    m_neighbours.erase(found);
    if (P2PKnownPeer* peer = knownPeer(neighbour->peerId())) {
        if (peer->neighbour == neighbour) {
            peer->neighbour = nullptr;
            neighbour->release();
        }
        if (!wasConnected) {
            peer->backOff = p2pNextBackOff(peer->backOff);
            peer->lastFailed = m_instance->seconds();
        }
    }
    std::vector<P2PGroupStream*> streams;
    for (auto& entry : m_streams)
        streams.push_back(entry.second);
    for (P2PGroupStream* stream : streams)
        stream->dropNeighbour(neighbour);
    if (wasConnected) {
        p2pEraseValue(m_fetchNeighbours, neighbour);
        p2pEraseValue(m_announceNeighbours, neighbour);
        p2pEraseValue(m_ring, neighbour);
        if (!m_closing)
            m_listener->onNeighborDisconnected(this, neighbour->address(), neighbour->peerId());
    }
    recomputeCoverage();
    neighbour->release();
    release();
}

void P2POverlay::refreshNeighbours()
{
    std::set<P2PKnownPeer*> selected;
    selectNeighbours(ownRingPosition(), false, &selected);
    for (P2PKnownPeer* peer : selected) {
        if (!peer->neighbour && !P2PRingPosition::equal(peer->address, ownRingPosition()))
            neighbourFor(peer->peerId, nullptr);
    }
}

void P2POverlay::noteRefreshAfterPeerList()
{
    if (m_refreshCount < 2) {
        ++m_refreshCount;
        refreshNeighbours();
    }
}

void P2POverlay::heartbeatFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2POverlay* overlay = static_cast<P2POverlay*>(user);
    if (overlay->m_closing) {
        timer->cancel();
        return;
    }
    const uint32_t d = now - overlay->m_lastHeartbeat;
    const uint32_t wait = int32_t(d) >= int32_t(kHeartbeat) ? 0
        : int32_t(d) < 0                                    ? kHeartbeat
                                                            : kHeartbeat - d;
    timer->scheduleIn(int32_t(wait + uint32_t(std::floor(overlay->randomFraction() * kHeartbeat))));
    overlay->m_lastHeartbeat = now;
    overlay->heartbeat(now);
}

void P2POverlay::heartbeat(uint32_t)
{
    retain();
    refreshNeighbours();
    if (!m_ring.empty()) {
        const size_t k = size_t(std::floor(randomFraction() * double(m_ring.size())));
        size_t seen = 0;
        for (auto& entry : m_neighbours) {
            if (!entry.second->isLinked())
                continue;
            if (seen++ == k) {
                entry.second->sendPeerExchange(true);
                break;
            }
        }
    }
    std::set<P2PKnownPeer*> chosen;
    selectNeighbours(ownRingPosition(), true, &chosen);
    std::set<P2PGroupNeighbour*> keep;
    for (P2PKnownPeer* peer : chosen) {
        if (peer->neighbour)
            keep.insert(peer->neighbour);
    }
    const double count = double(m_neighbours.size());
    m_manyNeighbours = 2.5 * double(keep.size()) < count;
    const double p = 3.0 * double(keep.size()) < count ? 0.1 : 0;
    std::vector<P2PGroupNeighbour*> others;
    for (auto& entry : m_neighbours) {
        if (entry.second->isLinked() && !keep.count(entry.second)) {
            entry.second->retain();
            others.push_back(entry.second);
        }
    }
    for (P2PGroupNeighbour* neighbour : others) {
        if (p > 0 && randomFraction() < p)
            neighbour->dropIfIdle();
        else
            neighbour->sendPruneHint();
        neighbour->release();
    }
    release();
}

void P2POverlay::pruneFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2POverlay* overlay = static_cast<P2POverlay*>(user);
    if (overlay->m_closing) {
        timer->cancel();
        return;
    }
    overlay->prune();
}

void P2POverlay::prune()
{
    std::vector<P2PKnownPeer*> unconnected;
    for (auto& entry : m_known) {
        if (!entry.second->neighbour)
            unconnected.push_back(entry.second);
    }
    std::stable_sort(unconnected.begin(), unconnected.end(),
        [](const P2PKnownPeer* a, const P2PKnownPeer* b) { return a->lastSeen < b->lastSeen; });
    size_t c = unconnected.size();
    if (c < 20 || c < 2 * m_neighbours.size())
        c = 0;
    const uint64_t now = m_instance->seconds();
    const uint64_t expirySeconds = (uint64_t(m_expiry) + 999) / 1000;
    size_t removed = 0;
    for (P2PKnownPeer* peer : unconnected) {
        if (peer->flags & P2PKnownPeer::kPinned)
            continue;
        const bool old = peer->lastSeen + expirySeconds < now;
        const bool random
            = removed < c / 8 && randomInteger() < uint32_t(double(P2PMinStdRandom::maximum()) * 0.25);
        if (old || random) {
            m_known.erase(peer->peerId);
            peer->release();
            ++removed;
        }
    }
}

// Postings.

bool P2POverlay::post(const uint8_t* bytes, uint32_t length, bool storeOnly)
{
    if (m_closing || (!bytes && length))
        return false;
    return receivePosting(bytes, length, nullptr, storeOnly) == 1;
}

P2PPostingEntry* P2POverlay::findOrCreatePosting(const uint8_t* id, uint32_t length)
{
    const P2PBytes key(id, id + length);
    auto found = m_postings.find(key);
    if (found != m_postings.end())
        return found->second;
    if (m_closing)
        return nullptr;
    P2PPostingEntry* entry = new P2PPostingEntry();
    entry->overlay = this;
    entry->id = key;
    entry->created = m_instance->now();
    m_postings[key] = entry;
    m_arrivals.push_back(entry);
    if (!m_expiryTimer)
        m_expiryTimer = m_instance->createTimer(kPostingLifetime, 0, expiryFired, this, false);
    return entry;
}

int32_t P2POverlay::receivePosting(
    const uint8_t* bytes, uint32_t length, P2PGroupNeighbour* from, bool storeOnly)
{
    uint8_t digest[32];
    static const uint8_t none = 0;
    if (!m_instance->crypto()->digest(bytes ? bytes : &none, length, digest))
        return 0;
    const uint32_t digestLength = m_instance->crypto()->digestLength();
    P2PPostingEntry* entry = findOrCreatePosting(digest, digestLength > 8 ? 8 : digestLength);
    if (!entry)
        return 0;
    if (from) {
        entry->holders.insert(from);
        if (entry->known)
            return 1;
        retain();
        entry->retain();
        const bool spread = m_listener->onPosting(this, bytes, length);
        const bool closed = m_closing;
        if (!closed) {
            entry->payload.assign(bytes, bytes + length);
            entry->known = true;
        }
        entry->release();
        release();
        if (closed)
            return 0;
        if (!spread)
            return 1;
    } else {
        if (!entry->known) {
            entry->payload.assign(bytes, bytes + length);
            entry->known = true;
        }
        if (storeOnly)
            return 1;
    }
    for (P2PGroupNeighbour* neighbour : m_announceNeighbours)
        neighbour->queueAnnouncement(entry);
    if (!m_gossip)
        m_gossip = m_instance->createTimer(
            randomInteger() % kGossipBase + kGossipBase / 2, 0, gossipFired, this, false);
    return 1;
}

uint32_t P2POverlay::gossipDue() const
{
    return m_gossip ? m_gossip->dueTime() : 0;
}

void P2POverlay::gossipFired(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2POverlay* overlay = static_cast<P2POverlay*>(user);
    if (overlay->m_closing || timer != overlay->m_gossip) {
        timer->cancel();
        return;
    }
    overlay->gossip();
}

void P2POverlay::gossip()
{
    retain();
    for (size_t i = 0; i < m_announceNeighbours.size(); ++i) {
        P2PGroupNeighbour* neighbour = m_announceNeighbours[i];
        if (!neighbour->sendAnnouncements())
            continue;
        // The next pass starts after the one that sent.
        std::rotate(m_announceNeighbours.begin(), m_announceNeighbours.begin() + ptrdiff_t(i) + 1,
            m_announceNeighbours.end());
        if (m_gossip)
            m_gossip->scheduleIn(int32_t(randomInteger() % kGossipBase + kGossipBase / 2));
        release();
        return;
    }
    cancelTimer(&m_gossip);
    release();
}

void P2POverlay::queueFetch(P2PPostingEntry* entry)
{
    if (entry->queued || !entry->fetchWanted(m_instance->now()))
        return;
    entry->queued = true;
    m_fetchList.push_back(entry);
    if (!m_fetch)
        m_fetch = m_instance->createTimer(kFetchDelay, 0, fetchFired, this, false);
}

void P2POverlay::retryFetch(P2PPostingEntry* entry)
{
    if (entry->fetchTimer) {
        entry->fetchTimer->cancel();
        p2pRelease(entry->fetchTimer);
        entry->fetchTimer = nullptr;
    }
    entry->fetchingFrom = nullptr;
    if (!m_closing)
        queueFetch(entry);
}

std::vector<P2PPostingEntry*> P2POverlay::postingsFetchedFrom(P2PGroupNeighbour* neighbour) const
{
    std::vector<P2PPostingEntry*> entries;
    for (auto& entry : m_postings) {
        if (entry.second->fetchingFrom == neighbour)
            entries.push_back(entry.second);
    }
    return entries;
}

void P2POverlay::fetchFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2POverlay* overlay = static_cast<P2POverlay*>(user);
    if (overlay->m_closing || timer != overlay->m_fetch) {
        timer->cancel();
        return;
    }
    overlay->fetchPass(now);
}

void P2POverlay::fetchPass(uint32_t now)
{
    retain();
    while (!m_fetchList.empty()) {
        P2PPostingEntry* entry = m_fetchList.front();
        if (p2pTimeBefore(now, entry->created + kFetchDelay)) {
            m_fetch->scheduleIn(int32_t(entry->created + kFetchDelay - now));
            release();
            return;
        }
        m_fetchList.erase(m_fetchList.begin());
        entry->queued = false;
        if (!entry->fetchWanted(now))
            continue;
        for (size_t i = 0; i < m_fetchNeighbours.size(); ++i) {
            P2PGroupNeighbour* neighbour = m_fetchNeighbours[i];
            if (!entry->holders.count(neighbour) || !neighbour->fetchPosting(entry))
                continue;
            m_fetchNeighbours.erase(m_fetchNeighbours.begin() + ptrdiff_t(i));
            m_fetchNeighbours.push_back(neighbour);
            break;
        }
    }
    cancelTimer(&m_fetch);
    release();
}

void P2POverlay::expiryFired(P2PTimer* timer, uint32_t now, P2PObject* user)
{
    P2POverlay* overlay = static_cast<P2POverlay*>(user);
    if (overlay->m_closing || timer != overlay->m_expiryTimer) {
        timer->cancel();
        return;
    }
    overlay->expire(now);
}

void P2POverlay::expire(uint32_t now)
{
    while (!m_arrivals.empty()) {
        P2PPostingEntry* oldest = m_arrivals.front();
        if (p2pTimeBefore(now, oldest->created + kPostingLifetime)) {
            m_expiryTimer->scheduleIn(int32_t(oldest->created + kPostingLifetime - now));
            return;
        }
        m_arrivals.erase(m_arrivals.begin());
        p2pEraseValue(m_fetchList, oldest);
        for (auto& entry : m_neighbours)
            entry.second->forgetFetch(oldest);
        m_postings.erase(oldest->id);
        oldest->release();
    }
    cancelTimer(&m_expiryTimer);
}

// Object replication.

void P2POverlay::tellNeighboursWantChanged()
{
    std::vector<P2PGroupNeighbour*> ring = m_ring;
    for (P2PGroupNeighbour* neighbour : ring) {
        neighbour->checkInterest();
        neighbour->issueRequests();
    }
}

void P2POverlay::removeHave(uint64_t first, uint64_t last)
{
    P2PRangeSet range;
    range.addRange(first, last);
    range.intersect(&m_have);
    if (range.isEmpty())
        return;
    m_have.removeRange(first, last);
    for (P2PGroupNeighbour* neighbour : m_ring) {
        const P2PList& ranges = range.ranges();
        for (int32_t h = ranges.nextHandle(0); h > 0; h = ranges.nextHandle(h)) {
            const P2PRange* r = static_cast<const P2PRange*>(static_cast<P2PObject*>(ranges.itemAt(h)));
            neighbour->haveChanged(r->low(), r->high(), false);
        }
    }
}

void P2POverlay::updateWantRanges(uint64_t first, uint64_t last, bool add)
{
    if (m_closing || last < first)
        return;
    if (add) {
        m_want.addRange(first, last);
        removeHave(first, last);
    } else {
        m_want.removeRange(first, last);
    }
    tellNeighboursWantChanged();
}

void P2POverlay::updateHaveRanges(uint64_t first, uint64_t last, bool add)
{
    if (m_closing || last < first)
        return;
    if (!add) {
        removeHave(first, last);
        return;
    }
    m_have.addRange(first, last);
    m_want.removeRange(first, last);
    std::vector<P2PGroupNeighbour*> ring = m_ring;
    for (P2PGroupNeighbour* neighbour : ring)
        neighbour->haveChanged(first, last, true);
    tellNeighboursWantChanged();
}

void P2POverlay::objectRequested(P2PGroupNeighbour* neighbour, uint64_t index)
{
    if (m_closing)
        return;
    if (!m_have.contains(index)) {
        neighbour->denyRequest(index);
        return;
    }
    const int32_t handle = m_nextRequest++;
    neighbour->retain();
    m_requests[handle] = { neighbour, index };
    m_listener->onObjectRequest(this, index, handle);
}

void P2POverlay::writeRequestedObject(int32_t request, const uint8_t* bytes, uint32_t length)
{
    auto found = m_requests.find(request);
    if (found == m_requests.end())
        return;
    const Request r = found->second;
    m_requests.erase(found);
    r.neighbour->writeObject(r.index, bytes, length);
    r.neighbour->release();
}

void P2POverlay::denyRequestedObject(int32_t request)
{
    auto found = m_requests.find(request);
    if (found == m_requests.end())
        return;
    const Request r = found->second;
    m_requests.erase(found);
    r.neighbour->denyRequest(r.index);
    r.neighbour->release();
}

void P2POverlay::objectDenied(P2PGroupNeighbour* from, uint64_t index)
{
    if (m_closing || !m_fetching.contains(index))
        return;
    m_fetching.remove(index);
    m_listener->onFetchFailed(this, index);
    std::vector<P2PGroupNeighbour*> ring = m_ring;
    for (P2PGroupNeighbour* neighbour : ring) {
        if (neighbour != from)
            neighbour->issueRequests();
    }
    from->issueRequests();
}

void P2POverlay::objectDelivered(P2PGroupNeighbour*, uint64_t index, const uint8_t* bytes, uint32_t length)
{
    if (m_closing || !m_fetching.contains(index))
        return;
    m_fetching.remove(index);
    m_want.remove(index);
    tellNeighboursWantChanged();
    if (!m_listener->onObjectReceived(this, index, bytes, length) && !m_closing)
        updateWantRanges(index, index, true);
}

bool P2POverlay::requestAllowed(uint64_t index)
{
    return m_listener->onFetchSending(this, index);
}

void P2POverlay::dropWant(uint64_t index)
{
    m_want.remove(index);
}

P2PPostingEntry* P2POverlay::findPosting(const uint8_t* id, uint32_t length) const
{
    auto found = m_postings.find(P2PBytes(id, id + length));
    return found == m_postings.end() ? nullptr : found->second;
}

void P2POverlay::forgetHolder(P2PGroupNeighbour* neighbour)
{
    for (auto& entry : m_postings)
        entry.second->holders.erase(neighbour);
}

void P2POverlay::receiveModeChanged()
{
    recomputeCoverage();
}

void P2POverlay::setStrategy(uint32_t strategy)
{
    m_strategy = strategy;
    if (strategy == kRarestFirst)
        refreshAvailability();
}

void P2POverlay::refreshAvailability()
{
    if (m_strategy != kRarestFirst)
        return;
    const uint32_t now = m_instance->now();
    if (m_availabilityComputed && p2pTimeBefore(now, m_availabilityTime + 10000))
        return;
    m_availability.clear();
    for (P2PGroupNeighbour* neighbour : m_ring)
        m_availability.addAll(&neighbour->haveSet());
    m_availabilityTime = now;
    m_availabilityComputed = true;
}

void P2POverlay::statistics(double out[8]) const
{
    for (int i = 0; i < 8; ++i)
        out[i] = 0;
    for (auto& entry : m_neighbours) {
        double r[8];
        entry.second->rates(r);
        // Neighbour order: routed out, in, replication out, in, posting
        // control out, in, posting data out, in.
        out[0] += r[6], out[1] += r[4], out[2] += r[7], out[3] += r[5];
        out[4] += r[0], out[5] += r[1], out[6] += r[2], out[7] += r[3];
    }
}

// Streams.

P2PGroupStreamPublisher* P2POverlay::createPublisherStream(const uint8_t* name, uint32_t length)
{
    if (m_closing || !name || !length)
        return nullptr;
    P2PBytes id(32);
    do {
        if (!m_instance->crypto()->randomBytes(id.data(), uint32_t(id.size())))
            return nullptr;
    } while (m_streams.count(id));
    P2PGroupStreamPublisher* stream = new P2PGroupStreamPublisher(this, id, name, length);
    m_streams[id] = stream;
    return stream;
}

P2PGroupStream* P2POverlay::streamAnnounced(
    const uint8_t* bytes, uint32_t length, P2PGroupNeighbour* from, P2PRecvFlow* flow)
{
    if (m_closing)
        return nullptr;
    P2PAnnouncementRead read;
    if (!p2pReadAnnouncement(bytes, length, &read) || !read.hasOpaque || !read.opaqueLength) {
        flow->close();
        return nullptr;
    }
    const P2PBytes id(read.opaque, read.opaque + read.opaqueLength);
    P2PGroupStream* stream = nullptr;
    auto found = m_streams.find(id);
    if (found != m_streams.end()) {
        stream = found->second;
    } else {
        P2PGroupStreamReceiver* receiver = new P2PGroupStreamReceiver(this, id, read, bytes, length);
        m_streams[id] = receiver;
        receiver->retain();
        m_listener->onStreamAnnounced(this, receiver);
        const bool open = !receiver->isClosed();
        receiver->release();
        if (!open) {
            flow->close();
            return nullptr;
        }
        receiver->start();
        stream = receiver;
    }
    stream->bindControlReceive(from, flow);
    return stream;
}

P2PGroupStream* P2POverlay::streamFromDescriptor(const uint8_t* bytes, uint32_t length)
{
    if (m_closing)
        return nullptr;
    P2PAnnouncementRead read;
    if (!p2pReadAnnouncement(bytes, length, &read) || !read.hasOpaque || !read.opaqueLength)
        return nullptr;
    const P2PBytes id(read.opaque, read.opaque + read.opaqueLength);
    auto found = m_streams.find(id);
    if (found != m_streams.end())
        return found->second;
    P2PGroupStreamReceiver* receiver = new P2PGroupStreamReceiver(this, id, read, bytes, length);
    m_streams[id] = receiver;
    receiver->retain();
    m_listener->onStreamAnnounced(this, receiver);
    const bool open = !receiver->isClosed();
    receiver->release();
    if (!open)
        return nullptr;
    receiver->start();
    return receiver;
}

P2PGroupStream* P2POverlay::findStream(const uint8_t* id, uint32_t length) const
{
    auto found = m_streams.find(P2PBytes(id, id + length));
    return found == m_streams.end() ? nullptr : found->second;
}

void P2POverlay::removeStream(P2PGroupStream* stream)
{
    auto found = m_streams.find(stream->id());
    if (found == m_streams.end() || found->second != stream)
        return;
    m_streams.erase(found);
    if (!m_closing)
        m_listener->onStreamRemoved(this, stream);
    stream->release();
}

} // namespace p2p
