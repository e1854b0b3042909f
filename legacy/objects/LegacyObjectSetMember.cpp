// legacy/objects/LegacyObjectSetMember.cpp: setting members.
#include "legacy/objects/HeapScriptNameHashTable.h"
#include "legacy/objects/HookRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NamedValueHolder.h"
#include "legacy/objects/ScriptMemberIndex.h"
#include "legacy/objects/SharedObject.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "runtime/gc/FatalErrors.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "tools/debug/PlayerDebugger.h"

#include <cstdlib>
#include <cstring>

using VHgc::GC;

namespace {

std::string nameText(ScriptAtom name)
{
    char* text = name.copyUTF8Text();
    std::string result(text);
    std::free(text);
    return result;
}

// The base-10 integer a name's text spells (digits with an optional sign),
// for the array rules of content up to version 6.
bool parseDecimal(const StringRep16* string, int64_t* out)
{
    const char16_t* u = string->getChars();
    int32_t i = 0;
    const int32_t n = string->length();
    bool negative = false;
    if (i < n && (u[i] == u'-' || u[i] == u'+'))
        negative = u[i++] == u'-';
    if (i == n)
        return false;
    int64_t value = 0;
    for (; i < n; ++i) {
        if (u[i] < u'0' || u[i] > u'9')
            return false;
        value = value * 10 + (u[i] - u'0');
        if (value > 0x7FFFFFFF)
            return false;
    }
    *out = negative ? -value : value;
    return true;
}

} // namespace

bool LegacyScriptObject::isClipEventName(ScriptAtom name, int* event)
{
    const StringRep16* string = name.stringValue();
    if (string->length() < 3 || string->getChars()[0] != u'o' || string->getChars()[1] != u'n')
        return false;
    const int index = player()->clipHandlerIndex(name);
    if (index < 0)
        return false;
    *event = index;
    return true;
}

HookRecord* LegacyScriptObject::hookFor(ScriptAtom name, bool caseSensitive)
{
    if (!anyHook())
        return nullptr;
    void* hook = nullptr;
    if (!auxiliary()->hooks->table().get(name, &hook, caseSensitive))
        return nullptr;
    return static_cast<HookRecord*>(hook);
}

void LegacyScriptObject::compactMembers()
{
    LegacyMemberRecord* old = m_members->records();
    uint32_t inUse = 0;
    for (uint32_t i = 0; i < m_count; ++i)
        inUse += old[i].isCleared() ? 0 : 1;
    uint64_t capacity
        = uint64_t(inUse) * 4 < uint64_t(m_capacity) * 3 ? m_capacity : uint64_t(m_capacity) * 2;
    if (capacity > 0x7FFFFFFF)
        VHgc::abortTooLargeAllocation();
    // Always a new array: an iteration over the old one sees the change.
    // The records move with their counted values (no count changes).
    LegacyMemberArray* fresh = LegacyMemberArray::create(GC::getGC(this), uint32_t(capacity));
    LegacyMemberRecord* records = fresh->records();
    uint32_t to = 0;
    for (uint32_t i = 0; i < m_count; ++i)
        if (!old[i].isCleared())
            records[to++] = old[i];
    const bool dropped = inUse < m_count;
    GC::getGC(this)->writeBarrier(this, &m_members, fresh);
    m_lastFound = records;
    m_count = inUse;
    m_capacity = uint32_t(capacity);
    if (dropped && m_index)
        m_index->rehash(records, m_count);
}

