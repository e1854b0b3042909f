// player/events/natives/TextEventObject.h
//
// The native halves of the events that carry references the native code
// clears and releases: TextEventObject (TextEvent and every error and data
// event below it) with its native data record, SoftKeyboardEventObject and
// ThrottleEventObject.
//
// Invariants:
//  1. The native data record is an owned copy outside the collected heap,
//     or null; a copy's link word is always 0 (the link belongs to the
//     text input that filled the original).
//  2. The reference slots of m_slots are counted, traced here and released
//     by the destructors.
#pragma once

// The generated shells of the platform classes build on what these give.
#include "gen/platform/SoftKeyboardEvent.h"
#include "gen/platform/TextEvent.h"
#include "gen/platform/ThrottleEvent.h"
#include "player/events/natives/EventObject.h"

#include <cstdint>
#include <memory>

namespace tvmplus {

class TextEventObject final : public EventObject {
public:
    // The text input's record: an opaque 24-byte payload and a link word.
    struct NativeData {
        uint8_t payload[24] = {};
        uintptr_t link = 0;
    };

    TextEventObject(VTable* vtable, ScriptObject* delegate);
    ~TextEventObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives --------------------------------------------------------------
    // Replaces this event's record by a copy of other's; keeps it when other
    // has none (or is null).
    void copyNativeData(TextEventObject* other);

    const NativeData* nativeData() const { return m_nativeData.get(); }
    // A copy of data (its link cleared) replaces the record.
    void setNativeData(const NativeData& data);

private:
    std::unique_ptr<NativeData> m_nativeData;

public:
    platformlib::TextEventSlots m_slots {};
};

class SoftKeyboardEventObject final : public EventObject {
public:
    using EventObject::EventObject;
    ~SoftKeyboardEventObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    platformlib::SoftKeyboardEventSlots m_slots {};
};

class ThrottleEventObject final : public EventObject {
public:
    using EventObject::EventObject;
    ~ThrottleEventObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    platformlib::ThrottleEventSlots m_slots {};
};

} // namespace tvmplus
