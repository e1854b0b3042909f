// net/p2p/crypto/P2PEndpointDiscriminator.cpp
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"

#include "net/p2p/base/P2PSha256.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/crypto/P2PCertificate.h"
#include "net/p2p/crypto/P2POptionReader.h"

#include <initializer_list>

#include <cstring>

namespace p2p {

// The object owns its four buffers and gives them back here. Pointers handed out by the accessors
// must not be used after this without a reference of their own.
P2PEndpointDiscriminator::~P2PEndpointDiscriminator()
{
    clear();
}

void P2PEndpointDiscriminator::clear()
{
    // Each slot is nulled after its release because clear also runs at the start of parse and
    // setFromCertificate, on objects that live on.
    for (P2PBuffer** slot : { &m_peerId, &m_peerIdText, &m_hostname, &m_ancillaryData }) {
        p2pRelease(*slot);
        *slot = nullptr;
    }
}

// The old value goes before the copy is made, so a failure leaves the slot empty, and the bytes
// must not lie in the buffer being replaced.
int P2PEndpointDiscriminator::replace(P2PBuffer*& slot, const uint8_t* bytes, uint32_t length, bool terminate)
{
    p2pRelease(slot);
    slot = nullptr;
    // Null means absent. A non-null pointer with length 0 goes on and stores an empty buffer,
    // which counts as present.
    if (!bytes)
        return 1;
    P2PBuffer* copy = new P2PBuffer;
    const uint8_t nul = 0;
    if (!copy->init(bytes, length, 0) || (terminate && !copy->append(&nul, 1))) {
        p2pRelease(copy);
        return 0;
    }
    slot = copy;
    return 1;
}

int P2PEndpointDiscriminator::setPeerIdHex(const char* text)
{
    // The ID and its cached text go together, before the new text is looked at, so bad text cannot
    // leave the old ID behind.
    replace(m_peerId, nullptr, 0, false);
    replace(m_peerIdText, nullptr, 0, false);
    if (!text)
        return 1;
    P2PBuffer* id = new P2PBuffer;
    // appendHexDecoded refuses odd counts and other characters and leaves
    // the buffer as it was.
    if (!id->init(nullptr, 0, 0) || !id->appendHexDecoded(text)) {
        p2pRelease(id);
        return 0;
    }
    m_peerId = id;
    return 1;
}

int P2PEndpointDiscriminator::setPeerId(const uint8_t* bytes, uint32_t length)
{
    // The cached text was made from the old ID; if kept, peerIdHex would go on returning it.
    replace(m_peerIdText, nullptr, 0, false);
    return replace(m_peerId, bytes, length, false);
}

int P2PEndpointDiscriminator::setFromCertificate(const P2PCertificate* certificate)
{
    clear();
    if (!certificate || !certificate->buffer())
        return 0;
    uint8_t id[P2PSha256::kDigestBytes];
    // Only the signed part is hashed, so bytes of the certificate after signedLength do not change
    // the peer ID.
    if (!P2PSha256::digest(certificate->bytes(), certificate->signedLength(), id))
        return 0;
    if (!setPeerId(id, sizeof id))
        return 0;
    // replace reads a null pointer as "none", so storing a present but empty value needs a real
    // address, though no byte is read from it.
    static const uint8_t kEmpty = 0;
    if (certificate->acceptsAncillaryData() && !replace(m_ancillaryData, &kEmpty, 0, false))
        return 0;
    if (const char* name = certificate->hostname())
        return setHostname(name);
    return 1;
}

int P2PEndpointDiscriminator::setAncillaryData(const uint8_t* bytes, uint32_t length)
{
    return replace(m_ancillaryData, bytes, length, false);
}

int P2PEndpointDiscriminator::setHostname(const char* text)
{
    return replace(
        m_hostname, reinterpret_cast<const uint8_t*>(text), text ? uint32_t(std::strlen(text)) : 0, true);
}

int P2PEndpointDiscriminator::parse(const uint8_t* bytes, uint32_t length)
{
    clear();
    if (!bytes)
        return 0;
    P2POptionReader reader(bytes, length);
    for (;;) {
        const P2POptionReader::Result result = reader.next();
        if (result == P2POptionReader::kEnd)
            return 1;
        if (result == P2POptionReader::kMalformed) {
            clear();
            return 0;
        }
        // A marker reports type 0, which is also kHostname. Without this skip it would replace the
        // hostname with an empty one.
        if (reader.isMarker())
            continue;
        int stored = 1;
        switch (reader.type()) {
        case kPeerId:
            stored = setPeerId(reader.value(), reader.valueLength());
            break;
        case kAncillaryData:
            stored = setAncillaryData(reader.value(), reader.valueLength());
            break;
        case kHostname:
            // Not setHostname: the value in the list has no NUL, so strlen would run past it. The
            // option's own length is used and the NUL added here.
            stored = replace(m_hostname, reader.value(), reader.valueLength(), true);
            break;
        default:
            break;
        }
        if (!stored) {
            clear();
            return 0;
        }
    }
}

int P2PEndpointDiscriminator::encode(P2PBuffer* buffer) const
{
    if (!buffer)
        return 0;
    const uint32_t before = buffer->length();
    bool ok = true;
    if (m_peerId)
        ok = p2pOptionAppend(kPeerId, m_peerId->data(), m_peerId->length(), buffer);
    // The stored NUL is not sent: a hostname of 9 characters is held as 10 bytes and encoded as 9.
    if (ok && m_hostname)
        ok = p2pOptionAppend(kHostname, m_hostname->data(), m_hostname->length() - 1, buffer);
    if (ok && m_ancillaryData)
        ok = p2pOptionAppend(kAncillaryData, m_ancillaryData->data(), m_ancillaryData->length(), buffer);
    if (!ok)
        buffer->setLength(before);
    return ok ? 1 : 0;
}

// The pointer returned belongs to this object and lasts until the peer ID is next set or cleared.
const char* P2PEndpointDiscriminator::peerIdHex()
{
    if (!m_peerId)
        return nullptr;
    if (!m_peerIdText) {
        P2PBuffer* text = new P2PBuffer;
        const uint8_t nul = 0;
        if (!text->init(nullptr, 0, 0) || !text->appendHex(m_peerId) || !text->append(&nul, 1)) {
            p2pRelease(text);
            return nullptr;
        }
        // Cached only when complete, so after a failure the next call starts afresh.
        m_peerIdText = text;
    }
    return reinterpret_cast<const char*>(m_peerIdText->data());
}

} // namespace p2p
