// tools/p2p-peer/P2PPeerGroup.cpp
#include "tools/p2p-peer/P2PPeerGroup.h"

#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/base/P2PAddress.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/group/P2PGroupManager.h"
#include "net/p2p/group/P2PGroupSpec.h"
#include "net/p2p/overlay/P2PGroupStream.h"
#include "runtime/gc/FixedMalloc.h"
#include "tools/p2p-peer/P2PPeerHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace p2p {

namespace {

// Runs one node of a peer group in one of two modes, fixed by the constructor: straight on a
// P2POverlay, or through a P2PGroupManager whose groups reach a server over a flow opened here.
// The owner calls poll() repeatedly, and each call moves the work one step further: join or read
// neighbours, then post and publish. Overlay events and group handle events arrive as separate
// callbacks that write the same kinds of log lines. Both link callbacks meet in linked(), which
// sets m_linkedAt, and poll() sends nothing of its own until that is set. close() drops whatever
// the mode created.
std::string hex(const uint8_t* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Turns two digits at a time into one byte, so "0aff" gives 10 and 255. An odd last digit is left
// out, and an empty text gives no bytes. std::stoi throws when a pair doesn't start with a
// hexadecimal digit.
std::vector<uint8_t> unhex(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes.push_back(uint8_t(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Log text: printable bytes as they are, others as '.'.
std::string printable(const uint8_t* bytes, uint32_t length)
{
    std::string text;
    for (uint32_t i = 0; i < length; ++i)
        text += bytes[i] >= 0x20 && bytes[i] < 0x7f ? char(bytes[i]) : '.';
    return text;
}

} // namespace

// A non-empty specifier selects the server mode, and the overlay is then never created here.
// joined() tells the outcome: it stays false when the port is 0, the specifier isn't recognised,
// the flow can't be opened or the overlay can't be created.
P2PPeerGroup::P2PPeerGroup(P2PInstance* instance, const Settings& settings, FILE* log)
    : m_instance(instance)
    , m_settings(settings)
    , m_log(log)
{
    if (!settings.specifier.empty()) {
        if (!settings.server || !p2pGroupSpecKind(settings.specifier.c_str()))
            return;
        // The server flow the manager's groups open their channels on; the
        // join waits for its session.
        sockaddr_in server {};
        server.sin_family = AF_INET;
        server.sin_port = htons(uint16_t(settings.server));
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const sockaddr* list[] = { reinterpret_cast<const sockaddr*>(&server) };
        const std::vector<uint8_t> discriminator = P2PPeerHost::serverDiscriminator();
        m_serverFlow = instance->openFlowToEpd(
            list, 1, 0, discriminator.data(), uint32_t(discriminator.size()), nullptr, 0, 1, nullptr);
        // The manager exists only together with m_serverFlow. joinThroughServer() relies on this
        // pairing and uses the flow without a null check.
        if (m_serverFlow)
            m_manager = new P2PGroupManager(instance, nullptr, this);
        return;
    }
    const uint8_t* id = reinterpret_cast<const uint8_t*>(settings.group.data());
    m_overlay = P2POverlay::create(instance, id, uint32_t(settings.group.size()), nullptr, 0, this);
    if (!m_overlay)
        return;
    m_overlay->setKnownPeerExpiry(360000);
    // A negative first index means that no range was given. When a first index is set the last
    // must be set too: a last left at -1 would become the largest uint64_t in the cast.
    if (settings.haveFirst >= 0)
        m_overlay->updateHaveRanges(uint64_t(settings.haveFirst), uint64_t(settings.haveLast), true);
    if (settings.wantFirst >= 0)
        m_overlay->updateWantRanges(uint64_t(settings.wantFirst), uint64_t(settings.wantLast), true);
    line("joined " + settings.group);
}

P2PPeerGroup::~P2PPeerGroup()
{
    close();
}

// May be called more than once, as the destructor calls it again: each pointer is cleared after
// its release, so a second call finds nothing to do. The handle goes before the manager that made
// it, and the manager before the server flow it was given. Afterwards poll() returns early, since
// both m_manager and m_overlay are null.
void P2PPeerGroup::close()
{
    if (m_handle) {
        m_handle->close();
        m_handle->release();
        m_handle = nullptr;
    }
    if (m_manager) {
        m_manager->close();
        m_manager->release();
        m_manager = nullptr;
    }
    if (m_serverFlow) {
        m_serverFlow->close();
        m_serverFlow->release();
        m_serverFlow = nullptr;
    }
    if (!m_overlay)
        return;
    m_overlay->close();
    m_overlay->release();
    m_overlay = nullptr;
}

std::string P2PPeerGroup::peerIdHex() const
{
    P2PCryptoAdapter* crypto = m_instance->crypto();
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!crypto->discriminatorForCertificate(crypto->ownCertificate(), &bytes, &length) || !bytes)
        return std::string();
    const std::string text = hex(bytes, length);
    // The adapter hands over the buffer, so it is freed here, after hex() has copied its content
    // into text.
    VHgc::libraryFreeHook(bytes);
    return text;
}

// Flushes after each line, so that whoever follows the log sees an event as soon as it happens.
// Without a log the call does nothing.
void P2PPeerGroup::line(const std::string& text)
{
    if (!m_log)
        return;
    fprintf(m_log, "group %s\n", text.c_str());
    fflush(m_log);
}

// Runs on every poll() in server mode. Until the server flow has an open session it returns
// without joining; once m_handle is set the join is skipped and only the delayed post remains.
void P2PPeerGroup::joinThroughServer(uint64_t now)
{
    if (!m_handle) {
        if (!m_serverFlow->session() || !m_serverFlow->session()->isOpen())
            return;
        m_manager->setServerFlow(m_serverFlow);
        m_handle = m_manager->join(m_settings.specifier.c_str(), nullptr, this);
        line(m_handle ? "joined " + m_settings.specifier : "join refused");
        if (!m_handle) {
            m_manager->close();
            return;
        }
    }
    // m_linkedAt is 0 until the first link. With a link at 5000 the post goes out at the first
    // poll() whose now is 8000 or more, so now must come from the same clock as m_instance->now().
    if (m_linkedAt && now >= m_linkedAt + 3000 && !m_posted && !m_settings.post.empty()) {
        m_posted = true;
        // As a player posts a text: marker 2, its length in two bytes, its
        // bytes.
        const std::string& text = m_settings.post;
        // The length goes high byte first: a text of 300 bytes starts with 2, 1, 44. Two bytes can
        // express lengths up to 65535.
        std::vector<uint8_t> message = { 2, uint8_t(text.size() >> 8), uint8_t(text.size()) };
        message.insert(message.end(), text.begin(), text.end());
        m_handle->post(message.data(), uint32_t(message.size()), false);
    }
}

void P2PPeerGroup::poll(uint64_t now)
{
    if (m_manager) {
        joinThroughServer(now);
        return;
    }
    if (!m_overlay)
        return;
    // A file that can't be opened yet is tried again at the next poll(). Once it opens it is read
    // a single time, so it must be complete when it appears: lines added later aren't seen.
    // Reading stops at the first entry that isn't an id followed by a number.
    if (!m_neighboursRead && !m_settings.neighboursFile.empty()) {
        std::ifstream in(m_settings.neighboursFile);
        std::string id;
        int port = 0;
        if (in.good()) {
            m_neighboursRead = true;
            while (in >> id >> port) {
                sockaddr_in address {};
                address.sin_family = AF_INET;
                address.sin_port = htons(uint16_t(port));
                address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                P2PAddress* candidate = new P2PAddress();
                candidate->setFromSocketAddress(reinterpret_cast<const sockaddr*>(&address));
                const std::vector<uint8_t> peer = unhex(id);
                m_overlay->addKnownPeer(
                    peer.data(), uint32_t(peer.size()), { candidate }, P2POverlay::kNeighbourPeer);
                // Gives up the reference that came with new, once the overlay has been handed the
                // address.
                candidate->release();
            }
        }
    }
    // What this node sends waits until its links have had time to settle.
    if (!m_linkedAt || now < m_linkedAt + 3000)
        return;
    if (!m_posted && !m_settings.post.empty()) {
        // Set before the call, so the text is posted at most once whatever post() returns.
        m_posted = true;
        m_overlay->post(reinterpret_cast<const uint8_t*>(m_settings.post.data()),
            uint32_t(m_settings.post.size()), false);
    }
    // A count of 0 means no stream. If creation yields null, the next poll() tries again.
    if (m_settings.streamCount && !m_stream) {
        const uint8_t* name = reinterpret_cast<const uint8_t*>(m_settings.streamName.data());
        m_stream = m_overlay->createPublisherStream(name, uint32_t(m_settings.streamName.size()));
    }
    // Setting m_lastPublish to now ends the loop after one message, so a poll() sends at most one
    // and they lie at least 20 apart: after one at 8000 the next waits for 8020. When publish()
    // fails, neither the count nor the time moves, and the same message is tried again at the next
    // poll().
    while (m_stream && m_published < m_settings.streamCount && now >= m_lastPublish + 20) {
        const std::string message = m_settings.streamName + "-" + std::to_string(m_published);
        if (!m_stream->publish(reinterpret_cast<const uint8_t*>(message.data()), uint32_t(message.size())))
            break;
        ++m_published;
        m_lastPublish = now;
        if (m_published == m_settings.streamCount) {
            line("published " + std::to_string(m_published));
            m_stream->unpublish();
        }
    }
}

void P2PPeerGroup::onNeighborConnected(P2POverlay* overlay, const P2PRingPosition&, const P2PBytes&)
{
    linked(overlay);
}

void P2PPeerGroup::neighborConnected(P2PGroupHandle* handle, void*, const char*, const char*)
{
    linked(handle->overlay());
}

void P2PPeerGroup::neighborDisconnected(P2PGroupHandle*, void*, const char*, const char*)
{
    line("neighbour-disconnected");
}

void P2PPeerGroup::postingReceived(P2PGroupHandle*, void*, const uint8_t* bytes, uint32_t length)
{
    line("posting " + std::to_string(length) + " " + printable(bytes, length));
}

void P2PPeerGroup::streamPublished(P2PGroupHandle* handle, void*, const char* name)
{
    line("stream-announced " + std::string(name));
    // Only one stream is played. m_playing takes the result of play(), so if that fails the next
    // announcement gets its chance.
    if (m_playing)
        return;
    m_playing = handle->play(reinterpret_cast<const uint8_t*>(name), uint32_t(strlen(name)));
}

void P2PPeerGroup::streamMessage(
    P2PGroupHandle*, void*, const uint8_t* bytes, uint32_t length, uint64_t firstFragment, uint32_t)
{
    line("stream-message " + std::to_string(firstFragment) + " " + printable(bytes, length));
}

void P2PPeerGroup::linked(P2POverlay* overlay)
{
    // Keeps the time of the first link; later links don't restart the wait. A clock reading of 0
    // is stored as 1, because 0 stands for "not linked".
    if (!m_linkedAt)
        m_linkedAt = m_instance->now() ? m_instance->now() : 1;
    line("neighbour-connected");
    std::ostringstream members;
    members << "members " << (overlay ? overlay->estimatedMemberCount() : 0.0);
    line(members.str());
}

void P2PPeerGroup::onNeighborDisconnected(P2POverlay*, const P2PRingPosition&, const P2PBytes&)
{
    line("neighbour-disconnected");
}

bool P2PPeerGroup::onPosting(P2POverlay* overlay, const uint8_t* bytes, uint32_t length)
{
    line("posting " + std::to_string(length) + " " + printable(bytes, length));
    // Only adds the log line; the answer is left to the base class.
    return P2POverlayListener::onPosting(overlay, bytes, length);
}

void P2PPeerGroup::onObjectRequest(P2POverlay* overlay, uint64_t index, int32_t request)
{
    // The content is made from the index, so any request can be answered without storing objects:
    // index 7 gives the 8 bytes "object-7".
    const std::string object = "object-" + std::to_string(index);
    overlay->writeRequestedObject(
        request, reinterpret_cast<const uint8_t*>(object.data()), uint32_t(object.size()));
}

bool P2PPeerGroup::onObjectReceived(P2POverlay*, uint64_t index, const uint8_t* bytes, uint32_t length)
{
    line("object " + std::to_string(index) + " " + printable(bytes, length));
    return true;
}

void P2PPeerGroup::onStreamAnnounced(P2POverlay*, P2PGroupStream* stream)
{
    line("stream-announced " + printable(stream->name().data(), uint32_t(stream->name().size())));
    // Opens each announced stream, unlike streamPublished(), which stops at the first. The cast is
    // unchecked and requires that an announced stream is a receiver.
    static_cast<P2PGroupStreamReceiver*>(stream)->open(nullptr, P2PGroupStreamReceiver::kInOrder);
}

void P2PPeerGroup::onStreamData(
    P2POverlay*, P2PGroupStream*, const uint8_t* bytes, uint32_t length, uint64_t firstNumber, uint32_t)
{
    line("stream-message " + std::to_string(firstNumber) + " " + printable(bytes, length));
}

void P2PPeerGroup::onStreamNotice(P2POverlay*, P2PGroupStream*, bool timedOut)
{
    line(timedOut ? "stream-silent" : "stream-ended");
}

} // namespace p2p
