// legacy/objects/ActionList.cpp
#include "legacy/objects/ActionList.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"

using VHgc::GC;

ActionList* ActionList::create(GC* gc)
{
    return new (gc, VHgc::AllocHasPointers) ActionList();
}

void ActionList::setHead(ActionRecord* record)
{
    GC::getGC(this)->writeBarrier(this, &m_head, record);
}

void ActionList::setTail(ActionRecord* record)
{
    GC::getGC(this)->writeBarrier(this, &m_tail, record);
}

void ActionList::append(ActionRecord* record)
{
    record->next = nullptr;
    if (m_tail)
        GC::getGC(this)->writeBarrier(m_tail, &m_tail->next, record);
    else
        setHead(record);
    setTail(record);
}

void ActionList::queueAction(CorePlayer* player, const uint8_t* code, uint32_t start, ScriptThread* thread,
    int32_t handler, SecurityContext* context, void* movie, int32_t length, void* data)
{
    // 1. A closed list takes no more actions.
    if (m_closed)
        return;
    // 2. Handler calls exist from version 6 on.
    if (thread && handler != -1 && player->clipMovieVersion(thread) < 6)
        return;
    // 3. Without a given security context, the clip's object supplies one.
    if (!context) {
        LegacyScriptObject* object = thread ? player->clipScriptObject(thread) : nullptr;
        context = object ? object->getSecurityContextPtr() : nullptr;
        if (!context)
            return;
    }
    // 4. A flagged context gives way to the running one of the same domain.
    const bool flagged = context->flagByte();
    if (flagged && !player->suppressesNotifications()) {
        SecurityContext* current = player->currentSecurityContext();
        if (current && current->qmvVersion() >= 7
            && current->getDomainRecord(0) == context->getDomainRecord(0))
            context = current;
    }
    // 5. Record the action.
    GC* gc = GC::getGC(this);
    auto* record = new (gc, VHgc::AllocHasPointers) ActionRecord();
    record->thread = thread;
    record->context = context;
    record->movie = movie;
    record->start = start;
    record->startCopy = start;
    record->code = code;
    record->data = data;
    record->handler = handler;
    record->length = length;
    record->contextFlag = flagged;
    append(record);
}

void ActionList::removeThreadActions(ScriptThread* thread, ActionList* destination, bool keepHead)
{
    ActionRecord* previous = nullptr;
    ActionRecord* record = m_head;
    if (keepHead && record) {
        previous = record;
        record = record->next;
    }
    while (record) {
        ActionRecord* next = record->next;
        if (record->thread == thread) {
            if (previous)
                GC::getGC(this)->writeBarrier(previous, &previous->next, next);
            else
                setHead(next);
            if (m_tail == record)
                setTail(previous);
            destination->append(record);
        } else {
            previous = record;
        }
        record = next;
    }
}

void ActionList::prependList(ActionList* other)
{
    if (!other || other == this || other->isEmpty())
        return;
    GC::getGC(this)->writeBarrier(other->m_tail, &other->m_tail->next, m_head);
    if (!m_tail)
        setTail(other->m_tail);
    setHead(other->m_head);
    other->clear();
}

void ActionList::clear()
{
    m_head = nullptr;
    m_tail = nullptr;
}

size_t ActionList::count() const
{
    size_t n = 0;
    for (ActionRecord* record = m_head; record; record = record->next)
        ++n;
    return n;
}
