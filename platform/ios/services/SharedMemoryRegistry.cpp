// platform/ios/services/SharedMemoryRegistry.cpp
#include "platform/ios/services/SharedMemoryRegistry.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/ios/services/SharedMemory.h"

namespace {

// Transports of several threads (workers' players) reach the registry,
// and their destructors come without the semaphore that guards their
// construction: the registry keeps its own lock.
struct Registry {
    // Each of the four sharedMemory functions holds this for its whole run. It is not recursive,
    // so getOrCreateBlock and releaseBlockIfUnused, which work through those functions, must not
    // hold it themselves.
    std::mutex lock;
    // The three maps hold the same segments under different keys. A segment is added to all of
    // them and removed from all of them under one hold of the lock.
    std::map<int32_t, std::shared_ptr<_SharedMemory>> byKey;
    std::map<int32_t, std::shared_ptr<_SharedMemory>> byId;
    std::map<const void*, std::shared_ptr<_SharedMemory>> byAddress;
    // Counting from 1 keeps ids apart from -1, the failure answer, and from 0, which
    // releaseBlockIfUnused leaves behind.
    int32_t nextId = 1;
};

Registry& registry()
{
    // Never destroyed: a transport may outlive static destruction.
    static Registry* instance = new Registry;
    return *instance;
}

// The caller holds the lock. The returned copy shares ownership, so the segment outlives its
// removal from the maps.
std::shared_ptr<_SharedMemory> findById(Registry& r, int32_t id)
{
    auto found = r.byId.find(id);
    return found == r.byId.end() ? nullptr : found->second;
}

} // namespace

int32_t sharedMemoryGet(int32_t key, int32_t size)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    // An existing segment answers whatever size is asked.
    auto found = r.byKey.find(key);
    if (found != r.byKey.end())
        return found->second->_id();
    auto segment = std::make_shared<_SharedMemory>(r.nextId++, key, size);
    r.byKey[key] = segment;
    r.byId[segment->_id()] = segment;
    // Even a block of size 0 has an address of its own, so it can be found here like the others.
    r.byAddress[segment->memory()] = segment;
    return segment->_id();
}

int32_t sharedMemoryControl(int32_t id, int32_t command, void* record)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::shared_ptr<_SharedMemory> segment = findById(r, id);
    if (!segment || command == IPC_SET)
        return -1;
    if (command == IPC_STAT) {
        // A null record is accepted: the answer then only tells that the segment exists.
        if (record) {
            auto* status = static_cast<shmid_ds*>(record);
            // Only the attached count is filled in. The other fields, the segment's size among
            // them, read as 0.
            std::memset(status, 0, sizeof(shmid_ds));
            status->shm_nattch = shmatt_t(segment->attachedCount());
        }
        return 0;
    }
    // The local segment still owns the object while its key and address are used for the erasing.
    // The block is freed when the last owner lets go.
    r.byKey.erase(segment->key());
    r.byId.erase(id);
    r.byAddress.erase(segment->memory());
    return 0;
}

void* sharedMemoryAttach(int32_t id)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    std::shared_ptr<_SharedMemory> segment = findById(r, id);
    if (!segment)
        return nullptr;
    // Every attach answers the same block and only raises the count, so each one needs its own
    // detach.
    segment->attach();
    return segment->memory();
}

int32_t sharedMemoryDetach(const void* address)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> hold(r.lock);
    // Only the start of a block is found. A pointer into its middle answers -1.
    auto found = r.byAddress.find(address);
    if (found == r.byAddress.end())
        return -1;
    found->second->detach();
    return 0;
}

namespace {

bool anyoneAttached(int32_t id, bool& attached)
{
    shmid_ds status;
    if (sharedMemoryControl(id, IPC_STAT, &status) != 0)
        return false;
    // Written only when the status was read; on failure the caller's value stays as it was.
    attached = status.shm_nattch != 0;
    return true;
}

} // namespace

bool getOrCreateBlock(int32_t key, int32_t size, int32_t& id, bool& wasAttached)
{
    id = sharedMemoryGet(key, size);
    if (id == -1)
        return false;
    wasAttached = false;
    // The count is read before the caller attaches. The first user of a key gets false here, and
    // after it has attached, the next one gets true.
    return anyoneAttached(id, wasAttached);
}

void releaseBlockIfUnused(int32_t& id)
{
    bool attached = true;
    // An id that is unknown, or still attached to, is left unchanged.
    if (anyoneAttached(id, attached) && !attached) {
        sharedMemoryControl(id, IPC_RMID, nullptr);
        id = 0;
    }
}
