// platform/ios/services/IOSSharedMemoryTransport.cpp
#include "platform/ios/services/IOSSharedMemoryTransport.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "platform/ios/ElapsedMillis.h"
#include "platform/ios/services/SharedMemoryRegistry.h"

namespace {

std::atomic<IOSSharedMemoryTransport::SemaphoreOpener> g_opener { nullptr };

// The system's named semaphores outlive the process and are shared by
// every process of the machine, while the blocks they guard are this
// process's own: a semaphore left taken by a process that died would stop
// every later one in its first wait. So a name is opened afresh for this
// process (a stale one of the name is dropped first, and the new one is
// unlinked once open), and the process's own table then gives that
// semaphore to every opening of the name until its last user closes it.
struct OpenSemaphore {
    sem_t* handle;
    int32_t users;
};
std::mutex g_semaphoresLock;
std::map<std::string, OpenSemaphore> g_semaphores;

sem_t* openOwnSemaphore(const char* name, mode_t mode, unsigned value)
{
    const std::string systemName = std::string("/") + name;
    for (int attempt = 0; attempt < 4; ++attempt) {
        sem_unlink(systemName.c_str());
        sem_t* semaphore = sem_open(systemName.c_str(), O_CREAT | O_EXCL, mode, value);
        if (semaphore != SEM_FAILED) {
            sem_unlink(systemName.c_str());
            return semaphore;
        }
        if (errno != EEXIST)
            break;
    }
    return SEM_FAILED;
}

sem_t* openSemaphore(const char* name, int flags, mode_t mode, unsigned value)
{
    std::lock_guard<std::mutex> hold(g_semaphoresLock);
    auto found = g_semaphores.find(name);
    if (found != g_semaphores.end()) {
        ++found->second.users;
        return found->second.handle;
    }
    IOSSharedMemoryTransport::SemaphoreOpener opener = g_opener.load();
    sem_t* semaphore = opener ? opener(name, flags, mode, value) : openOwnSemaphore(name, mode, value);
    if (semaphore == SEM_FAILED)
        return nullptr;
    g_semaphores.emplace(name, OpenSemaphore { semaphore, 1 });
    return semaphore;
}

void closeSemaphore(sem_t* semaphore)
{
    std::lock_guard<std::mutex> hold(g_semaphoresLock);
    for (auto at = g_semaphores.begin(); at != g_semaphores.end(); ++at)
        if (at->second.handle == semaphore) {
            if (--at->second.users == 0) {
                g_semaphores.erase(at);
                sem_close(semaphore);
            }
            return;
        }
}

// Each thread's hold counts: [0] the global kind, [1] the per-user kind.
thread_local int32_t t_holdCounts[2] = { 0, 0 };

} // namespace

void IOSSharedMemoryTransport::setSemaphoreOpener(SemaphoreOpener opener)
{
    g_opener = opener;
}

uint32_t IOSSharedMemoryTransport::perUserKey(uint32_t uid)
{
    uint32_t h = uid + ((uid << 15) ^ 0xFFFFFFFFu);
    h ^= h >> 10;
    h += h << 3;
    h ^= h >> 6;
    h *= 0x4005u;
    h ^= h >> 16;
    return h == 0 ? 1 : h;
}

IOSSharedMemoryTransport::IOSSharedMemoryTransport(const void* player, bool perUser)
    : m_player(player)
    , m_perUser(perUser)
{
    holdCount() = 0;
    open();
}

int32_t& IOSSharedMemoryTransport::holdCount() const
{
    return t_holdCounts[m_perUser ? 1 : 0];
}

bool IOSSharedMemoryTransport::acceptBlock(uint8_t*, bool)
{
    return true;
}

void IOSSharedMemoryTransport::open()
{
    const uint32_t userKey = perUserKey(uint32_t(getuid()));
    char userName[20];
    std::snprintf(userName, sizeof userName, "%u", userKey);
    m_semaphore = m_perUser ? openSemaphore(userName, O_CREAT, 0600, 1)
                            : openSemaphore(kGlobalSemaphoreName, O_CREAT, 0666, 1);
    if (!m_semaphore)
        return;
    bool gotSegment = false;
    if (sem_wait(m_semaphore) == 0) {
        bool wasAttached = false;
        const int32_t key = m_perUser ? int32_t(userKey) : kGlobalKey;
        gotSegment = getOrCreateBlock(key, kBlockSize, m_segmentId, wasAttached);
        if (gotSegment)
            m_memory = static_cast<uint8_t*>(sharedMemoryAttach(m_segmentId));
        if (m_memory) {
            m_blockWasFresh = !wasAttached;
            if (!acceptBlock(m_memory, m_blockWasFresh)) {
                sharedMemoryDetach(m_memory);
                m_memory = nullptr;
            }
        }
        sem_post(m_semaphore);
    }
    if (m_memory)
        return;
    // Nothing held: the segment goes when nobody else uses it, and the
    // transport stays unusable.
    if (gotSegment)
        releaseBlockIfUnused(m_segmentId);
    m_segmentId = 0;
    closeSemaphore(m_semaphore);
    m_semaphore = nullptr;
}

int32_t IOSSharedMemoryTransport::lock()
{
    if (!m_memory || !m_segmentId)
        return 0;
    int32_t& count = holdCount();
    if (count <= 0) {
        count = 0;
        if (sem_wait(m_semaphore) == 0) {
            m_lockTime = uint32_t(getElapsedMillis());
            count = 1;
        }
    } else {
        ++count;
    }
    return count;
}

int32_t IOSSharedMemoryTransport::unlock()
{
    if (!m_segmentId)
        return 0;
    int32_t& count = holdCount();
    if (count < 2) {
        // Only the thread's last hold posts: an unlock without a lock
        // would raise the semaphore past 1 and let two holders in.
        if (count == 1 && m_semaphore)
            sem_post(m_semaphore);
        count = 0;
    } else {
        --count;
    }
    return count;
}

IOSSharedMemoryTransport::~IOSSharedMemoryTransport()
{
    if (!m_segmentId)
        return;
    if (m_memory)
        sharedMemoryDetach(m_memory);
    releaseBlockIfUnused(m_segmentId);
    if (m_semaphore)
        closeSemaphore(m_semaphore);
}
