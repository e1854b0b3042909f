// net/mediaserver/local/HostLocalConnectionManager.cpp
#include "net/mediaserver/local/HostLocalConnectionManager.h"

#include "platform/ios/services/IOSSharedMemoryTransport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// Each thread's hold counts: [0] the global kind, [1] the per-user kind.
thread_local int32_t t_holdCounts[2] = { 0, 0 };

// The holder word sits after the block, on a 4-byte boundary.
constexpr size_t kHolderOffset = size_t(LocalConnectionBlock::kBlockSize);
constexpr size_t kObjectSize = kHolderOffset + 64;
static_assert(kHolderOffset % alignof(std::atomic<int32_t>) == 0);

bool processIsGone(int32_t pid)
{
    return pid > 0 && kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

uint32_t HostLocalConnectionManager::ticks()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(uint64_t(now.tv_sec) * 60u + uint64_t(now.tv_nsec) * 60u / 1000000000u);
}

std::string HostLocalConnectionManager::defaultNameBase(bool perUser)
{
    return std::string("/vh-local-") + (perUser ? "user-" : "global-") + std::to_string(geteuid());
}

HostLocalConnectionManager::HostLocalConnectionManager(
    CorePlayer* player, bool perUser, const std::string& nameBase)
    : LocalConnectionManager(player)
    , m_perUser(perUser)
{
    const std::string name = nameBase.empty() ? defaultNameBase(perUser) : nameBase;
    if (!mapShared(name))
        useProcessBlock();
}

HostLocalConnectionManager::~HostLocalConnectionManager()
{
    removeAll();
    release();
    if (m_mapping)
        munmap(m_mapping, m_mappingSize);
    if (m_semaphore)
        sem_close(m_semaphore);
}

int32_t& HostLocalConnectionManager::holdCount() const
{
    return t_holdCounts[m_perUser ? 1 : 0];
}

std::atomic<int32_t>* HostLocalConnectionManager::holder() const
{
    return reinterpret_cast<std::atomic<int32_t>*>(m_mapping + kHolderOffset);
}

bool HostLocalConnectionManager::mapShared(const std::string& name)
{
    const int fd = shm_open(name.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0)
        return false;
    struct stat status { };
    bool usable = fstat(fd, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & 077) == 0;
    // A new object is empty until its creator sizes it; sizing again to the
    // same length is harmless, and the bytes start as zeros.
    if (usable && size_t(status.st_size) < kObjectSize)
        usable = ftruncate(fd, off_t(kObjectSize)) == 0;
    void* mapping
        = usable ? mmap(nullptr, kObjectSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0) : MAP_FAILED;
    close(fd);
    if (mapping == MAP_FAILED)
        return false;
    m_mapping = static_cast<uint8_t*>(mapping);
    m_mappingSize = kObjectSize;
    m_semaphore = sem_open(name.c_str(), O_CREAT, 0600, 1);
    if (m_semaphore == SEM_FAILED) {
        m_semaphore = nullptr;
        munmap(m_mapping, m_mappingSize);
        m_mapping = nullptr;
        return false;
    }
    // The block is set up under the lock, by the first hold (lock checks
    // it then): a block nobody has initialised is all zeros; one whose
    // format word is anything but 1 is not used.
    setBlock(m_mapping);
    m_unchecked = true;
    if (lock() > 0)
        unlock();
    return true;
}

bool HostLocalConnectionManager::checkAttachedBlock()
{
    m_unchecked = false;
    uint32_t words[2];
    std::memcpy(words, m_mapping, sizeof words);
    if (words[0] == 0 && words[1] == 0)
        initialise(m_mapping);
    return isValid(m_mapping);
}

void HostLocalConnectionManager::useProcessBlock()
{
    m_transport = std::make_unique<IOSSharedMemoryTransport>(player(), m_perUser);
    uint8_t* memory = m_transport->memory();
    if (!memory || m_transport->lock() <= 0) {
        m_transport.reset();
        return;
    }
    if (m_transport->blockWasFresh())
        initialise(memory);
    const bool valid = isValid(memory);
    m_transport->unlock();
    if (valid)
        setBlock(memory);
    else
        m_transport.reset();
}

int32_t HostLocalConnectionManager::lock()
{
    if (!block())
        return 0;
    int32_t& count = holdCount();
    if (count > 0)
        return ++count;
    if (m_transport) {
        if (m_transport->lock() <= 0)
            return 0;
    } else {
        timespec deadline {};
        clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_nsec += long(kLockWaitMs) * 1000000L;
        deadline.tv_sec += deadline.tv_nsec / 1000000000L;
        deadline.tv_nsec %= 1000000000L;
        int waited;
        do
            waited = sem_timedwait(m_semaphore, &deadline);
        while (waited != 0 && errno == EINTR);
        const int32_t self = int32_t(getpid());
        if (waited == 0) {
            holder()->store(self);
        } else {
            // The holder is gone: one waiter takes its hold over.
            int32_t gone = holder()->load();
            if (!processIsGone(gone) || !holder()->compare_exchange_strong(gone, self))
                return 0;
        }
    }
    m_lockTime = ticks();
    count = 1;
    if (m_unchecked && !checkAttachedBlock()) {
        unlock();
        setBlock(nullptr);
        return 0;
    }
    return count;
}

void HostLocalConnectionManager::unlock()
{
    int32_t& count = holdCount();
    if (count > 1) {
        --count;
        return;
    }
    // Only the thread's last hold lets go: an unlock without a lock would
    // raise the semaphore past 1 and let two holders in.
    if (count == 1) {
        if (m_transport) {
            m_transport->unlock();
        } else if (m_semaphore) {
            holder()->store(0);
            sem_post(m_semaphore);
        }
    }
    count = 0;
}
