// player/core/MediaObjectRegistry.cpp
#include "player/core/MediaObjectRegistry.h"

#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"

#include <algorithm>

// Holds weak handles to media objects in a vector whose buffer is registered as a collector root,
// so the handles stay reachable while their objects may still be collected. Lookups go through a
// handle's get, which gives null once the object is gone. Adding sweeps out dead handles first and
// registers the buffer again if it moved.
MediaObjectRegistry::MediaObjectRegistry(VHgc::GC* gc, CorePlayer* player)
    : VHgc::GCRoot(gc, nullptr, 0)
    , m_player(player)
{
    m_entries.reserve(kInitialEntries);
    coverEntries();
}

MediaObjectRegistry::~MediaObjectRegistry()
{
    m_entries.clear();
    // The vector frees its buffer before the base class is destroyed, so the root must let go of
    // it here.
    setMemory(nullptr, 0);
}

void MediaObjectRegistry::coverEntries()
{
    setMemory(m_entries.data(), m_entries.capacity() * sizeof(VHgc::GCWeakRef*));
}

void MediaObjectRegistry::dropGone()
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                        [](const VHgc::GCWeakRef* ref) { return !ref->get(); }),
        m_entries.end());
}

bool MediaObjectRegistry::add(const void* object)
{
    if (!object || contains(object))
        return false;
    dropGone();
    VHgc::GCWeakRef* ref = VHgc::GC::getWeakRef(object);
    if (!ref)
        return false;
    // A changed capacity means the old buffer was freed, and the root must follow to the new one.
    const size_t capacity = m_entries.capacity();
    m_entries.push_back(ref);
    if (m_entries.capacity() != capacity)
        coverEntries();
    return true;
}

void MediaObjectRegistry::remove(const void* object)
{
    // A null object matches the handles whose object is gone.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                        [&](const VHgc::GCWeakRef* ref) { return ref->get() == object; }),
        m_entries.end());
}

bool MediaObjectRegistry::contains(const void* object) const
{
    return object && std::any_of(m_entries.begin(), m_entries.end(), [&](const VHgc::GCWeakRef* ref) {
        return ref->get() == object;
    });
}

std::vector<void*> MediaObjectRegistry::liveObjects() const
{
    std::vector<void*> live;
    for (const VHgc::GCWeakRef* ref : m_entries)
        if (void* object = ref->get())
            live.push_back(object);
    return live;
}
