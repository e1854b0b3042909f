// net/access/ASyncManager.cpp
#include "net/access/ASyncManager.h"

#include "net/access/ASyncObject.h"

#include <vector>

void ASyncManager::add(ASyncObject* object)
{
    std::lock_guard<std::mutex> hold(m_lock);
    object->setId(m_nextId++);
    m_objects[object->id()] = object;
}

void ASyncManager::remove(ASyncObject* object)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_objects.erase(object->id());
}

ASyncObject* ASyncManager::findById(uint32_t id)
{
    std::lock_guard<std::mutex> hold(m_lock);
    auto found = m_objects.find(id);
    return found == m_objects.end() ? nullptr : found->second;
}

bool ASyncManager::hasObjectOf(const void* owner)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& entry : m_objects)
        if (entry.second->owner() == owner)
            return true;
    return false;
}

bool ASyncManager::hasWorkingObjectOf(const void* owner)
{
    std::lock_guard<std::mutex> hold(m_lock);
    for (const auto& entry : m_objects)
        if (entry.second->owner() == owner && entry.second->isWorking())
            return true;
    return false;
}

void ASyncManager::reapFinished(const void* owner)
{
    std::vector<ASyncObject*> finished;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        for (auto entry = m_objects.begin(); entry != m_objects.end();) {
            if (entry->second->owner() == owner && entry->second->isFinished()) {
                finished.push_back(entry->second);
                entry = m_objects.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    // Destructors run outside the lock: they may ask the manager again.
    for (ASyncObject* object : finished)
        delete object;
}
