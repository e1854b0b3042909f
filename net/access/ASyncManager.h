// net/access/ASyncManager.h
//
// ASyncManager: the process's registry of ASyncObjects by id. Ids start at
// 1 and are never reused, so a message for an object that is gone finds
// nothing instead of a newer object. Every operation takes the manager's
// lock: network threads ask it whether a message's target still exists.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

class ASyncObject;

class ASyncManager {
public:
    // Gives object its id and registers it.
    void add(ASyncObject* object);
    void remove(ASyncObject* object);
    ASyncObject* findById(uint32_t id);
    bool isRegistered(uint32_t id) { return findById(id) != nullptr; }
    // Whether some registered object belongs to owner.
    bool hasObjectOf(const void* owner);
    // Whether some registered object of owner is working.
    bool hasWorkingObjectOf(const void* owner);
    // Unregisters and deletes owner's finished objects.
    void reapFinished(const void* owner);

private:
    std::mutex m_lock;
    uint32_t m_nextId = 1;
    std::unordered_map<uint32_t, ASyncObject*> m_objects;
};
