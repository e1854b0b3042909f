// platform/ios/services/IOSSharedMemoryTransport.cpp
#include "platform/ios/services/IOSSharedMemoryTransport.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/ios/ElapsedMillis.h"
#include "platform/ios/services/SharedMemoryRegistry.h"

namespace {

std::atomic<IOSSharedMemoryTransport::SemaphoreOpener> g_opener { nullptr };

sem_t* openSemaphore(const char* name, int flags, mode_t mode, unsigned value)
{
    IOSSharedMemoryTransport::SemaphoreOpener opener = g_opener.load();
    sem_t* semaphore = opener ? opener(name, flags, mode, value) : sem_open(name, flags, mode, value);
    return semaphore == SEM_FAILED ? nullptr : semaphore;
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
    sem_close(m_semaphore);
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
        sem_close(m_semaphore);
}