LegacyMemberRecord* LegacyScriptObject::appendMember(ScriptAtom name, uint32_t attributes)
{
    GC* gc = GC::getGC(this);
    // b.
    if (m_count == m_capacity)
        compactMembers();
    // c.
    LegacyMemberRecord* records = m_members->records();
    LegacyMemberRecord* record = &records[m_count];
    record->value.release();
    gc->writeBarrier(m_members, &record->nameWord, reinterpret_cast<uintptr_t>(name.getPointer()));
    record->addAttributes(gc, m_members, attributes & 0xFFFF & ~uint32_t(kSetForce));
    CorePlayer* owner = player();
    if (owner->debugger().isSessionActive()) {
        uint16_t word1 = 0, word2 = 0;
        if (owner->debugger().memberCreated(this, name, word1, word2)) {
            record->debuggerWord1 = word1;
            record->debuggerWord2 = word2;
        }
    }
    // d.
    if (m_index) {
        m_index->insert(records, m_count, true);
    } else if (m_count > 7) {
        gc->writeBarrier(this, &m_index, ScriptMemberIndex::create(gc, 16));
        for (uint32_t i = 0; i <= m_count; ++i)
            if (!records[i].isCleared())
                m_index->insert(records, i, true);
    }
    ++m_count;
    return record;
}

LegacyMemberRecord* LegacyScriptObject::recordOf(ScriptAtom name)
{
    CorePlayer* owner = player();
    return owner->isCaseSensitive() ? findMemberExact(name) : findMemberCased(name, false);
}

void LegacyScriptObject::storeMemberValue(LegacyMemberRecord* record, ScriptAtom value)
{
    GC* gc = GC::getGC(this);
    const ScriptAtom heldName = record->value.getHolderName();
    RCScriptAtom::storeField(gc, m_members, &record->value, value);
    RCScriptAtom::assignFieldKeepingName(gc, m_members, &record->value, player(), heldName);
    record->clearAttributes(kMemberClearedOnStore);
}

void LegacyScriptObject::noteSpecialName(ScriptAtom name, ScriptAtom value)
{
    CorePlayer* owner = player();
    const bool caseSensitive = owner->isCaseSensitive();
    const CorePlayer::Names& names = owner->names();
    if (owner->namesEqual(name, names.proto, caseSensitive)) {
        LegacyScriptObject* proto = value.isObject() ? value.objectValue() : nullptr;
        GC::getGC(this)->writeBarrierRC(this, &m_prototype, proto);
        if (!owner->clipEventsChanged()) {
            int depth = 0;
            for (LegacyScriptObject* p = proto; p && depth < kMaxPrototypeDepth;
                 p = p->m_prototype, ++depth) {
                if (p->m_clipEventBits) {
                    owner->setClipEventsChanged(true);
                    break;
                }
            }
        }
        return;
    }
    if (owner->namesEqual(name, names.resolve, caseSensitive)) {
        if (value.isObject())
            m_flags |= kHasResolver;
        return;
    }
    int event;
    if (isClipEventName(name, &event)) {
        owner->setClipEventsChanged(true);
        m_clipEventBits |= 1u << event;
    }
}

void LegacyScriptObject::registerNamedValue(LegacyMemberRecord* record, ScriptAtom name)
{
    CorePlayer* owner = player();
    ScriptAtom value = record->value;
    if (!value.holder()) {
        const ScriptAtom path = owner->internString(owner->memberPathText(m_thread, name).c_str());
        RCScriptAtom::assignFieldKeepingName(GC::getGC(this), m_members, &record->value, owner, path);
        value = record->value;
    }
    if (NamedValueHolder* holder = value.holder())
        owner->pathTable()->table().add(holder->name(), holder, true);
}

