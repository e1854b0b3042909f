// platform/ios/services/Zarn_OSXProcessExitResponder.cpp
#include "platform/ios/services/Zarn_OSXProcessExitResponder.h"

#include "player/core/base/TMutex.h"

#include <unistd.h>

void Zarn_OSXProcessExitResponder::exited(const CTTask* notificationObject)
{
    // Tasks are compared by address, so another process's task or a null notice writes nothing.
    if (!m_process || !notificationObject || notificationObject != m_process->task())
        return;
    TMutex::Hold hold(m_process->monitorLock());
    // Fetched and used under the same hold of the monitor lock.
    const int wake = m_process->wakeWriteEnd();
    if (wake == -1)
        return;
    [[maybe_unused]] const ssize_t written = ::write(wake, &kWakeByte, 1);
}
