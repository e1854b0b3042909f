// platform/ios/services/TcpSocketBase.cpp
#include "platform/ios/services/TcpSocketBase.h"

#include "platform/ios/services/SocketDescriptors.h"

#include <sys/socket.h>

TcpSocketBase::~TcpSocketBase()
{
    // Closed while the lock still exists: the close takes it.
    TcpSocketBase::close();
}

bool TcpSocketBase::close()
{
    std::lock_guard<std::mutex> hold(m_closeLock);
    int closing = m_handle.exchange(-1, std::memory_order_acq_rel);
    if (closing == -1)
        return true;
    ::shutdown(closing, SHUT_RDWR);
    return socketClose(closing);
}
