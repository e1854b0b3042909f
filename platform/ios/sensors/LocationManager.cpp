// platform/ios/sensors/LocationManager.cpp
#include "platform/ios/sensors/LocationManager.h"

#include "platform/ios/sensors/MainQueue.h"

#include <algorithm>
#include <vector>

namespace {

// The device's state and its live managers: main thread only (the
// device's side posts before it touches them).
struct Device {
    int status = LocationManager::kNotDetermined;
    bool enabled = true;
    bool heading = true;
    LocationManager::BundleKeys keys;
    // Plain pointers, not owned: each manager adds itself when constructed and removes itself when
    // destroyed.
    std::vector<LocationManager*> managers;
};

Device& device()
{
    static Device state;
    return state;
}

// Runs report on each manager alive when the block runs that passes the
// filter and has a delegate; a manager deleted by an earlier report is
// skipped.
template <class Filter, class Report> void postToManagers(Filter filter, Report report)
{
    MainQueue::shared().post([filter, report] {
        // Walks a copy, since a report may create or delete managers and so change the list. One
        // created meanwhile waits for the next post.
        const std::vector<LocationManager*> listed = device().managers;
        for (LocationManager* manager : listed) {
            const auto& live = device().managers;
            if (std::find(live.begin(), live.end(), manager) == live.end())
                continue;
            // Tested just before each report, as an earlier one may have cleared this delegate.
            // The report lambdas use the delegate without a test of their own.
            if (manager->delegate() && filter(*manager))
                report(*manager);
        }
    });
}

} // namespace

LocationManager::BundleKeys LocationManager::bundleKeys()
{
    return device().keys;
}

void LocationManager::setBundleKeys(const BundleKeys& keys)
{
    device().keys = keys;
}

LocationManager::LocationManager()
{
    device().managers.push_back(this);
}

LocationManager::~LocationManager()
{
    auto& list = device().managers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

int LocationManager::authorizationStatus()
{
    return device().status;
}

bool LocationManager::locationServicesEnabled()
{
    return device().enabled;
}

bool LocationManager::headingAvailable()
{
    return device().heading;
}

void LocationManager::setAuthorizationStatus(int status)
{
    // Posted ahead of the reports, so a delegate that calls authorizationStatus() while handling
    // the change already reads the new status. Managers hear it whether or not they are updating.
    MainQueue::shared().post([status] { device().status = status; });
    postToManagers([](LocationManager&) { return true; },
        [status](
            LocationManager& manager) { manager.delegate()->didChangeAuthorizationStatus(manager, status); });
}

void LocationManager::setLocationServicesEnabled(bool enabled)
{
    // No delegate is told of this; the value is seen when someone next asks.
    MainQueue::shared().post([enabled] { device().enabled = enabled; });
}

void LocationManager::setHeadingAvailable(bool available)
{
    MainQueue::shared().post([available] { device().heading = available; });
}

void LocationManager::deliverLocation(const Location& location)
{
    // The filter runs inside the block, so a manager stopped between this call and the block gets
    // no location.
    postToManagers([](LocationManager& manager) { return manager.isUpdatingLocation(); },
        [location](LocationManager& manager) { manager.delegate()->didUpdateToLocation(manager, location); });
}

void LocationManager::deliverHeading(const Heading& heading)
{
    postToManagers([](LocationManager& manager) { return manager.isUpdatingHeading(); },
        [heading](LocationManager& manager) { manager.delegate()->didUpdateHeading(manager, heading); });
}

void LocationManager::deliverError(int code)
{
    // Errors follow location updates: a manager updating only its heading hears none.
    postToManagers([](LocationManager& manager) { return manager.isUpdatingLocation(); },
        [code](LocationManager& manager) { manager.delegate()->didFailWithError(manager, code); });
}

void LocationManager::resetDevice()
{
    // Takes effect at once, without a post, and tells no delegate. The manager list is kept
    // because live managers are still registered in it.
    Device& state = device();
    state.status = kNotDetermined;
    state.enabled = true;
    state.heading = true;
    state.keys = BundleKeys();
}
