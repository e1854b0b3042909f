// net/p2p/crypto/P2PEndpointDiscriminator.h
//
// P2PEndpointDiscriminator: how a peer names the endpoint it wants: a peer
// ID (the SHA-256 of the endpoint's signed certificate part), a hostname,
// or ancillary data (a server is named by its connection URL). Its wire
// form is an option list: 0x0f peer ID, 0x00 hostname, 0x0a ancillary
// data, encoded in that order and each only when present, so a bare peer
// ID is the 34 bytes 0x21 0x0f and the ID.
//
// Taken from a certificate, an empty ancillary-data buffer means that the
// certificate accepts ancillary data.
#pragma once
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PObject.h"
#include <cstdint>

namespace p2p {

class P2PCertificate;
class P2PSession;

class P2PEndpointDiscriminator : public P2PObject {
public:
    enum OptionType : uint8_t { kHostname = 0x00, kAncillaryData = 0x0a, kPeerId = 0x0f };

    P2PEndpointDiscriminator() = default;
    ~P2PEndpointDiscriminator() override;

    void clear();
    // Null text leaves no peer ID and succeeds; text of odd length or with
    // a character other than a hexadecimal digit leaves none and fails.
    int setPeerIdHex(const char* text);
    int setPeerId(const uint8_t* bytes, uint32_t length);
    int setFromCertificate(const P2PCertificate* certificate);
    // From the far certificate of session (a copy made and released by
    // the session's adapter); fails, leaving nothing, when the session has
    // none. Defined with the session, in the library above this one.
    int setFromSessionPeer(const P2PSession* session);
    // Null clears.
    int setAncillaryData(const uint8_t* bytes, uint32_t length);
    int setHostname(const char* text);
    // Later options of a type replace earlier ones; unknown types and
    // markers are skipped. False on null bytes or a malformed list.
    int parse(const uint8_t* bytes, uint32_t length);
    // Appends the options; on failure the buffer keeps its old length.
    int encode(P2PBuffer* buffer) const;

    // 64 lower-case digits with a NUL, made on first use; null without a
    // peer ID.
    const char* peerIdHex();
    const P2PBuffer* peerId() const { return m_peerId; }
    const char* hostname() const
    {
        return m_hostname ? reinterpret_cast<const char*>(m_hostname->data()) : nullptr;
    }
    const P2PBuffer* ancillaryData() const { return m_ancillaryData; }

private:
    // Replaces *slot with a copy of the bytes (a NUL added when asked);
    // null bytes leave it empty.
    static int replace(P2PBuffer*& slot, const uint8_t* bytes, uint32_t length, bool terminate);

    P2PBuffer* m_peerId = nullptr;
    P2PBuffer* m_peerIdText = nullptr;
    P2PBuffer* m_hostname = nullptr; // NUL-terminated
    P2PBuffer* m_ancillaryData = nullptr;
};

} // namespace p2p