LegacyMemberRecord* LegacyScriptObject::setMember(ScriptAtom name, ScriptAtom value, uint32_t setFlags)
{
    name = name.resolved();
    CorePlayer* owner = player();
    // 1. Only a non-empty name on an accessible object is set.
    if (!owner || !name.isNonEmptyName() || !owner->canAccessObject(this, true))
        return nullptr;
    GC* gc = GC::getGC(this);
    VHgc::GCWeakRef* self = GC::getWeakRef(this);
    auto died = [&] { return self->get() == nullptr; };
    const int version = owner->currentQMVVersion();
    const bool caseSensitive = owner->isCaseSensitive();
    const CorePlayer::Names& names = owner->names();

    // 2. Arrays keep their length.
    if (m_kind == kKindArray) {
        const auto* string = static_cast<const StringRep16*>(name.getPointer());
        int64_t parsed;
        if (string->hasIndex()) {
            if (string->indexValue() >= getLength())
                setLength(string->indexValue() + 1, false);
        } else if (owner->namesEqual(name, names.length, caseSensitive)) {
            setLength(owner->valueToInteger(value), false);
        } else if (version <= 6 && parseDecimal(string, &parsed) && parsed >= getLength()
            && parsed < 0x7FFFFFFF) {
            setLength(int32_t(parsed + 1), false);
        }
        if (died())
            return nullptr;
    }

    // 3. The member's own record, if it has one.
    LegacyMemberRecord* record = recordOf(name);
    LegacyScriptObject* setterHolder = nullptr;
    HookRecord* inheritedHook = nullptr;
    bool created = false;
    if (record) {
        // 4. A read-only member is set only when forced.
        if ((record->getAttributes() & kMemberReadOnly) && !(setFlags & kSetForce))
            return nullptr;
    } else {
        // 5a. An inherited getter/setter property takes the assignment.
        if (!(setFlags & kSetNoInheritedSetters)) {
            int depth = 0;
            for (LegacyScriptObject* proto = getProtoObject(); proto; proto = proto->getProtoObject()) {
                if (++depth > kMaxPrototypeDepth) {
                    owner->debugger().reportLimit(3);
                    owner->setDepthExceeded();
                    break;
                }
                if (!(proto->m_flags & kHasAccessors))
                    continue;
                LegacyMemberRecord* inherited
                    = caseSensitive ? proto->findMemberExact(name) : proto->findMemberCased(name, false);
                HookRecord* hook = proto->hookFor(name, caseSensitive);
                if (inherited && hook && hook->hasGetter()
                    && (version > 7 || !(inherited->getAttributes() & kMemberHiddenFrom7))) {
                    setterHolder = proto;
                    inheritedHook = hook;
                    record = inherited;
                    break;
                }
            }
        }
        if (!setterHolder) {
            // b. to d.
            record = appendMember(name, setFlags);
            created = true;
            // e.
            if (hookFor(name, caseSensitive))
                record->addAttributes(gc, m_members, kMemberHooked);
        }
    }
    LegacyMemberArray* members = setterHolder ? setterHolder->m_members : m_members;
    auto refind = [&]() -> bool {
        if (setterHolder)
            return true;
        if (m_members == members && record->nameString() == name.getPointer())
            return true;
        members = m_members;
        record = recordOf(name);
        return record != nullptr;
    };

    // 6. Text fields bound to variables.
    if (!owner->editTextTableEmpty()) {
        if (!owner->markBoundTextFields(nameText(name)) && m_thread && m_prototype)
            owner->markBoundTextFields(owner->memberPathText(m_thread, name));
        if (died() || !refind())
            return nullptr;
    }

    // 7. Hooks.
    if (record->getAttributes() & kMemberHooked) {
        LegacyScriptObject* hookOwner = setterHolder ? setterHolder : this;
        HookRecord* hook = setterHolder ? inheritedHook : hookFor(name, caseSensitive);
        // a.
        if (!hook) {
            owner->setAbortFlag(true);
            return nullptr;
        }
        // b.
        const uint32_t attributes = record->getAttributes();
        if (((attributes & kMemberHiddenFrom7) && version <= 7)
            || ((attributes & kMemberHiddenFrom8) && version <= 8)
            || ((attributes & kMemberHiddenFrom9) && version <= 9)) {
            hook->set(hook->getter, ScriptAtom::undefined());
            hook->set(hook->setter, ScriptAtom::undefined());
            record->clearAttributes(kMemberHooked);
        } else {
            // c.
            if (!hook->watchCallback.isUndefined()) {
                value = hookOwner->callWatcher(hook, name, value, created);
                if (died())
                    return nullptr;
            }
            // d.
            if (hook->hasSetter() && !hook->busy && hook->nesting <= kMaxHookNesting) {
                TessicStack& stack = owner->stack(CorePlayer::kArgumentStack);
                stack.push(value);
                const bool belowSeven = version < 7;
                if (belowSeven)
                    hook->busy = 1;
                else
                    ++hook->nesting;
                LegacyScriptObject* setter = hook->setter.isObject() ? hook->setter.objectValue() : nullptr;
                if (owner->callFunction(this, m_thread, setter, 1, false))
                    owner->doActions(1);
                stack.pop();
                if (belowSeven)
                    hook->busy = 0;
                else
                    --hook->nesting;
                if (died())
                    return nullptr;
            }
            // e.
            if (!refind())
                return nullptr;
        }
    }

    if (!setterHolder) {
        // 8. Version bits that the running version may not keep.
        uint32_t clear = 0;
        if (version <= 5)
            clear |= kMemberHiddenBelow6 | kMemberHiddenFrom6;
        if (version < 8)
            clear |= kMemberHiddenFrom7;
        if (version < 9)
            clear |= kMemberHiddenFrom8;
        if (version <= 9)
            clear |= kMemberHiddenFrom9;
        record->clearAttributes(clear & ~setFlags);
        // 9. Store the value.
        storeMemberValue(record, value);
        // 10. Names with a meaning of their own take note of the value.
        noteSpecialName(name, value);
    }

    // 11. Mark an activation's locals, and tell the debugger.
    if (!owner->suppressesNotifications()) {
        if (m_activation && !setterHolder)
            record->addAttributes(gc, m_members, kMemberLocal);
        owner->debugger().reportMemberSet(this, name, value, record->getAttributes());
    }

    // 12. A clip's member may be shown by bound text fields.
    if (m_thread && !setterHolder && !owner->editTextTableEmpty())
        registerNamedValue(record, name);
    // 13. Hand back the record.
    return record;
}

