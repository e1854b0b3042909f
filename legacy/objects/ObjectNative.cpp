// legacy/objects/ObjectNative.cpp: the methods every legacy object and
// function has (class 101): watching members, accessor properties, the
// Object function and constructor, call and apply, and broadcasting a
// message to listeners. Bad input never raises: most methods then answer
// undefined, the predicates false.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/PlayerClassRegistry.h"
#include "runtime/gc/SystemAlloc.h"

namespace {

enum : uint32_t {
    kObjectWatch = 0,
    kObjectUnwatch = 1,
    kObjectAddProperty = 2,
    kObjectValueOf = 3,
    kObjectToString = 4,
    kObjectHasOwnProperty = 5,
    kObjectIsPrototypeOf = 6,
    kObjectIsPropertyEnumerable = 7,
    kObjectCall = 10,
    kObjectApply = 11,
    kObjectBroadcastMessage = 12,
};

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
    const bool done
        = call.player->classRegistries().registerClass(name, unregister ? nullptr : classValue.objectValue());
    VHgc::systemFree(name);
    call.result = ScriptAtom::boolean(done);
}

void preconvert(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    ScriptAtom* a = call.arguments;
    const int32_t n = call.argumentCount;
    switch (call.methodId) {
    case kObjectWatch:
        if (n >= 2) {
            player->coerceObjectToNameInPlace(a[0]);
            player->thisToObject(a[1]);
        }
        break;
    case kObjectUnwatch:
    case kObjectBroadcastMessage:
        if (n >= 1)
            player->coerceObjectToNameInPlace(a[0]);
        break;
    case kObjectAddProperty:
        if (n >= 3) {
            player->coerceObjectToNameInPlace(a[0]);
            player->thisToObject(a[1]);
            player->thisToObject(a[2]);
        }
        break;
    case kObjectHasOwnProperty:
    case kObjectIsPropertyEnumerable:
        if (n >= 1)
            player->coerceObjectToStringInPlace(a[0]);
        break;
    case kObjectIsPrototypeOf:
    case kObjectConstructor:
        if (n >= 1)
            player->thisToObject(a[0]);
        break;
    case kObjectRegisterClass:
        if (n >= 2 && (isUndefinedOrNull(a[1]) || isFunctionValue(a[1]))) {
            player->coerceObjectToStringInPlace(a[0]);
            player->thisToObject(a[1]);
        }
        break;
    case kObjectCall:
    case kObjectApply:
        if (isFunctionValue(call.thisValue) && n >= 1) {
            player->thisToObject(a[0]);
            if (call.methodId == kObjectApply && n >= 2)
                player->thisToObject(a[1]);
        }
        break;
    default:
        break;
    }
}

// hasOwnProperty and isPropertyEnumerable: whether the member named by
// argument 0 lacks the attribute.
bool memberLacks(LegacyNativeCall& call, LegacyScriptObject* self, uint32_t attribute)
{
    if (call.argumentCount < 1)
        return false;
    char* name = call.player->valueToNewCString(call.arguments[0]);
    LegacyMemberRecord* member = name ? self->findMemberByName(name) : nullptr;
    VHgc::systemFree(name);
    return member && !(member->getAttributes() & attribute);
}

bool isPrototypeOf(LegacyNativeCall& call, LegacyScriptObject* self)
{
    if (call.argumentCount < 1)
        return false;
    LegacyScriptObject* object = call.player->toLegacyObject(call.arguments[0]);
    if (!object)
        return false;
    LegacyScriptObject* link = object->getProtoObject();
    for (int depth = 0; link && depth < LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
        if (link == self)
            return true;
        link = link->getProtoObject();
    }
    return false;
}

// call and apply: the function runs on argument 0's object (the global
// object when there is none) with the arguments pushed last first.
void invoke(LegacyNativeCall& call, LegacyScriptObject* function)
{
    CorePlayer* player = call.player;
    LegacyScriptObject* receiver
        = call.argumentCount >= 1 ? player->toLegacyObject(call.arguments[0]) : nullptr;
    if (!receiver)
        receiver = player->getGlobalObject(true);
    if (!receiver || !player->canAccessObject(receiver, false))
        return;
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    const uint32_t depth = stack.depth();
    int32_t count = 0;
    if (call.methodId == kObjectCall) {
        for (int32_t i = call.argumentCount - 1; i >= 1; --i)
            stack.push(call.arguments[i]);
        count = std::max(call.argumentCount - 1, 0);
    } else if (call.argumentCount >= 2 && call.arguments[1].resolved().isObject()) {
        LegacyScriptObject* list = call.arguments[1].resolved().objectValue();
        count = std::max(list->getLengthValue(), 0);
        for (int32_t i = count - 1; i >= 0; --i) {
            ScriptAtom element = ScriptAtom::undefined();
            list->getElementAtChecked(i, &element);
            stack.push(element);
        }
    }
    if (player->callFunction(receiver, call.clip, function, count, false))
        player->doActions(1);
    call.result = stack.depth() > depth ? stack.pop() : ScriptAtom::undefined();
}

