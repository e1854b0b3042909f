// net/p2p/group/fuzz/GroupFuzz.cpp: any text through the group specifier
// parser, and any bytes to a joined group's local-network receiver: as
// they come (almost always refused by the MAC), and sealed with the group's
// keys as another member would, so the option walk, the member
// introductions and the timer changes run on them; and the same bytes as
// the server's group control message.
#include "net/p2p/base/P2PAes.h"
#include "net/p2p/base/P2PHmacSha256.h"
#include "net/p2p/base/P2PSha256.h"
#include "net/p2p/group/P2PGroup.h"
#include "net/p2p/group/P2PGroupHandle.h"
#include "net/p2p/group/P2PGroupManager.h"
#include "net/p2p/group/P2PGroupSpec.h"
#include "net/p2p/group/P2PServerRelay.h"
#include "net/p2p/overlay/P2PGroupMessages.h"
#include "net/p2p/overlay/P2PGroupStream.h"
#include "net/p2p/overlay/P2POverlay.h"
#include "net/p2p/tests/P2PTestNet.h"
#include "runtime/gc/GCHeap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace p2p;

namespace {

// The group: routing, multicast streams and member updates, one address.
const char kCanonical[] = "G:010001010103011b";
const char kSpecifier[] = "G:010001010103011b00070aef0102031388";

class NoSockets : public P2PMulticastSocketHost {
public:
    int32_t openMulticastSocket(
        P2PGroupManager*, void*, const P2PAddress&, const P2PAddress*, int32_t handle) override
    {
        lastHandle = handle;
        return 1;
    }
    void closeMulticastSocket(P2PGroupManager*, void*, int32_t) override { }
    void sendMulticast(P2PGroupManager*, void*, int32_t, const P2PAddress&, const uint8_t*, uint32_t) override
    {
    }
    int32_t lastHandle = -1;
};

// A member per input: the library's storage lives in the runtime's heap,
// where a member kept between inputs would hide what it holds.
struct Member {
    ~Member()
    {
        manager->close();
        p2pRelease(handle);
        manager->release();
    }
    P2PTestNet net;
    P2PTestHost host { net, 42101 };
    NoSockets sockets;
    P2PGroupManager* manager = new P2PGroupManager(&host.instance(), &sockets, nullptr);
    P2PGroupListener listener;
    P2PGroupHandle* handle = manager->join(kSpecifier, nullptr, &listener);
};

std::vector<uint8_t> seal(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> plain(data, data + size);
    plain.resize((plain.size() + 15) / 16 * 16, 0);
    uint8_t d1[32];
    P2PSha256::digest(kCanonical, uint32_t(std::strlen(kCanonical)), d1);
    P2PAes cipher;
    cipher.setKey(d1, P2PAes::k128, false);
    std::vector<uint8_t> out(plain.size() + 8);
    uint8_t chain[16] = {};
    if (!plain.empty())
        cipher.encryptChained(chain, plain.data(), uint32_t(plain.size() / 16), out.data());
    uint8_t tag[32];
    P2PHmacSha256::mac(
        kCanonical, uint32_t(std::strlen(kCanonical)), out.data(), uint32_t(plain.size()), tag);
    std::memcpy(out.data() + plain.size(), tag, 8);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap::create(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    P2PGroupSpec spec;
    const bool valid = p2pParseGroupSpec(text.c_str(), &spec);
    if (valid != (p2pGroupSpecKind(text.c_str()) != 0))
        abort();
    if (valid
        && (spec.canonicalLength > std::strlen(text.c_str()) || spec.canonicalLength < 2 || spec.version > 2))
        abort();
    if (!valid && !spec.addresses.empty())
        abort();

    Member member;
    Member* m = &member;
    if (!m->handle)
        abort();
    P2PGroup* group = m->handle->group();
    // A stream the server described, known before the datagrams so that
    // their fragments for "s1" reach it.
    const uint8_t id[] = { 's', '1' };
    const uint8_t name[] = { 'l', 'i', 'v', 'e' };
    P2PBuffer described;
    if (!p2pWriteAnnouncement(id, sizeof id, name, sizeof name, P2PStreamParameters(), &described))
        abort();
    P2PGroupStream* stream = group->overlay()->streamFromDescriptor(described.data(), described.length());
    if (stream)
        stream->retain();
    const sockaddr_in from = p2pLoopback(43000);
    const sockaddr* source = reinterpret_cast<const sockaddr*>(&from);
    m->manager->receiveMulticast(data, uint32_t(size), source, m->sockets.lastHandle);
    if (size <= 8192) {
        const std::vector<uint8_t> sealed = seal(data, size);
        m->manager->receiveMulticast(sealed.data(), uint32_t(sealed.size()), source, m->sockets.lastHandle);
    }
    // The server's group control messages, and its stream data messages
    // to a relay of that stream (without a flow to answer on).
    group->flowListener().groupControlMessage(data, uint32_t(size));
    if (stream && !stream->isClosed()) {
        P2PServerRelay* relay = new P2PServerRelay(stream, nullptr);
        group->flowListener().relayMessage(relay, data, uint32_t(size));
        if (relay->fragmentsFromServer > 1)
            abort();
        relay->release();
    }
    p2pRelease(stream);
    // Descriptors from the local network stop at the bound limit, which
    // the server's stream counts toward.
    if (group->streamCount() > P2PGroup::kMaxLanStreams)
        abort();
    if (group->suppressCount() > P2PGroup::kSuppressAfterRequest
        || group->lanMemberCount() > P2PGroup::kLanMemberConnects)
        abort();
    // What the introductions started.
    m->net.advance(1000, 250);
    return 0;
}
