// net/mediaserver/natives/LocalConnectionObject.h
//
// LocalConnectionObject: the native half of vexa.net.LocalConnection, as far
// as construction goes: its client (the connection itself until content
// sets another), the connection record it shares with the local-connection
// registry (none until it connects), and the entries it has not yet
// delivered. The compiled members keep their state in the script slot
// stubProperties (null at construction).
//
// When it goes, a shared record is detached (its owner link cleared) and
// loses its reference; the pending entries are freed.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gen/platform/LocalConnection.h"
#include "player/events/natives/EventDispatcherObject.h"

namespace tvmplus {

class LocalConnectionObject;

// The record a connection shares with the registry of local connections.
struct LocalConnectionRecord {
    LocalConnectionObject* owner = nullptr;
    int32_t references = 1;
};

class LocalConnectionObject final : public EventDispatcherObject {
public:
    LocalConnectionObject(VTable* vtable, ScriptObject* delegate);
    ~LocalConnectionObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    ScriptObject* client() const { return m_client; }
    LocalConnectionRecord* record() const { return m_record; }
    // Takes a reference to record and becomes its owner.
    void attachRecord(LocalConnectionRecord* record);

    platformlib::LocalConnectionSlots m_slots {};

private:
    // Held weakly for the connection itself (it is its own client).
    ScriptObject* m_client = nullptr;
    struct PendingEntry {
        std::vector<uint8_t> message;
    };
    std::vector<std::unique_ptr<PendingEntry>> m_pending;
    LocalConnectionRecord* m_record = nullptr;
    [[maybe_unused]] bool m_flags[2] = { false, false };
};

} // namespace tvmplus
