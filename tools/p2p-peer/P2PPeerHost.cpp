// tools/p2p-peer/P2PPeerHost.cpp
#include "tools/p2p-peer/P2PPeerHost.h"

#include "tools/p2p-peer/P2PPeerCommands.h"

#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/P2PWire.h"
#include "net/p2p/base/P2PFlowDescriptor.h"
#include "net/p2p/base/P2PVarint.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

namespace p2p {

namespace {

// Drives a P2PInstance from a single thread: the instance calls back into the host to queue work,
// ask for a chance to send and emit datagrams, and turn() serves those requests in a fixed order.
// Incoming datagrams go from the socket to the instance, which reports flows and messages to
// P2PPeerDelegate; that one logs them and passes them on to the commands object. Outgoing ones
// pass through sendDatagram(), where loss, reordering and repetition are simulated. Logging
// decrypts its own copy of each datagram and leaves the traffic as it is.
const char* chunkName(uint8_t type)
{
    switch (type) {
    case P2PChunk::kInitiatorHello:
        return "initiator hello";
    case P2PChunk::kResponderHello:
        return "responder hello";
    case P2PChunk::kRedirect:
        return "redirect";
    case P2PChunk::kInitiatorKeying:
        return "initiator keying";
    case P2PChunk::kResponderKeying:
        return "responder keying";
    case P2PChunk::kCookieChange:
        return "cookie change";
    case P2PChunk::kForwardedHello:
        return "forwarded hello";
    case P2PChunk::kPing:
        return "ping";
    case P2PChunk::kPingReply:
        return "ping reply";
    case P2PChunk::kCloseRequest:
        return "close request";
    case P2PChunk::kCloseAcknowledgement:
        return "close acknowledgement";
    case P2PChunk::kUserData:
        return "user data";
    case P2PChunk::kNextUserData:
        return "next user data";
    case P2PChunk::kBitmapAcknowledgement:
        return "bitmap acknowledgement";
    case P2PChunk::kRangeAcknowledgement:
        return "range acknowledgement";
    case P2PChunk::kBufferProbe:
        return "buffer probe";
    case P2PChunk::kFlowException:
        return "flow exception";
    default:
        return nullptr;
    }
}

std::string text(const sockaddr_in& address)
{
    char buffer[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, buffer, sizeof buffer);
    return std::string(buffer) + ":" + std::to_string(ntohs(address.sin_port));
}

} // namespace

// The order of the checks matters. Refusal comes first, so a refused control flow never reaches
// m_groupFlows. Flows of kind kConnection and flows without metadata aren't offered there but
// accepted directly; the others are accepted here only if m_groupFlows is unset or declines them.
void P2PPeerDelegate::onIncomingFlow(P2PRecvFlow* flow)
{
    const P2PFlowDescriptor* metadata = flow->metadata();
    if (m_refuseGroupControl && metadata && metadata->kind() == P2PFlowDescriptor::kGroupControl) {
        if (m_log)
            fprintf(m_log, "control flow GC refused\n");
        return;
    }
    if (m_groupFlows && metadata && metadata->kind() != P2PFlowDescriptor::kConnection && m_groupFlows(flow))
        return;
    flow->accept(kCapacity, nullptr, P2PRecvFlow::kInOrder);
    if (m_log)
        fprintf(m_log, "flow %llu\n", static_cast<unsigned long long>(flow->peerFlowId()));
    if (m_commands)
        m_commands->onFlowOpened(flow);
}

void P2PPeerDelegate::onFlowMessage(
    P2PRecvFlow* flow, void*, const uint8_t* bytes, uint32_t length, uint64_t firstSequence, uint32_t)
{
    // Counts with or without a log, as messages() reports it.
    ++m_messages;
    if (m_log)
        fprintf(m_log, "message %llu %u %08x\n", static_cast<unsigned long long>(firstSequence), length,
            hash(bytes, length));
    if (m_commands)
        m_commands->onMessage(flow, bytes, length);
}

void P2PPeerDelegate::onRecvFlowEnded(P2PRecvFlow* flow, void*, bool aborted)
{
    if (m_log)
        fprintf(m_log, "flow ended%s\n", aborted ? " aborted" : "");
    if (m_commands)
        m_commands->onFlowEnded(flow);
}

void P2PPeerDelegate::onHelloForOtherEndpoint(const uint8_t* discriminator, uint32_t discriminatorLength,
    const uint8_t* tag, uint32_t tagLength, const sockaddr* address, int32_t)
{
    if (m_commands)
        m_commands->onHelloForOther(discriminator, discriminatorLength, tag, tagLength, address);
}

// The xor comes before the multiplication, which is what makes it FNV-1a, and the product wraps at
// 32 bits. The single byte "a" gives e40c292c; an empty message gives the start value, 811c9dc5.
uint32_t P2PPeerDelegate::hash(const uint8_t* bytes, uint32_t length)
{
    uint32_t h = 2166136261u;
    for (uint32_t i = 0; i < length; ++i)
        h = (h ^ bytes[i]) * 16777619u;
    return h;
}

// The instance receives pointers to the delegate, the crypto adapter and the codec, so they have
// to exist before it and outlive it. The commands need the instance, which is why the delegate
// learns of them last.
P2PPeerHost::P2PPeerHost(int adapterMode, FILE* log)
    : m_log(log)
    , m_crypto(new P2PCryptoAdapter(adapterMode, "p2p-peer", nullptr))
    , m_delegate(log)
{
    m_random.setSeed(1);
    m_instance = std::make_unique<P2PInstance>(this, &m_delegate, m_crypto, &m_codec);
    m_interface = m_instance->addInterface(1);
    m_commands = std::make_unique<P2PPeerCommands>(m_instance.get(), log);
    m_delegate.setCommands(m_commands.get());
}

P2PPeerHost::~P2PPeerHost()
{
    // The return flows go before the instance that made them.
    m_delegate.setCommands(nullptr);
    m_commands.reset();
    m_instance.reset();
    // Drops the host's own reference to the adapter only after the instance that was using it is
    // gone.
    p2pRelease(m_crypto);
    if (m_socket >= 0)
        ::close(m_socket);
}

std::string P2PPeerHost::peerIdHex() const
{
    const char* text = m_crypto->isValid() ? m_crypto->peerIdHex() : nullptr;
    return text ? text : "";
}

// Builds the bytes afresh on each call from fixed ancillary data, so a client and a server get the
// same result without exchanging anything. They are copied out because the buffer is local.
std::vector<uint8_t> P2PPeerHost::serverDiscriminator()
{
    P2PEndpointDiscriminator* discriminator = new P2PEndpointDiscriminator;
    const uint8_t data[1] = { 1 };
    discriminator->setAncillaryData(data, 1);
    P2PBuffer bytes;
    discriminator->encode(&bytes);
    discriminator->release();
    return std::vector<uint8_t>(bytes.data(), bytes.data() + bytes.length());
}

bool P2PPeerHost::bind(uint16_t port)
{
    // Must be non-blocking: turn() reads until recvfrom() fails, and on a blocking socket it would
    // hang there once the queue is empty. If the bind fails, the descriptor stays in m_socket for
    // the destructor to close.
    m_socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (m_socket < 0)
        return false;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// Asks the socket itself, so after bind(0) it gives the port the system picked. Returns 0 when
// there is no socket or the query fails.
uint16_t P2PPeerHost::port() const
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    if (m_socket < 0 || getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

void P2PPeerHost::setLossy(uint32_t seed, uint32_t dropPercent)
{
    m_lossy = true;
    // Capped at 80 to leave room for the two bands of ten that sendDatagram() places above the
    // drop share: at 80, draws 80 to 89 hold and 90 to 99 repeat.
    m_dropPercent = dropPercent < 80 ? dropPercent : 80;
    // A minimal-standard generator multiplies its state, so a seed of 0 would yield 0 for ever; 1
    // takes its place.
    m_random.setSeed(seed ? seed : 1);
}

uint64_t P2PPeerHost::now()
{
    timespec time {};
    clock_gettime(CLOCK_MONOTONIC, &time);
    // Whole milliseconds: 12 s and 345678901 ns give 12345. The monotonic clock doesn't jump when
    // the system time is set.
    return uint64_t(time.tv_sec) * 1000 + uint64_t(time.tv_nsec) / 1000000;
}

void P2PPeerHost::postWork(int32_t kind, P2PObject* item, P2PSession*)
{
    // Only queued here. turn() completes it later, so the instance isn't re-entered from within
    // its own call.
    m_work.push_back({ kind, item });
}

void P2PPeerHost::requestSendOpportunity(int32_t)
{
    m_wantsSend = true;
}

void P2PPeerHost::transmit(const uint8_t* bytes, uint32_t length, const sockaddr_in& to)
{
    sendto(m_socket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void P2PPeerHost::sendDatagram(
    const uint8_t* bytes, uint32_t length, const sockaddr* address, uint32_t addressLength, int32_t)
{
    if (addressLength < sizeof(sockaddr_in) || address->sa_family != AF_INET)
        return;
    sockaddr_in to;
    // Copied out instead of read through a cast, so the caller's address needs no particular
    // alignment.
    std::memcpy(&to, address, sizeof to);
    // Logged before the draw, so a datagram that is then dropped or held still has its "send"
    // lines.
    logChunks("send", bytes, length, to, true);
    if (!m_lossy) {
        transmit(bytes, length, to);
        return;
    }
    // One draw from 0 to 99 decides everything. With a drop share of 20, 0 to 19 drop, 20 to 29
    // hold, 30 to 39 send twice and 40 to 99 send once.
    const uint32_t draw = m_random.next() % 100;
    if (draw < m_dropPercent) {
        if (m_log)
            fprintf(m_log, "drop %s\n", text(to).c_str());
        return;
    }
    // There is room for one held datagram. While it is taken, a draw in the hold band sends
    // normally, and that send also lets the held one go.
    const bool hold = draw < m_dropPercent + 10 && m_heldBack.empty();
    if (hold) {
        if (m_log)
            fprintf(m_log, "hold %s\n", text(to).c_str());
        // Keeps a copy, because the datagram leaves after this call has returned.
        m_heldBack.assign(bytes, bytes + length);
        m_heldTo = to;
        return;
    }
    transmit(bytes, length, to);
    if (draw >= m_dropPercent + 10 && draw < m_dropPercent + 20) {
        if (m_log)
            fprintf(m_log, "repeat %s\n", text(to).c_str());
        transmit(bytes, length, to);
    }
    // What was held back goes after this one: the two arrive reordered.
    if (!m_heldBack.empty()) {
        transmit(m_heldBack.data(), uint32_t(m_heldBack.size()), m_heldTo);
        m_heldBack.clear();
    }
}

void P2PPeerHost::logChunks(
    const char* direction, const uint8_t* datagram, uint32_t length, const sockaddr_in& peer, bool sending)
{
    // The packet proper starts after the first four bytes, so anything shorter has nothing to
    // decrypt.
    if (!m_log || length < 4)
        return;
    // Startup packets are under the default key; session packets under the
    // keys of the session at that address (sending) or of that id.
    std::vector<uint8_t> plain(length);
    uint32_t plainLength = 0;
    bool opened = m_crypto->decryptPacket(nullptr, datagram + 4, length - 4, plain.data(), &plainLength);
    if (!opened) {
        P2PAddress address;
        address.setFromSocketAddress(reinterpret_cast<const sockaddr*>(&peer));
        // An incoming datagram leads to its session through the id that p2pScrambleWords()
        // recovers from it; an outgoing one is matched by its destination address. Only a session
        // marked kKeyed is tried with its own keys.
        P2PSession* session = sending ? m_instance->sessionByAddress(&address)
                                      : m_instance->sessionById(p2pScrambleWords(datagram, length));
        if (session && (session->flags() & P2PSession::kKeyed))
            opened = m_crypto->decryptPacket(
                session->keys(), datagram + 4, length - 4, plain.data(), &plainLength);
    }
    if (!opened || !plainLength)
        return;
    const uint8_t flags = plain[0];
    // Finds the first chunk: one flags byte, then two more bytes for each of the bits 0x08 and
    // 0x04 that is set. Flags of 0x0c give 5, flags of 0 give 1.
    const uint32_t start = 1 + ((flags & 0x08) ? 2 : 0) + ((flags & 0x04) ? 2 : 0);
    if (start > plainLength)
        return;
    P2PPacketReader reader;
    reader.reset(plain.data(), plainLength, start);
    uint8_t type = 0;
    const uint8_t* body = nullptr;
    uint32_t bodyLength = 0;
    while (reader.nextChunk(&type, &body, &bodyLength)) {
        if (const char* name = chunkName(type))
            fprintf(m_log, "%s %s %s\n", direction, name, text(peer).c_str());
        else
            fprintf(m_log, "%s chunk 0x%02x %s\n", direction, type, text(peer).c_str());
    }
}

// Compares the sessions open now with those in m_open from the previous turn. A new id is logged
// on its own line, while closing shows only as a lower total: going from 3 to 2 logs "sessions
// open 2".
void P2PPeerHost::logSessions()
{
    std::set<uint32_t> open;
    for (int32_t h = m_instance->nextSessionHandle(0); h > 0; h = m_instance->nextSessionHandle(h)) {
        P2PSession* session = m_instance->sessionById(uint32_t(h));
        if (session->isOpen())
            open.insert(session->id());
        if (session->isOpen() && !m_open.count(session->id()) && m_log) {
            sockaddr_in address {};
            uint32_t length = sizeof address;
            session->address().copySocketAddress(&address, &length);
            fprintf(m_log, "session open %s %s\n", session->isInitiator() ? "initiator" : "responder",
                text(address).c_str());
        }
    }
    if (m_log && open.size() < m_open.size())
        fprintf(m_log, "sessions open %zu\n", open.size());
    // Updated without a log too, since openSessions() counts from it.
    m_open = open;
}

void P2PPeerHost::turn(int waitMs)
{
    pollfd poller { m_socket, POLLIN, 0 };
    // Returns as soon as a datagram is there, so waitMs is only the upper limit.
    poll(&poller, 1, waitMs);
    // Larger than any UDP payload over IPv4, so no datagram is cut short.
    uint8_t buffer[65536];
    for (;;) {
        sockaddr_in from {};
        socklen_t fromLength = sizeof from;
        const ssize_t got
            = recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0)
            break;
        logChunks("recv", buffer, uint32_t(got), from, false);
        m_instance->receiveDatagram(buffer, uint32_t(got), reinterpret_cast<sockaddr*>(&from), m_interface);
    }
    while (!m_work.empty()) {
        const Work next = m_work.front();
        // Taken off the queue before it is completed: completing an item may post further work,
        // which this same loop then picks up.
        m_work.pop_front();
        m_instance->completeWork(next.kind, next.item);
    }
    // Runs after the work and before sending, so that what timers want sent can still leave in
    // this turn.
    m_instance->runTimers();
    while (m_wantsSend) {
        // Cleared before the sending starts. A request raised while sending sets it again and
        // brings another round; clearing it afterwards would lose that request.
        m_wantsSend = false;
        while (m_instance->sendOpportunity(m_interface)) { }
    }
    // A datagram held back goes at the end of the turn at the latest: it
    // is reordered, not lost, when nothing else follows it.
    if (!m_heldBack.empty()) {
        transmit(m_heldBack.data(), uint32_t(m_heldBack.size()), m_heldTo);
        m_heldBack.clear();
    }
    // Comes last, so that it sees the sessions opened or closed by everything this turn did.
    logSessions();
    if (m_log)
        fflush(m_log);
}

} // namespace p2p
