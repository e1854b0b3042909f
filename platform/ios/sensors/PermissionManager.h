// platform/ios/sensors/PermissionManager.h
//
// PermissionManager: the one place where the native halves of the script
// APIs that need a user permission (location, microphone, camera, the
// camera roll, the camera's own interface, files) ask the device for the
// current authorisation, request it, and hear the answer on the main
// thread. Statuses are the player's constant-string numbers: 559
// "unknown", 560 "granted", 561 "onlyWhenInUse", 562 "denied". Content
// older than version 21 predates permissions and sees every one granted.
//
// A request of an undecided permission queues its requester; the first one
// of a type also asks the device (one prompt serves every requester of
// that type), and the device's answer, posted to the main queue, reaches
// the requesters of that type in the order they asked, each once. The
// location permission is asked by the geolocation source itself: its
// requesters wait for notify.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

class CorePlayer;

class PermissionRequester {
public:
    virtual ~PermissionRequester() = default;
    virtual void permissionAnswered(int32_t type, int32_t status) = 0;
    // The player whose entry the answer runs in; null: no player, the
    // answer is dropped and the requester stays pending.
    virtual CorePlayer* corePlayer() const = 0;

    int32_t permissionType = 0;
};

class PermissionManager {
public:
    enum Type : int32_t {
        Location = 1,
        Microphone = 2,
        Camera = 4,
        FileSystem = 8,
        CameraRoll = 22,
        CameraUI = 50,
    };
    enum Status : int32_t {
        kUnknown = 559,
        kGranted = 560,
        kOnlyWhenInUse = 561,
        kDenied = 562,
    };
    // The answers kept, indexed by type.
    static constexpr int32_t kTypeCount = 598;
    static constexpr int32_t kLatestContent = INT32_MAX;

    static PermissionManager& getInstance();
    // The status's text as script code sees it.
    static const char* statusText(int32_t status);

    void addRequester(PermissionRequester* requester, int32_t type);
    // Answers every pending requester of type, in the order they asked,
    // taking each off the list.
    void notify(int32_t type, int32_t status);
    int32_t status(int32_t type, int32_t contentVersion = kLatestContent) const;
    void request(int32_t type, PermissionRequester* requester, int32_t contentVersion = kLatestContent);
    // A requester going away leaves the list.
    void cancel(PermissionRequester* requester);

    // The location status is one that lets location calls through.
    bool allowsLocation(int32_t contentVersion = kLatestContent) const;
    // The last answer the device gave for type (0: none yet).
    int32_t lastAnswer(int32_t type) const;
    size_t pendingCount() const { return m_pending.size(); }

private:
    PermissionManager() = default;
    bool hasPending(int32_t type) const;
    void askDevice(int32_t type);
    // On the main thread: the device's answer for type.
    void answer(int32_t type, bool granted);

    int32_t m_lastAnswers[kTypeCount] = {};
    std::list<PermissionRequester*> m_pending;
};
