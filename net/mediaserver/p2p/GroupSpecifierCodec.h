// net/mediaserver/p2p/GroupSpecifierCodec.h
//
// The text that names a peer-to-peer group and its options. It is a wire
// format: it reaches the peer-to-peer library and, through it, other
// peers, so every option code, order and encoding here binds. Options are
// lower-case hexadecimal text, two digits a byte: vlu(length) vlu(code)
// value.
//
// GroupSpecifierText holds the option slots of one GroupSpecifier script
// object (each an encoded option or empty) and assembles the texts; the
// free functions are the class's static helpers. Failures are the script
// exceptions the class raises: a GroupspecStatus says which, and the
// caller throws it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace p2p {
class P2PRandomSource;
}

enum class GroupspecError { kNone, kArgument, kRange };

struct GroupspecStatus {
    GroupspecError error = GroupspecError::kNone;
    // Empty except "Invalid address" and "Name can not be empty".
    std::string message;
    bool ok() const { return error == GroupspecError::kNone; }
};

struct GroupspecResult {
    std::string text;
    GroupspecStatus status;
    bool ok() const { return status.ok(); }
};

namespace groupspec {

enum Option : uint32_t {
    kRouting = 0x00,
    kMulticast = 0x01,
    kObjectReplication = 0x02,
    kPosting = 0x03,
    kPublishAuthHash = 0x05,
    kPostingAuthHash = 0x07,
    kIpMulticastAddress = 0x0a,
    kBootstrapPeer = 0x0b,
    kServerChannel = 0x0c,
    kPeerToPeerDisabled = 0x0d,
    kName = 0x0e,
    kPublishAuth = 0x15,
    kPostingAuth = 0x17,
    kIpMulticastMemberUpdates = 0x1b,
    kMinVersion = 0x7f,
};

constexpr int kMaxSupportedVersion = 2;

std::string vlu(uint64_t n);
// n above 255 (or below 0) is a RangeError.
GroupspecResult hexByte(int64_t n);
std::string toOption(uint32_t code, const std::string& value);
std::string bytesHex(const std::string& bytes);

// A port argument: absent for null or undefined, else the value that the
// script passed (converted to an integer where it is used).
using PortArgument = std::optional<double>;

GroupspecResult inetPtoHex4(const std::string& address, PortArgument port);
GroupspecResult inetPtoHex6(const std::string& address, PortArgument port);
// The whole 0x0a option, with an optional source address of the same
// family.
GroupspecResult encodeIPMulticastAddress(
    const std::string& address, PortArgument port, const std::string& source);

// SHA-256 of bytes as 64 lower-case hex digits.
std::string sha256Hex(const std::string& bytes);
// Salt non-empty: hex of the salt, then SHA-256 of salt and data; else
// the digest of data alone.
std::string saltedSha256(const std::string& salt, const std::string& data);
// n random bytes as 2n hex digits; nullopt for n above 32 or when the
// source fails.
std::optional<std::string> cryptoRandomString(uint32_t n, p2p::P2PRandomSource* random);

} // namespace groupspec

class GroupSpecifierText {
public:
    // An empty name fails with ArgumentError "Name can not be empty" and
    // sets nothing. qmvVersion 18 or more requires specifier version 2.
    GroupspecStatus construct(const std::string& name, int qmvVersion);

    void setRoutingEnabled(bool on) { m_routing = on ? flag(groupspec::kRouting) : ""; }
    void setMulticastEnabled(bool on) { m_multicast = on ? flag(groupspec::kMulticast) : ""; }
    void setObjectReplicationEnabled(bool on)
    {
        m_objectReplication = on ? flag(groupspec::kObjectReplication) : "";
    }
    void setPostingEnabled(bool on) { m_posting = on ? flag(groupspec::kPosting) : ""; }
    void setServerChannelEnabled(bool on) { m_openServerChannel = on ? flag(groupspec::kServerChannel) : ""; }
    void setPeerToPeerDisabled(bool on)
    {
        m_disablePeerToPeer = on ? flag(groupspec::kPeerToPeerDisabled) : "";
    }
    void setIpMulticastMemberUpdatesEnabled(bool on)
    {
        m_ipMulticastMemberUpdates = on ? flag(groupspec::kIpMulticastMemberUpdates) : "";
    }
    bool routingEnabled() const { return !m_routing.empty(); }
    bool multicastEnabled() const { return !m_multicast.empty(); }
    bool objectReplicationEnabled() const { return !m_objectReplication.empty(); }
    bool postingEnabled() const { return !m_posting.empty(); }
    bool serverChannelEnabled() const { return !m_openServerChannel.empty(); }
    bool peerToPeerDisabled() const { return !m_disablePeerToPeer.empty(); }
    bool ipMulticastMemberUpdatesEnabled() const { return !m_ipMulticastMemberUpdates.empty(); }

    // An empty (or null) password clears both slots.
    void setPublishPassword(const std::string& password, const std::string& salt);
    void setPostingPassword(const std::string& password, const std::string& salt);
    // The option is made before it is appended: a failure leaves the list.
    GroupspecStatus addIPMulticastAddress(
        const std::string& address, groupspec::PortArgument port, const std::string& source);
    void addBootstrapPeer(const std::string& peerId);
    void clearIPMulticastAddresses() { m_ipMulticastAddresses.clear(); }
    void clearBootstrapPeers() { m_bootstrapPeers.clear(); }
    // A new 32-byte random suffix; false (nothing changed) when the random
    // source fails.
    bool makeUnique(p2p::P2PRandomSource* random);

    int minGroupspecVersion() const { return m_minGroupspecVersion; }
    void setMinGroupspecVersion(int version) { m_minGroupspecVersion = version < 1 ? 1 : version; }

    std::string groupspecWithoutAuthorizations() const;
    std::string groupspecExtras() const { return m_ipMulticastAddresses + m_bootstrapPeers; }
    std::string authorizations() const { return m_publishAuth + m_postingAuth; }
    std::string groupspecWithAuthorizations() const
    {
        return groupspecWithoutAuthorizations() + authorizations();
    }
    std::string toString() const { return groupspecWithAuthorizations(); }

    const std::string& unique() const { return m_unique; }
    const std::string& publishAuthHash() const { return m_publishAuthHash; }
    const std::string& postingAuthHash() const { return m_postingAuthHash; }

private:
    static std::string flag(uint32_t code) { return groupspec::toOption(code, ""); }

    std::string m_routing;
    std::string m_multicast;
    std::string m_objectReplication;
    std::string m_posting;
    std::string m_publishAuthHash;
    std::string m_postingAuthHash;
    std::string m_ipMulticastAddresses;
    std::string m_bootstrapPeers;
    std::string m_openServerChannel;
    std::string m_disablePeerToPeer;
    std::string m_tag;
    std::string m_unique;
    std::string m_publishAuth;
    std::string m_postingAuth;
    std::string m_ipMulticastMemberUpdates;
    int m_minGroupspecVersion = 1;
};
