// legacy/objects/BooleanNative.cpp: the Boolean class (107). A Boolean
// object is of kind 5 and its native data word is the value itself.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "tools/debug/PlayerDebugger.h"

namespace {

enum : uint32_t { kBooleanValueOf = 0, kBooleanToString = 1, kBooleanConstructor = 2 };

} // namespace

// Conversion by a plain call comes first because it needs no this object. What remains works on
// the object in thisValue, and call.result keeps its prior value on each early return.
void booleanNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    const bool hasArgument = call.argumentCount >= 1;
    if (call.methodId == kBooleanConstructor && !call.constructor && hasArgument) {
        call.result = ScriptAtom::boolean(player->valueToBoolean(call.arguments[0]));
        return;
    }
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue);
    if (!self)
        return;
    if (call.methodId == kBooleanConstructor) {
        // Boolean() without an argument and without new answers undefined.
        if (!call.constructor || !self->isUnboundPlainObject())
            return;
        // With no argument the value is false. True is stored as the pointer value 1 and false as
        // null, so the word is a flag and must not be dereferenced.
        const bool value = hasArgument && player->valueToBoolean(call.arguments[0]);
        self->setNativeData(reinterpret_cast<void*>(uintptr_t(value)));
        self->setKind(kKindBoolean);
        player->debugger().reportGetterValues(self);
        return;
    }
    // The kind has to be tested before the data word is read: a null word means false here, so
    // another kind of object would otherwise pass for a Boolean.
    if (self->kind() != kKindBoolean)
        return;
    const bool value = self->nativeData() != nullptr;
    if (call.methodId == kBooleanValueOf)
        call.result = ScriptAtom::boolean(value);
    else if (call.methodId == kBooleanToString)
        call.result.setString(player, value ? "true" : "false", player->currentQMVVersion());
}
