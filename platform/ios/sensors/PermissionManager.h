// platform/ios/sensors/PermissionManager.h
//
// PermissionManager: the answers of the user permissions content asks
// about, as the strings script code sees: "unknown", "granted",
// "onlyWhenInUse", "denied". Only the location permission is known here;
// it follows the location service's authorisation.
#pragma once

class PermissionManager {
public:
    enum Type : int { Location = 1 };

    static PermissionManager& getInstance();
    // "unknown" for a type this manager does not know.
    const char* status(int type) const;
    // The location status is one that lets location calls through.
    bool allowsLocation() const;
};
