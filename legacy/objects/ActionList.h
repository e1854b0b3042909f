// legacy/objects/ActionList.h
//
// ActionList: a queue of legacy action blocks. The player owns four (the
// initialisation, construction, normal and late queues); every clip parks
// its blocks in four of its own while it is suspended; a script-defined
// function call gets a private one held by its ActionContext. Links are
// stored through the collector's write barrier. While closed, nothing is
// queued.
#pragma once

#include "legacy/objects/ActionRecord.h"
#include "runtime/gc/GCObject.h"

#include <cstddef>
#include <cstdint>

class CorePlayer;

class ActionList : public VHgc::GCObject {
public:
    static ActionList* create(VHgc::GC* gc);

    // Appends a record unless the list is closed, the entry calls a handler
    // for a movie below version 6, or no security context can be found.
    void queueAction(CorePlayer* player, const uint8_t* code, uint32_t start, ScriptThread* thread,
        int32_t handler, SecurityContext* context, void* movie, int32_t length, void* data);
    // Moves every record of thread to the end of destination, leaving the
    // first record in place when keepHead is set.
    void removeThreadActions(ScriptThread* thread, ActionList* destination, bool keepHead);
    // Moves all records of other in front of this list's; other ends empty.
    void prependList(ActionList* other);
    // Forgets every record; the collector reclaims them.
    void clear();

    ActionRecord* head() const { return m_head; }
    ActionRecord* tail() const { return m_tail; }
    bool isEmpty() const { return m_head == nullptr; }
    size_t count() const;
    bool isClosed() const { return m_closed; }
    void setClosed(bool closed) { m_closed = closed; }

private:
    void append(ActionRecord* record);
    void setHead(ActionRecord* record);
    void setTail(ActionRecord* record);

    ActionRecord* m_head = nullptr;
    ActionRecord* m_tail = nullptr;
    uint8_t m_closed = 0;
};
