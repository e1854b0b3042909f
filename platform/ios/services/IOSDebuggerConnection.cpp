// platform/ios/services/IOSDebuggerConnection.cpp
#include "platform/ios/services/IOSDebuggerConnection.h"

#include <pthread.h>

IOSDebuggerConnection::IOSDebuggerConnection(int kind)
    : m_thread(kind)
{
}

uint64_t IOSDebuggerConnection::currentThreadId()
{
    return uint64_t(pthread_self());
}

bool IOSDebuggerConnection::startConnectionThread(Body body, void* argument)
{
    return m_thread.start(body, argument, TSafeThread::kPriorityNormal, nullptr, 0, nullptr);
}
