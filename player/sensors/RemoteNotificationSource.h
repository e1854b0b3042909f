// player/sensors/RemoteNotificationSource.h
//
// RemoteNotificationSource: the runtime's receivers of remote
// notifications (the notifier objects of every player with listeners for
// them), owned by the hub. The device's registration reports its outcome
// here: a token, a notification's data or a failure, delivered to the
// receivers of the player it is delivered in, in registration order.
//
// The list is shared by the players of every thread (workers' among them),
// so it keeps its own lock; a delivery calls no receiver under it, and one
// that an earlier receiver's handlers took out of the list is not called.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CorePlayer;
class DeviceServices;

class RemoteNotificationReceiver {
public:
    virtual CorePlayer* receivingPlayer() const = 0;
    virtual void receiveToken(const std::string& token) = 0;
    virtual void receiveNotification(const std::vector<std::pair<std::string, std::string>>& data) = 0;
    virtual void receiveFailure(const std::string& message) = 0;
    // The source goes before the receiver: it is listed nowhere now.
    virtual void sourceDeleted() = 0;

protected:
    ~RemoteNotificationReceiver() = default;
};

class RemoteNotificationSource {
public:
    // The first push makes room for this many receivers; later ones grow
    // the room by half.
    static constexpr size_t kInitialCapacity = 128;

    explicit RemoteNotificationSource(DeviceServices* owner)
        : m_owner(owner)
    {
    }
    // Tells every receiver still listed that the list is gone.
    ~RemoteNotificationSource();
    RemoteNotificationSource(const RemoteNotificationSource&) = delete;
    RemoteNotificationSource& operator=(const RemoteNotificationSource&) = delete;

    DeviceServices* owner() const { return m_owner; }
    void add(RemoteNotificationReceiver* receiver);
    // Later entries move down; false when it was not listed.
    bool remove(RemoteNotificationReceiver* receiver);
    bool contains(RemoteNotificationReceiver* receiver);
    size_t count();
    size_t capacity();

    // Each answers the number of receivers reached.
    size_t deliverToken(CorePlayer* player, const std::string& token);
    size_t deliverNotification(
        CorePlayer* player, const std::vector<std::pair<std::string, std::string>>& data);
    size_t deliverFailure(CorePlayer* player, const std::string& message);

private:
    template <class Deliver> size_t deliver(CorePlayer* player, Deliver&& deliver);

    DeviceServices* m_owner;
    std::mutex m_lock;
    std::vector<RemoteNotificationReceiver*> m_receivers;
};
