// platform/ios/services/IOSServerSocket.cpp
#include "platform/ios/services/IOSServerSocket.h"

#include "net/access/ASyncManager.h"
#include "net/access/NetworkASync.h"
#include "platform/ios/services/SocketDescriptors.h"

#include <algorithm>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long the accept loop waits between looks at the closed flag, and
// after a failed accept (a process out of descriptors would otherwise spin).
constexpr int kAcceptWaitMs = 100;
constexpr int kAcceptRetryMs = 10;
constexpr int kStopWaitMs = 2000;

// An accepted descriptor on its way to the player's thread; one that never
// arrives (its socket closed first) is closed with the message.
class AcceptedConnection final : public NetworkASync {
public:
    AcceptedConnection(uint32_t target, int descriptor)
        : NetworkASync(target)
        , m_descriptor(descriptor)
    {
    }
    ~AcceptedConnection() override
    {
        if (m_descriptor != -1)
            ::close(m_descriptor);
    }
    void deliver(ASyncObject* target) override
    {
        const int descriptor = m_descriptor;
        m_descriptor = -1;
        static_cast<IOSServerSocket*>(target)->deliverAccepted(descriptor);
    }

private:
    int m_descriptor;
};

} // namespace

IOSServerSocket::IOSServerSocket(
    ServerSocketOwner* owner, const void* player, ASyncManager* manager, Post post)
    : ASyncObject(player)
    , m_owner(owner)
    , m_manager(manager)
    , m_post(std::move(post))
{
    if (m_manager)
        m_manager->add(this);
}

IOSServerSocket::~IOSServerSocket()
{
    m_owner = nullptr;
    if (!isClosed())
        ASyncObject::close();
    shutDown();
    if (m_manager)
        m_manager->remove(this);
}

bool IOSServerSocket::startAccepting(int backlog)
{
    if (m_handle == -1 || isClosed() || m_acceptThread.isRunning())
        return false;
    m_backlog = backlog;
    m_loopEnded.store(false, std::memory_order_release);
    // Listening before this returns: a client that connects as soon as the
    // script's listen is done must not be refused because the accept thread
    // has not started yet.
    socketListen(m_handle, m_backlog);
    m_listening.store(m_handle, std::memory_order_release);
    return m_acceptThread.start(
        acceptBody, this, TSafeThread::kPriorityTimeCritical, "ServerSocket", 0, nullptr);
}

void IOSServerSocket::acceptBody(void* self)
{
    static_cast<IOSServerSocket*>(self)->acceptLoop();
}

void IOSServerSocket::acceptLoop()
{
    const int listening = m_listening.load(std::memory_order_acquire);
    while (!isClosed() && !m_acceptThread.isStopRequested()) {
        pollfd wait { listening, POLLIN, 0 };
        if (::poll(&wait, 1, kAcceptWaitMs) <= 0 || isClosed())
            continue;
        const int accepted = socketAccept(listening);
        if (accepted == -1) {
            ::poll(nullptr, 0, kAcceptRetryMs);
            continue;
        }
        auto* message = new AcceptedConnection(id(), accepted);
        if (!m_manager || !m_post) {
            delete message;
            continue;
        }
        m_manager->postIfAlive(id(), message, m_post);
    }
    m_loopEnded.store(true, std::memory_order_release);
}

void IOSServerSocket::shutDown()
{
    if (m_handle != -1)
        ::shutdown(m_handle, SHUT_RDWR);
    m_acceptThread.waitForStop(kStopWaitMs);
    m_listening.store(-1, std::memory_order_release);
    if (m_handle != -1)
        socketClose(m_handle);
}

void IOSServerSocket::closeFromOwner()
{
    m_owner = nullptr;
    ASyncObject::close();
}

bool IOSServerSocket::isWorking() const
{
    return m_acceptThread.isRunning();
}

void IOSServerSocket::onClose()
{
    shutDown();
    if (ServerSocketOwner* owner = m_owner) {
        m_owner = nullptr;
        owner->platformSocketClosed();
    }
}

void IOSServerSocket::stopThread()
{
    m_acceptThread.requestStop();
    if (m_handle != -1)
        ::shutdown(m_handle, SHUT_RDWR);
}

void IOSServerSocket::waitForThread(int64_t timeLeft, int64_t)
{
    m_acceptThread.waitForStop(int(std::min<int64_t>(timeLeft, kStopWaitMs)));
}

void IOSServerSocket::deliverAccepted(int descriptor)
{
    if (m_owner && !isClosed()) {
        m_owner->acceptedConnection(descriptor);
        return;
    }
    ::close(descriptor);
}
