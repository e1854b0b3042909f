// media/library/MediaLibraryBackend.cpp
#include "media/library/MediaLibraryBackend.h"

#include <map>
#include <mutex>

namespace medialibrary {

namespace {

// One lock guards the three globals below. std::mutex is not recursive, so no function here may
// call an observer while holding it.
std::mutex g_lock;
std::shared_ptr<MediaLibraryBackend> g_backend;
std::map<int, std::function<void()>> g_observers;
int g_nextToken = 1;

} // namespace

void registerMediaLibraryBackend(std::shared_ptr<MediaLibraryBackend> backend)
{
    std::lock_guard hold(g_lock);
    g_backend = std::move(backend);
}

std::shared_ptr<MediaLibraryBackend> mediaLibraryBackend()
{
    std::lock_guard hold(g_lock);
    return g_backend;
}

int addMemoryWarningObserver(std::function<void()> observer)
{
    std::lock_guard hold(g_lock);
    // The token is the map key: the first observer gets 1, the next 2, so warnings go out in order
    // of registration.
    g_observers.emplace(g_nextToken, std::move(observer));
    return g_nextToken++;
}

void removeMemoryWarningObserver(int token)
{
    std::lock_guard hold(g_lock);
    g_observers.erase(token);
}

void deliverMemoryWarning()
{
    // Copied first: an observer's answer may remove observers.
    std::map<int, std::function<void()>> observers;
    {
        std::lock_guard hold(g_lock);
        observers = g_observers;
    }
    for (auto& [token, observer] : observers) {
        {
            // Looked up again before each call, so an observer removed earlier in this round stays
            // silent. The lock is dropped before the call.
            std::lock_guard hold(g_lock);
            if (!g_observers.count(token))
                continue;
        }
        observer();
    }
}

} // namespace medialibrary
