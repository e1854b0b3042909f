// net/p2p/crypto/P2PCertificate.cpp
#include "net/p2p/crypto/P2PCertificate.h"

#include "net/p2p/crypto/P2POptionReader.h"

#include <initializer_list>

namespace p2p {

namespace {

// The slot of a group in the static key table, -1 for another group.
int keySlot(int32_t group)
{
    switch (group) {
    case 2:
        return 0;
    case 5:
        return 1;
    case 14:
        return 2;
    default:
        return -1;
    }
}

uint8_t offersFlag(int32_t group)
{
    switch (group) {
    case 2:
        return P2PCertificate::kOffersGroup2;
    case 5:
        return P2PCertificate::kOffersGroup5;
    case 14:
        return P2PCertificate::kOffersGroup14;
    default:
        return 0;
    }
}

} // namespace

P2PCertificate::~P2PCertificate()
{
    reset();
}

void P2PCertificate::reset()
{
    p2pRelease(m_bytes);
    p2pRelease(m_hostname);
    m_bytes = nullptr;
    m_hostname = nullptr;
    m_signedLength = 0;
    for (KeySpan& span : m_staticKeys)
        span = {};
    m_flags = 0;
}

int P2PCertificate::parse(const uint8_t* bytes, uint32_t length)
{
    reset();
    if (!bytes)
        return 0;
    m_bytes = new P2PBuffer;
    if (!m_bytes->init(bytes, length, 0)) {
        reset();
        return 0;
    }
    // Offsets below are into the copy.
    const uint8_t* data = m_bytes->data();
    P2POptionReader reader(data, length);
    bool inSigned = true;
    m_signedLength = length;
    for (;;) {
        const P2POptionReader::Result result = reader.next();
        if (result == P2POptionReader::kEnd)
            break;
        if (result == P2POptionReader::kMalformed) {
            reset();
            return 0;
        }
        if (reader.isMarker()) {
            if (inSigned)
                m_signedLength = uint32_t(reader.start() - data);
            inSigned = false;
            continue;
        }
        if (inSigned && !readSignedOption(reader.type(), reader.value(), reader.valueLength())) {
            reset();
            return 0;
        }
    }
    return 1;
}

bool P2PCertificate::readSignedOption(uint64_t type, const uint8_t* value, uint32_t length)
{
    switch (type) {
    case kHostname: {
        P2PBuffer* hostname = new P2PBuffer;
        const uint8_t nul = 0;
        if (!hostname->init(value, length, 0) || !hostname->append(&nul, 1)) {
            p2pRelease(hostname);
            return false;
        }
        p2pRelease(m_hostname);
        m_hostname = hostname;
        return true;
    }
    case kAcceptsAncillary:
        m_flags |= kAcceptsAncillaryData;
        return true;
    case kSupportedGroup:
    case kStaticKey: {
        uint64_t group = 0;
        const size_t used = p2pVarintDecode(value, &group, value + length);
        if (!used)
            return false;
        const int32_t id = group <= 14 ? int32_t(group) : -1;
        m_flags |= offersFlag(id);
        if (type == kStaticKey) {
            m_flags |= kHasStaticKeys;
            const int slot = keySlot(id);
            if (slot >= 0)
                m_staticKeys[slot] = { uint32_t(value + used - m_bytes->data()), uint32_t(length - used) };
        }
        return true;
    }
    default:
        return true;
    }
}

const uint8_t* P2PCertificate::staticKey(int32_t group, uint32_t* length) const
{
    const int slot = keySlot(group);
    if (!hasStaticKeys() || slot < 0 || !m_staticKeys[slot].length)
        return nullptr;
    if (length)
        *length = m_staticKeys[slot].length;
    return m_bytes->data() + m_staticKeys[slot].offset;
}

bool P2PCertificate::supportsGroup(int32_t group) const
{
    if (hasStaticKeys())
        return staticKey(group, nullptr) != nullptr;
    const uint8_t flag = offersFlag(group);
    return flag && (m_flags & flag);
}

int32_t P2PCertificate::chooseGroup(const P2PCertificate* own, const P2PCertificate* far, int32_t preferred)
{
    if (!own || !far)
        return -1;
    if (own->supportsGroup(preferred) && far->supportsGroup(preferred))
        return preferred;
    for (int32_t group : { 14, 5, 2 })
        if (own->supportsGroup(group) && far->supportsGroup(group))
            return group;
    return -1;
}

} // namespace p2p
