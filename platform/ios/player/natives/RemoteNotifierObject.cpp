// platform/ios/player/natives/RemoteNotifierObject.cpp
#include "platform/ios/player/natives/RemoteNotifierObject.h"

#include "gen/platform/RemoteNotificationEvent.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/ios/player/natives/RemoteNotifierSubscribeOptionsObject.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/events/natives/EventObject.h"
#include "player/sensors/DeviceServices.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// The styles the device offers, in the order the player lists them.
constexpr const char* kSupportedStyles[] = { "alert", "sound", "badge" };

// A null type matches no name, so the listener hooks can pass theirs on unchecked.
bool isType(String* type, const char* name)
{
    return type && type->equalsLatin1(name);
}

// Null when the object's core is no player core or its player is not a CTPlayer; subscribe and
// unsubscribe then do nothing.
CTPlayer* iosPlayerOf(ScriptObject* object)
{
    PlayerTvmCore* core = PlayerTvmCore::of(object->core());
    return core ? dynamic_cast<CTPlayer*>(core->player()) : nullptr;
}

} // namespace

RemoteNotifierObject::RemoteNotifierObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
    , m_player(PlayerTvmCore::of(core()) ? PlayerTvmCore::of(core())->player() : nullptr)
{
    recordCreationStack();
}

RemoteNotifierObject::~RemoteNotifierObject()
{
    // The list holds a plain pointer to this object, so the object has to leave it before its
    // memory goes. m_registry is already null if the source went first or the last counted
    // listener was removed.
    if (m_registry)
        m_registry->remove(this);
    m_registry = nullptr;
}

void RemoteNotifierObject::subscribe(RemoteNotifierSubscribeOptionsObject* options)
{
    CTPlayer* player = iosPlayerOf(this);
    if (!player)
        return;
    if (!options) {
        // No options and options with an empty style list stay distinct for the player: the first
        // arrives as a null pointer, the second as a pointer to an empty vector.
        player->subscribeRemoteNotifications(nullptr);
        return;
    }
    // The vector lives only until this method returns, so the pointer passed below is good for the
    // length of the call.
    const std::vector<std::string> styles = options->styles();
    player->subscribeRemoteNotifications(&styles);
}

void RemoteNotifierObject::unsubscribe()
{
    if (CTPlayer* player = iosPlayerOf(this))
        player->unsubscribeRemoteNotifications();
}

// Returning the address lets both listener hooks change the count in place, and null tells them
// the type is not counted.
int32_t* RemoteNotifierObject::counterOf(String* type)
{
    if (isType(type, "status"))
        return &m_statusListeners;
    if (isType(type, "notification"))
        return &m_notificationListeners;
    if (isType(type, "token"))
        return &m_tokenListeners;
    return nullptr;
}

// Asked before the increment when a listener is added and after the decrement when one is removed,
// so it is true exactly at the two edges where the object enters or leaves the list.
bool RemoteNotifierObject::noneCounted() const
{
    return m_statusListeners == 0 && m_notificationListeners == 0 && m_tokenListeners == 0;
}

void RemoteNotifierObject::listenerAdded(String* type)
{
    // 1. The first listener of any type fetches the receiver list.
    if (!m_registry && m_player && m_player->globals())
        if (DeviceServices* hub = m_player->globals()->deviceServices())
            m_registry = hub->notificationSource();
    // A listener added while no list can be had is not counted either, since the count stands for
    // a place in the list.
    int32_t* counter = counterOf(type);
    if (!counter || !m_registry)
        return;
    // 2. The first counted listener lists the object; 3. count it.
    if (noneCounted())
        m_registry->add(this);
    // The increment must follow the noneCounted check. With "status" and then "token", the first
    // sees all counts at 0 and adds the object; the second sees one status listener and only
    // counts.
    ++*counter;
}

void RemoteNotifierObject::listenerRemoved(String* type)
{
    if (!m_registry)
        return;
    int32_t* counter = counterOf(type);
    // A count of 0 is possible here when the listener was added before a list could be had;
    // stopping keeps the count from going negative.
    if (!counter || *counter == 0)
        return;
    --*counter;
    // The last counted listener takes the object out of the list.
    if (noneCounted()) {
        // The removal goes through m_registry, so it has to come before the pointer is cleared.
        // The next listener of any type then fetches the list again.
        m_registry->remove(this);
        m_registry = nullptr;
    }
}

// The event constructor takes type, two flags, data and token in that order; a token event leaves
// data null and fills the last slot.
void RemoteNotifierObject::receiveToken(const std::string& token)
{
    Toplevel* top = toplevel();
    TvmCore* vm = core();
    // The receiver first, then the constructor's five arguments.
    Atom args[6] = { kNullObjectAtom, vm->internStringLatin1("token")->toAtom(), kFalseAtom, kFalseAtom,
        kNullObjectAtom, vm->newStringUTF8OrEmpty(token.c_str())->toAtom() };
    dispatchEventFunction(atomPointer<EventObject>(platformlib::RemoteNotificationEvent_new(top, 5, args)));
}

void RemoteNotifierObject::receiveNotification(const std::vector<std::pair<std::string, std::string>>& data)
{
    Toplevel* top = toplevel();
    TvmCore* vm = core();
    // Slot 0 is the receiver and is not counted, hence one element for zero arguments.
    Atom none[1] = { kNullObjectAtom };
    const Atom object = top->builtinClass(builtinlib::classes::Object)->construct(0, none);
    // Each key is interned because it serves as a property name, while the value stays an ordinary
    // string. An empty list still gives an object without keys, not null.
    for (const auto& [key, value] : data)
        top->setPublicProperty(object, vm->internString(vm->newStringUTF8OrEmpty(key.c_str())),
            vm->newStringUTF8OrEmpty(value.c_str())->toAtom());
    // The mirror of the token event: the data object fills the fourth argument and the token is
    // null.
    Atom args[6] = { kNullObjectAtom, vm->internStringLatin1("notification")->toAtom(), kFalseAtom,
        kFalseAtom, object, kNullObjectAtom };
    dispatchEventFunction(atomPointer<EventObject>(platformlib::RemoteNotificationEvent_new(top, 5, args)));
}

void RemoteNotifierObject::receiveFailure(const std::string& message)
{
    TvmCore* vm = core();
    // The failure text takes the code slot and "error" the level slot; the event is built by the
    // dispatcher's own status helper, not here.
    dispatchStatusEvent(vm->internStringLatin1("status"), false, false,
        vm->newStringUTF8OrEmpty(message.c_str()), vm->internStringLatin1("error"));
}

// Each call builds a fresh vector, so a script that changes its copy does not alter what the next
// caller gets.
ScriptObject* RemoteNotifierClass::getSupportedNotificationStyles()
{
    Toplevel* top = toplevel();
    auto* vectorClass = static_cast<VectorClass*>(top->builtinClass(builtinlib::classes::Vector));
    // The vector starts at length 0 and grows by push; a starting length of 3 would leave three
    // empty slots ahead of the styles.
    auto* vector = static_cast<ObjectVectorObject*>(
        vectorClass->newTypedVector(top->builtinClass(builtinlib::classes::String), 0));
    for (const char* style : kSupportedStyles) {
        Atom value[1] = { core()->internStringLatin1(style)->toAtom() };
        vector->push(value, 1);
    }
    return vector;
}

} // namespace tvmplus
