// net/p2p/group/P2PGroupSpec.h
//
// Group specifiers: "G:" and an option list spelled in hexadecimal. The
// first zero-length option is the marker; the text before it is the
// canonical specifier, which alone names the group (its identifier and its
// local-network keys come from it), and the options after it are extras a
// joiner may add without changing the group: addresses, bootstrap peers and
// authorisations. Options that define the group count only before it.
//
// P2PMulticastAddress: one IP multicast address option (group address and
// port, optionally a source for source-specific reception), registered with
// the group manager, which gives the host socket its handle.
#pragma once

#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/base/P2PObject.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace p2p {

class P2PGroup;

using P2PSpecBytes = std::vector<uint8_t>;

class P2PMulticastAddress : public P2PObject {
public:
    static constexpr uint16_t kLowestPort = 1024;

    // From an option value of 6, 10, 18 or 34 bytes; null for another
    // length or a port below 1024.
    static P2PMulticastAddress* parse(const uint8_t* value, uint32_t length);
    ~P2PMulticastAddress() override;

    const P2PAddress& groupAddress() const { return m_group; }
    const P2PAddress* sourceAddress() const { return m_hasSource ? &m_source : nullptr; }
    P2PGroup* ownerGroup() const { return m_owner; }
    // Retains the group (once: a later owner is refused).
    bool setOwnerGroup(P2PGroup* group);
    void dropOwnerGroup();
    int32_t listHandle() const { return m_listHandle; }
    void setListHandle(int32_t handle) { m_listHandle = handle; }
    int32_t socketId() const { return m_socket; }
    void setSocketId(int32_t socket) { m_socket = socket; }

    // By group address, then source address (a missing source first);
    // addresses by family, bytes, then port.
    static int compare(const P2PMulticastAddress* a, const P2PMulticastAddress* b);

private:
    P2PMulticastAddress() = default;
    P2PAddress m_group;
    P2PAddress m_source;
    bool m_hasSource = false;
    P2PGroup* m_owner = nullptr;
    int32_t m_listHandle = -1;
    int32_t m_socket = -1;
};

// A password option: salt (any length) and the 32-byte digest of salt and
// authorisation.
struct P2PGroupPassword {
    bool present = false;
    P2PSpecBytes salt;
    P2PSpecBytes digest;
};

struct P2PGroupSpec {
    enum Type : uint64_t {
        kRouting = 0x00,
        kMulticast = 0x01,
        kReplication = 0x02,
        kPosting = 0x03,
        kPublishPassword = 0x05,
        kPostingPassword = 0x07,
        kMulticastAddress = 0x0a,
        kBootstrapPeer = 0x0b,
        kServerChannel = 0x0c,
        kPeerToPeerDisabled = 0x0d,
        kPublishAuthorisation = 0x15,
        kPostingAuthorisation = 0x17,
        kMemberUpdates = 0x1b,
        kStreamDescriptor = 0x21,
        kVersion = 0x7f,
    };
    static constexpr uint64_t kHighestVersion = 2;

    P2PGroupSpec() = default;
    P2PGroupSpec(const P2PGroupSpec&) = delete;
    P2PGroupSpec& operator=(const P2PGroupSpec&) = delete;
    ~P2PGroupSpec();
    void clear();

    bool routing = false;
    bool multicast = false;
    bool replication = false;
    bool posting = false;
    bool serverChannel = false;
    bool peerToPeerDisabled = false;
    bool memberUpdates = false;
    P2PGroupPassword publishPassword;
    P2PGroupPassword postingPassword;
    bool hasPublishAuthorisation = false;
    bool hasPostingAuthorisation = false;
    P2PSpecBytes publishAuthorisation;
    P2PSpecBytes postingAuthorisation;
    // Retained, in specifier order (duplicates kept: the group's set
    // collapses them).
    std::vector<P2PMulticastAddress*> addresses;
    std::set<P2PSpecBytes> bootstrapPeers;
    std::set<P2PSpecBytes> streamDescriptors;
    uint64_t version = 1;
    // Characters of the text that are canonical, "G:" included.
    uint32_t canonicalLength = 0;
};

// 0 not a valid specifier, 2 its canonical part disables peer-to-peer
// (option 0x0d), 1 otherwise.
int p2pGroupSpecKind(const char* text);
// False, with the specifier cleared, for an invalid text.
bool p2pParseGroupSpec(const char* text, P2PGroupSpec* spec);
// Enabled, and no password or an authorisation whose digest with the salt
// is the password's.
bool p2pCheckAuthorization(bool enabled, const P2PGroupPassword* password, const P2PSpecBytes* authorisation);

// The group's digests of its canonical text C: d1 = SHA-256(C), the
// identifier d1 (version 1) or SHA-256(d1) (version 2) as 64 lower-case
// hexadecimal digits.
struct P2PGroupDigests {
    uint8_t d1[32];
    uint8_t identifier[32];
    std::string identifierText;
};
bool p2pGroupDigests(const uint8_t* canonical, uint32_t length, uint64_t version, P2PGroupDigests* out);

} // namespace p2p
