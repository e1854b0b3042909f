// platform/ios/sensors/PermissionManager.cpp
#include "platform/ios/sensors/PermissionManager.h"

#include "platform/ios/sensors/LocationManager.h"

#include <cstring>

PermissionManager& PermissionManager::getInstance()
{
    static PermissionManager manager;
    return manager;
}

namespace {

// Content below this version never asks for the location permission.
constexpr int32_t kFirstAskingVersion = 21;

} // namespace

const char* PermissionManager::status(int type, int32_t contentVersion) const
{
    if (type != Location)
        return "unknown";
    if (contentVersion < kFirstAskingVersion)
        return "granted";
    switch (LocationManager::authorizationStatus()) {
    case LocationManager::kNotDetermined:
        return "unknown";
    case LocationManager::kAuthorizedAlways:
        return "granted";
    case LocationManager::kAuthorizedWhenInUse:
        return "onlyWhenInUse";
    default:
        // Restricted, denied and any value the service may add.
        return "denied";
    }
}

bool PermissionManager::allowsLocation(int32_t contentVersion) const
{
    const char* answer = status(Location, contentVersion);
    return std::strcmp(answer, "granted") == 0 || std::strcmp(answer, "onlyWhenInUse") == 0;
}
