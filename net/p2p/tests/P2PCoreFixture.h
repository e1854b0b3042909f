// net/p2p/tests/P2PCoreFixture.h: a heap per test, a loopback net of
// instances, and helpers that open sessions and read what was sent.
#pragma once

#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/P2PWire.h"
#include "net/p2p/base/tests/P2PFixture.h"
#include "net/p2p/crypto/P2PSessionCrypto.h"
#include "net/p2p/tests/P2PTestNet.h"
#include "runtime/gc/FixedMalloc.h"

#include <vector>

namespace p2p {

using Bytes = std::vector<uint8_t>;

class P2PCoreFixture : public P2PFixture {
protected:
    static const sockaddr* raw(const sockaddr_in& address)
    {
        return reinterpret_cast<const sockaddr*>(&address);
    }

    // The discriminator naming a host by its peer identity.
    static Bytes identityOf(P2PTestHost& host)
    {
        uint8_t* bytes = nullptr;
        uint32_t length = 0;
        host.crypto().discriminatorForCertificate(host.crypto().ownCertificate(), &bytes, &length);
        Bytes identity(bytes, bytes + length);
        VHgc::libraryFreeHook(bytes);
        return identity;
    }
    // A flow from host to peer, by its identity at its address; the caller
    // releases it.
    static P2PSendFlow* openTo(
        P2PTestHost& host, P2PTestHost& peer, const P2PFlowDescriptor* metadata = nullptr)
    {
        const sockaddr_in to = peer.address();
        const sockaddr* list[] = { raw(to) };
        const Bytes identity = identityOf(peer);
        return host.instance().openFlowToEpd(
            list, 1, 0, identity.data(), uint32_t(identity.size()), metadata, 0, 1, nullptr);
    }
    static P2PSession* onlySession(P2PTestHost& host)
    {
        P2PInstance& instance = host.instance();
        const int32_t h = instance.nextSessionHandle(0);
        return h > 0 ? instance.sessionById(uint32_t(h)) : nullptr;
    }
    // The plaintext of a datagram under keys (null: the default key), from
    // its flags byte on; empty when it does not decrypt.
    static Bytes open(P2PCryptoAdapter& crypto, P2PSessionCrypto* keys, const Bytes& datagram)
    {
        if (datagram.size() < 4)
            return {};
        Bytes out(datagram.size());
        uint32_t length = 0;
        if (!crypto.decryptPacket(
                keys, datagram.data() + 4, uint32_t(datagram.size() - 4), out.data(), &length))
            return {};
        out.resize(length);
        return out;
    }
    // The first chunk's type and body of a plaintext.
    static bool firstChunk(const Bytes& plain, uint8_t* type, Bytes* body)
    {
        if (plain.empty())
            return false;
        uint32_t at = 1 + ((plain[0] & 0x08) ? 2 : 0) + ((plain[0] & 0x04) ? 2 : 0);
        P2PPacketReader reader;
        reader.reset(plain.data(), uint32_t(plain.size()), at);
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (!reader.nextChunk(type, &bytes, &length))
            return false;
        body->assign(bytes, bytes + length);
        return true;
    }
    // The datagrams host sent of a startup chunk type.
    static std::vector<Bytes> startupChunks(P2PTestHost& host, uint8_t type)
    {
        std::vector<Bytes> bodies;
        for (const P2PDatagram& datagram : host.sent) {
            uint8_t found = 0;
            Bytes body;
            if (firstChunk(open(host.crypto(), nullptr, datagram.bytes), &found, &body) && found == type)
                bodies.push_back(body);
        }
        return bodies;
    }
    // A datagram of chunks under keys (null: default) to session id, in
    // mode, built by an instance's own assembler.
    static Bytes packet(
        P2PInstance& sender, P2PSessionCrypto* keys, uint32_t id, uint8_t mode, const Bytes& chunks)
    {
        sender.beginPacket(P2PWireLimits::kStartupChunkRoom, mode == 3);
        sender.setPacketMode(mode);
        sender.appendRaw(chunks.data(), uint32_t(chunks.size()));
        if (!sender.finishPacket(keys, id))
            return {};
        return Bytes(sender.datagram(), sender.datagram() + sender.datagramLength());
    }
    static Bytes chunk(uint8_t type, const Bytes& body)
    {
        Bytes out { type, uint8_t(body.size() >> 8), uint8_t(body.size()) };
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    static void deliver(P2PTestHost& to, const P2PTestHost& from, const Bytes& datagram)
    {
        const sockaddr_in source = from.address();
        to.instance().receiveDatagram(
            datagram.data(), uint32_t(datagram.size()), raw(source), to.interfaceHandle());
    }

    P2PTestNet net;
};

} // namespace p2p
