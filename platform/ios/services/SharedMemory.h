// platform/ios/services/SharedMemory.h
//
// _SharedMemory: one segment of the process's shared-memory registry. The
// device shares no memory between applications, so "shared" memory is a
// block of this process that every player of it attaches by key; the
// registry (SharedMemoryRegistry.h) gives it the get, control, attach and
// detach interface of the system's segments. The block starts
// uninitialised, as a new system segment's bytes are the creator's to set.
#pragma once

#include <cstdint>
#include <memory>

class _SharedMemory {
public:
    // A negative size ends the process (the too-large allocation abort).
    _SharedMemory(int32_t id, int32_t key, int32_t size);

    void attach() { ++m_attachedCount; }
    void detach() { --m_attachedCount; }
    int32_t attachedCount() const { return m_attachedCount; }
    int32_t _id() const { return m_id; }
    int32_t key() const { return m_key; }
    uint8_t* memory() const { return m_memory.get(); }
    int32_t size() const { return m_size; }

private:
    int32_t m_id;
    int32_t m_key;
    int32_t m_size;
    std::unique_ptr<uint8_t[]> m_memory;
    int32_t m_attachedCount = 0;
};
