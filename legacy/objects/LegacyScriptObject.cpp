// legacy/objects/LegacyScriptObject.cpp: construction, finalisation, the
// auxiliary record and the security contexts of legacy objects.
#include "legacy/objects/LegacyScriptObject.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/ScriptMemberIndex.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"
#include "tools/debug/PlayerDebugger.h"

#include <cstdlib>
#include <cstring>

using VHgc::GC;

LegacyScriptObject* LegacyScriptObject::create(CorePlayer* player, uint32_t capacity)
{
    return new (player->gc(), VHgc::AllocCounted | VHgc::AllocZero) LegacyScriptObject(player, capacity);
}

LegacyScriptObject::LegacyScriptObject(CorePlayer* player, uint32_t capacity)
{
    // 1. The count word starts at zero references, in the zero-count table
    //    (RCObject). 2. Fields are set by their initialisers.
    m_capacity = capacity > 4 ? capacity : 4;
    m_auxiliary = player->defaultAuxiliaryData();
    // 3. The member array, its first record the last one found.
    LegacyMemberArray* members = LegacyMemberArray::create(player->gc(), m_capacity);
    GC::getGC(this)->writeBarrier(this, &m_members, members);
    m_lastFound = members->records();
    // 4. Larger objects get a member index, unless the player turns them off.
    if (m_capacity >= 8 && !player->suppressesMemberIndexes())
        GC::getGC(this)->writeBarrier(this, &m_index, ScriptMemberIndex::create(player->gc(), m_capacity));
    // 5. The object is its own id for the debugger.
    m_debuggerId = this;
    // 6. Objects of content up to version 8 live by tracing alone until
    //    their count is next touched.
    SecurityContext* context = player->currentSecurityContext();
    if (context && context->qmvVersion() <= 8)
        leaveZeroCountTable();
}

void LegacyScriptObject::initAsClipObject(ScriptThread* thread, CorePlayer*)
{
    m_thread = thread;
    m_clipFlag = 0;
}

bool LegacyScriptObject::isFunction() const
{
    return auxiliary() && auxiliary()->nativeFunction;
}

CorePlayer* LegacyScriptObject::player() const
{
    return CorePlayer::ofGC(GC::getGC(this));
}

LegacyScriptObject::~LegacyScriptObject()
{
    finalize();
    m_finalised = 0;
    m_className = ScriptAtom::undefined();
    m_secondValue = ScriptAtom::undefined();
    m_index = nullptr;
    m_members = nullptr;
    releasePointerOfDying(this, m_prototype);
    releaseWordOfDying(this, m_owner.word);
    m_thread = nullptr;
    m_clipFlag = 0;
}

void LegacyScriptObject::finalize()
{
    if (m_finalised)
        return;
    m_finalised = 1;
    GC* gc = GC::getGC(this);
    CorePlayer* owner = player();
    AuxiliaryData* aux = dyingMayTouch(this, auxiliary()) ? auxiliary() : nullptr;
    // 1. The release function frees native memory, which no sweep reclaims.
    if (aux && aux->releaseFunction) {
        LegacyReleaseFunction release = aux->releaseFunction;
        release(this, aux->nativeData);
        aux->releaseFunction = nullptr;
    }
    if (aux) {
        // 2. Handles and weak handles let go of the object.
        if (ScriptObjectHandle* handle = aux->handle) {
            if (dyingMayTouch(this, handle))
                handle->detachOwner();
            aux->handle = nullptr;
        }
        if (WeakObjectHandle* weak = aux->weakHandle) {
            if (dyingMayTouch(this, weak))
                weak->detachObject();
            aux->weakHandle = nullptr;
        }
        // 3. A bridged object's native data, and the registered name, go.
        if (m_kind == kKindBridged)
            aux->nativeData = nullptr;
        std::free(aux->registeredName);
        aux->registeredName = nullptr;
        // 5. Change listeners belong to the shared-object store.
        aux->changeListeners = nullptr;
    }
    // 4. Tell the debugger the object is gone.
    if (owner && !m_thread)
        owner->debugger().reportDeletedObject(m_debuggerId);
    m_debuggerId = nullptr;
    m_activation = 0;
    // 6. Forget the security context and the override.
    m_context = nullptr;
    m_override = nullptr;
    // 7. Release the member values, then the members.
    if (m_members && dyingMayTouch(this, m_members)) {
        LegacyMemberRecord* records = m_members->records();
        for (uint32_t i = 0; i < m_count; ++i)
            releaseWordOfDying(this, records[i].value.word);
    }
    m_members = nullptr;
    m_lastFound = nullptr;
    m_count = 0;
    m_capacity = 0;
    // 8. Clear the flags, and drop the object's weak reference.
    m_flags = 0;
    m_kind = 0;
    m_clipEventBits = 0;
    m_auxiliary = 0;
    if (!gc->isDestroying() && (VHgc::GC::markByte(this) & VHgc::kMarkWeakRef))
        gc->removeWeakRef(this, false);
}

