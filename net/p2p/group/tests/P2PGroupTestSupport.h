// net/p2p/group/tests/P2PGroupTestSupport.h: group members (an instance on
// the test net, its group manager and a recording socket host), a listener
// that writes every event down, and local-network datagrams sealed and
// opened with OpenSSL as another member would.
#pragma once

#include "net/p2p/base/P2PBuffer.h"
#include "net/p2p/group/P2PGroup.h"
#include "net/p2p/group/P2PGroupHandle.h"
#include "net/p2p/group/P2PGroupManager.h"
#include "net/p2p/tests/P2PCoreFixture.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace p2p {

inline std::string p2pHex(const Bytes& bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        // The high nibble goes first and the digits are lowercase, so 0x2a becomes "2a" and each
        // byte adds exactly two characters.
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

// One option's digits: length, type, value.
inline std::string p2pSpecOption(uint8_t type, const Bytes& value = {})
{
    // The length byte counts the type and the value but not itself: type 0x2a with no value gives
    // "012a", and a two-byte value gives a length of 03. A value can have at most 254 bytes, or
    // the count no longer fits its byte.
    Bytes bytes { uint8_t(value.size() + 1), type };
    bytes.insert(bytes.end(), value.begin(), value.end());
    return p2pHex(bytes);
}

inline Bytes p2pSha256(const Bytes& bytes)
{
    Bytes out(32);
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr);
    return out;
}

// A datagram of a group whose canonical text is canonical: the options
// padded with zeros to whole blocks, AES-128-CBC under the first half of
// the text's digest, the first 8 bytes of HMAC-SHA256 under the text.
inline Bytes p2pSealLan(const std::string& canonical, Bytes plain)
{
    // 19 bytes grow to 32, while an exact multiple of 16, or an empty input, gains nothing.
    while (plain.size() % 16)
        plain.push_back(0);
    // All 32 digest bytes are kept, but AES-128 reads only the first 16 of them through the
    // pointer.
    const Bytes key = p2pSha256(Bytes(canonical.begin(), canonical.end()));
    // The IV is fixed and not carried in the datagram, so p2pOpenLan has to use the same one.
    // Equal options under the same text therefore seal to equal bytes, which lets tests compare
    // datagrams.
    const uint8_t iv[16] = {};
    Bytes out(plain.size() + 16);
    int length = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), iv);
    // The input is already whole blocks. With padding off, the update call writes all of them and
    // no final call is needed.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_EncryptUpdate(context, out.data(), &length, plain.data(), int(plain.size()));
    EVP_CIPHER_CTX_free(context);
    out.resize(size_t(length));
    uint8_t tag[32];
    unsigned int tagLength = 0;
    // The tag covers the ciphertext, not the options, and its key is the canonical text itself
    // rather than the digest used for AES. 20 bytes of options thus give 32 of ciphertext plus 8
    // of tag, 40 in all.
    HMAC(EVP_sha256(), canonical.data(), int(canonical.size()), out.data(), out.size(), tag, &tagLength);
    out.insert(out.end(), tag, tag + 8);
    return out;
}

// The plaintext of a datagram, or empty when its tag does not hold.
inline Bytes p2pOpenLan(const std::string& canonical, const Bytes& datagram)
{
    // The size test comes first because the subtraction would wrap below 8 bytes. A length of 40
    // passes (32 is two blocks) and 41 does not. A bare 8-byte tag passes too, so an empty result
    // can also mean an empty plaintext.
    if (datagram.size() < 8 || (datagram.size() - 8) % 16)
        return {};
    const size_t cipherLength = datagram.size() - 8;
    uint8_t tag[32];
    unsigned int tagLength = 0;
    HMAC(EVP_sha256(), canonical.data(), int(canonical.size()), datagram.data(), cipherLength, tag,
        &tagLength);
    if (!std::equal(tag, tag + 8, datagram.begin() + long(cipherLength)))
        return {};
    const Bytes key = p2pSha256(Bytes(canonical.begin(), canonical.end()));
    const uint8_t iv[16] = {};
    Bytes out(cipherLength + 16);
    int length = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    EVP_DecryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key.data(), iv);
    // With padding on, OpenSSL would hold back the last block for a final call that is not made
    // here, and 32 bytes of ciphertext would yield only 16.
    EVP_CIPHER_CTX_set_padding(context, 0);
    EVP_DecryptUpdate(context, out.data(), &length, datagram.data(), int(cipherLength));
    EVP_CIPHER_CTX_free(context);
    // The zeros added when sealing are still at the end, so the result can be longer than the
    // options that went in.
    out.resize(size_t(length));
    return out;
}

// An announcement's options: 0x1a with the peer id, 0x2a when asked.
inline Bytes p2pAnnouncement(const Bytes& peerId, bool answerSoon)
{
    // As in p2pSpecOption, the length includes the type byte: a 32-byte peer id is announced with
    // 0x21.
    Bytes plain { uint8_t(peerId.size() + 1), 0x1a };
    plain.insert(plain.end(), peerId.begin(), peerId.end());
    if (answerSoon)
        plain.insert(plain.end(), { 0x01, 0x2a });
    return plain;
}

