// net/p2p/P2PSendFlow.cpp
#include "net/p2p/P2PSendFlow.h"

#include "net/p2p/P2PFlowDelegate.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PKeyFunctions.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"

namespace p2p {

P2PSendFlow::P2PSendFlow(P2PInstance* instance, void* context, const uint8_t* discriminator,
    uint32_t discriminatorLength, uint32_t sendBufferLimit, int32_t priority)
    : P2PFlow(instance, context)
    , m_sendBufferLimit(sendBufferLimit)
    , m_priority(priority)
    , m_candidateAddresses(p2pRetainItem, p2pReleaseItem)
    , m_candidates(new P2PSortedSet(p2pLessByIdentity, p2pEqualByIdentity, p2pRetainItem, p2pReleaseItem))
{
    if (discriminator && discriminatorLength) {
        m_discriminator = new P2PBuffer;
        m_discriminator->init(discriminator, discriminatorLength, 0);
    }
}

P2PSendFlow::~P2PSendFlow()
{
    dropCandidates(nullptr);
    p2pRelease(m_candidates);
    p2pRelease(m_discriminator);
    p2pRelease(m_metadata);
}

void P2PSendFlow::setMetadata(uint8_t* bytes, uint32_t length)
{
    p2pRelease(m_metadata);
    m_metadata = new P2PBuffer;
    m_metadata->init(bytes, length, P2PBuffer::kView | P2PBuffer::kOwns);
}

bool P2PSendFlow::isCandidate(P2PSession* session) const
{
    return session && m_candidates->contains(session);
}

void P2PSendFlow::addCandidate(P2PSession* session)
{
    if (!session || isCandidate(session) || !m_candidates->insert(session))
        return;
    session->addUser();
}

void P2PSendFlow::dropCandidates(P2PSession* keep)
{
    // Each candidate's use goes; the set's reference keeps it alive until
    // it leaves.
    P2PList all(p2pRetainItem, p2pReleaseItem);
    m_candidates->appendAllTo(&all);
    for (int32_t h = all.nextHandle(0); h > 0; h = all.nextHandle(h)) {
        P2PSession* session = static_cast<P2PSession*>(all.itemAt(h));
        if (session == keep)
            continue;
        m_candidates->removeExact(session);
        session->dropUser();
    }
}

void P2PSendFlow::open(const P2PList* addresses, uint32_t firstDelay, uint32_t stagger)
{
    P2PInstance* instance = this->instance();
    // 2. An open session already there.
    P2PSession* found = nullptr;
    if (m_discriminator) {
        found = instance->sessionByDiscriminator(m_discriminator);
    } else {
        for (int32_t h = addresses->nextHandle(0); h > 0 && !found; h = addresses->nextHandle(h))
            found = instance->sessionByAddress(static_cast<const P2PAddress*>(addresses->itemAt(h)));
    }
    if (found && found->isOpen()) {
        attach(found);
        return;
    }
    // 3. With a discriminator: one session, every address a destination.
    if (m_discriminator) {
        P2PSession* session = instance->sessionByPeerId(m_discriminator);
        if (!session) {
            session = instance->newSession();
            if (session && !session->startHandshake(m_discriminator->data(), m_discriminator->length())) {
                session->close(P2PSession::kCloseAbort);
                session = nullptr;
            }
        }
        if (session) {
            addCandidate(session);
            uint32_t k = 0;
            for (int32_t h = addresses->nextHandle(0); h > 0; h = addresses->nextHandle(h), ++k)
                session->addDestination(
                    *static_cast<const P2PAddress*>(addresses->itemAt(h)), firstDelay + k * stagger);
        }
    } else {
        // 4. Without: a session for each address.
        uint32_t delay = firstDelay;
        for (int32_t h = addresses->nextHandle(0); h > 0; h = addresses->nextHandle(h)) {
            P2PAddress* address = static_cast<P2PAddress*>(addresses->itemAt(h));
            bool known = false;
            for (int32_t c = m_candidateAddresses.nextHandle(0); c > 0 && !known;
                 c = m_candidateAddresses.nextHandle(c))
                known = static_cast<P2PAddress*>(m_candidateAddresses.itemAt(c))->equals(address);
            if (known)
                continue;
            m_candidateAddresses.append(address);
            P2PSession* session = instance->handshakingSessionTo(address);
            if (!session) {
                session = instance->newSession();
                if (session && !session->startHandshake(nullptr, 0)) {
                    session->close(P2PSession::kCloseAbort);
                    session = nullptr;
                }
                if (session)
                    session->addDestination(*address, delay);
            }
            delay += stagger;
            addCandidate(session);
        }
    }
    if (!m_candidates->count())
        closeAndTell();
}

void P2PSendFlow::attach(P2PSession* session)
{
    if (!session || !session->isOpen() || isAttached())
        return;
    session->addUser();
    bindSession(session);
    dropCandidates(nullptr);
    instance()->removeWaitingFlow(this);
}

void P2PSendFlow::sessionReady(
    P2PSession* session, P2PSession* sameIdentity, const P2PBuffer* identity, const P2PAddress* address)
{
    if (isAttached() || !isOpen())
        return;
    P2PCryptoAdapter* crypto = instance()->crypto();
    // 1.
    if (sameIdentity && !isCandidate(sameIdentity)
        && !(m_discriminator
            && crypto->selectsCertificate(
                m_discriminator->data(), m_discriminator->length(), sameIdentity->certificate())))
        sameIdentity = nullptr;
    // 2.
    bool cares = isCandidate(session);
    if (!cares && m_discriminator)
        cares = (identity && m_discriminator->equals(identity))
            || crypto->selectsCertificate(
                m_discriminator->data(), m_discriminator->length(), session->certificate());
    for (int32_t c = m_candidateAddresses.nextHandle(0); c > 0 && !cares && address;
         c = m_candidateAddresses.nextHandle(c))
        cares = static_cast<P2PAddress*>(m_candidateAddresses.itemAt(c))->equals(address);
    if (!cares)
        return;
    // 3.
    P2PSession* target = session;
    if (!session->isOpen() && sameIdentity
        && (sameIdentity->state() == P2PSession::kKeying || sameIdentity->state() == P2PSession::kOpen))
        target = sameIdentity;
    if (target->isOpen()) {
        attach(target);
        return;
    }
    addCandidate(target);
    dropCandidates(target);
}

void P2PSendFlow::sessionGone(P2PSession* session)
{
    if (!isCandidate(session))
        return;
    m_candidates->removeExact(session);
    session->dropUser();
    if (!m_candidates->count() && !isAttached())
        closeAndTell();
}

void P2PSendFlow::close()
{
    if (!isOpen())
        return;
    m_flags &= ~uint32_t(kOpenForWriting);
    retain();
    if (!isAttached()) {
        dropCandidates(nullptr);
        instance()->removeWaitingFlow(this);
    } else {
        P2PSession* session = this->session();
        session->dropUser();
        bindSession(nullptr);
    }
    release();
}

void P2PSendFlow::closeAndTell()
{
    const bool wasOpen = isOpen();
    close();
    if (wasOpen && (m_flags & kHandedToUser))
        delegate()->onSendFlowClosed(this, userContext(), 0);
}

void P2PSendFlow::onAddressChanged()
{
    if (isOpen())
        delegate()->onSendFlowAddressChanged(this, userContext());
}

} // namespace p2p