// Each object listener's method named by argument 0 runs with the other
// arguments. Newer content iterates a counted copy, so that listeners
// added or removed meanwhile wait for the next broadcast.
void broadcastMessage(LegacyNativeCall& call, LegacyScriptObject* self)
{
    CorePlayer* player = call.player;
    ScriptAtom listenersValue = ScriptAtom::undefined();
    if (!player->getPropertyByName(self, "_listeners", &listenersValue) || call.argumentCount < 1)
        return;
    listenersValue = listenersValue.resolved();
    const ScriptAtom method = player->valueToName(call.arguments[0]);
    if (!listenersValue.isObject() || !method.isName())
        return;
    LegacyScriptObject* listeners = listenersValue.objectValue();
    const int32_t n = std::max(listeners->getLengthValue(), 0);
    const int32_t k = std::max(call.argumentCount - 1, 0);
    ScriptAtom* copy = nullptr;
    if (player->currentQMVVersion() >= 7 && n > 0) {
        copy = player->newAtomArray(uint32_t(n));
        for (int32_t i = 0; i < n; ++i) {
            listeners->getElementAtChecked(i, &copy[i]);
            if (copy[i].isObject())
                copy[i].objectValue()->incrementRef();
        }
    }
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    for (int32_t i = 0; i < n; ++i) {
        ScriptAtom element = ScriptAtom::undefined();
        if (copy)
            element = copy[i];
        else
            listeners->getElementAtChecked(i, &element);
        LegacyScriptObject* listener = player->toLegacyObject(element);
        if (!listener || !element.resolved().isObject())
            continue;
        const uint32_t depth = stack.depth();
        for (int32_t j = call.argumentCount - 1; j >= 1; --j)
            stack.push(call.arguments[j]);
        if (player->callFunction(listener, call.clip, method, k, false, nullptr, 0, 2))
            player->doActions(1);
        if (stack.depth() > depth)
            stack.pop();
        call.result = ScriptAtom::boolean(true);
    }
    for (int32_t i = 0; copy && i < n; ++i)
        if (copy[i].isObject())
            copy[i].objectValue()->decrementRef();
}

} // namespace

void objectNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    // Primitives become their wrappers, so that every method also works on
    // numbers, strings and booleans.
    player->thisToObject(call.thisValue);
    preconvert(call);
    const int32_t n = call.argumentCount;
    ScriptAtom* a = call.arguments;
    const bool hasValue = n >= 1 && !isUndefinedOrNull(a[0]);
    if (call.methodId == kObjectConstructor && !call.constructor) {
        if (!hasValue)
            call.result = ScriptAtom::object(player->newLegacyObject(0));
        else
            call.result = player->valueToObject(a[0]);
        return;
    }
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue);
    if (!self)
        return;
    switch (call.methodId) {
    case kObjectWatch:
        call.result = ScriptAtom::boolean(n >= 2
            && self->watch(player->valueToName(a[0]), a[1], n >= 3 ? a[2] : ScriptAtom::undefined(),
                player->isCaseSensitive()));
        break;
    case kObjectUnwatch:
        call.result = ScriptAtom::boolean(n >= 1 && self->unwatch(player->valueToName(a[0])));
        break;
    case kObjectAddProperty: {
        const ScriptAtom name = n >= 3 ? player->valueToName(a[0]) : ScriptAtom::undefined();
        call.result = ScriptAtom::boolean(name.isName() && self->addProperty(name, a[1], a[2], 0));
        break;
    }
    case kObjectValueOf:
        call.result = ScriptAtom::object(self);
        break;
    case kObjectToString:
        call.result.setString(
            player, self->isFunction() ? "[type Function]" : "[object Object]", player->currentQMVVersion());
        break;
    case kObjectHasOwnProperty:
        call.result = ScriptAtom::boolean(memberLacks(call, self, kMemberClearedOnStore));
        break;
    case kObjectIsPropertyEnumerable:
        call.result = ScriptAtom::boolean(memberLacks(call, self, kMemberDontEnum));
        break;
    case kObjectIsPrototypeOf:
        call.result = ScriptAtom::boolean(isPrototypeOf(call, self));
        break;
    case kObjectRegisterClass:
        registerClass(call);
        break;
    case kObjectConstructor:
        // new Object(value) gives the value as an object instead of the
        // freshly made one.
        if (hasValue && self->isUnboundPlainObject()) {
            const ScriptAtom made = player->valueToObject(a[0]);
            if (made.resolved().isObject())
                call.thisValue = made;
        }
        break;
    case kObjectCall:
    case kObjectApply:
        if (self->isFunction())
            invoke(call, self);
        break;
    case kObjectBroadcastMessage:
        broadcastMessage(call, self);
        break;
    default:
        break;
    }
}