// The socket host's calls, the sends with the clock's time.
class P2PRecordingSockets : public P2PMulticastSocketHost {
public:
    explicit P2PRecordingSockets(P2PTestNet& net)
        : m_net(net)
    {
    }
    struct Opened {
        int32_t id;
        int32_t handle;
        bool sourceSpecific;
        uint16_t port;
    };
    struct Sent {
        int32_t socket;
        uint16_t port;
        uint64_t time;
        Bytes bytes;
    };
    int32_t openMulticastSocket(
        P2PGroupManager*, void*, const P2PAddress& group, const P2PAddress* source, int32_t handle) override
    {
        // The entry takes the id before the increment, so it matches the one returned. The first
        // socket is 100 and numbers are not reused after a close.
        opened.push_back({ nextId, handle, source != nullptr, group.port() });
        return nextId++;
    }
    void closeMulticastSocket(P2PGroupManager*, void*, int32_t socket) override { closed.push_back(socket); }
    void sendMulticast(P2PGroupManager*, void*, int32_t socket, const P2PAddress& to, const uint8_t* bytes,
        uint32_t length) override
    {
        // The bytes are copied and the clock is read during the call, so an entry stays valid
        // after the caller's buffer is gone.
        sent.push_back({ socket, to.port(), m_net.time, Bytes(bytes, bytes + length) });
    }
    std::vector<Opened> opened;
    std::vector<int32_t> closed;
    std::vector<Sent> sent;
    int32_t nextId = 100;

private:
    P2PTestNet& m_net;
};

// Every event of every handle it listens for, as text.
class P2PGroupRecorder : public P2PGroupListener {
public:
    void neighborConnected(P2PGroupHandle*, void*, const char* address, const char* peerId) override
    {
        events.push_back(std::string("connect ") + peerId);
        (void)address;
    }
    void neighborDisconnected(P2PGroupHandle*, void*, const char*, const char* peerId) override
    {
        events.push_back(std::string("disconnect ") + peerId);
    }
    void streamPublished(P2PGroupHandle*, void*, const char* name) override
    {
        events.push_back(std::string("published ") + name);
    }
    void streamUnpublished(P2PGroupHandle*, void*, const char* name) override
    {
        events.push_back(std::string("unpublished ") + name);
    }
    void streamStarted(P2PGroupHandle*, void*) override { events.push_back("started"); }
    void streamMessage(
        P2PGroupHandle*, void*, const uint8_t* bytes, uint32_t length, uint64_t, uint32_t) override
    {
        events.push_back("message " + std::string(bytes, bytes + length));
    }
    void postingReceived(P2PGroupHandle*, void*, const uint8_t*, uint32_t length) override
    {
        // Only the length is kept, so a test cannot tell two postings of equal size apart.
        events.push_back("posting " + std::to_string(length));
    }
    void routedMessageReceived(
        P2PGroupHandle*, void*, const char*, bool fromLocal, const uint8_t* bytes, uint32_t length) override
    {
        events.push_back(
            std::string(fromLocal ? "routed local " : "routed ") + std::string(bytes, bytes + length));
    }
    int count(const std::string& prefix) const
    {
        // The match is anchored at the start of the event: "connect" does not count "disconnect"
        // events, but "routed " counts the "routed local " ones as well. An empty prefix counts
        // everything.
        int n = 0;
        for (const std::string& event : events)
            n += event.compare(0, prefix.size(), prefix) == 0;
        return n;
    }
    std::vector<std::string> events;
};

// An instance on the test net with its group manager.
struct P2PGroupNode {
    P2PGroupNode(P2PTestNet& net, uint16_t port, P2PMulticastSocketHost* external = nullptr)
        : host(std::make_unique<P2PTestHost>(net, port))
        , sockets(net)
    {
        // The host is built in the initializer list, so its instance exists by now. When an
        // external socket host is given, the manager gets that one and the node's own sockets
        // record nothing.
        manager = new P2PGroupManager(&host->instance(), external ? external : &sockets, nullptr);
    }
    ~P2PGroupNode()
    {
        // The manager closes while the instance, sockets and listener still exist, then the
        // handles and the manager are released. The host is reset by hand because members are
        // destroyed in reverse order, which would otherwise take the listener and sockets away
        // before it.
        manager->close();
        for (P2PGroupHandle* handle : handles)
            handle->release();
        manager->release();
        host.reset();
    }
    P2PGroupHandle* join(const std::string& specifier, P2PGroupListener* to = nullptr)
    {
        // A null handle is returned to the test but not stored, since the destructor releases
        // every stored entry. The node keeps that reference, so a test must not release it as
        // well.
        P2PGroupHandle* handle = manager->join(specifier.c_str(), nullptr, to ? to : &listener);
        if (handle)
            handles.push_back(handle);
        return handle;
    }
    Bytes peerId() const
    {
        P2PBuffer id;
        // The id is decoded from hex to raw bytes, the form p2pAnnouncement puts on the wire.
        id.appendHexDecoded(host->crypto().peerIdHex());
        return Bytes(id.data(), id.data() + id.length());
    }

    std::unique_ptr<P2PTestHost> host;
    P2PRecordingSockets sockets;
    // Released once, in the destructor. The unique_ptr above makes the node non-copyable, so no
    // second node can release the same manager.
    P2PGroupManager* manager;
    P2PGroupRecorder listener;
    std::vector<P2PGroupHandle*> handles;
};

} // namespace p2p
