// net/mediaserver/local/HostLocalConnectionManager.h
//
// HostLocalConnectionManager: the platform's manager. Its block is POSIX
// shared memory that every player process of the user maps, one object
// per kind (global, per user), mode 0600, guarded by a POSIX named
// semaphore of initial count 1. The object is the block followed by a
// holder word: the process id of the current holder of the semaphore.
//
// A process that dies holding the semaphore would stop every other one in
// its first wait, for as long as the machine runs. So a wait is bounded
// (kLockWaitMs); when it runs out and the recorded holder no longer
// exists, the waiter takes the hold over from it (one waiter wins the
// holder word) and the semaphore stays taken by the new holder. A hold
// that times out otherwise (a live holder, or one that died between its
// wait and writing its id) fails the operation, as a lock that cannot be
// taken does: sends stay pending and pumps do nothing that frame.
//
// An object of the name made by another account, or readable by others,
// is refused: the block carries messages, and another account could read
// or forge them. When the system gives no shared memory, the process's
// own block (IOSSharedMemoryTransport) stands in, and only players of
// this process meet.
//
// Holds nest per thread and per kind; the lock time is in ticks of 1/60 s
// of the monotonic clock, which every process of the machine shares.
#pragma once

#include "net/mediaserver/local/LocalConnectionManager.h"

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class IOSSharedMemoryTransport;

class HostLocalConnectionManager final : public LocalConnectionManager {
public:
    static constexpr int32_t kLockWaitMs = 100;

    // nameBase names the shared-memory object and the semaphore; empty
    // takes the kind's default for the user.
    HostLocalConnectionManager(CorePlayer* player, bool perUser, const std::string& nameBase = "");
    ~HostLocalConnectionManager() override;

    int32_t lock() override;
    void unlock() override;
    uint32_t lockTime() const override { return m_lockTime; }

    bool isPerUser() const { return m_perUser; }
    // The block is the process's own, not the system's.
    bool inProcess() const { return m_transport != nullptr; }
    static std::string defaultNameBase(bool perUser);
    // The monotonic clock in ticks of 1/60 s.
    static uint32_t ticks();

private:
    bool mapShared(const std::string& name);
    void useProcessBlock();
    // The first hold's look at the block: initialised when new, refused
    // when its format word is not 1.
    bool checkAttachedBlock();
    std::atomic<int32_t>* holder() const;
    int32_t& holdCount() const;

    bool m_perUser;
    uint32_t m_lockTime = 0;
    sem_t* m_semaphore = nullptr;
    uint8_t* m_mapping = nullptr;
    size_t m_mappingSize = 0;
    bool m_unchecked = false;
    std::unique_ptr<IOSSharedMemoryTransport> m_transport;
};
