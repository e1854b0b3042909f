// player/core/net/NetMonitor.h
//
// NetMonitor: the player's registry of its NetMonitor objects, which the
// stream code walks when a stream is announced. Its list is weak, so being
// registered keeps no monitor alive: an entry of a collected monitor reads
// null. The player makes it in its constructor and empties and deletes it
// as it shuts down.
#pragma once

#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/WeakRefList.h"

#include <cstdint>

namespace tvmplus {
class ScriptObject;
} // namespace tvmplus

class NetMonitor {
public:
    static constexpr uint32_t kInitialCapacity = 128;

    explicit NetMonitor(VHgc::GC* gc)
        : m_root(gc, this, sizeof(*this))
        , m_monitors(gc, kInitialCapacity)
    {
    }
    NetMonitor(const NetMonitor&) = delete;
    NetMonitor& operator=(const NetMonitor&) = delete;

    void add(tvmplus::ScriptObject* monitor) { m_monitors.add(monitor); }
    // The first entry of monitor goes; nothing happens when there is none.
    void remove(tvmplus::ScriptObject* monitor)
    {
        const int32_t at = m_monitors.indexOf(monitor);
        if (at >= 0)
            m_monitors.removeAt(uint32_t(at));
    }
    void clear() { m_monitors.clear(); }
    uint32_t length() const { return m_monitors.length(); }
    // Null for a monitor that has been collected.
    tvmplus::ScriptObject* at(uint32_t index) const { return m_monitors.get(index); }

private:
    // First: it covers the list before it allocates its storage.
    VHgc::GCRoot m_root;
    tvmplus::WeakRefList<tvmplus::ScriptObject*> m_monitors;
};
