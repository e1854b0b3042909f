// net/p2p/group/P2PGroupSpec.cpp
#include "net/p2p/group/P2PGroupSpec.h"

#include "net/p2p/base/P2PSha256.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/crypto/P2POptionReader.h"
#include "net/p2p/group/P2PGroup.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>

namespace p2p {

namespace {

// Turns the text of a group specifier into a P2PGroupSpec, and holds the password check and the
// digest computation used with the result. p2pParseGroupSpec clears its target, then parseOptions
// decodes the hexadecimal digits and walks the option list, filling the specifier as it goes; a
// failure on the way clears it again. Multicast address options become reference-counted
// P2PMulticastAddress objects, which the specifier holds until clear(). Order within the list
// matters, because the first marker changes which of the later options count.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Needs an even number of digits, in either case: "0aFF" gives the bytes 0x0a and 0xff. Empty text
// succeeds with no bytes. A bad digit returns false with out already resized and partly filled, so
// its content counts only after true.
bool hexDecode(const char* text, P2PSpecBytes* out)
{
    const size_t length = std::strlen(text);
    if (length % 2)
        return false;
    out->resize(length / 2);
    for (size_t i = 0; i < length; i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        (*out)[i / 2] = uint8_t(high << 4 | low);
    }
    return true;
}

// The length must be 4 or 16, since whatever is not 4 is read as a 16-byte IPv6 address. The port
// comes in host order.
bool setAddress(P2PAddress* address, const uint8_t* bytes, uint32_t length, uint16_t port)
{
    if (length == 4) {
        sockaddr_in v4 {};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        std::memcpy(&v4.sin_addr, bytes, 4);
        return address->setFromSocketAddress(reinterpret_cast<const sockaddr*>(&v4));
    }
    sockaddr_in6 v6 {};
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    std::memcpy(&v6.sin6_addr, bytes, 16);
    return address->setFromSocketAddress(reinterpret_cast<const sockaddr*>(&v6));
}

int compareAddresses(const P2PAddress& a, const P2PAddress& b)
{
    // With the family decided first, the memcmp below compares two addresses of the same length.
    if (a.family() != b.family())
        return a.family() < b.family() ? -1 : 1;
    const int bytes = std::memcmp(a.addressBytes(), b.addressBytes(), a.addressLength());
    if (bytes)
        return bytes < 0 ? -1 : 1;
    if (a.port() != b.port())
        return a.port() < b.port() ? -1 : 1;
    return 0;
}

// A password option's value: everything but the last 32 bytes is the salt.
bool splitPassword(const uint8_t* value, uint32_t length, P2PGroupPassword* out)
{
    // A value of 40 bytes gives an 8-byte salt and the digest; one of exactly 32 bytes gives an
    // empty salt and is accepted.
    if (length < P2PSha256::kDigestBytes)
        return false;
    const uint32_t saltLength = length - P2PSha256::kDigestBytes;
    out->present = true;
    out->salt.assign(value, value + saltLength);
    out->digest.assign(value + saltLength, value + length);
    return true;
}

// On failure the specifier is left partly filled and the caller clears it.
bool parseOptions(const char* text, P2PGroupSpec* spec)
{
    // The tests run left to right and stop at a terminator, so empty text or a lone "G" is refused
    // without reading past its end.
    if (!text || text[0] != 'G' || text[1] != ':')
        return false;
    P2PSpecBytes data;
    if (!hexDecode(text + 2, &data))
        return false;
    // Stands when the list has no marker: the whole text is then canonical.
    spec->canonicalLength = uint32_t(std::strlen(text));
    bool canonical = true;
    P2POptionReader reader(data.data(), uint32_t(data.size()));
    for (;;) {
        const P2POptionReader::Result result = reader.next();
        if (result == P2POptionReader::kEnd)
            return true;
        if (result == P2POptionReader::kMalformed)
            return false;
        if (reader.isMarker()) {
            // Each byte is two characters, after the two of "G:", so a marker at byte offset 5
            // gives 2 + 2 * 5 = 12. Later markers are skipped and leave the boundary where the
            // first one put it.
            if (canonical)
                spec->canonicalLength = uint32_t(2 + 2 * (reader.start() - data.data()));
            canonical = false;
            continue;
        }
        const uint8_t* value = reader.value();
        const uint32_t length = reader.valueLength();
        // These types count on both sides of the marker, and each continue goes on to the next
        // option. What leaves this switch by its default is a defining type or an unknown one.
        switch (reader.type()) {
        case P2PGroupSpec::kMulticastAddress: {
            P2PMulticastAddress* address = P2PMulticastAddress::parse(value, length);
            if (!address)
                return false;
            // The reference from parse() passes to the list; clear() releases it.
            spec->addresses.push_back(address);
            continue;
        }
        case P2PGroupSpec::kBootstrapPeer:
            spec->bootstrapPeers.insert(P2PSpecBytes(value, value + length));
            continue;
        case P2PGroupSpec::kPublishAuthorisation:
            // The flag tells an empty authorisation from a missing one. A repeated option replaces
            // the earlier value.
            spec->hasPublishAuthorisation = true;
            spec->publishAuthorisation.assign(value, value + length);
            continue;
        case P2PGroupSpec::kPostingAuthorisation:
            spec->hasPostingAuthorisation = true;
            spec->postingAuthorisation.assign(value, value + length);
            continue;
        default:
            break;
        }
        // Past the marker a defining option is passed over without a look at its value: kRouting
        // there leaves routing false, and a password too short to split does not fail the parse.
        if (!canonical)
            continue;
        switch (reader.type()) {
        case P2PGroupSpec::kRouting:
            spec->routing = true;
            break;
        case P2PGroupSpec::kMulticast:
            spec->multicast = true;
            break;
        case P2PGroupSpec::kReplication:
            spec->replication = true;
            break;
        case P2PGroupSpec::kPosting:
            spec->posting = true;
            break;
        case P2PGroupSpec::kServerChannel:
            spec->serverChannel = true;
            break;
        case P2PGroupSpec::kPeerToPeerDisabled:
            spec->peerToPeerDisabled = true;
            break;
        case P2PGroupSpec::kMemberUpdates:
            spec->memberUpdates = true;
            break;
        case P2PGroupSpec::kPublishPassword:
            if (!splitPassword(value, length, &spec->publishPassword))
                return false;
            break;
        case P2PGroupSpec::kPostingPassword:
            if (!splitPassword(value, length, &spec->postingPassword))
                return false;
            break;
        case P2PGroupSpec::kStreamDescriptor:
            spec->streamDescriptors.insert(P2PSpecBytes(value, value + length));
            break;
        case P2PGroupSpec::kVersion: {
            uint64_t version = 0;
            // The number must fill the value exactly. An empty value needs its own test, because a
            // decoder result of 0 would match a length of 0.
            if (p2pVarintDecode(value, &version, value + length) != length || !length
                || version > P2PGroupSpec::kHighestVersion)
                return false;
            spec->version = version;
            break;
        }
        default:
            break;
        }
    }
}

} // namespace

// P2PMulticastAddress.

P2PMulticastAddress* P2PMulticastAddress::parse(const uint8_t* value, uint32_t length)
{
    if (!value)
        return nullptr;
    uint32_t addressBytes = 0;
    // Address, two port bytes, then perhaps a source of the same size: 4 + 2 = 6 or 4 + 2 + 4 = 10
    // for IPv4, 16 + 2 = 18 or 16 + 2 + 16 = 34 for IPv6.
    if (length == 6 || length == 10)
        addressBytes = 4;
    else if (length == 18 || length == 34)
        addressBytes = 16;
    else
        return nullptr;
    // High byte first: 0x13 0x88 is port 5000.
    const uint16_t port = uint16_t(value[addressBytes] << 8 | value[addressBytes + 1]);
    if (port < kLowestPort)
        return nullptr;
    P2PMulticastAddress* address = new P2PMulticastAddress();
    bool ok = setAddress(&address->m_group, value, addressBytes, port);
    // True for 10 and 34 bytes. The source carries no port of its own, so it is stored with port
    // 0.
    if (ok && length == 2 * addressBytes + 2) {
        address->m_hasSource = true;
        ok = setAddress(&address->m_source, value + addressBytes + 2, addressBytes, 0);
    }
    if (!ok) {
        address->release();
        return nullptr;
    }
    return address;
}

P2PMulticastAddress::~P2PMulticastAddress()
{
    dropOwnerGroup();
}

bool P2PMulticastAddress::setOwnerGroup(P2PGroup* group)
{
    // A second owner is refused even if it is the same group, so one retain is matched by one
    // release in dropOwnerGroup().
    if (m_owner || !group)
        return false;
    group->retain();
    m_owner = group;
    return true;
}

void P2PMulticastAddress::dropOwnerGroup()
{
    // The member is cleared before the release, so code run by the release already sees no owner.
    P2PGroup* owner = m_owner;
    m_owner = nullptr;
    p2pRelease(owner);
}

int P2PMulticastAddress::compare(const P2PMulticastAddress* a, const P2PMulticastAddress* b)
{
    if (const int group = compareAddresses(a->m_group, b->m_group))
        return group;
    if (a->m_hasSource != b->m_hasSource)
        return a->m_hasSource ? 1 : -1;
    // Both have a source or neither has one by now.
    return a->m_hasSource ? compareAddresses(a->m_source, b->m_source) : 0;
}

// P2PGroupSpec.

P2PGroupSpec::~P2PGroupSpec()
{
    clear();
}

// Returns the specifier to the state of a new one, so that it can be parsed into again.
void P2PGroupSpec::clear()
{
    for (P2PMulticastAddress* address : addresses)
        address->release();
    addresses.clear();
    routing = multicast = replication = posting = false;
    serverChannel = peerToPeerDisabled = memberUpdates = false;
    publishPassword = {};
    postingPassword = {};
    hasPublishAuthorisation = hasPostingAuthorisation = false;
    publishAuthorisation.clear();
    postingAuthorisation.clear();
    bootstrapPeers.clear();
    streamDescriptors.clear();
    version = 1;
    canonicalLength = 0;
}

bool p2pParseGroupSpec(const char* text, P2PGroupSpec* spec)
{
    if (!spec)
        return false;
    // Needed before parsing too, because addresses and the sets are added to rather than replaced.
    spec->clear();
    if (parseOptions(text, spec))
        return true;
    spec->clear();
    return false;
}

int p2pGroupSpecKind(const char* text)
{
    P2PGroupSpec spec;
    if (!p2pParseGroupSpec(text, &spec))
        return 0;
    return spec.peerToPeerDisabled ? 2 : 1;
}

bool p2pCheckAuthorization(bool enabled, const P2PGroupPassword* password, const P2PSpecBytes* authorisation)
{
    // A disabled feature is refused whatever the password; an enabled one without a password is
    // open to all.
    if (!enabled)
        return false;
    if (!password || !password->present)
        return true;
    if (!authorisation)
        return false;
    P2PSha256 digest;
    uint8_t out[P2PSha256::kDigestBytes];
    // Salt first, then authorisation: another order gives another digest and no match.
    if (!digest.update(password->salt.data(), uint32_t(password->salt.size()))
        || !digest.update(authorisation->data(), uint32_t(authorisation->size())) || !digest.final(out))
        return false;
    // The size test keeps memcmp inside the stored digest, which need not have come from
    // splitPassword().
    return password->digest.size() == sizeof out
        && std::memcmp(out, password->digest.data(), sizeof out) == 0;
}

bool p2pGroupDigests(const uint8_t* canonical, uint32_t length, uint64_t version, P2PGroupDigests* out)
{
    if (!canonical || !out || !P2PSha256::digest(canonical, length, out->d1))
        return false;
    // Every version other than 2, including 0, uses d1 itself as the identifier.
    if (version == 2) {
        if (!P2PSha256::digest(out->d1, sizeof out->d1, out->identifier))
            return false;
    } else {
        std::memcpy(out->identifier, out->d1, sizeof out->d1);
    }
    static const char kDigits[] = "0123456789abcdef";
    out->identifierText.clear();
    // The high half of a byte comes first, so 0xAF adds "af".
    for (uint8_t byte : out->identifier) {
        out->identifierText.push_back(kDigits[byte >> 4]);
        out->identifierText.push_back(kDigits[byte & 15]);
    }
    return true;
}

} // namespace p2p
