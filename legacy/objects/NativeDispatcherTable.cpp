// legacy/objects/NativeDispatcherTable.cpp: the class-number table, the
// making of native function objects and the TXnative factory.
#include "legacy/objects/NativeDispatcherTable.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/LegacyCapabilities.h"

#include <array>
#include <atomic>
#include <cmath>

namespace {

constexpr std::array<NativeDispatcherEntry, 5> kRows { {
    { kCapabilitiesNativeClass, capabilitiesNative },
    { kNativeClassObject, objectNative },
    { kNativeClassDate, dateNative },
    { kNativeClassNetConnection, netConnectionNative },
    { kNativeClassSharedObject, sharedObjectNative },
} };

std::atomic<LegacyNativeDispatcher> g_sharedObjectNative { nullptr };

// Truncated toward zero and saturated: NaN and negatives give 0.
uint32_t toSaturatedUint32(double value)
{
    if (!(value > 0))
        return 0;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return uint32_t(std::trunc(value));
}

} // namespace

std::span<const NativeDispatcherEntry> nativeDispatcherTable()
{
    return kRows;
}

void registerSharedObjectNative(LegacyNativeDispatcher dispatcher)
{
    g_sharedObjectNative.store(dispatcher, std::memory_order_release);
}

void sharedObjectNative(LegacyNativeCall& call)
{
    if (LegacyNativeDispatcher dispatcher = g_sharedObjectNative.load(std::memory_order_acquire))
        dispatcher(call);
}

LegacyNativeDispatcher findNativeDispatcher(uint32_t classNumber)
{
    for (const NativeDispatcherEntry& row : kRows)
        if (uint32_t(row.classNumber) == classNumber)
            return row.dispatcher;
    return nullptr;
}

void CorePlayer::makeNativeFunction(
    uint32_t classNumber, uint32_t methodId, bool constructor, ScriptAtom* out)
{
    const LegacyNativeDispatcher dispatcher = findNativeDispatcher(classNumber);
    if (!dispatcher)
        return;
    LegacyScriptObject* function = newLegacyObject(0);
    *out = ScriptAtom::object(function);
    if (constructor) {
        LegacyScriptObject* prototype = newLegacyObject(0);
        setProtoFromGlobalClassName(prototype, "Object", false);
        if (!prototype->recordsChanges())
            prototype->setMember(m_names.constructor, ScriptAtom::object(function), 3);
        function->setMember(m_names.prototype, ScriptAtom::object(prototype), 3);
    }
    function->setNativeFunction(dispatcher);
    function->setNativeData(reinterpret_cast<void*>(uintptr_t(methodId)));
    setProtoFromGlobalClassName(function, "Function", true);
}

void nativeFunctionFactory(LegacyNativeCall& call)
{
    if (call.argumentCount != 2)
        return;
    const uint32_t classNumber = toSaturatedUint32(call.player->toNumber(call.arguments[0], false));
    const uint32_t methodId = toSaturatedUint32(call.player->toNumber(call.arguments[1], false));
    call.player->makeNativeFunction(classNumber, methodId, call.methodId == 1, &call.result);
}
