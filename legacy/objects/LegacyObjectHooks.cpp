// legacy/objects/LegacyObjectHooks.cpp: getter/setter properties and watches.
#include "legacy/objects/HeapScriptNameHashTable.h"
#include "legacy/objects/HookRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "tools/debug/PlayerDebugger.h"

using VHgc::GC;

namespace {

bool isFunctionValue(ScriptAtom value)
{
    return value.isObject() && value.objectValue()->isFunction();
}

constexpr uint32_t kHookTableSlots = 16;

} // namespace

HookRecord* LegacyScriptObject::findWatch(ScriptAtom name)
{
    CorePlayer* owner = player();
    return owner ? hookFor(name.resolved(), owner->isCaseSensitive()) : nullptr;
}

bool LegacyScriptObject::addProperty(
    ScriptAtom name, ScriptAtom getter, ScriptAtom setter, uint32_t attributes)
{
    name = name.resolved();
    CorePlayer* owner = player();
    if (!owner || !name.isNonEmptyName() || !isFunctionValue(getter))
        return false;
    const uint32_t setterType = setter.typeCode();
    if (setterType != kAtomTypeNull && setterType != kAtomTypeUndefined && !isFunctionValue(setter))
        return false;
    VHgc::GCWeakRef* self = GC::getWeakRef(this);
    LegacyMemberRecord* record = findMember(name);
    if (!record)
        record = setMember(name, ScriptAtom::undefined(), kSetNoInheritedSetters);
    if (!record || !self->get())
        return false;
    GC* gc = GC::getGC(this);
    record->addAttributes(gc, m_members, attributes | kMemberHooked);
    const bool caseSensitive = owner->isCaseSensitive();
    if (!anyHook())
        setHookTable(HeapScriptNameHashTable::create(gc, kHookTableSlots));
    HookRecord* hook = hookFor(name, caseSensitive);
    if (!hook) {
        hook = HookRecord::create(gc);
        auxiliary()->hooks->table().add(name, hook, caseSensitive);
    }
    hook->set(hook->getter, getter);
    hook->set(hook->setter, setterType == kAtomTypeObject ? setter : ScriptAtom::undefined());
    m_flags |= kHasAccessors;
    return true;
}

bool LegacyScriptObject::addNativePropertyByName(const char* name, LegacyNativeDispatcher dispatcher,
    uint32_t getterId, uint32_t setterId, uint32_t attributes)
{
    CorePlayer* owner = player();
    if (!owner)
        return false;
    LegacyScriptObject* getter = owner->newLegacyObject(0);
    getter->setNativeFunction(dispatcher);
    getter->setNativeData(reinterpret_cast<void*>(uintptr_t(getterId)));
    LegacyScriptObject* setter = owner->newLegacyObject(0);
    setter->setNativeFunction(dispatcher);
    setter->setNativeData(reinterpret_cast<void*>(uintptr_t(setterId)));
    return addProperty(
        owner->internString(name), ScriptAtom::object(getter), ScriptAtom::object(setter), attributes);
}

bool LegacyScriptObject::addNativeProperties(
    const char* const* names, LegacyNativeDispatcher dispatcher, uint32_t firstId)
{
    CorePlayer* owner = player();
    LegacyScriptObject* proto = getProtoObject();
    if (!owner || !proto || (proto->m_flags & kNativePropertiesAdded))
        return false;
    proto->m_flags |= kNativePropertiesAdded;
    // Under the prototype's security context.
    SecurityContext* saved = owner->currentSecurityContext();
    owner->setCurrentSecurityContext(proto->getSecurityContextPtr());
    uint32_t id = firstId;
    for (const char* const* name = names; *name; ++name, id += 2)
        proto->addNativePropertyByName(*name, dispatcher, id, id + 1, 0);
    owner->setCurrentSecurityContext(saved);
    return true;
}

bool LegacyScriptObject::addNativeGetters(
    const char* const* names, LegacyNativeDispatcher dispatcher, uint32_t firstId, uint32_t setterId)
{
    CorePlayer* owner = player();
    LegacyScriptObject* proto = getProtoObject();
    if (!owner || !proto || (proto->m_flags & kNativePropertiesAdded))
        return false;
    proto->m_flags |= kNativePropertiesAdded;
    SecurityContext* saved = owner->currentSecurityContext();
    owner->setCurrentSecurityContext(proto->getSecurityContextPtr());
    uint32_t id = firstId;
    for (const char* const* name = names; *name; ++name, ++id)
        proto->addNativePropertyByName(*name, dispatcher, id, setterId, 0);
    owner->setCurrentSecurityContext(saved);
    return true;
}