LegacyMemberRecord* LegacyScriptObject::setMemberByName(const char* name, ScriptAtom value, uint32_t setFlags)
{
    CorePlayer* owner = player();
    return owner ? setMember(owner->internString(name), value, setFlags) : nullptr;
}

namespace {

// The member of that name set to what makeValue(player) makes; a change is
// recorded before the value is made. Null without a player.
template <class MakeValue>
LegacyMemberRecord* setMadeValueByName(LegacyScriptObject* object, const char* name, MakeValue makeValue)
{
    CorePlayer* owner = object->player();
    if (!owner)
        return nullptr;
    const ScriptAtom key = owner->internString(name);
    if (object->recordsChanges())
        SharedObject::markChanged(object, key, false);
    return object->setMember(key, makeValue(owner), 0);
}

} // namespace

LegacyMemberRecord* LegacyScriptObject::setStringByName(const char* name, const char* text)
{
    return setMadeValueByName(this, name, [text](CorePlayer* owner) {
        ScriptAtom value;
        value.setString(owner, text, owner->currentQMVVersion());
        return value;
    });
}

LegacyMemberRecord* LegacyScriptObject::setNumberByName(const char* name, double number)
{
    return setMadeValueByName(this, name, [number](CorePlayer* owner) {
        ScriptAtom value;
        value.setNumber(owner, number);
        return value;
    });
}

LegacyMemberRecord* LegacyScriptObject::setBooleanByName(const char* name, bool flag)
{
    return setMadeValueByName(this, name, [flag](CorePlayer*) { return ScriptAtom::boolean(flag); });
}

bool LegacyScriptObject::setProto(ScriptAtom value, uint32_t setFlags)
{
    CorePlayer* owner = player();
    if (!owner || !setMember(owner->names().proto, value, setFlags | kMemberDontEnum | kMemberDontDelete))
        return false;
    if (LegacyMemberRecord* record = findMember(owner->names().proto))
        record->addAttributes(VHgc::GC::getGC(this), m_members, kMemberDontEnum | kMemberDontDelete);
    owner->debugger().reportGetterValues(this);
    return true;
}
