// net/access/NetworkDetector.cpp
#include "net/access/NetworkDetector.h"

#include "net/access/ASyncManager.h"
#include "net/access/IPAddress.h"
#include "net/access/NetworkASync.h"

namespace {

// Carries a network change from the watching thread to the player's listener. The change travels
// as a message addressed by the detector's own id, which is why its delivery may cast the target
// back to a detector. Without a manager nothing is registered and no change is posted.
class NetworkChangeMessage final : public NetworkASync {
public:
    using NetworkASync::NetworkASync;
    void deliver(ASyncObject* target) override
    {
        static_cast<NetworkDetector*>(target)->onReachabilityChanged();
    }
};

} // namespace

NetworkDetector::NetworkDetector(
    const void* player, NetworkChangeListener* listener, ASyncManager* manager, Post post)
    : ASyncObject(player)
    , m_listener(listener)
    , m_manager(manager)
    , m_post(std::move(post))
{
    if (m_manager)
        m_manager->add(this);
}

NetworkDetector::~NetworkDetector()
{
    if (m_manager)
        m_manager->remove(this);
}

void NetworkDetector::onReachabilityChanged()
{
    if (m_listener && !isClosed())
        m_listener->networkChanged();
}

bool NetworkDetector::postChange()
{
    if (!m_manager)
        return false;
    return m_manager->postIfAlive(id(), new NetworkChangeMessage(id()), m_post);
}

bool isLocalAddress(const sockaddr* address, NetworkDetector* detector)
{
    IPAddress parsed;
    if (!parsed.fromSocketAddress(address))
        return false;
    if (parsed.isLoopback() || parsed.isLinkLocal())
        return true;
    return detector && detector->isLocalAddress(parsed);
}