bool LegacyScriptObject::addNativeGetters(
    const char* const* names, const uint32_t* getterIds, LegacyNativeDispatcher dispatcher, uint32_t setterId)
{
    CorePlayer* owner = player();
    LegacyScriptObject* proto = getProtoObject();
    if (!owner || !proto || (proto->m_flags & kNativePropertiesAdded))
        return false;
    proto->m_flags |= kNativePropertiesAdded;
    SecurityContext* saved = owner->currentSecurityContext();
    owner->setCurrentSecurityContext(proto->getSecurityContextPtr());
    for (size_t i = 0; names[i]; ++i)
        proto->addNativePropertyByName(names[i], dispatcher, getterIds[i], setterId, 0);
    owner->setCurrentSecurityContext(saved);
    return true;
}

bool LegacyScriptObject::watch(ScriptAtom name, ScriptAtom callback, ScriptAtom userData, bool caseSensitive)
{
    name = name.resolved();
    if (!player() || !name.isNonEmptyName() || !isFunctionValue(callback))
        return false;
    GC* gc = GC::getGC(this);
    if (!anyHook())
        setHookTable(HeapScriptNameHashTable::create(gc, kHookTableSlots));
    HookRecord* hook = hookFor(name, caseSensitive);
    if (!hook) {
        hook = HookRecord::create(gc);
        auxiliary()->hooks->table().add(name, hook, caseSensitive);
    }
    hook->set(hook->watchCallback, callback);
    hook->set(hook->watchUserData, userData);
    if (LegacyMemberRecord* record = findMemberCased(name, caseSensitive))
        record->addAttributes(gc, m_members, kMemberHooked);
    return true;
}

bool LegacyScriptObject::unwatch(ScriptAtom name)
{
    name = name.resolved();
    CorePlayer* owner = player();
    if (!owner || !anyHook() || !name.isNonEmptyName())
        return false;
    HookRecord* hook = hookFor(name, owner->isCaseSensitive());
    if (!hook || hook->hasGetter())
        return false;
    if (LegacyMemberRecord* record = findMember(name))
        record->clearAttributes(kMemberHooked);
    auxiliary()->hooks->table().remove(name, owner->isCaseSensitive());
    hook->releaseValues();
    return true;
}

void LegacyScriptObject::removeEmptyHook(ScriptAtom name)
{
    CorePlayer* owner = player();
    if (!owner)
        return;
    HookRecord* hook = hookFor(name.resolved(), owner->isCaseSensitive());
    if (!hook)
        return;
    hook->set(hook->getter, ScriptAtom::undefined());
    hook->set(hook->setter, ScriptAtom::undefined());
    if (!hook->watchCallback.isUndefined())
        return;
    if (LegacyMemberRecord* record = findMember(name))
        record->clearAttributes(kMemberHooked);
    auxiliary()->hooks->table().remove(name.resolved(), owner->isCaseSensitive());
    hook->releaseValues();
}

bool LegacyScriptObject::addArgumentsProperty()
{
    CorePlayer* owner = player();
    if (!owner)
        return false;
    const ScriptAtom name = owner->names().arguments;
    if (!setMember(name, ScriptAtom::undefined(), 0))
        return false;
    return addProperty(name, owner->argumentsGetter(), owner->argumentsSetter(), 0);
}

ScriptAtom LegacyScriptObject::inheritedValue(ScriptAtom name)
{
    CorePlayer* owner = player();
    int depth = 0;
    for (LegacyScriptObject* proto = getProtoObject(); proto; proto = proto->getProtoObject()) {
        if (++depth > kMaxPrototypeDepth) {
            owner->debugger().reportLimit(3);
            owner->setDepthExceeded();
            break;
        }
        if (LegacyMemberRecord* record = proto->findMember(name))
            return record->value;
    }
    return ScriptAtom::undefined();
}

ScriptAtom LegacyScriptObject::callWatcher(
    HookRecord* hook, ScriptAtom name, ScriptAtom value, bool newMember)
{
    CorePlayer* owner = player();
    if (!owner || hook->busy || hook->nesting > kMaxHookNesting || !hook->watchCallback.isObject())
        return value;
    ScriptAtom old = ScriptAtom::undefined();
    if (LegacyMemberRecord* record = findMember(name))
        old = record->value;
    if (newMember && old.isUndefined())
        old = inheritedValue(name);
    // The callback sees (name, old value, new value, user data): the first
    // argument is pushed last.
    TessicStack& stack = owner->stack(CorePlayer::kArgumentStack);
    stack.push(hook->watchUserData);
    stack.push(value);
    stack.push(old);
    stack.push(name);
    const bool belowSeven = owner->currentQMVVersion() < 7;
    if (belowSeven)
        hook->busy = 1;
    else
        ++hook->nesting;
    if (owner->callFunction(this, m_thread, hook->watchCallback.objectValue(), 4, false))
        owner->doActions(1);
    if (belowSeven)
        hook->busy = 0;
    else
        --hook->nesting;
    return stack.pop();
}
