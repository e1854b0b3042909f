// platform/ios/player/IOSNetworkDetector.cpp
#include "platform/ios/player/IOSNetworkDetector.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Whether the batch of netlink messages in buffer tells of a link or an
// address that came, went or changed.
bool tellsOfChange(const char* buffer, ssize_t length)
{
    bool change = false;
    size_t left = size_t(length);
    for (auto* header = reinterpret_cast<const nlmsghdr*>(buffer); NLMSG_OK(header, left);
         header = NLMSG_NEXT(header, left)) {
        switch (header->nlmsg_type) {
        case RTM_NEWLINK:
        case RTM_DELLINK:
        case RTM_NEWADDR:
        case RTM_DELADDR:
            change = true;
            break;
        default:
            break;
        }
    }
    return change;
}

} // namespace

IOSNetworkDetector::IOSNetworkDetector(
    const void* player, NetworkChangeListener* listener, ASyncManager* manager, Post post)
    : NetworkDetector(player, listener, manager, std::move(post))
{
}

IOSNetworkDetector::~IOSNetworkDetector()
{
    stopWatch(true);
}

bool IOSNetworkDetector::start()
{
    if (m_thread.joinable())
        return true;
    m_socket = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (m_socket < 0)
        return false;
    sockaddr_nl local {};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
    m_wake = eventfd(0, EFD_CLOEXEC);
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 || m_wake < 0) {
        ::close(m_socket);
        m_socket = -1;
        if (m_wake >= 0)
            ::close(m_wake);
        m_wake = -1;
        return false;
    }
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] { watch(); });
    return true;
}

void IOSNetworkDetector::watch()
{
    char buffer[16384];
    pollfd waits[2] = { { m_socket, POLLIN, 0 }, { m_wake, POLLIN, 0 } };
    while (true) {
        if (poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (waits[1].revents)
            break;
        if (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL))
            break;
        // Everything waiting is one batch: one change for the player.
        bool change = false;
        ssize_t length;
        while ((length = recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            change = tellsOfChange(buffer, length) || change;
        // A full socket buffer lost notices: that is a change too.
        if (length < 0 && errno == ENOBUFS)
            change = true;
        if (change) {
            m_changes.fetch_add(1, std::memory_order_acq_rel);
            postChange();
        }
    }
    m_running.store(false, std::memory_order_release);
}

void IOSNetworkDetector::stopWatch(bool join)
{
    if (m_wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = write(m_wake, &one, sizeof one);
    }
    if (!join || !m_thread.joinable())
        return;
    m_thread.join();
    ::close(m_socket);
    ::close(m_wake);
    m_socket = m_wake = -1;
}
