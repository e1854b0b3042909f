// platform/ios/sensors/PermissionManager.cpp
#include "platform/ios/sensors/PermissionManager.h"

#include "platform/ios/sensors/LocationManager.h"

PermissionManager& PermissionManager::getInstance()
{
    static PermissionManager manager;
    return manager;
}

const char* PermissionManager::status(int type) const
{
    if (type != Location)
        return "unknown";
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

bool PermissionManager::allowsLocation() const
{
    const int status = LocationManager::authorizationStatus();
    return status == LocationManager::kAuthorizedAlways || status == LocationManager::kAuthorizedWhenInUse;
}