// --- Auxiliary record -------------------------------------------------------------

AuxiliaryData* LegacyScriptObject::ensureAuxiliaryData()
{
    if (AuxiliaryData* aux = auxiliary())
        return aux;
    AuxiliaryData* aux = AuxiliaryData::create(GC::getGC(this));
    GC::getGC(this)->writeBarrier(this, &m_auxiliary, reinterpret_cast<uintptr_t>(aux));
    return aux;
}

void LegacyScriptObject::setNativeData(void* data)
{
    if (nativeData() == data)
        return;
    AuxiliaryData* aux = ensureAuxiliaryData();
    GC::getGC(this)->writeBarrier(aux, &aux->nativeData, data);
}

void LegacyScriptObject::setNativeDataTraced(void* data)
{
    // The record is traced, so a store through the barrier keeps data
    // alive with the record.
    setNativeData(data);
}

void LegacyScriptObject::setNativeReleaseFunction(LegacyReleaseFunction function)
{
    if (!auxiliary() && !function)
        return;
    ensureAuxiliaryData()->releaseFunction = function;
}

void LegacyScriptObject::setNativeFunction(LegacyNativeDispatcher dispatcher)
{
    if (!auxiliary() && !dispatcher)
        return;
    ensureAuxiliaryData()->nativeFunction = dispatcher;
}

void LegacyScriptObject::setHookTable(HeapScriptNameHashTable* table)
{
    if (!auxiliary() && !table)
        return;
    AuxiliaryData* aux = ensureAuxiliaryData();
    GC::getGC(this)->writeBarrier(aux, &aux->hooks, table);
}

void LegacyScriptObject::setOriginName(ScriptAtom name)
{
    if (!auxiliary() && name.isUndefined())
        return;
    AuxiliaryData* aux = ensureAuxiliaryData();
    GC::getGC(this)->writeBarrier(aux, &aux->originName.word, name.word);
}

void LegacyScriptObject::setSerialisationIndex(int32_t index)
{
    if (!auxiliary() && index == -1)
        return;
    ensureAuxiliaryData()->serialisationIndex = index;
}

void LegacyScriptObject::setRegisteredName(const char* name)
{
    if (!auxiliary() && !name)
        return;
    AuxiliaryData* aux = ensureAuxiliaryData();
    char* copy = nullptr;
    if (name) {
        const size_t n = std::strlen(name) + 1;
        copy = static_cast<char*>(std::malloc(n));
        std::memcpy(copy, name, n);
    }
    std::free(aux->registeredName);
    aux->registeredName = copy;
}

// --- Security contexts ------------------------------------------------------------

void LegacyScriptObject::setSecurityContext(SecurityContext* context)
{
    GC::getGC(this)->writeBarrier(this, &m_context, context);
}

void LegacyScriptObject::setOverrideSecurityContext(SecurityContext* context)
{
    GC::getGC(this)->writeBarrier(this, &m_override, context);
}
