// platform/ios/player/natives/RemoteNotifierObject.h
//
// RemoteNotifierObject: the native half of vexa.notifications'
// RemoteNotifier. It subscribes the application through its player, and is
// one of the device's notification receivers (the hub's
// RemoteNotificationSource) from its first "status", "notification" or
// "token" listener until its last such listener goes or it is collected.
// A listener of another type counts nothing, though the first listener of
// any type fetches the receiver list (which starts the source).
//
// What the device reports reaches script as the object's events: a token
// as RemoteNotificationEvent "token" (tokenId), a notification as
// "notification" (data: an object of the notification's keys), a failed
// registration as StatusEvent "status" with the failure's text as code and
// level "error".
//
// Invariant: the object is listed in m_registry exactly while one of the
// three counts is above 0.
#pragma once

#include "gen/platform/RemoteNotifier.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "player/sensors/RemoteNotificationSource.h"
#include "runtime/builtins/classes/ClassClosure.h"

#include <cstdint>

namespace tvmplus {

class RemoteNotifierSubscribeOptionsObject;

class RemoteNotifierObject final : public EventDispatcherObject, public RemoteNotificationReceiver {
public:
    RemoteNotifierObject(VTable* vtable, ScriptObject* delegate);
    ~RemoteNotifierObject() override;

    // --- Natives (declaration order) ----------------------------------------------
    // The options' styles, or none without options.
    void subscribe(RemoteNotifierSubscribeOptionsObject* options);
    void unsubscribe();

    // --- Listener hooks ---------------------------------------------------------------
    void listenerAdded(String* type) override;
    void listenerRemoved(String* type) override;

    // --- What the source calls --------------------------------------------------------
    CorePlayer* receivingPlayer() const override { return m_player; }
    void receiveToken(const std::string& token) override;
    void receiveNotification(const std::vector<std::pair<std::string, std::string>>& data) override;
    void receiveFailure(const std::string& message) override;
    void sourceDeleted() override { m_registry = nullptr; }

    RemoteNotificationSource* registry() const { return m_registry; }
    int32_t notificationListeners() const { return m_notificationListeners; }
    int32_t statusListeners() const { return m_statusListeners; }
    int32_t tokenListeners() const { return m_tokenListeners; }

private:
    // The counter of a type, null for a type that counts nothing.
    int32_t* counterOf(String* type);
    bool noneCounted() const;

    RemoteNotificationSource* m_registry = nullptr;
    // The player the object was made in.
    CorePlayer* m_player;
    int32_t m_notificationListeners = 0;
    int32_t m_statusListeners = 0;
    int32_t m_tokenListeners = 0;
};

class RemoteNotifierClass final : public ClassClosure {
public:
    explicit RemoteNotifierClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = RemoteNotifierObject;

    // --- Natives (declaration order) ----------------------------------------------
    // A new Vector.<String> of the player's styles.
    ScriptObject* getSupportedNotificationStyles();
};

} // namespace tvmplus
