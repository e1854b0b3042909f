// platform/ios/gameinput/CTGameInput.cpp
#include "platform/ios/gameinput/CTGameInput.h"

#include "platform/ios/gameinput/CTGameInputDevice.h"
#include "platform/ios/gameinput/GameController.h"

#include <algorithm>
#include <atomic>

namespace {

// Numbers the devices of the process, for their ids.
std::atomic<uint64_t> g_deviceSerial { 0 };

} // namespace

CTGameInput::CTGameInput(int32_t apiVersion, CorePlayer* player)
    : m_apiVersion(apiVersion)
    , m_player(player)
{
    GameController::addObserver(this, [this](GameController& controller, bool connected) {
        if (connected)
            this->connected(controller);
        else
            disconnected(controller);
    });
}

CTGameInput::~CTGameInput()
{
    GameController::removeObserver(this);
}

void CTGameInput::setAnnouncer(std::unique_ptr<GameInputAnnouncer> announcer)
{
    m_announcer = std::move(announcer);
}

CTGameInputDevice* CTGameInput::getDeviceAt(int32_t index) const
{
    if (index < 0 || size_t(index) >= m_devices.size())
        return nullptr;
    return m_devices[size_t(index)].get();
}

void CTGameInput::connected(GameController& controller)
{
    m_pendingAdditions.push_back(
        std::make_unique<CTGameInputDevice>(controller, g_deviceSerial.fetch_add(1), m_player));
}

void CTGameInput::disconnected(GameController& controller)
{
    // Only announced devices are found: one still pending is announced at
    // the next pass.
    auto found = std::find_if(m_devices.begin(), m_devices.end(),
        [&](const auto& device) { return device->controller() == &controller; });
    if (found == m_devices.end())
        return;
    (*found)->disconnect();
    m_pendingRemovals.push_back(std::move(*found));
    m_devices.erase(found);
}

void CTGameInput::update()
{
    // 1. Handlers may connect more: each batch is taken whole.
    std::vector<std::unique_ptr<CTGameInputDevice>> additions;
    additions.swap(m_pendingAdditions);
    for (auto& device : additions) {
        device->setAdded(true);
        CTGameInputDevice& added = *device;
        m_devices.push_back(std::move(device));
        if (m_announcer)
            m_announcer->deviceAdded(added);
    }
    // 2. Announce and drop the devices that went away.
    std::vector<std::unique_ptr<CTGameInputDevice>> removals;
    removals.swap(m_pendingRemovals);
    for (auto& device : removals)
        if (m_announcer)
            m_announcer->deviceRemoved(*device);
    removals.clear();
    // 3. Update the enabled devices, and announce each control that changed.
    std::vector<CTGameInputControl*> changed;
    for (auto& device : m_devices)
        if (device->enabled())
            device->update(changed);
    if (m_announcer)
        for (CTGameInputControl* control : changed)
            m_announcer->controlChanged(*control);
}
