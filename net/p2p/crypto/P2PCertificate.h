// net/p2p/crypto/P2PCertificate.h
//
// P2PCertificate: a peer's certificate, an option list whose options before
// the first marker form the signed part (the peer ID is its SHA-256); what
// follows the marker is read for well-formedness only. Without a marker the
// whole certificate is signed.
//
// Options read in the signed part: 0x00 hostname, 0x0a accepts ancillary
// data, 0x15 offers a Diffie-Hellman group, 0x1d a static public key (group
// varint, then the value). 0x0e (randomness) and unknown types are skipped.
//
// A certificate with static keys supports exactly the groups it has keys
// for; one without supports the groups it offers.
#pragma once
#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/base/P2PObject.h"
#include <cstdint>

namespace p2p {

class P2PCertificate : public P2PObject {
public:
    enum Flags : uint8_t {
        kAcceptsAncillaryData = 0x01,
        kHasStaticKeys = 0x02,
        kOffersGroup2 = 0x04,
        kOffersGroup5 = 0x08,
        kOffersGroup14 = 0x10,
    };
    enum OptionType : uint8_t {
        kHostname = 0x00,
        kAcceptsAncillary = 0x0a,
        kExtraRandomness = 0x0e,
        kSupportedGroup = 0x15,
        kStaticKey = 0x1d,
    };

    P2PCertificate() = default;
    ~P2PCertificate() override;

    // Replaces the certificate with a parse of the bytes; false (and an
    // empty certificate) on null bytes or a malformed option list.
    int parse(const uint8_t* bytes, uint32_t length);

    // The public value of that group's static key inside the bytes, or
    // null.
    const uint8_t* staticKey(int32_t group, uint32_t* length) const;
    bool supportsGroup(int32_t group) const;
    // The preferred group when both support it, else the first of 14, 5, 2
    // that both do; -1 when there is none.
    static int32_t chooseGroup(const P2PCertificate* own, const P2PCertificate* far, int32_t preferred);

    const uint8_t* bytes() const { return m_bytes ? m_bytes->data() : nullptr; }
    uint32_t length() const { return m_bytes ? m_bytes->length() : 0; }
    const P2PBuffer* buffer() const { return m_bytes; }
    uint32_t signedLength() const { return m_signedLength; }
    // NUL-terminated, or null.
    const char* hostname() const
    {
        return m_hostname ? reinterpret_cast<const char*>(m_hostname->data()) : nullptr;
    }
    uint8_t flags() const { return m_flags; }
    bool acceptsAncillaryData() const { return m_flags & kAcceptsAncillaryData; }
    bool hasStaticKeys() const { return m_flags & kHasStaticKeys; }

private:
    struct KeySpan {
        uint32_t offset;
        uint32_t length;
    };

    void reset();
    bool readSignedOption(uint64_t type, const uint8_t* value, uint32_t length);

    P2PBuffer* m_bytes = nullptr;
    P2PBuffer* m_hostname = nullptr;
    uint32_t m_signedLength = 0;
    KeySpan m_staticKeys[3] = {}; // groups 2, 5, 14
    uint8_t m_flags = 0;
};

} // namespace p2p
