// net/p2p/P2PHandshake.cpp: the initiator's steps inside its session, the
// responder's session set-up, and the work items of both sides.
#include "net/p2p/P2PHandshake.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/P2PWire.h"
#include "net/p2p/base/P2PCallbackTimer.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/crypto/P2PCertificate.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "runtime/gc/FixedMalloc.h"

namespace p2p {

// Returns a buffer holding its own copy, with one reference that the caller must release, or null
// when the buffer can't be set up.
P2PBuffer* p2pCopyBytes(const uint8_t* bytes, uint32_t length)
{
    P2PBuffer* buffer = new P2PBuffer;
    if (!buffer->init(bytes, length, 0)) {
        buffer->release();
        return nullptr;
    }
    return buffer;
}

namespace {

// A block of the adapter's adopted into a buffer, or null.
P2PBuffer* adoptBlock(uint8_t* block, uint32_t length)
{
    // The bytes are copied, and the adapter's block is freed whether or not the copy succeeded, so
    // callers must not touch or free it after this call.
    P2PBuffer* buffer = p2pCopyBytes(block, length);
    VHgc::libraryFreeHook(block);
    return buffer;
}

// Writes the length as a varint, then the bytes. P2PChunkReader::readPrefixed takes the pair apart
// at the other end.
bool appendPrefixed(P2PBuffer* to, const uint8_t* bytes, uint32_t length)
{
    return p2pVarintAppend(length, to) && to->append(bytes, length);
}

// The message, followed by the adapter's signature over it.
bool appendSignature(P2PCryptoAdapter* crypto, P2PBuffer* body, const P2PBuffer* signedAlso)
{
    // Signs a scratch copy, body first and then signedAlso. Only the signature is added to the
    // body, so the peer must already hold signedAlso and join it on in the same order to verify.
    P2PBuffer message;
    if (!message.init(body->data(), body->length(), 0) || (signedAlso && !message.append(signedAlso)))
        return false;
    uint8_t* signature = nullptr;
    uint32_t signatureLength = 0;
    if (!crypto->sign(message.data(), message.length(), &signature, &signatureLength))
        return false;
    // The signature gets no length prefix: it runs to the end of the chunk and is read with
    // readRest, so nothing may be appended after it.
    const bool appended = body->append(signature, signatureLength);
    VHgc::libraryFreeHook(signature);
    return appended;
}

} // namespace

// Lays out the initiator keying: own id in 4 little-endian bytes, then cookie, certificate and
// component, each with its length in front, then the signature over all of these. The caller owns
// the returned buffer; null means a missing input or a failed step.
P2PBuffer* p2pBuildInitiatorKeying(
    P2PInstance* instance, uint32_t ownId, const P2PBuffer* cookie, const P2PBuffer* component)
{
    P2PCryptoAdapter* crypto = instance->crypto();
    uint8_t* certificate = nullptr;
    uint32_t certificateLength = 0;
    // The certificate is fetched last in this test, so the early return has no block to free.
    if (!cookie || !component || !crypto->copyOwnCertificate(&certificate, &certificateLength))
        return nullptr;
    P2PBuffer* body = new P2PBuffer;
    uint8_t id[4];
    p2pWriteLE32(id, ownId);
    // The chain stops at the first failure. The signature has to be the last link because it
    // covers what is in the body at that moment.
    const bool built = body->init(id, 4, 0) && appendPrefixed(body, cookie->data(), cookie->length())
        && appendPrefixed(body, certificate, certificateLength)
        && appendPrefixed(body, component->data(), component->length())
        && appendSignature(crypto, body, nullptr);
    VHgc::libraryFreeHook(certificate);
    if (!built) {
        body->release();
        return nullptr;
    }
    return body;
}

// Work items.

P2PWorkItem::P2PWorkItem(P2PSession* session)
    : m_session(session)
{
    // Keeps the session alive while the item waits in a queue. The responder's item starts with a
    // null session and gets one in setUpResponder.
    p2pRetain(session);
}

P2PWorkItem::~P2PWorkItem()
{
    p2pRelease(m_session);
}

void P2PWorkItem::post(P2PInstance* instance, int32_t kind)
{
    // Puts this same item back in the queue under the next kind. A handshake is thus one object
    // moving from step to step, and session state may change between two steps, so each step
    // checks it again.
    instance->postWork(kind, this, true, m_session);
}

// Initiator: start, destinations and retries.

bool P2PSession::startHandshake(const uint8_t* discriminator, uint32_t length)
{
    // A session can start a handshake only once, from kNew. If no tag can be made or registered it
    // stays in kNew, with no timer running.
    if (m_state != kNew)
        return false;
    m_tag = m_instance->newTag();
    if (!m_tag || !m_instance->registerTag(m_tag, this))
        return false;
    m_state = kHello;
    m_flags |= kInitiator;
    // Without a discriminator the far identity is open; enterKeying then takes it from the
    // certificate of the responder that answered.
    if (discriminator) {
        m_discriminator = p2pCopyBytes(discriminator, length);
        m_instance->registerPeerId(m_discriminator, this);
    }
    // Limits the whole handshake, not a single try; enterOpen cancels it.
    m_deadline = m_instance->createTimer(kHandshakeDeadline, 0, deadline, this, true);
    return true;
}

bool P2PSession::addDestination(const P2PAddress& address, uint32_t delay)
{
    // Destinations can be added only while hellos are being sent. A duplicate is refused, as it
    // would start a second retry series to the same address.
    if (m_state != kHello || hasDestination(address) || !address.socketAddressLength())
        return false;
    P2PAddress* copy = new P2PAddress;
    copy->assign(&address);
    m_destinations.append(copy);
    copy->release();
    // Each destination has its own retry object and so its own back-off. The local reference can
    // go once the timer is running.
    P2PHelloRetry* retry = new P2PHelloRetry(this, address);
    retry->start(delay);
    retry->release();
    return true;
}

P2PHelloRetry::P2PHelloRetry(P2PSession* session, const P2PAddress& destination)
    : m_session(session)
{
    p2pRetain(session);
    m_destination.assign(&destination);
}

P2PHelloRetry::~P2PHelloRetry()
{
    p2pRelease(m_session);
}

// Only the first shot is set here, after the given delay; fire arms each later one itself.
void P2PHelloRetry::start(uint32_t delay)
{
    // The queue holds the timer, the timer this retry.
    p2pRelease(m_session->instance()->createTimer(delay, 0, fire, this, true));
}

void P2PHelloRetry::fire(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2PHelloRetry* retry = static_cast<P2PHelloRetry*>(user);
    P2PSession* session = retry->m_session;
    // The retry ends itself at its next shot once the session has left kHello, so the session
    // keeps no list of retries to cancel.
    if (session->state() != P2PSession::kHello) {
        timer->cancel();
        return;
    }
    P2PBuffer body;
    const P2PBuffer* discriminator = session->discriminator();
    // An unknown identity is sent as a zero length, not left out, because the reader expects a
    // prefix before the tag. The tag itself has no prefix and fills the rest of the body.
    if (discriminator ? !appendPrefixed(&body, discriminator->data(), discriminator->length())
                      : !p2pVarintAppend(0, &body))
        return;
    body.append(session->tag());
    // No session or far id is passed: the peer's id only arrives with its responder keying.
    session->instance()->startup()->queueChunk(
        P2PChunk::kInitiatorHello, body.data(), body.length(), nullptr, 0, -1, retry->m_destination, true);
    // The wait grows by one step per send: one step after the first hello, two after the second,
    // three after the third. Counted from the first, hellos leave at 0, 1, 3 and 6 steps.
    ++retry->m_count;
    timer->scheduleIn(int32_t(P2PSession::kRetryStep * retry->m_count));
}

// Holds the body for its bytes and also as a mark: fire compares this pointer with the session's
// current body to see whether the retry is out of date.
P2PKeyingRetry::P2PKeyingRetry(P2PSession* session, P2PBuffer* body)
    : m_session(session)
    , m_body(body)
{
    p2pRetain(session);
    p2pRetain(body);
}

P2PKeyingRetry::~P2PKeyingRetry()
{
    p2pRelease(m_body);
    p2pRelease(m_session);
}

void P2PKeyingRetry::start()
{
    // With no delay the first keying goes out as soon as the timer runs; fire sets the waits
    // between repeats.
    p2pRelease(m_session->instance()->createTimer(0, 0, fire, this, true));
}

void P2PKeyingRetry::fire(P2PTimer* timer, uint32_t, P2PObject* user)
{
    P2PKeyingRetry* retry = static_cast<P2PKeyingRetry*>(user);
    P2PSession* session = retry->m_session;
    // A cookie change replaces or clears the session's body, which ends this retry here. The new
    // body gets a retry of its own, so two versions are never repeated side by side.
    if (session->state() != P2PSession::kKeying || session->keyingBody() != retry->m_body) {
        timer->cancel();
        return;
    }
    session->instance()->startup()->queueChunk(P2PChunk::kInitiatorKeying, retry->m_body->data(),
        retry->m_body->length(), nullptr, 0, session->interfaceHandle(), session->address(), true);
    ++retry->m_count;
    timer->scheduleIn(int32_t(P2PSession::kRetryStep * retry->m_count));
}

// Initiator: redirects and responder hellos.

void P2PSession::onRedirect(const P2PList& addresses, const P2PAddress& from)
{
    // An empty redirect adds its sender as a destination. Otherwise the listed addresses are
    // tried, and the limit is checked before each one, so a long list is cut off at
    // kMaxDestinations.
    if (!addresses.count() && m_destinations.count() < kMaxDestinations)
        addDestination(from, 0);
    for (int32_t h = addresses.nextHandle(0); h > 0; h = addresses.nextHandle(h)) {
        if (m_destinations.count() < kMaxDestinations)
            addDestination(*static_cast<const P2PAddress*>(addresses.itemAt(h)), 0);
    }
}

// Takes over the certificate: each false return releases it, and on true the work item owns it.
// The cookie is copied because the work runs later. Session state isn't tested here but in
// computeKeying.
bool P2PSession::onResponderHello(const uint8_t* cookie, uint32_t cookieLength, P2PCertificate* certificate,
    const P2PAddress& from, int32_t interfaceHandle)
{
    P2PCryptoAdapter* crypto = m_instance->crypto();
    if (m_discriminator) {
        uint8_t* identity = nullptr;
        uint32_t identityLength = 0;
        if (!crypto->discriminatorForCertificate(certificate, &identity, &identityLength) || !identity) {
            crypto->releaseCertificate(certificate);
            return false;
        }
        // An exact identity match is tried first. If it fails, the adapter may still accept the
        // certificate for this discriminator; kMatchedByCheck then tells enterKeying to replace
        // the discriminator with the certificate's own identity.
        const bool same = m_discriminator->equals(identity, identityLength);
        VHgc::libraryFreeHook(identity);
        if (!same) {
            if (!crypto->selectsCertificate(
                    m_discriminator->data(), m_discriminator->length(), certificate)) {
                crypto->releaseCertificate(certificate);
                return false;
            }
            m_flags |= kMatchedByCheck;
        }
    }
    P2PBuffer* cookieCopy = p2pCopyBytes(cookie, cookieLength);
    if (!cookieCopy) {
        crypto->releaseCertificate(certificate);
        return false;
    }
    P2PInitiatorHandshake* item
        = new P2PInitiatorHandshake(this, from, interfaceHandle, cookieCopy, certificate);
    cookieCopy->release();
    // Several responders may answer, each getting its own item; computeKeying lets one of them
    // through.
    m_instance->postWork(kWorkInitiatorKeying, item, true, this);
    item->release();
    return true;
}

// The cookie is retained, but the certificate isn't: the caller's reference passes to this item.
P2PInitiatorHandshake::P2PInitiatorHandshake(P2PSession* session, const P2PAddress& from,
    int32_t interfaceHandle, P2PBuffer* cookie, P2PCertificate* certificate)
    : P2PWorkItem(session)
    , m_interface(interfaceHandle)
    , m_cookie(cookie)
    , m_certificate(certificate)
{
    p2pRetain(cookie);
    m_from.assign(&from);
}

P2PInitiatorHandshake::~P2PInitiatorHandshake()
{
    // The base class still holds the session here, since its destructor runs after this one.
    // Certificate and keys are null if they have already moved to the session.
    P2PCryptoAdapter* crypto = m_session->instance()->crypto();
    crypto->releaseCertificate(m_certificate);
    crypto->releaseSessionCrypto(m_keys);
    p2pRelease(m_cookie);
    p2pRelease(m_component);
    p2pRelease(m_body);
}

void P2PInitiatorHandshake::run(P2PInstance* instance, int32_t kind)
{
    if (kind == kWorkInitiatorKeying)
        computeKeying(instance);
    else if (kind == kWorkEnterKeying)
        enterKeying(instance);
    else
        post(instance, P2PInstance::kWorkDone);
}

void P2PInitiatorHandshake::computeKeying(P2PInstance* instance)
{
    P2PSession* session = m_session;
    P2PCryptoAdapter* crypto = instance->crypto();
    // Keys already on the session mean that another responder's item got here first, so this one
    // is dropped before any costly key work.
    if (session->state() != P2PSession::kHello || session->m_keys || instance->isClosing()) {
        post(instance, P2PInstance::kWorkDone);
        return;
    }
    uint8_t* component = nullptr;
    uint32_t componentLength = 0;
    // The certificate is validated before keys are made for it. On failure nothing has been stored
    // in the session, which stays in kHello and can still use another responder.
    if (!crypto->validateCertificate(m_certificate, 1)
        || !crypto->createInitiatorKeying(m_certificate, &m_keys, &component, &componentLength)) {
        crypto->releaseSessionCrypto(m_keys);
        m_keys = nullptr;
        post(instance, P2PInstance::kWorkDone);
        return;
    }
    m_component = adoptBlock(component, componentLength);
    // Building includes signing, so that work is finished before enterKeying changes the session.
    m_body = m_component ? p2pBuildInitiatorKeying(instance, session->id(), m_cookie, m_component) : nullptr;
    if (!m_body) {
        crypto->releaseSessionCrypto(m_keys);
        m_keys = nullptr;
        post(instance, P2PInstance::kWorkDone);
        return;
    }
    // The first responder hello to get here wins the session.
    session->m_keys = m_keys;
    // The session owns the keys now; clearing the pointer keeps the destructor from releasing them
    // a second time.
    m_keys = nullptr;
    post(instance, kWorkEnterKeying);
}

void P2PInitiatorHandshake::enterKeying(P2PInstance* instance)
{
    P2PSession* session = m_session;
    P2PCryptoAdapter* crypto = instance->crypto();
    // The session may have been closed or have moved on since computeKeying ran.
    if (session->state() != P2PSession::kHello || !m_body) {
        post(instance, P2PInstance::kWorkDone);
        return;
    }
    // From here on the session talks to the address and interface the winning hello came from,
    // whichever destinations were tried.
    session->setAddress(m_from);
    session->setInterface(m_interface);
    p2pRelease(session->m_initiatorComponent);
    session->m_initiatorComponent = p2pRetain(m_component) ? m_component : nullptr;
    p2pRelease(session->m_keyingBody);
    session->m_keyingBody = static_cast<P2PBuffer*>(p2pRetain(m_body));
    // The certificate moves to the session, so the item's pointer is cleared to keep a single
    // owner.
    crypto->releaseCertificate(session->m_certificate);
    session->m_certificate = m_certificate;
    m_certificate = nullptr;
    // Identity bookkeeping.
    if (session->m_flags & P2PSession::kMatchedByCheck) {
        // The discriminator is the key of the registration, so it must be unregistered before it
        // is released.
        instance->unregisterPeerId(session->m_discriminator, session);
        p2pRelease(session->m_discriminator);
        session->m_discriminator = nullptr;
    }
    // Covers both a session started without an identity and one whose discriminator was just
    // dropped above.
    if (!session->m_discriminator) {
        uint8_t* identity = nullptr;
        uint32_t identityLength = 0;
        if (!crypto->discriminatorForCertificate(session->m_certificate, &identity, &identityLength)
            || !identity) {
            post(instance, P2PInstance::kWorkDone);
            return;
        }
        session->m_discriminator = adoptBlock(identity, identityLength);
        if (!session->m_discriminator) {
            post(instance, P2PInstance::kWorkDone);
            return;
        }
        // Registers the identity only if no other session is found under it, so an existing entry
        // isn't displaced.
        if (!instance->sessionByDiscriminator(session->m_discriminator)
            && !instance->sessionByPeerId(session->m_discriminator))
            instance->registerPeerId(session->m_discriminator, session);
    }
    session->addUser();
    // Waiting flows are offered this session along with one already registered under the same
    // identity, if there is one.
    instance->offerSessionToWaitingFlows(session, instance->sessionByDiscriminator(session->m_discriminator),
        session->m_discriminator, &session->address());
    // The offer runs other code that may close the session or move it on, so the state is read
    // again before keying starts.
    if (session->state() == P2PSession::kHello) {
        session->m_state = P2PSession::kKeying;
        P2PKeyingRetry* retry = new P2PKeyingRetry(session, session->m_keyingBody);
        retry->start();
        retry->release();
    }
    session->dropUser();
    post(instance, P2PInstance::kWorkDone);
}

// Initiator: cookie change and responder keying.

void P2PSession::hasNewKeyingBody(P2PBuffer* body)
{
    // Storing the new body makes any retry still holding the old one stop at its next shot.
    p2pRelease(m_keyingBody);
    m_keyingBody = static_cast<P2PBuffer*>(p2pRetain(body));
    P2PKeyingRetry* retry = new P2PKeyingRetry(this, body);
    retry->start();
    retry->release();
}

bool P2PSession::onCookieChange(const uint8_t* body, uint32_t length)
{
    // Both this method and onResponderKeying clear kNoResponderKeyingYet, so once either has gone
    // through, a further cookie change is refused.
    if (m_state != kKeying || !(m_flags & kNoResponderKeyingYet) || !m_keyingBody)
        return false;
    P2PChunkReader reader(body, length);
    const uint8_t* old = nullptr;
    uint32_t oldLength = 0;
    const uint8_t* cookie = nullptr;
    uint32_t cookieLength = 0;
    if (!reader.readPrefixed(&old, &oldLength))
        return false;
    // The body is the old cookie with a length prefix, then the new cookie up to the end.
    reader.readRest(&cookie, &cookieLength);
    P2PBuffer* copy = p2pCopyBytes(cookie, cookieLength);
    if (!copy)
        return false;
    m_flags &= ~uint32_t(kNoResponderKeyingYet);
    // With no current body, the running retry stops at its next shot, so the old cookie isn't sent
    // again while the new keying is being built.
    p2pRelease(m_keyingBody);
    m_keyingBody = nullptr;
    P2PCookieChange* item = new P2PCookieChange(this, copy);
    copy->release();
    m_instance->postWork(kWorkRebuildKeying, item, true, this);
    item->release();
    return true;
}

P2PCookieChange::P2PCookieChange(P2PSession* session, P2PBuffer* cookie)
    : P2PWorkItem(session)
    , m_cookie(cookie)
{
    p2pRetain(cookie);
}

P2PCookieChange::~P2PCookieChange()
{
    p2pRelease(m_cookie);
    p2pRelease(m_body);
}

void P2PCookieChange::run(P2PInstance* instance, int32_t kind)
{
    P2PSession* session = m_session;
    // Rebuilds only while no responder keying has been verified and no other body has been set.
    // The initiator component is reused because the session's keys belong to it; only the cookie,
    // and with it the signature, changes.
    if (kind == kWorkRebuildKeying && session->state() == P2PSession::kKeying
        && !session->m_responderKeyingVerified && !session->m_keyingBody && session->m_initiatorComponent
        && !session->m_responderComponent) {
        m_body = p2pBuildInitiatorKeying(instance, session->id(), m_cookie, session->m_initiatorComponent);
        post(instance, m_body ? int32_t(kWorkRepeatNewKeying) : int32_t(P2PInstance::kWorkDone));
        return;
    }
    // Second step: the state is tested again, since the session may have closed or opened while
    // the item was queued.
    if (kind == kWorkRepeatNewKeying && session->state() == P2PSession::kKeying && m_body)
        session->hasNewKeyingBody(m_body);
    post(instance, P2PInstance::kWorkDone);
}

bool P2PSession::onResponderKeying(const uint8_t* body, uint32_t length)
{
    // The first 4 bytes are the responder's id, so a shorter body can't be read.
    if (m_state != kKeying || length < 4)
        return false;
    P2PChunkReader reader(body, length);
    uint32_t farId = 0;
    const uint8_t* component = nullptr;
    uint32_t componentLength = 0;
    reader.readLE32(&farId);
    m_farId = farId;
    if (!reader.readPrefixed(&component, &componentLength))
        return false;
    // The signed part runs from the id to the end of the component. With a 32-byte component and a
    // one-byte prefix that is 4 + 1 + 32 = 37 bytes, and the signature starts at offset 37.
    const uint32_t signedLength = uint32_t(reader.position() - body);
    const uint8_t* signature = nullptr;
    uint32_t signatureLength = 0;
    reader.readRest(&signature, &signatureLength);
    // The work runs after this call has returned, so it gets copies and not pointers into the
    // received chunk.
    P2PBuffer* signedPart = p2pCopyBytes(body, signedLength);
    P2PBuffer* componentCopy = p2pCopyBytes(component, componentLength);
    P2PBuffer* signatureCopy = p2pCopyBytes(signature, signatureLength);
    if (signedPart && componentCopy && signatureCopy) {
        P2PResponderKeying* item = new P2PResponderKeying(this, signedPart, componentCopy, signatureCopy);
        m_instance->postWork(kWorkVerifyResponderKeying, item, true, this);
        item->release();
    }
    p2pRelease(signedPart);
    p2pRelease(componentCopy);
    p2pRelease(signatureCopy);
    // The responder has accepted a cookie, so later cookie changes are ignored.
    m_flags &= ~uint32_t(kNoResponderKeyingYet);
    return true;
}

P2PResponderKeying::P2PResponderKeying(
    P2PSession* session, P2PBuffer* signedPart, P2PBuffer* component, P2PBuffer* signature)
    : P2PWorkItem(session)
    , m_signedPart(signedPart)
    , m_component(component)
    , m_signature(signature)
{
    p2pRetain(signedPart);
    p2pRetain(component);
    p2pRetain(signature);
}

P2PResponderKeying::~P2PResponderKeying()
{
    p2pRelease(m_signedPart);
    p2pRelease(m_component);
    p2pRelease(m_signature);
}

void P2PResponderKeying::run(P2PInstance* instance, int32_t kind)
{
    P2PSession* session = m_session;
    P2PCryptoAdapter* crypto = instance->crypto();
    if (kind == kWorkVerifyResponderKeying) {
        // Repeats are handled until one verifies.
        bool ok = !session->m_responderKeyingVerified && session->state() == P2PSession::kKeying
            && session->m_keys && session->m_initiatorComponent;
        if (ok) {
            P2PBuffer message;
            // Joins the parts in the order the responder signed them: its own signed part, then
            // our component, which ties the answer to this attempt. The keys are finished only
            // after the signature verifies.
            ok = message.init(m_signedPart->data(), m_signedPart->length(), 0)
                && message.append(session->m_initiatorComponent)
                && crypto->verifySignature(message.data(), message.length(), m_signature->data(),
                    m_signature->length(), session->m_certificate)
                && crypto->finishInitiatorKeying(
                    session->m_certificate, m_component->data(), m_component->length(), session->m_keys);
        }
        // Set in this step and not when the session opens, so repeats already queued between the
        // two steps are dropped.
        if (ok)
            session->m_responderKeyingVerified = true;
        post(instance, ok ? int32_t(kWorkOpenSession) : int32_t(P2PInstance::kWorkDone));
        return;
    }
    if (kind == kWorkOpenSession && session->state() == P2PSession::kKeying) {
        p2pRelease(session->m_responderComponent);
        session->m_responderComponent = static_cast<P2PBuffer*>(p2pRetain(m_component));
        session->m_flags |= P2PSession::kKeyed;
        // The state is set before enterOpen so that the flows offered there find an open session.
        session->m_state = P2PSession::kOpen;
        session->enterOpen();
        // Packets that came under the new keys before this point.
        session->replayEarlyDatagrams();
    }
    post(instance, P2PInstance::kWorkDone);
}

// Moves the session from the handshake's lookups (tag, peer id) to those of an open session
// (address, discriminator). The discriminator is registered before the peer id goes, so the
// session can be found by identity throughout.
void P2PSession::enterOpen()
{
    // The flag records that this session really holds the address entry; it stays clear if
    // registration fails.
    if (m_instance->registerAddress(&m_address, this))
        m_flags |= kAddressRegistered;
    m_instance->registerDiscriminator(m_discriminator, this);
    m_instance->unregisterTag(m_tag, this);
    p2pRelease(m_tag);
    m_tag = nullptr;
    m_instance->unregisterPeerId(m_discriminator, this);
    cancelTimer(m_deadline);
    startIdleAndKeepalive();
    addUser();
    m_instance->offerSessionToWaitingFlows(this, nullptr, m_discriminator, &m_address);
    dropUser();
}

// Responder.

P2PResponderHandshake::P2PResponderHandshake(uint32_t initiatorId, P2PCertificate* certificate,
    P2PBuffer* component, P2PBuffer* body, uint32_t signedLength, const P2PAddress& from,
    int32_t interfaceHandle)
    : P2PWorkItem(nullptr)
    , m_initiatorId(initiatorId)
    , m_certificate(certificate)
    , m_component(component)
    , m_body(body)
    , m_signedLength(signedLength)
    , m_interface(interfaceHandle)
{
    // Component and body are retained; certificate and keys are tracked by the m_owns flags,
    // because they may move to a session.
    p2pRetain(component);
    p2pRetain(body);
    m_from.assign(&from);
}

P2PResponderHandshake::~P2PResponderHandshake()
{
    // An initiator's certificate is never the adapter's own, nor its keys
    // the default ones: a plain release is the adapter's release.
    if (m_ownsCertificate)
        p2pRelease(m_certificate);
    if (m_ownsKeys)
        p2pRelease(m_keys);
    p2pRelease(m_component);
    p2pRelease(m_body);
    p2pRelease(m_responderComponent);
    p2pRelease(m_responderKeying);
}

P2PCertificate* P2PResponderHandshake::takeCertificate()
{
    // Only ownership is given up. The pointer stays, because makeSession still compares this
    // certificate after setUpResponder has taken it; the session keeps it alive.
    m_ownsCertificate = false;
    return m_certificate;
}

P2PSessionCrypto* P2PResponderHandshake::takeKeys()
{
    m_ownsKeys = false;
    return m_keys;
}

void P2PResponderHandshake::run(P2PInstance* instance, int32_t kind)
{
    // The steps run in this order: compute keys, make the session, sign the answer, send it. A
    // step that fails posts kWorkDone instead of the next kind.
    switch (kind) {
    case kWorkResponderKeys:
        computeKeys(instance);
        break;
    case kWorkResponderSession:
        makeSession(instance);
        break;
    case kWorkSignResponderKeying:
        sign(instance);
        break;
    case kWorkSendResponderKeying:
        send(instance);
        break;
    default:
        post(instance, P2PInstance::kWorkDone);
        break;
    }
}

void P2PResponderHandshake::computeKeys(P2PInstance* instance)
{
    P2PCryptoAdapter* crypto = instance->crypto();
    uint8_t* component = nullptr;
    uint32_t componentLength = 0;
    // The length test comes first because the signature's length is a subtraction: a 200-byte body
    // with 136 signed bytes leaves 64, while a signed length above 200 would wrap around.
    const bool ok = m_signedLength <= m_body->length() && crypto->validateCertificate(m_certificate, 0)
        && crypto->verifySignature(m_body->data(), m_signedLength, m_body->data() + m_signedLength,
            m_body->length() - m_signedLength, m_certificate)
        && crypto->respondToKeying(
            m_certificate, m_component->data(), m_component->length(), &m_keys, &component, &componentLength);
    if (ok)
        m_responderComponent = adoptBlock(component, componentLength);
    post(instance,
        ok && m_responderComponent ? int32_t(kWorkResponderSession) : int32_t(P2PInstance::kWorkDone));
}

namespace {

// True when the keying repeats one this session has already answered: same far id, same component,
// same certificate, on an open session that was the responder.
bool sameInitiator(P2PCryptoAdapter* crypto, const P2PSession* session, uint32_t initiatorId,
    const P2PBuffer* component, const P2PCertificate* certificate)
{
    return session->isOpen() && !session->isInitiator() && session->farId() == initiatorId
        && session->initiatorComponent() && session->initiatorComponent()->equals(component)
        && crypto->certificatesEqual(session->certificate(), certificate);
}

} // namespace

void P2PResponderHandshake::makeSession(P2PInstance* instance)
{
    P2PCryptoAdapter* crypto = instance->crypto();
    if (instance->isClosing()) {
        post(instance, P2PInstance::kWorkDone);
        return;
    }
    // 1. A session already at that address.
    if (P2PSession* existing = instance->sessionByAddress(&m_from)) {
        // A repeat probably means our answer was lost, so the stored keying is sent again without
        // new keys or a new session. If it hasn't been signed yet, nothing is sent; the pending
        // item will do it.
        if (sameInitiator(crypto, existing, m_initiatorId, m_component, m_certificate)) {
            if (const P2PBuffer* keying = existing->responderKeying())
                instance->startup()->queueChunk(P2PChunk::kResponderKeying, keying->data(), keying->length(),
                    existing, m_initiatorId, existing->interfaceHandle(), existing->address(), true);
            post(instance, P2PInstance::kWorkDone);
            return;
        }
        // Another identity can't take over an address in use: the newcomer is dropped and the
        // existing session stays. The same identity with a new attempt replaces the old session.
        if (!crypto->certificatesEqual(existing->certificate(), m_certificate)) {
            post(instance, P2PInstance::kWorkDone);
            return;
        }
        existing->close(P2PSession::kCloseAbort);
    }
    // 2. Both ends opening at once: the identity order keeps one attempt.
    P2PSession* local = instance->handshakingSessionTo(&m_from);
    // At 0 or below the incoming attempt is dropped and our own goes on; above 0 the incoming one
    // is answered and ours may be closed further down.
    if (local && crypto->compareWithOwnCertificate(m_certificate) <= 0) {
        post(instance, P2PInstance::kWorkDone);
        return;
    }
    // Held because setting up the new session runs other code that could let go of the local one
    // before it is looked at again.
    if (local)
        local->retain();
    // A new session answers the handshake.
    P2PSession* session = instance->newSession();
    // On success setUpResponder has already queued this item for signing, so only the failure path
    // posts kWorkDone.
    if (!session || !session->setUpResponder(this)) {
        if (session)
            session->close(P2PSession::kCloseAbort);
        p2pRelease(local);
        post(instance, P2PInstance::kWorkDone);
        return;
    }
    if (local) {
        // Our own attempt is closed only after its replacement stands, and only if it has reached
        // the same identity. In kHello it has no certificate yet, so it is left alone.
        if (local->state() == P2PSession::kKeying
            && crypto->certificatesEqual(local->certificate(), m_certificate))
            local->close(P2PSession::kCloseAbort);
        local->release();
    }
}

bool P2PSession::setUpResponder(P2PResponderHandshake* item)
{
    P2PCryptoAdapter* crypto = m_instance->crypto();
    if (m_state != kNew)
        return false;
    uint8_t* identity = nullptr;
    uint32_t identityLength = 0;
    // Failures up to the state change leave certificate and keys with the item, and the caller
    // closes the session.
    if (!crypto->discriminatorForCertificate(item->m_certificate, &identity, &identityLength) || !identity)
        return false;
    m_discriminator = adoptBlock(identity, identityLength);
    if (!m_discriminator)
        return false;
    // The responder opens at once: its keys are complete and it has no keying state to wait in,
    // unlike the initiator.
    m_state = kOpen;
    m_farId = item->initiatorId();
    m_address.assign(&item->from());
    m_interface = item->interfaceHandle();
    m_instance->registerDiscriminator(m_discriminator, this);
    m_initiatorComponent = static_cast<P2PBuffer*>(p2pRetain(item->initiatorComponent()));
    m_responderComponent = static_cast<P2PBuffer*>(p2pRetain(item->responderComponent()));
    // Taken only now that no later step can fail, so the two always have exactly one owner.
    m_certificate = item->takeCertificate();
    m_keys = item->takeKeys();
    m_flags |= kKeyed;
    if (m_instance->registerAddress(&m_address, this))
        m_flags |= kAddressRegistered;
    // Kind 5 runs as this session's.
    p2pRetain(this);
    // The item had no session until now. This session is retained before the old pointer is
    // released, and the item then keeps it alive through signing and sending.
    p2pRelease(item->m_session);
    item->m_session = this;
    m_instance->postWork(kWorkSignResponderKeying, item, true, this);
    startIdleAndKeepalive();
    addUser();
    m_instance->offerSessionToWaitingFlows(this, nullptr, m_discriminator, &m_address);
    dropUser();
    return true;
}

void P2PResponderHandshake::sign(P2PInstance* instance)
{
    P2PSession* session = m_session;
    // The session may have been closed while the item was queued.
    if (!session || !session->isOpen()) {
        post(instance, P2PInstance::kWorkDone);
        return;
    }
    P2PBuffer* body = new P2PBuffer;
    uint8_t id[4];
    p2pWriteLE32(id, session->id());
    // The body carries our id and component. The initiator's component is signed too but not sent,
    // since the initiator has it and adds it when verifying.
    const bool ok = body->init(id, 4, 0)
        && appendPrefixed(body, m_responderComponent->data(), m_responderComponent->length())
        && appendSignature(instance->crypto(), body, m_component);
    if (!ok) {
        body->release();
        post(instance, P2PInstance::kWorkDone);
        return;
    }
    p2pRelease(m_responderKeying);
    m_responderKeying = body;
    post(instance, kWorkSendResponderKeying);
}

void P2PResponderHandshake::send(P2PInstance* instance)
{
    P2PSession* session = m_session;
    if (session && session->isOpen() && m_responderKeying) {
        // The session keeps the signed keying so that makeSession can send it again when the
        // initiator repeats its own.
        p2pRelease(session->m_responderKeying);
        session->m_responderKeying = static_cast<P2PBuffer*>(p2pRetain(m_responderKeying));
        instance->startup()->queueChunk(P2PChunk::kResponderKeying, m_responderKeying->data(),
            m_responderKeying->length(), session, m_initiatorId, session->interfaceHandle(),
            session->address(), true);
    }
    post(instance, P2PInstance::kWorkDone);
}

} // namespace p2p
