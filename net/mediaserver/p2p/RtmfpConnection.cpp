// net/mediaserver/p2p/RtmfpConnection.cpp
#include "net/mediaserver/p2p/RtmfpConnection.h"

#include "net/mediaserver/p2p/BytesToHex.h"
#include "net/mediaserver/p2p/RtmfpAddresses.h"
#include "net/mediaserver/p2p/RtmfpRandomSource.h"
#include "net/p2p/P2PInstance.h"
#include "net/p2p/P2PRecvFlow.h"
#include "net/p2p/P2PSendFlow.h"
#include "net/p2p/P2PSession.h"
#include "net/p2p/crypto/P2PCertificate.h"
#include "net/p2p/crypto/P2PCryptoAdapter.h"
#include "net/p2p/crypto/P2PEndpointDiscriminator.h"
#include "net/p2p/group/P2PFlowSync.h"
#include "net/p2p/group/P2PGroupManager.h"
#include "net/p2p/group/P2PUdpMulticastSockets.h"
#include "platform/ios/ElapsedMillis.h"
#include "platform/ios/services/LocalAddresses.h"

#include <netdb.h>
#include <netinet/in.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace p2p;

namespace {

// Poll-set positions: the fixed entries, then the multicast sockets.
enum PollPosition : size_t {
    // Positions count from 1 in the order in which the constructor fills the poll set, so the two
    // must change together. run() has no branch for 0 and goes straight on to its timers.
    kClosePosition = 1,
    // Positions 2 to 4 are the three sockets; subtracting this value gives the index into
    // m_socket.
    kFirstSocketPosition = 2,
    kLastSocketPosition = 4,
    kCommandPosition = 5,
    kFlushPosition = 6,
    kSyncPosition = 7,
    // Multicast descriptors come and go while the loop runs. Being added after the fixed entries,
    // they do not shift the positions above.
    kFirstMulticastPosition = 8,
};

// Which of the fixed sockets an interface kind names (1, 2, 3), or -1.
int socketIndexOf(int32_t kind)
{
    // This is the inverse of the i + 1 that connect() passes to addInterface: kind 1 is the IPv4
    // socket, 2 the IPv6 one and 3 the relay's.
    return kind >= 1 && kind <= 3 ? kind - 1 : -1;
}

} // namespace

// The random source is handed to the crypto adapter, so it has to exist first; the destructor lets
// go of the two in the opposite order.
RtmfpConnection::RtmfpConnection()
    : m_random(new RtmfpRandomSource)
    , m_crypto(new P2PCryptoAdapter(1, nullptr, m_random))
{
    // A socket not open yet stays in its place without a descriptor.
    m_poll.addPipe(m_pipes[kClosePipe]);
    // The sockets go in between the close pipe and the command pipe, which gives them positions 2
    // to 4 whether or not they are open.
    for (UdpSocket& socket : m_socket)
        m_poll.addSocket(&socket);
    m_poll.addPipe(m_pipes[kCommandPipe]);
    m_poll.addPipe(m_pipes[kFlushPipe]);
    m_poll.addPipe(m_pipes[kSyncPipe]);
    if (m_crypto->isValid())
        m_nearId = m_crypto->peerIdHex();
}

RtmfpConnection::~RtmfpConnection()
{
    // The library instance was built on m_crypto, so it goes before the adapter. After a finished
    // run() this call finds the members already empty and does nothing more.
    releaseLibrary();
    p2pRelease(m_crypto);
    m_crypto = nullptr;
    p2pRelease(m_random);
    m_random = nullptr;
}

// Has to come before connect(), which reads the multicast interface from the settings and may call
// the owner at once. The owner is kept as a plain pointer, so it must outlive its use here; a null
// owner simply gets no notices.
void RtmfpConnection::attach(RtmfpConnectionOwner* owner, const Settings& settings)
{
    m_owner = owner;
    m_settings = settings;
}

