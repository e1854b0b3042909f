// net/p2p/P2PHandshake.h
//
// The handshake's work items. What costs real computation (certificate
// checks, key agreement, signatures) is posted to the host as a work item
// of a kind; the host hands the same item back to
// P2PInstance::completeWork, which runs its kind here. Each handler checks
// the state first (anything may have changed meanwhile) and finishes by
// posting the next kind, or kind 0, which lets the item go.
//
// Initiator: hello (1) -> responder hello -> kind 1 keying computed ->
// kind 2 keying state -> responder keying -> kind 7 verified -> kind 8
// open. A cookie change: kind 9 rebuilt, kind 10 repeated.
// Responder: initiator keying -> kind 3 computed -> kind 4 session made ->
// kind 5 signed -> kind 6 sent.
#pragma once

#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PObject.h"

#include <cstdint>

namespace p2p {

class P2PCertificate;
class P2PCryptoAdapter;
class P2PInstance;
class P2PSession;
class P2PSessionCrypto;
class P2PTimer;

enum P2PHandshakeKind : int32_t {
    kWorkInitiatorKeying = 1,
    kWorkEnterKeying = 2,
    kWorkResponderKeys = 3,
    kWorkResponderSession = 4,
    kWorkSignResponderKeying = 5,
    kWorkSendResponderKeying = 6,
    kWorkVerifyResponderKeying = 7,
    kWorkOpenSession = 8,
    kWorkRebuildKeying = 9,
    kWorkRepeatNewKeying = 10,
};

class P2PWorkItem : public P2PObject {
public:
    explicit P2PWorkItem(P2PSession* session);
    ~P2PWorkItem() override;
    P2PSession* session() const { return m_session; }
    virtual void run(P2PInstance* instance, int32_t kind) = 0;

protected:
    // Next kind (0 lets the item go).
    void post(P2PInstance* instance, int32_t kind);
    P2PSession* m_session;
};

// A buffer copy of bytes; null for a failed copy.
P2PBuffer* p2pCopyBytes(const uint8_t* bytes, uint32_t length);

class P2PInitiatorHandshake : public P2PWorkItem {
public:
    P2PInitiatorHandshake(P2PSession* session, const P2PAddress& from, int32_t interfaceHandle,
        P2PBuffer* cookie, P2PCertificate* certificate);
    ~P2PInitiatorHandshake() override;
    void run(P2PInstance* instance, int32_t kind) override;

private:
    void computeKeying(P2PInstance* instance);
    void enterKeying(P2PInstance* instance);

    P2PAddress m_from;
    int32_t m_interface;
    P2PBuffer* m_cookie;
    P2PCertificate* m_certificate;
    P2PSessionCrypto* m_keys = nullptr;
    P2PBuffer* m_component = nullptr;
    P2PBuffer* m_body = nullptr;
};

class P2PResponderHandshake : public P2PWorkItem {
public:
    P2PResponderHandshake(uint32_t initiatorId, P2PCertificate* certificate, P2PBuffer* component,
        P2PBuffer* body, uint32_t signedLength, const P2PAddress& from, int32_t interfaceHandle);
    ~P2PResponderHandshake() override;
    void run(P2PInstance* instance, int32_t kind) override;

    uint32_t initiatorId() const { return m_initiatorId; }
    const P2PAddress& from() const { return m_from; }
    int32_t interfaceHandle() const { return m_interface; }
    P2PCertificate* takeCertificate();
    P2PSessionCrypto* takeKeys();
    P2PBuffer* initiatorComponent() const { return m_component; }
    P2PBuffer* responderComponent() const { return m_responderComponent; }

private:
    void computeKeys(P2PInstance* instance);
    void makeSession(P2PInstance* instance);
    void sign(P2PInstance* instance);
    void send(P2PInstance* instance);

    uint32_t m_initiatorId;
    P2PCertificate* m_certificate;
    P2PBuffer* m_component;
    P2PBuffer* m_body;
    uint32_t m_signedLength;
    P2PAddress m_from;
    int32_t m_interface;
    P2PSessionCrypto* m_keys = nullptr;
    P2PBuffer* m_responderComponent = nullptr;
    P2PBuffer* m_responderKeying = nullptr;
    bool m_ownsCertificate = true;
    bool m_ownsKeys = true;
    friend class P2PSession;
};

class P2PResponderKeying : public P2PWorkItem {
public:
    P2PResponderKeying(
        P2PSession* session, P2PBuffer* signedPart, P2PBuffer* component, P2PBuffer* signature);
    ~P2PResponderKeying() override;
    void run(P2PInstance* instance, int32_t kind) override;

private:
    P2PBuffer* m_signedPart;
    P2PBuffer* m_component;
    P2PBuffer* m_signature;
};

class P2PCookieChange : public P2PWorkItem {
public:
    P2PCookieChange(P2PSession* session, P2PBuffer* cookie);
    ~P2PCookieChange() override;
    void run(P2PInstance* instance, int32_t kind) override;

private:
    P2PBuffer* m_cookie;
    P2PBuffer* m_body = nullptr;
};

// The repetition of a hello to one destination, or of the keying: the
// n-th send is due 1500 * n ms after the one before.
class P2PHelloRetry : public P2PObject {
public:
    P2PHelloRetry(P2PSession* session, const P2PAddress& destination);
    ~P2PHelloRetry() override;
    static void fire(P2PTimer* timer, uint32_t now, P2PObject* user);
    void start(uint32_t delay);

private:
    P2PSession* m_session;
    P2PAddress m_destination;
    uint32_t m_count = 0;
};

class P2PKeyingRetry : public P2PObject {
public:
    P2PKeyingRetry(P2PSession* session, P2PBuffer* body);
    ~P2PKeyingRetry() override;
    static void fire(P2PTimer* timer, uint32_t now, P2PObject* user);
    void start();

private:
    P2PSession* m_session;
    P2PBuffer* m_body;
    uint32_t m_count = 0;
};

// The initiator keying body: own id (LE), cookie, certificate and
// component (each length-prefixed), then the signature over all of them.
P2PBuffer* p2pBuildInitiatorKeying(
    P2PInstance* instance, uint32_t ownId, const P2PBuffer* cookie, const P2PBuffer* component);

} // namespace p2p
