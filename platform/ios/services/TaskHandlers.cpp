// platform/ios/services/TaskHandlers.cpp
#include "platform/ios/services/TaskHandlers.h"

#include <mutex>

namespace {

std::mutex g_lock;
TaskHandler* g_first = nullptr;

} // namespace

namespace taskhandlers {

void add(TaskHandler* handler)
{
    std::lock_guard<std::mutex> hold(g_lock);
    handler->next = nullptr;
    // Points at the pointer to fill, g_first or the last handler's next, so an empty list needs no
    // case of its own.
    TaskHandler** link = &g_first;
    while (*link)
        link = &(*link)->next;
    *link = handler;
}

void remove(TaskHandler* handler)
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (TaskHandler** link = &g_first; *link; link = &(*link)->next) {
        if (*link == handler) {
            *link = handler->next;
            handler->next = nullptr;
            return;
        }
    }
}

const TaskHandler* find(const char* launchPath)
{
    std::lock_guard<std::mutex> hold(g_lock);
    // The accepts callbacks run with g_lock held, and std::mutex is not recursive: one that called
    // add(), remove() or find() would lock again on the same thread.
    for (const TaskHandler* handler = g_first; handler; handler = handler->next)
        if (handler->accepts && handler->accepts(launchPath ? launchPath : ""))
            return handler;
    return nullptr;
}

} // namespace taskhandlers
