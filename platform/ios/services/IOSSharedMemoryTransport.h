// platform/ios/services/IOSSharedMemoryTransport.h
//
// IOSSharedMemoryTransport: the platform half of the local connections'
// transport. It opens the named semaphore of its kind (per user: the
// decimal per-user key, mode 0600; global: "VarnholtSemaphoreDig", mode
// 0666), attaches the 64,528-byte block of its kind's key and gives the
// connection code its lock, unlock and lock time.
//
// lock is recursive per thread: the first lock of a thread waits on the
// semaphore, later ones count; unlock posts when the count falls from 1.
// Counts are kept per kind and per thread, so two transports of one kind
// on one thread share them. A transport whose semaphore did not open holds
// no block, and its lock answers 0.
//
// The last transport of a kind to go removes the segment; the next one
// then gets a fresh block under a new id.
//
// The semaphores are this process's, like the blocks they guard: every
// transport of the process that names one reaches the same semaphore, and
// no other process (nor a later run after a crash that left it taken) can.
#pragma once

#include <semaphore.h>
#include <sys/types.h>

#include <cstdint>

class IOSSharedMemoryTransport {
public:
    static constexpr int32_t kBlockSize = 0xFC10;
    // "SAND" read as a big-endian number.
    static constexpr int32_t kGlobalKey = 0x53414E44;
    static constexpr const char* kGlobalSemaphoreName = "VarnholtSemaphoreDig";
    static constexpr uint32_t kStaleLimit = 300;

    IOSSharedMemoryTransport(const void* player, bool perUser);
    virtual ~IOSSharedMemoryTransport();
    IOSSharedMemoryTransport(const IOSSharedMemoryTransport&) = delete;
    IOSSharedMemoryTransport& operator=(const IOSSharedMemoryTransport&) = delete;

    // The thread's hold count after the call.
    int32_t lock();
    int32_t unlock();
    // The elapsed-clock millisecond when the semaphore was last taken.
    uint32_t getLockTime() const { return m_lockTime; }
    // A block whose last time stamp is older than this many milliseconds
    // was left by a player that is gone.
    uint32_t getStaleLimit() const { return kStaleLimit; }

    // The player whose connections use the transport.
    const void* player() const { return m_player; }
    uint8_t* memory() const { return m_memory; }
    int32_t segmentId() const { return m_segmentId; }
    bool isPerUser() const { return m_perUser; }
    // Nobody had attached the block when this transport took it: the
    // connection code starts its layout afresh.
    bool blockWasFresh() const { return m_blockWasFresh; }
    bool hasSemaphore() const { return m_semaphore != nullptr; }

    // The per-user key of a user id (never 0).
    static uint32_t perUserKey(uint32_t uid);

    // How a name's semaphore is opened when none of the name is open in
    // this process (sem_open of a semaphore of this process alone, whose
    // name nobody else can reach, unless a test says otherwise).
    using SemaphoreOpener = sem_t* (*)(const char* name, int flags, mode_t mode, unsigned value);
    static void setSemaphoreOpener(SemaphoreOpener opener);

protected:
    // The connection code's take of the block; false refuses it, and the
    // transport then detaches and forgets it.
    virtual bool acceptBlock(uint8_t* memory, bool fresh);

private:
    void open();
    int32_t& holdCount() const;

    const void* m_player;
    uint8_t* m_memory = nullptr;
    uint32_t m_lockTime = 0;
    sem_t* m_semaphore = nullptr;
    int32_t m_segmentId = 0;
    bool m_perUser;
    bool m_blockWasFresh = false;
};