// Opens and binds one socket, and may be repeated: an open socket is left as it is. A failed bind
// closes the socket again, so isOpen() alone tells later code whether the family can be used.
bool RtmfpConnection::openSocket(int index, int family)
{
    UdpSocket& socket = m_socket[index];
    if (socket.isOpen())
        return true;
    if (!socket.open(family))
        return false;
    // The IPv6 socket takes IPv6 alone: IPv4 peers reach the IPv4 one.
    if (family == AF_INET6) {
        const int only = 1;
        // The option has to be set before the bind, as it decides which addresses the bind claims.
        setsockopt(socket.handle(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    SocketAddress any;
    any.setWildcard(family);
    if (!socket.bind(any)) {
        socket.close();
        return false;
    }
    return true;
}

uint16_t RtmfpConnection::localPort(int family) const
{
    return m_socket[family == AF_INET ? 0 : 1].localPort();
}

// Prepares everything run() works on and must come before it, as the loop uses m_instance without
// a test. Calling it while open changes nothing and answers true. After a failure the sockets and
// the instance stay, and the next call reuses them.
bool RtmfpConnection::connect(const std::string& host, uint16_t port, const std::string& url)
{
    if (state() == kOpen)
        return true;
    // The thread that connects is recorded as the I/O thread, so run() belongs on the same one.
    // streamCanSend() compares against this id.
    m_ioThread.store(std::this_thread::get_id(), std::memory_order_release);
    // Only the bare scheme, in upper or lower case, means no server: "rtmfp:" has 6 characters and
    // matches, while a URL with a host after it is longer and does not.
    m_serverless = url.size() == 6 && strncasecmp(url.c_str(), "rtmfp:", 6) == 0;
    m_host = host;
    m_port = port;
    m_url = url;
    // Either family may fail to open without ending the connect; the loop below registers an
    // interface only for a socket that did open.
    openSocket(0, AF_INET);
    openSocket(1, AF_INET6);
    if (!m_crypto->isValid())
        return false;
    if (!m_instance)
        m_instance = new P2PInstance(this, this, m_crypto, &m_codec);
    m_nearId = m_crypto->peerIdHex();
    // The kind is the socket index plus one, and the library hands it back in sendDatagram(). The
    // handle test keeps a repeated connect from adding an interface twice.
    for (int i = 0; i < 2; ++i)
        if (m_socket[i].isOpen() && !m_interface[i])
            m_interface[i] = m_instance->addInterface(i + 1);

    // A relay is used only once its name resolves; a name that does not
    // leaves the connection working without one.
    openTurn();

    m_instance->setGiveUpTime(kSessionIdleTimeout);
    m_instance->setKeepaliveInterval(kSessionKeepalive);
    openGroups();

    if (m_serverless) {
        // Without a server there is no server flow whose first writable notice would set this, so
        // notifyWritable() is enabled here.
        m_writeNotify = true;
        // The state is stored before the owner is told, so a handler that uses the connection at
        // once finds it open.
        m_state.store(kOpen, std::memory_order_release);
        onNetConnectionConnected();
        if (m_owner)
            m_owner->onRtmfpStatus("NetConnection.Connect.Success", "status");
        return true;
    }
    if (!openServerFlow())
        return false;
    m_state.store(kOpen, std::memory_order_release);
    return true;
}

// Looks the server up and opens the control flow to it. The lookup blocks the calling thread.
// False means the name gave no usable candidate or the library refused the flow, and m_serverFlow
// stays null.
bool RtmfpConnection::openServerFlow()
{
    if (m_serverFlow)
        return true;
    addrinfo hints {};
    // Naming one socket type keeps getaddrinfo from listing the same address once for each type.
    // The family is left open, so both IPv4 and IPv6 answers come back.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* results = nullptr;
    if (getaddrinfo(m_host.c_str(), std::to_string(m_port).c_str(), &hints, &results) != 0 || !results)
        return false;
    std::vector<sockaddr_storage> candidates = rtmfpServerCandidates(results);
    // The candidates are copies, so the list can be freed before they are used.
    freeaddrinfo(results);
    m_candidateCount = uint32_t(candidates.size());
    if (candidates.empty())
        return false;
    // These pointers lead into candidates, which must neither grow nor go away before openFlow()
    // has returned.
    std::vector<const sockaddr*> pointers;
    for (const sockaddr_storage& candidate : candidates)
        pointers.push_back(reinterpret_cast<const sockaddr*>(&candidate));
    P2PEndpointDiscriminator discriminator;
    discriminator.setAncillaryData(reinterpret_cast<const uint8_t*>(m_url.data()), uint32_t(m_url.size()));
    // The second argument is the stream id, and 0 marks the connection's own flow.
    // onIncomingFlow() looks for the same 0 in the flow the server answers on.
    P2PFlowDescriptor* metadata = P2PFlowDescriptor::connection(1, 0);
    const RtmfpClassFlowSettings settings = rtmfpClassFlowSettings(kRtmfpData, true);
    // The library's limit is a byte count: "unlimited" (0 in the class
    // table) is the largest one, else the flow could never send.
    const uint32_t limit = settings.sendBufferLimit ? settings.sendBufferLimit : UINT32_MAX;
    P2PSendFlow* flow = m_instance->openFlow(pointers.data(), uint32_t(pointers.size()), 0, &discriminator,
        metadata, limit, settings.priority, nullptr);
    // Our reference to the descriptor is dropped before the null test, so success and failure both
    // release it.
    p2pRelease(metadata);
    if (!flow)
        return false;
    // The library's reference is the flow list's. The first writable
    // notice tells that the server's session opened.
    flow->wantWritableNotices(true);
    m_serverFlow = flow;
    // Placed at the front, the server's flow is the first that flushFlows() offers a chance to
    // send.
    m_flows.push_front(flow);
    return true;
}

// The answer matters to close() and callOnIoThread(), which must not wait for a loop that was
// never woken.
bool RtmfpConnection::wake(Pipe pipe)
{
    // Never blocks: this thread also wakes itself for the library's work.
    return m_pipes[pipe].signal();
}

// Brings the poll set in line with the multicast sockets open now. With no multicast object the
// list is empty, so the old descriptors are taken out; releaseLibrary() relies on that.
void RtmfpConnection::pollMulticastSockets()
{
    std::vector<int> open;
    if (m_multicast)
        open = m_multicast->descriptors();
    if (open == m_polledMulticast)
        return;
    for (int descriptor : m_polledMulticast)
        m_poll.removeDescriptor(descriptor);
    for (int descriptor : open)
        m_poll.addDescriptor(descriptor);
    m_polledMulticast = std::move(open);
}

// The I/O loop: each turn handles at most one ready entry, then runs the timers, offers pending
// writes and publishes which flows are blocked. It goes on through kClosing, so the library can
// finish its close, and ends at kClosed. The library is released on this thread before anyone
// waiting in close() is let go.
int RtmfpConnection::run()
{
    int result = 0;
    while (state() != kClosed) {
        const bool writing = m_wantsWrite[0] || m_wantsWrite[1];
        const uint32_t wait = writing ? 0 : m_instance->setTimerNotifications(true);
        // The first ready entry in poll-set order is handled; a pipe's
        // byte is drained by the wait.
        pollMulticastSockets();
        bool failed = false;
        const size_t ready = m_poll.wait(int32_t(wait), failed);
        if (failed) {
            beginClosing();
            result = -1;
        } else if (ready == kClosePosition) {
            beginClosing();
        } else if (ready >= kFirstSocketPosition && ready <= kLastSocketPosition) {
            // Position 2 becomes index 0, 3 becomes 1 and 4 becomes 2, the relay socket.
            readDatagram(int(ready - kFirstSocketPosition));
        } else if (ready == kCommandPosition) {
            Command command;
            bool have = false;
            bool more = false;
            {
                // The lock covers only the queue. The command runs after it is dropped, so it may
                // post further commands without blocking on itself.
                std::lock_guard<std::mutex> lock(m_commandLock);
                if (!m_commands.empty()) {
                    command = std::move(m_commands.front());
                    m_commands.pop_front();
                    have = true;
                    more = !m_commands.empty();
                }
            }
            // A command posted while the pipe was full left no byte of its
            // own: while any wait, a wake-up stays in the pipe.
            if (more)
                wake(kCommandPipe);
            // A command with a function came from postCommand(); one without came from postWork()
            // and is work the library wants completed on this thread.
            if (have && command.function)
                command.function();
            else if (have)
                m_instance->completeWork(command.kind, command.item);
        } else if (ready == kFlushPosition) {
            flushFlows();
        } else if (ready == kSyncPosition) {
            std::function<void()> call;
            {
                std::lock_guard<std::mutex> lock(m_syncLock);
                // The call is moved out so that it runs without m_syncLock. The waiting caller has
                // given that lock up inside its wait.
                call = std::move(m_syncCall);
                m_syncCall = nullptr;
            }
            if (call)
                call();
            {
                std::lock_guard<std::mutex> lock(m_syncLock);
                // Cleared only after the call has returned: the function usually holds references
                // to the caller's local variables, and the caller leaves as soon as it sees this
                // flag down.
                m_syncPending = false;
            }
            m_syncDone.notify_all();
        } else if (ready >= kFirstMulticastPosition) {
            readMulticast();
        }
        m_instance->runTimers();
        for (int i = 0; i < 3; ++i) {
            // An interface is served only if it asked through requestSendOpportunity(), and the
            // answer decides whether it is asked again next turn. A request for an interface
            // without a handle is dropped.
            if (m_wantsWrite[i] && m_interface[i])
                m_wantsWrite[i] = m_instance->sendOpportunity(m_interface[i]);
            else
                m_wantsWrite[i] = false;
        }
        publishBlockedFlows();
    }
    releaseLibrary();
    // With the flows gone no stream is blocked, so both copies are emptied and streamFlowCanSend()
    // answers true from here on.
    m_blockedFlows.clear();
    {
        std::lock_guard<std::mutex> hold(m_blockedLock);
        m_blockedShared.clear();
    }
    // A rendezvous that raced the close is answered, its call not run.
    {
        std::lock_guard<std::mutex> lock(m_syncLock);
        m_syncCall = nullptr;
        m_syncPending = false;
    }
    m_syncDone.notify_all();
    {
        std::lock_guard<std::mutex> lock(m_shutdownLock);
        // Set under the lock that close() waits with, so the wake-up cannot fall between its test
        // and its wait.
        m_loopEnded = true;
    }
    m_shutdown.notify_all();
    return result;
}

// Takes one datagram per ready notice; if more are queued, the socket is ready again on the next
// turn. A failed read, or a socket without a library interface, drops out before anything is
// parsed.
void RtmfpConnection::readDatagram(int socketIndex)
{
    uint8_t buffer[kMaxDatagram];
    SocketAddress from;
    const int64_t got = m_socket[socketIndex].receiveFrom(buffer, sizeof buffer, from);
    if (got < 0 || !m_interface[socketIndex])
        return;
    // What comes from the relay is the client's to unwrap.
    if (socketIndex == 2 && m_turn) {
        m_turn->receive(buffer, uint32_t(got), from.address(), from.length(), m_interface[socketIndex]);
        return;
    }
    m_instance->receiveDatagram(buffer, uint32_t(got), from.address(), m_interface[socketIndex]);
}

// Serves the flush pipe that notifyWritable() signals, by making the same call for each flow able
// to send that the library makes itself. A serverless connection may have no such flow, and then
// its owner is told directly so that it is not left waiting.
void RtmfpConnection::flushFlows()
{
    bool sent = false;
    for (P2PSendFlow* flow : m_flows) {
        if (flow->canSend()) {
            onFlowWritable(flow, flow->userContext());
            sent = true;
        }
    }
    if (!sent && m_serverless && m_owner)
        m_owner->onRtmfpWritable();
}

// Starts an orderly close and does nothing when one is under way or done. With an instance the end
// comes later through onClosed(); without one there is nothing to wait for, and the state goes
// straight to kClosed.
void RtmfpConnection::beginClosing()
{
    const int current = state();
    if (current == kClosing || current == kClosed)
        return;
    // Stored before the instance is closed because onClosed() acts only in kClosing; a report made
    // from inside close() would otherwise be lost and the loop would not end.
    m_state.store(kClosing, std::memory_order_release);
    // The groups leave before the sessions they run on go.
    if (m_groups)
        m_groups->close();
    if (m_instance)
        m_instance->close();
    else
        m_state.store(kClosed, std::memory_order_release);
}

// Gives up everything that rests on the library, in order of dependence: group handles, relay,
// groups, multicast sockets, flows, then the instance. It runs at the end of the loop and again in
// the destructor. Each member is emptied as it goes, so the second pass releases nothing twice.
void RtmfpConnection::releaseLibrary()
{
    for (P2PGroupHandle* handle : m_handles) {
        handle->close();
        p2pRelease(handle);
    }
    m_handles.clear();
    m_streamHandles.clear();
    if (m_turn) {
        m_turn->close();
        p2pRelease(m_turn);
        m_turn = nullptr;
    }
    m_relayReady.store(false, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_relayLock);
        m_relayedText.clear();
    }
    if (m_groups) {
        m_groups->close();
        p2pRelease(m_groups);
        m_groups = nullptr;
    }
    // The group manager was given a plain pointer to this object, so the sockets go only after the
    // manager has been released.
    m_multicast.reset();
    pollMulticastSockets();
    // The class flows are in the flow list; the rest is the streams' own.
    for (auto& [stream, flows] : m_streams) {
        for (P2PSendFlow*& flow : flows.classFlows)
            flow = nullptr;
        releaseStreamFlows(flows);
    }
    m_streams.clear();
    {
        std::lock_guard<std::mutex> hold(m_pendingLock);
        for (PendingPeerFlow& record : m_pendingPeerFlows)
            if (record.flow)
                p2pRelease(record.flow);
        m_pendingPeerFlows.clear();
    }
    for (P2PSendFlow* flow : m_flows)
        p2pRelease(flow);
    m_flows.clear();
    // This is a borrowed pointer to an entry of m_flows, whose reference was just released. It is
    // only cleared.
    m_serverFlow = nullptr;
    // Unlike m_serverFlow, this pointer carries a reference of its own, taken in onIncomingFlow().
    if (m_serverGroupFlow) {
        p2pRelease(m_serverGroupFlow);
        m_serverGroupFlow = nullptr;
    }
    delete m_instance;
    m_instance = nullptr;
    // A handle of 0 means no interface, so readDatagram() drops input and a later connect() may
    // register again.
    for (int32_t& handle : m_interface)
        handle = 0;
}

// Closes from another thread and returns once the loop has ended and released the library. Called
// on the I/O thread it would wait for itself; requestClose() is the form for that. In a state
// other than kOpen it returns at once.
void RtmfpConnection::close()
{
    if (state() != kOpen)
        return;
    m_nearId.clear();
    if (!wake(kClosePipe))
        return;
    std::unique_lock<std::mutex> lock(m_shutdownLock);
    // The flag is tested before sleeping, so a loop that ended before this line was reached does
    // not leave the caller waiting.
    m_shutdown.wait(lock, [this] { return m_loopEnded; });
}

// Asks for the same close without waiting for it, and without looking at the state.
void RtmfpConnection::requestClose()
{
    // The byte waits in the pipe until the loop's first wait sees it.
    wake(kClosePipe);
}

// Runs a function on the loop's thread and waits for it, so the function may capture the caller's
// locals by reference. It must not be called on the I/O thread, which would wait for itself. The
// answer tells that the rendezvous ended, which a closing loop also brings about without running
// the function, so callers set their results inside the function and start from a default.
bool RtmfpConnection::callOnIoThread(const std::function<void()>& function)
{
    // There is a single slot for the pending call, so callers from several threads take turns
    // here.
    std::lock_guard<std::mutex> one(m_callLock);
    if (state() != kOpen)
        return false;
    std::unique_lock<std::mutex> lock(m_syncLock);
    m_syncCall = function;
    m_syncPending = true;
    // With no wake-up nothing would run the call, so it is withdrawn before the function it refers
    // to goes away.
    if (!wake(kSyncPipe)) {
        m_syncCall = nullptr;
        m_syncPending = false;
        return false;
    }
    m_syncDone.wait(lock, [this] { return !m_syncPending; });
    return true;
}

// Queues a function for the loop and returns at once. Commands run in the order posted, one a
// turn, mixed with the library's own work, so what the function captures has to live until then.
void RtmfpConnection::postCommand(std::function<void()> function)
{
    {
        std::lock_guard<std::mutex> lock(m_commandLock);
        Command command;
        command.function = std::move(function);
        m_commands.push_back(std::move(command));
    }
    wake(kCommandPipe);
}

void RtmfpConnection::notifyWritable()
{
    // Until a flow has first become writable, or a serverless connect has finished, there is
    // nothing to flush and the loop is left asleep.
    if (m_writeNotify.load(std::memory_order_acquire))
        wake(kFlushPipe);
}

// Like the other getters here, answers an empty string when the connection is not open, since the
// function is then not run.
std::string RtmfpConnection::getNearId()
{
    std::string result;
    callOnIoThread([&] { result = m_nearId; });
    return result;
}

// Takes the server's peer id from the certificate its session presented. Once recorded it is kept,
// so repeated calls are cheap; it is cleared when the server flow closes. It does nothing until
// that session is open.
void RtmfpConnection::recordFarIdentity()
{
    P2PSession* session = m_serverFlow ? m_serverFlow->session() : nullptr;
    if (!m_farId.empty() || !session || !session->isOpen())
        return;
    if (const auto* certificate = static_cast<const P2PCertificate*>(m_serverFlow->farIdentity())) {
        P2PEndpointDiscriminator far;
        if (far.setFromCertificate(certificate))
            if (const char* text = far.peerIdHex())
                m_farId = text;
    }
}

std::string RtmfpConnection::getFarId()
{
    std::string result;
    callOnIoThread([&] {
        // Recorded at the server flow's first writable notice; a query
        // before that notice finds an open session all the same.
        recordFarIdentity();
        result = m_farId;
    });
    return result;
}

std::string RtmfpConnection::getNearNonce()
{
    std::string result;
    callOnIoThread([&] {
        if (!m_serverFlow)
            return;
        // A null buffer asks for the length alone, and the second call fills a buffer of that
        // size. A length of 0 leaves the result empty.
        const uint32_t length = m_serverFlow->nearNonce(nullptr, 0);
        std::vector<uint8_t> bytes(length);
        if (length && m_serverFlow->nearNonce(bytes.data(), length))
            result = bytesToHex(bytes.data(), bytes.size());
    });
    return result;
}

std::string RtmfpConnection::getFarNonce()
{
    std::string result;
    callOnIoThread([&] {
        if (!m_serverFlow)
            return;
        const uint32_t length = m_serverFlow->farNonce(nullptr, 0);
        std::vector<uint8_t> bytes(length);
        if (length && m_serverFlow->farNonce(bytes.data(), length))
            result = bytesToHex(bytes.data(), bytes.size());
    });
    return result;
}

// Runs on the I/O thread, called by connect() when there is no server and posted by
// serverAccepted() otherwise. Groups get the server flow only if there is one.
void RtmfpConnection::onNetConnectionConnected()
{
    if (m_groups && m_serverFlow)
        m_groups->setServerFlow(m_serverFlow);
    m_serverConnected.store(true, std::memory_order_release);
    if (m_owner)
        m_owner->onRtmfpPeerInfoWanted();
}

// Called when the server has accepted the connection. A serverless one is skipped because
// connect() has already done these steps for it.
void RtmfpConnection::serverAccepted()
{
    if (state() != kOpen || m_serverless)
        return;
    // Set here so that a group made in the success handler finds it.
    m_serverConnected.store(true, std::memory_order_release);
    // The rest touches the groups, which belong to the I/O thread, so it is posted. The caller
    // does not wait, which also lets it call from that thread.
    postCommand([this] { onNetConnectionConnected(); });
}

std::vector<uint8_t> RtmfpConnection::peerInfoCommand(uint32_t objectEncoding, uint8_t* messageType) const
{
    // Both families; each address takes its own socket's port below.
    std::vector<SocketAddress> locals;
    listLocalAddresses(0, 0, locals);
    std::string relayed;
    {
        // The text is copied under its lock, because releaseLibrary() may clear it on the I/O
        // thread meanwhile.
        std::lock_guard<std::mutex> lock(m_relayLock);
        relayed = m_relayedText;
    }
    const std::vector<std::string> addresses
        = rtmfpPeerInfoAddresses(locals, localPort(AF_INET), localPort(AF_INET6), relayed);
    return rtmfpPeerInfoCommand(addresses, objectEncoding, messageType);
}

// Sends one message on the flow of its class, or on the server flow when no stream is given. True
// can mean written or held for later. False means that there was no flow, the held queue was full,
// or the group did not take the message.
bool RtmfpConnection::sendMediaMessage(uint8_t type, uint32_t timestamp, uint32_t timeBase,
    const uint8_t* body, uint32_t length, const RtmfpReliability* reliability, const void* stream,
    uint32_t streamId, const char* farPeer)
{
    // A group NetStream's messages go to its group, never on a flow.
    bool sent = false;
    if (stream && sendToGroupStream(stream, type, timestamp, body, length, &sent))
        return sent;
    // A switch between data and media brings the stream's flows in step
    // first, so the far end can order what came on each.
    if (m_classSwitch.beforeMessage(type) && stream) {
        auto found = m_streams.find(stream);
        if (found != m_streams.end())
            sendStreamSync(found->second);
    }
    // The stream id is cut to 24 bits: 0x01000005 becomes 5. The flow is opened here if the stream
    // has none of this class yet.
    P2PSendFlow* flow = stream ? openStreamFlow(stream, streamId & 0xFFFFFF, rtmfpMessageClass(type), farPeer)
                               : m_serverFlow;
    if (!flow)
        return false;
    const std::vector<uint8_t> framed = rtmfpFrameFlowMessage(type, timestamp, timeBase, body, length);
    // A message without a stream gets no caller-chosen reliability and falls back on what its type
    // and body call for. The session's timeout estimate also goes into the choice.
    const RtmfpDelivery delivery = rtmfpDeliveryFor(
        type, body, length, stream ? reliability : nullptr, int32_t(flow->sessionTimeoutEstimate()));
    const int32_t lifetimes[2] = { delivery.lifetime, delivery.second };
    if (stream) {
        // A peer stream's flow waits for its session (a write answers 0
        // until then): what it is given meanwhile is held, in order, and
        // written once its flows can take it.
        StreamFlows& flows = m_streams[stream];
        // A queue that is not empty keeps even a flow with an open session waiting; otherwise a
        // new message would overtake those held before it.
        if (!flows.pending.empty() || !flow->session() || !flow->session()->isOpen()) {
            // The bound keeps a stream whose peer never answers from collecting messages without
            // end. The message is refused, not exchanged for an older one.
            if (flows.pending.size() >= kMaxPendingMessages)
                return false;
            flows.pending.push_back({ flow, framed, delivery.reliable(), { lifetimes[0], lifetimes[1] } });
            return true;
        }
    }
    // A null lifetime pointer asks for full reliability; otherwise the two values limit how long
    // the message is worth sending.
    flow->write(framed.data(), uint32_t(framed.size()), delivery.reliable() ? nullptr : lifetimes);
    return true;
}

// Writes held messages from the front and stops at the first whose flow is open but still waits
// for its session. Later ones stay even if their own flow is ready, because the queue keeps the
// order across all the stream's classes.
void RtmfpConnection::writePending(StreamFlows& flows)
{
    while (!flows.pending.empty()) {
        PendingWrite& next = flows.pending.front();
        if (next.flow->isOpen() && (!next.flow->session() || !next.flow->session()->isOpen()))
            return;
        // A flow that closed before its session opened takes nothing.
        if (next.flow->isOpen())
            next.flow->write(
                next.framed.data(), uint32_t(next.framed.size()), next.reliable ? nullptr : next.lifetimes);
        flows.pending.pop_front();
    }
}

// Finds or opens the flow for one message class of a stream. There are three ways: on the session
// of the peer that feeds the stream, to a far peer met through the server, or on the server's own
// session. Null means that none of them is possible now.
P2PSendFlow* RtmfpConnection::openStreamFlow(
    const void* stream, uint32_t streamId, int messageClass, const char* farPeer)
{
    StreamFlows& flows = m_streams[stream];
    // The id and the far peer are taken from the first call that brings a non-zero id; later calls
    // cannot redirect the stream.
    if (!flows.streamId) {
        flows.streamId = streamId;
        if (farPeer)
            flows.farPeer = farPeer;
    }
    if (P2PSendFlow* flow = flows.classFlows[messageClass])
        return flow;
    // A stream a peer feeds answers on that peer's session, filed under
    // the peer's flow; once that flow has gone it opens nothing.
    P2PRecvFlow* answered = flows.peerFlow ? flows.peerFlow : m_serverGroupFlow;
    if (flows.fedByPeer && !flows.peerFlow)
        return nullptr;
    if (!flows.peerFlow && !flows.farPeer.empty())
        return openPeerStreamFlow(stream, flows, messageClass);
    // A stream of the server's goes on the server's session: the flow the
    // server answered on is the one the new flow is filed under there.
    if (!answered || !m_instance)
        return nullptr;
    P2PFlowDescriptor* metadata = P2PFlowDescriptor::connection(1, flows.streamId);
    const RtmfpClassFlowSettings settings = rtmfpClassFlowSettings(messageClass, false);
    const uint32_t limit = settings.sendBufferLimit ? settings.sendBufferLimit : UINT32_MAX;
    P2PSendFlow* flow = m_instance->openFlowOnSession(
        answered, metadata, limit, settings.priority, const_cast<void*>(stream));
    p2pRelease(metadata);
    if (!flow)
        return nullptr;
    // A new flow that cannot be tied to the answering one is undone at once. It is in no list yet,
    // so closing it and releasing our reference is enough.
    if (!flow->associateAsReturnFlow(answered)) {
        flow->close();
        p2pRelease(flow);
        return nullptr;
    }
    flow->wantWritableNotices(true);
    flows.classFlows[messageClass] = flow;
    m_flows.push_back(flow);
    // Sent after the flow is in its slot, so the count includes it. A stream's first flow sends
    // nothing; with the second, both carry a count of 2.
    sendStreamSync(flows);
    return flow;
}

// Opens a flow to the peer named by farPeer. It needs a live server flow with a known address and
// a peer id that parses; if either is lacking, nothing is opened and the caller gets null.
P2PSendFlow* RtmfpConnection::openPeerStreamFlow(const void* stream, StreamFlows& flows, int messageClass)
{
    // The peer is met through the server: its hello goes to the server's
    // address, which passes it on and tells where the peer is.
    P2PEndpointDiscriminator peer;
    sockaddr_storage server {};
    uint32_t serverLength = sizeof server;
    if (!m_instance || !m_serverFlow || peer.setPeerIdHex(flows.farPeer.c_str()) != 1 || !peer.peerId()
        || !m_serverFlow->farAddress(&server, &serverLength))
        return nullptr;
    const sockaddr* candidates[] = { reinterpret_cast<const sockaddr*>(&server) };
    P2PFlowDescriptor* metadata = P2PFlowDescriptor::connection(1, flows.streamId);
    const RtmfpClassFlowSettings settings = rtmfpClassFlowSettings(messageClass, false);
    const uint32_t limit = settings.sendBufferLimit ? settings.sendBufferLimit : UINT32_MAX;
    P2PSendFlow* flow = m_instance->openFlow(
        candidates, 1, 0, &peer, metadata, limit, settings.priority, const_cast<void*>(stream));
    p2pRelease(metadata);
    if (!flow)
        return nullptr;
    flow->wantWritableNotices(true);
    flows.classFlows[messageClass] = flow;
    m_flows.push_back(flow);
    sendStreamSync(flows);
    return flow;
}

// Writes the same message on each open flow of the stream. The shared id lets the receiver match
// the copies, and the count says how many to expect: with data and one media flow open, both get
// the same id and a count of 2. A single flow is in order by itself, so nothing is sent.
void RtmfpConnection::sendStreamSync(StreamFlows& flows)
{
    uint32_t count = 0;
    for (P2PSendFlow* flow : flows.classFlows)
        count += flow ? 1 : 0;
    if (count < 2)
        return;
    const auto message = rtmfpStreamSync(m_syncId++, count);
    for (P2PSendFlow* flow : flows.classFlows)
        if (flow)
            flow->write(message.data(), uint32_t(message.size()));
}

// Looks at the data class only. A stream without that flow counts as able to send, so that its
// first message can open one. On other threads the answer is true, and streamFlowCanSend() is the
// query that works there.
bool RtmfpConnection::streamCanSend(const void* stream)
{
    // The library's flows are the I/O thread's alone.
    if (std::this_thread::get_id() != m_ioThread.load(std::memory_order_acquire))
        return true;
    P2PSendFlow* flow = streamClassFlow(stream, kRtmfpData);
    return !flow || flow->canSend();
}

// Called at the end of each loop turn to give other threads a view of flows they may not touch.
void RtmfpConnection::publishBlockedFlows()
{
    // Only streams with a flow that cannot send are kept: the view is
    // usually empty, and the shared copy changes only when it does.
    std::map<const void*, uint8_t> blocked;
    for (const auto& [stream, flows] : m_streams) {
        uint8_t classes = 0;
        for (int i = 0; i < 4; ++i)
            if (flows.classFlows[i] && !flows.classFlows[i]->canSend())
                classes |= uint8_t(1u << i);
        if (classes)
            blocked.emplace(stream, classes);
    }
    // m_blockedFlows is the loop's private copy, so the comparison needs no lock and an unchanged
    // view never takes one.
    if (blocked == m_blockedFlows)
        return;
    m_blockedFlows = blocked;
    std::lock_guard<std::mutex> hold(m_blockedLock);
    m_blockedShared = std::move(blocked);
}

// May be asked on any thread and answers from the view of the last finished loop turn, so it can
// lag a little. With a mask of 5, class 2 gives 5 & 4 and is blocked, while class 1 gives 5 & 2 =
// 0 and can send. A stream not listed, or a class outside 0 to 3, can send.
bool RtmfpConnection::streamFlowCanSend(const void* stream, int messageClass) const
{
    if (messageClass < 0 || messageClass > 3)
        return true;
    std::lock_guard<std::mutex> hold(m_blockedLock);
    auto found = m_blockedShared.find(stream);
    return found == m_blockedShared.end() || !(found->second & (1u << messageClass));
}

// The class is used as an index without a check, so callers must pass 0 to 3.
P2PSendFlow* RtmfpConnection::streamClassFlow(const void* stream, int messageClass) const
{
    auto found = m_streams.find(stream);
    return found == m_streams.end() ? nullptr : found->second.classFlows[messageClass];
}

// Tells which stream a sending flow belongs to, so an answer can be filed with it. The server flow
// sits in no stream's slots and gives null.
const void* RtmfpConnection::streamOfClassFlow(const P2PSendFlow* flow) const
{
    if (!flow)
        return nullptr;
    for (const auto& [stream, flows] : m_streams)
        for (const P2PSendFlow* own : flows.classFlows)
            if (own == flow)
                return stream;
    return nullptr;
}

// Closes what one stream holds and drops its references, leaving the entry itself for the caller
// to erase. Held messages go first, as they point at flows released further down.
void RtmfpConnection::releaseStreamFlows(StreamFlows& flows)
{
    flows.pending.clear();
    if (flows.peerFlow) {
        // The peer's flow is one of incoming, closed below.
        flows.peerFlow = nullptr;
        // Balances the increment in acceptPeerFlow(). Clearing peerFlow first keeps
        // peerFlowEnded() from counting the same stream down again.
        m_attachedStreams.fetch_sub(1, std::memory_order_acq_rel);
    }
    if (flows.sync) {
        p2pRelease(flows.sync);
        flows.sync = nullptr;
    }
    // Out of the lists before each close: a close may report back at once.
    std::vector<P2PRecvFlow*> incoming;
    // With the list already empty, onRecvFlowEnded() finds nothing to release if close() reports
    // at once, and the reference is dropped only here.
    incoming.swap(flows.incoming);
    for (P2PRecvFlow* flow : incoming) {
        flow->close();
        p2pRelease(flow);
    }
    for (P2PSendFlow*& slot : flows.classFlows) {
        P2PSendFlow* flow = slot;
        // An empty slot and the removal from m_flows make onSendFlowClosed() treat the flow as not
        // its own, so it is not released twice.
        slot = nullptr;
        if (!flow)
            continue;
        m_flows.remove(flow);
        flow->close();
        p2pRelease(flow);
    }
}

// Returns before the flows are closed, as the work is posted. A stream already gone by the time it
// runs is ignored.
void RtmfpConnection::closeStreamFlows(const void* stream)
{
    postCommand([this, stream] {
        leaveStreamGroup(stream);
        auto found = m_streams.find(stream);
        if (found == m_streams.end())
            return;
        releaseStreamFlows(found->second);
        m_streams.erase(found);
    });
}

uint64_t RtmfpConnection::now()
{
    return uint32_t(getElapsedMillis());
}

void RtmfpConnection::setWakeTime(uint64_t)
{
    // The loop asks the library for its next timer before every wait.
}

// The library's way of moving work to the I/O thread. The function is left empty, and that is how
// run() knows to pass the item back through completeWork().
void RtmfpConnection::postWork(int32_t kind, P2PObject* item, P2PSession*)
{
    {
        std::lock_guard<std::mutex> lock(m_commandLock);
        Command command;
        command.kind = kind;
        command.item = item;
        m_commands.push_back(std::move(command));
    }
    wake(kCommandPipe);
}

// Only notes the wish; run() makes the offer at the end of its turn. Unknown kinds are ignored.
void RtmfpConnection::requestSendOpportunity(int32_t interfaceKind)
{
    const int index = socketIndexOf(interfaceKind);
    if (index >= 0)
        m_wantsWrite[index] = true;
}

void RtmfpConnection::sendDatagram(const uint8_t* bytes, uint32_t length, const sockaddr* address,
    uint32_t addressLength, int32_t interfaceKind)
{
    const int current = state();
    // Sending goes on during kClosing, because the library still has to tell the far ends that its
    // sessions are closing.
    if (current != kOpen && current != kClosing)
        return;
    const int index = socketIndexOf(interfaceKind);
    // Socket 3 reaches peers through the relay, wrapped by its client.
    if (index == 2) {
        if (m_turn && m_turn->sendToPeer(bytes, length, address))
            m_datagramsSent.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    if (index < 0 || index > 1 || !m_socket[index].isOpen())
        return;
    // Each socket sends only to its own family.
    const int family = index == 0 ? AF_INET : AF_INET6;
    // The library may try a server candidate of either family through each interface; the pair
    // that does not fit is dropped quietly.
    if (address->sa_family != family)
        return;
    SocketAddress destination;
    destination.assign(address, addressLength);
    // Only datagrams the socket took are counted.
    if (m_socket[index].sendTo(bytes, length, destination) >= 0)
        m_datagramsSent.fetch_add(1, std::memory_order_relaxed);
}

// The step from kClosing to kClosed is what ends the loop in run(). A report in another state
// changes nothing.
void RtmfpConnection::onClosed()
{
    if (state() == kClosing)
        m_state.store(kClosed, std::memory_order_release);
}

// Sorts a new incoming flow by its metadata and by the flow of ours it answers: a group's, a
// stream's, the server's, or one a peer opened unasked. A flow whose metadata fits none of these
// is left without being accepted.
void RtmfpConnection::onIncomingFlow(P2PRecvFlow* flow)
{
    const P2PFlowDescriptor* metadata = flow->metadata();
    uint64_t streamId = 0;
    // The server's flows toward a group belong to that group.
    if (metadata && metadata->kind() != P2PFlowDescriptor::kConnection && m_groups
        && m_groups->offerServerFlow(flow))
        return;
    if (!metadata || metadata->kind() != P2PFlowDescriptor::kConnection || !metadata->identifier(&streamId))
        return;
    // The sending flow of ours that the far end named as the one it answers, or null when it
    // opened this one by itself.
    P2PSendFlow* answered = flow->associatedFlow();
    // An answer to one of a stream's flows is that stream's.
    if (const void* stream = streamOfClassFlow(answered)) {
        flow->retain();
        // Filed before it is accepted, so a callback raised by accept() would find it in place.
        // The list owns the reference taken above; the stream passed as context comes back with
        // each message.
        m_streams[stream].incoming.push_back(flow);
        flow->accept(kReceiveWindow, const_cast<void*>(stream), P2PRecvFlow::kInOrder);
        return;
    }
    // The first flow the server opens in answer with id 0 is kept with a reference of its own:
    // openStreamFlow() needs it to open the server's streams on that session. It is then accepted
    // below like any other answer.
    if (answered && answered == m_serverFlow && streamId == 0 && !m_serverGroupFlow) {
        flow->retain();
        m_serverGroupFlow = flow;
    }
    if (!answered) {
        holdPeerFlow(flow, uint32_t(streamId));
        return;
    }
    flow->accept(kReceiveWindow, nullptr, P2PRecvFlow::kInOrder);
}

void RtmfpConnection::holdPeerFlow(P2PRecvFlow* flow, uint32_t streamId)
{
    // A flow a peer opened is held, its messages kept, until the session
    // answers it with the stream that takes it, or refuses it.
    if (!flow->accept(kReceiveWindow, nullptr, P2PRecvFlow::kHold))
        return;
    PendingPeerFlow record;
    record.streamId = streamId;
    record.flow = flow;
    // The record holds this reference until acceptPeerFlow() hands it to a stream or the flow
    // ends.
    flow->retain();
    P2PEndpointDiscriminator far;
    if (far.setFromSessionPeer(flow->session()))
        if (const char* text = far.peerIdHex())
            record.farId = text;
    {
        std::lock_guard<std::mutex> hold(m_pendingLock);
        record.id = ++m_nextPeerFlowRecord;
        m_pendingPeerFlows.push_back(std::move(record));
    }
    // Told after the lock is dropped, since the owner's natural reply, takePendingPeerFlows(),
    // takes the same lock.
    if (m_owner)
        m_owner->onRtmfpIncomingPeerFlow();
}

// Reports each held flow once. The records stay in the list, as acceptPeerFlow() needs them when
// the answer comes.
std::vector<RtmfpPeerFlowRecord> RtmfpConnection::takePendingPeerFlows()
{
    std::vector<RtmfpPeerFlowRecord> out;
    std::lock_guard<std::mutex> hold(m_pendingLock);
    for (PendingPeerFlow& record : m_pendingPeerFlows) {
        if (record.announced)
            continue;
        record.announced = true;
        out.push_back({ record.id, record.streamId, record.farId });
    }
    return out;
}

// Answers one held flow: with a stream it is attached and delivery starts, with a null stream it
// is refused and closed. False also covers an unknown id, a flow that ended meanwhile, and a
// connection that is not open. The nonces are written only on success.
bool RtmfpConnection::acceptPeerFlow(
    uint64_t id, const void* stream, uint32_t streamId, std::string* nearNonce, std::string* farNonce)
{
    bool accepted = false;
    callOnIoThread([&] {
        PendingPeerFlow record;
        {
            std::lock_guard<std::mutex> hold(m_pendingLock);
            auto at = std::find_if(m_pendingPeerFlows.begin(), m_pendingPeerFlows.end(),
                [id](const PendingPeerFlow& pending) { return pending.id == id; });
            if (at == m_pendingPeerFlows.end())
                return;
            // Taken out of the list whatever the answer, so an id can be answered once. The lock
            // ends here, before any flow is closed.
            record = std::move(*at);
            m_pendingPeerFlows.erase(at);
        }
        P2PRecvFlow* flow = record.flow;
        if (!flow)
            return;
        if (!stream || record.closed || !flow->isOpen()) {
            flow->close();
            p2pRelease(flow);
            return;
        }
        StreamFlows& flows = m_streams[stream];
        flows.streamId = streamId;
        flows.peerFlow = flow;
        flows.fedByPeer = true;
        // The record's reference is now the stream's.
        flows.incoming.push_back(flow);
        // The context is set before delivery starts; the held messages would otherwise arrive
        // without a stream and be taken for the server's.
        flow->setUserContext(const_cast<void*>(stream));
        // What the peer sent meanwhile is delivered now, in order.
        flow->setDeliveryMode(P2PRecvFlow::kInOrder);
        const auto hexOf = [](uint32_t (P2PFlow::*read)(uint8_t*, uint32_t) const, const P2PFlow* of) {
            const uint32_t length = (of->*read)(nullptr, 0);
            std::vector<uint8_t> bytes(length);
            return length && (of->*read)(bytes.data(), length) ? bytesToHex(bytes.data(), bytes.size())
                                                               : std::string();
        };
        if (nearNonce)
            *nearNonce = hexOf(&P2PFlow::nearNonce, flow);
        if (farNonce)
            *farNonce = hexOf(&P2PFlow::farNonce, flow);
        m_attachedStreams.fetch_add(1, std::memory_order_acq_rel);
        accepted = true;
    });
    return accepted;
}

// Called once the peer's flow has left incoming and been released. fedByPeer stays set, which
// makes openStreamFlow() refuse this stream from now on instead of opening flows to the server for
// it.
void RtmfpConnection::peerFlowEnded(const void* stream, StreamFlows& flows)
{
    // A stream a peer fed ends with that peer's flow: its own flows close.
    flows.peerFlow = nullptr;
    for (P2PSendFlow*& slot : flows.classFlows) {
        P2PSendFlow* flow = slot;
        slot = nullptr;
        if (!flow)
            continue;
        m_flows.remove(flow);
        flow->close();
        p2pRelease(flow);
    }
    m_attachedStreams.fetch_sub(1, std::memory_order_acq_rel);
    // The owner is told last, when the stream's slots and the count are already settled.
    if (m_owner)
        m_owner->onRtmfpPeerStreamClosed(stream);
}

// Entry point for what arrives on accepted flows. Bytes that do not parse are dropped, transport
// control is handled here, and the rest goes to the owner with the stream's id.
void RtmfpConnection::onFlowMessage(
    P2PRecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length, uint64_t, uint32_t)
{
    RtmfpFlowMessage message;
    const P2PFlowDescriptor* metadata = flow->metadata();
    uint64_t streamId = 0;
    if (!metadata || !rtmfpParseFlowMessage(bytes, length, &message))
        return;
    metadata->identifier(&streamId);
    // A stream's flow names its stream; one whose stream has gone (or has
    // no id) carries nothing more.
    if (context) {
        // The context is used only as a key here, so a pointer to a stream that has gone is looked
        // up but not followed.
        auto found = m_streams.find(context);
        if (found == m_streams.end() || !found->second.streamId)
            return;
        streamId = found->second.streamId;
    }
    // Both tests are needed: a message of type 4 that is not transport control still belongs to
    // the owner.
    if (message.type == 4 && rtmfpIsTransportControl(message.body, message.bodyLength, nullptr)) {
        handleControl(flow, context, uint32_t(streamId), message);
        return;
    }
    if (m_owner)
        m_owner->onRtmfpMessage(
            message.type, message.timestamp, uint32_t(streamId), message.body, message.bodyLength, context);
}

void RtmfpConnection::handleControl(
    P2PRecvFlow* flow, const void* stream, uint32_t streamId, const RtmfpFlowMessage& message)
{
    const RtmfpControlEvent event = rtmfpParseControlEvent(message.body, message.bodyLength);
    if (event.kind == RtmfpControlEvent::kStreamSync) {
        // The flow's own stream, else the stream the message names.
        StreamFlows* flows = nullptr;
        if (stream) {
            flows = &m_streams[stream];
        } else {
            // An id of 0 is skipped because it marks a stream that has none yet, and it would
            // match the connection's own flows.
            for (auto& [key, own] : m_streams)
                if (own.streamId && own.streamId == streamId)
                    flows = &own;
        }
        if (!flows)
            return;
        // Made on the first sync message, as a stream fed by a single flow never needs it;
        // releaseStreamFlows() releases it.
        if (!flows->sync)
            flows->sync = new P2PFlowSyncTable;
        flows->sync->synchronize(flow, event.syncId, event.count);
        return;
    }
    if (event.kind != RtmfpControlEvent::kSetKeepalive || stream)
        return;
    // Only the server's own flows may change the periods.
    m_serverKeepalive = event.serverKeepalive;
    flow->setSessionKeepaliveInterval(m_serverKeepalive);
    m_peerKeepalive = event.peerKeepalive;
    m_instance->setKeepaliveInterval(m_peerKeepalive);
}

// Drops the one reference held for an ended flow, wherever it is kept: in a stream's incoming
// list, in a pending record, or as the server's group flow. Flows this object closed itself have
// already left those places and are not released again.
void RtmfpConnection::onRecvFlowEnded(P2PRecvFlow* flow, void* context, bool)
{
    auto found = context ? m_streams.find(context) : m_streams.end();
    if (found != m_streams.end()) {
        std::vector<P2PRecvFlow*>& incoming = found->second.incoming;
        auto at = std::find(incoming.begin(), incoming.end(), flow);
        if (at != incoming.end()) {
            incoming.erase(at);
            // Compared before the release, which may destroy the flow.
            const bool wasPeerFlow = found->second.peerFlow == flow;
            p2pRelease(flow);
            if (wasPeerFlow)
                peerFlowEnded(context, found->second);
            return;
        }
    }
    if (!context) {
        // A held flow that ends before its answer: the answer refuses it.
        std::lock_guard<std::mutex> hold(m_pendingLock);
        for (PendingPeerFlow& record : m_pendingPeerFlows)
            if (record.flow == flow) {
                record.closed = true;
                // A null flow makes acceptPeerFlow() answer false. The record stays until then, so
                // its id can still be answered.
                record.flow = nullptr;
                p2pRelease(flow);
                return;
            }
    }
    if (flow == m_serverGroupFlow) {
        p2pRelease(m_serverGroupFlow);
        m_serverGroupFlow = nullptr;
    }
}

// Called by the library when a flow can take data, and by flushFlows() with the same arguments.
// Held messages of the stream go out before the owner is asked for more, which keeps them ahead of
// new ones.
bool RtmfpConnection::onFlowWritable(P2PSendFlow* flow, void* context)
{
    m_writeNotify = true;
    if (context) {
        auto found = m_streams.find(context);
        if (found != m_streams.end())
            writePending(found->second);
    }
    // An empty m_farId marks the first notice of this server flow, so the periods are normally set
    // once for each session.
    if (flow == m_serverFlow && m_farId.empty()) {
        recordFarIdentity();
        flow->setSessionKeepaliveInterval(m_serverKeepalive);
        flow->setSessionGiveUpTime(kServerSessionIdleTimeout);
    }
    if (m_owner)
        m_owner->onRtmfpWritable();
    return false;
}

void RtmfpConnection::onSendFlowClosed(P2PSendFlow* flow, void*, uint32_t)
{
    // Only the flows of the list are this object's to release: a group's
    // flow to the server (its control channel) is the group's, and ends
    // here too when the server refuses it.
    const bool ours = std::find(m_flows.begin(), m_flows.end(), flow) != m_flows.end();
    // Looked up before the removal, since afterwards the list can no longer tell whose the flow
    // was.
    m_flows.remove(flow);
    for (auto& [stream, flows] : m_streams)
        for (P2PSendFlow*& own : flows.classFlows)
            if (own == flow)
                own = nullptr;
    if (flow == m_serverFlow) {
        m_serverFlow = nullptr;
        // Cleared so that the first notice of a later server flow records its identity and sets
        // its periods again.
        m_farId.clear();
        if (m_owner)
            m_owner->onRtmfpServerFlowLost();
    }
    // Released last, because the pointer is compared with the slots and the server flow above.
    if (ours)
        p2pRelease(flow);
}

// Groups.

namespace {

// Fills what all group notices share. Related notices have one kind and differ by code: both
// neighbor events are 9 and both fetch notices are 0.
RtmfpGroupEvent groupEvent(int32_t kind, const char* code, void* context)
{
    RtmfpGroupEvent event;
    event.kind = kind;
    event.code = code;
    event.context = context;
    return event;
}

} // namespace

// Needs the IPv4 socket and the instance, which connect() sets up first. A repeated connect keeps
// the groups it has.
void RtmfpConnection::openGroups()
{
    if (m_groups)
        return;
    // Announcements leave from the IPv4 protocol socket, so the address a
    // member learns from one is where this instance answers.
    m_multicast
        = std::make_unique<P2PUdpMulticastSockets>(m_socket[0].handle(), m_settings.multicastInterface);
    // The manager gets a plain pointer to the multicast sockets, so these are made first and
    // released after it.
    m_groups = new P2PGroupManager(m_instance, m_multicast.get(), this);
}

void RtmfpConnection::readMulticast()
{
    if (m_multicast && m_groups)
        m_multicast->receive(m_groups);
}

// Joins on the I/O thread and waits for the result; null means not open or refused. m_handles owns
// the reference, so the caller holds the handle only as a token and gives it back through
// leaveGroup().
P2PGroupHandle* RtmfpConnection::joinGroup(const std::string& specifier, void* context)
{
    P2PGroupHandle* handle = nullptr;
    callOnIoThread([&] {
        if (!m_groups)
            return;
        handle = m_groups->join(specifier.c_str(), context, &m_groupEvents);
        if (handle)
            m_handles.insert(handle);
    });
    return handle;
}

void RtmfpConnection::leaveGroup(P2PGroupHandle* handle)
{
    callOnIoThread([&] {
        // erase() answers 0 for a handle that is unknown or already left, so leaving twice, or
        // after the loop released the groups, does nothing.
        if (m_handles.erase(handle)) {
            handle->close();
            p2pRelease(handle);
        }
    });
}

bool RtmfpConnection::postToGroup(P2PGroupHandle* handle, const std::vector<uint8_t>& bytes)
{
    bool posted = false;
    callOnIoThread([&] {
        // The handle is looked up before it is used, as in the methods below: releaseLibrary() may
        // have released it while the caller still kept the pointer.
        if (m_handles.count(handle))
            posted = handle->post(bytes.data(), uint32_t(bytes.size()), false);
    });
    return posted;
}

int32_t RtmfpConnection::sendToNearest(
    P2PGroupHandle* handle, const std::vector<uint8_t>& bytes, const std::string& groupAddress)
{
    // The answer when the group was never asked, because the connection is not open or the handle
    // is not in the set.
    int32_t answer = -2;
    callOnIoThread([&] {
        if (m_handles.count(handle))
            answer = handle->sendToNearest(
                bytes.data(), uint32_t(bytes.size()), groupAddress.c_str(), nullptr, nullptr);
    });
    return answer;
}

int32_t RtmfpConnection::sendToNeighbor(
    P2PGroupHandle* handle, const std::vector<uint8_t>& bytes, int32_t mode)
{
    int32_t answer = -2;
    callOnIoThread([&] {
        if (m_handles.count(handle))
            answer = handle->sendToNeighbor(bytes.data(), uint32_t(bytes.size()), mode);
    });
    return answer;
}

std::string RtmfpConnection::localCoverage(P2PGroupHandle* handle, bool to)
{
    std::string text;
    callOnIoThread([&] {
        if (!m_handles.count(handle))
            return;
        const char* value = to ? handle->localCoverageTo() : handle->localCoverageFrom();
        // Copied while still on the I/O thread, so the caller does not depend on memory the
        // library may change afterwards. A null value gives an empty string.
        if (value)
            text = value;
    });
    return text;
}

// Runs a call of the caller's on a joined group and tells whether it ran. The call is already on
// the I/O thread, so it must not use the methods here that wait for that thread.
bool RtmfpConnection::withGroup(P2PGroupHandle* handle, const std::function<void(P2PGroupHandle*)>& call)
{
    bool ran = false;
    callOnIoThread([&] {
        if (!m_handles.count(handle))
            return;
        call(handle);
        ran = true;
    });
    return ran;
}

// The event is a local of the notice that built it, so the owner has to copy what it wants to keep
// past its handler.
void RtmfpConnection::GroupEvents::deliver(RtmfpGroupEvent& event)
{
    if (m_connection->m_owner)
        m_connection->m_owner->onRtmfpGroupEvent(event);
}

void RtmfpConnection::GroupEvents::neighborConnected(
    P2PGroupHandle*, void* context, const char* groupAddress, const char* peerId)
{
    RtmfpGroupEvent event = groupEvent(9, "NetGroup.Neighbor.Connect", context);
    // A null name becomes an empty string, since a std::string may not be assigned from null.
    event.text = groupAddress ? groupAddress : "";
    event.peerId = peerId ? peerId : "";
    deliver(event);
}

void RtmfpConnection::GroupEvents::neighborDisconnected(
    P2PGroupHandle*, void* context, const char* groupAddress, const char* peerId)
{
    RtmfpGroupEvent event = groupEvent(9, "NetGroup.Neighbor.Disconnect", context);
    event.text = groupAddress ? groupAddress : "";
    event.peerId = peerId ? peerId : "";
    deliver(event);
}

void RtmfpConnection::GroupEvents::localCoverageChanged(P2PGroupHandle*, void* context)
{
    // Carries no text; localCoverage() is where the new values are read.
    RtmfpGroupEvent event = groupEvent(8, "NetGroup.LocalCoverage.Notify", context);
    deliver(event);
}

void RtmfpConnection::GroupEvents::streamPublished(P2PGroupHandle*, void* context, const char* name)
{
    // Stream notices mean something only to a connection that is up.
    if (m_connection->state() != kOpen || !m_connection->serverConnected())
        return;
    RtmfpGroupEvent event = groupEvent(7, "NetGroup.MulticastStream.PublishNotify", context);
    event.text = name ? name : "";
    deliver(event);
}

void RtmfpConnection::GroupEvents::streamUnpublished(P2PGroupHandle*, void* context, const char* name)
{
    // Held to the same condition as the publish notice, so an owner is not told of an end while
    // the connection is not up.
    if (m_connection->state() != kOpen || !m_connection->serverConnected())
        return;
    RtmfpGroupEvent event = groupEvent(7, "NetGroup.MulticastStream.UnpublishNotify", context);
    event.text = name ? name : "";
    deliver(event);
}

void RtmfpConnection::GroupEvents::postingReceived(
    P2PGroupHandle*, void* context, const uint8_t* bytes, uint32_t length)
{
    RtmfpGroupEvent event = groupEvent(4, "NetGroup.Posting.Notify", context);
    // The bytes are copied into the event, as the pointer is the library's and is only given for
    // this call.
    event.bytes.assign(bytes, bytes + length);
    deliver(event);
}

void RtmfpConnection::GroupEvents::routedMessageReceived(
    P2PGroupHandle*, void* context, const char* from, bool fromLocal, const uint8_t* bytes, uint32_t length)
{
    RtmfpGroupEvent event = groupEvent(5, "NetGroup.SendTo.Notify", context);
    event.text = from ? from : "";
    // Tells the owner whether the library marked the message as coming from this instance or from
    // another member.
    event.fromLocal = fromLocal;
    event.bytes.assign(bytes, bytes + length);
    deliver(event);
}

void RtmfpConnection::GroupEvents::fetchSendNotify(P2PGroupHandle*, void* context, uint64_t index)
{
    RtmfpGroupEvent event = groupEvent(0, "NetGroup.Replication.Fetch.SendNotify", context);
    // The index names the object being fetched and is what ties this notice to a later failure or
    // result.
    event.index = index;
    deliver(event);
}

void RtmfpConnection::GroupEvents::fetchFailed(P2PGroupHandle*, void* context, uint64_t index)
{
    RtmfpGroupEvent event = groupEvent(0, "NetGroup.Replication.Fetch.Failed", context);
    event.index = index;
    deliver(event);
}

void RtmfpConnection::GroupEvents::replicationRequest(
    P2PGroupHandle*, void* context, uint64_t index, int32_t request)
{
    RtmfpGroupEvent event = groupEvent(1, "NetGroup.Replication.Request", context);
    event.index = index;
    // The request number is passed on with the index, so that the owner can answer this very
    // request.
    event.request = request;
    deliver(event);
}

void RtmfpConnection::GroupEvents::fetchResult(
    P2PGroupHandle*, void* context, uint64_t index, const uint8_t* bytes, uint32_t length)
{
    RtmfpGroupEvent event = groupEvent(2, "NetGroup.Replication.Fetch.Result", context);
    event.index = index;
    // A fetched object may be empty: a length of 0 gives an event with no bytes, told apart from a
    // failure by its kind and code.
    event.bytes.assign(bytes, bytes + length);
    deliver(event);
}
