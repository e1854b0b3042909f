// legacy/objects/ObjectNative.cpp: the Object and Function basics that the
// global object's set-up relies on: the Object function and constructor,
// and registerClass. Other method ids leave the result undefined.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "runtime/gc/SystemAlloc.h"

namespace {

bool isUndefinedOrNull(ScriptAtom value)
{
    const uint32_t type = value.resolved().typeCode();
    return type == kAtomTypeUndefined || type == kAtomTypeNull;
}

bool isFunctionValue(ScriptAtom value)
{
    value = value.resolved();
    return value.isObject() && value.objectValue()->isFunction();
}

// A wrapper object for a primitive; objects stay as they are.
void wrapInPlace(CorePlayer* player, ScriptAtom& value)
{
    ScriptAtom wrapped;
    if (player->toObject(value, &wrapped))
        value = wrapped;
}

void registerClass(LegacyNativeCall& call)
{
    call.result = ScriptAtom::boolean(false);
    if (call.argumentCount < 2)
        return;
    const ScriptAtom classValue = call.arguments[1].resolved();
    const bool unregister = isUndefinedOrNull(classValue);
    if (!unregister && !isFunctionValue(classValue))
        return;
    char* name = call.player->valueToNewCString(call.arguments[0]);
    if (!name || !*name) {
        VHgc::systemFree(name);
        return;
    }
    const bool done = call.player->registerClass(name, unregister ? nullptr : classValue.objectValue());
    VHgc::systemFree(name);
    call.result = ScriptAtom::boolean(done);
}

} // namespace

void objectNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    // Primitives become their wrappers, so that every method also works on
    // numbers, strings and booleans.
    if (!isUndefinedOrNull(call.thisValue) && !call.thisValue.resolved().isObject())
        wrapInPlace(player, call.thisValue);
    switch (call.methodId) {
    case kObjectRegisterClass:
        if (call.argumentCount >= 2
            && (isUndefinedOrNull(call.arguments[1]) || isFunctionValue(call.arguments[1]))) {
            player->coerceObjectToStringInPlace(call.arguments[0]);
            wrapInPlace(player, call.arguments[1]);
        }
        break;
    case kObjectConstructor:
        if (call.argumentCount >= 1)
            wrapInPlace(player, call.arguments[0]);
        break;
    default:
        break;
    }
    const bool hasValue = call.argumentCount >= 1 && !isUndefinedOrNull(call.arguments[0]);
    if (call.methodId == kObjectConstructor && !call.constructor) {
        if (!hasValue)
            call.result = ScriptAtom::object(player->newLegacyObject(0));
        else if (!player->toObject(call.arguments[0], &call.result))
            call.result = ScriptAtom::undefined();
        return;
    }
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue);
    if (!self)
        return;
    switch (call.methodId) {
    case kObjectRegisterClass:
        registerClass(call);
        break;
    case kObjectConstructor:
        // new Object(value) gives the value as an object instead of the
        // freshly made one.
        if (hasValue && self->isUnboundPlainObject()) {
            ScriptAtom made;
            if (player->toObject(call.arguments[0], &made))
                call.thisValue = made;
        }
        break;
    default:
        break;
    }
}
