// platform/ios/sensors/PermissionManager.h
//
// PermissionManager: the answers of the user permissions content asks
// about, as the strings script code sees: "unknown", "granted",
// "onlyWhenInUse", "denied". Only the location permission is known here;
// it follows the location service's authorisation, except that content
// older than version 21 predates the permission and is always "granted".
#pragma once

#include <cstdint>

class PermissionManager {
public:
    enum Type : int { Location = 1 };

    static PermissionManager& getInstance();
    static constexpr int32_t kLatestContent = INT32_MAX;

    // "unknown" for a type this manager does not know.
    const char* status(int type, int32_t contentVersion = kLatestContent) const;
    // The location status is one that lets location calls through.
    bool allowsLocation(int32_t contentVersion = kLatestContent) const;
};
