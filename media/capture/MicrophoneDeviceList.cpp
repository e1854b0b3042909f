// media/capture/MicrophoneDeviceList.cpp
#include "media/capture/MicrophoneDeviceList.h"

#include "media/capture/EnhancedMicrophoneManager.h"

MicrophoneDeviceList& MicrophoneDeviceList::instance()
{
    static MicrophoneDeviceList list;
    return list;
}

void MicrophoneDeviceList::setBackend(std::unique_ptr<MicrophoneBackend> backend)
{
    std::lock_guard guard(m_lock);
    // The devices go before the backend because their input makers hold a plain pointer to it.
    // Pointers that getOrCreate handed out end here too.
    m_devices.clear();
    m_backend = std::move(backend);
}

int32_t MicrophoneDeviceList::count()
{
    std::lock_guard guard(m_lock);
    return m_backend ? m_backend->deviceCount() : 0;
}

int32_t MicrophoneDeviceList::defaultIndex()
{
    std::lock_guard guard(m_lock);
    return m_backend ? m_backend->defaultIndex() : 0;
}

std::string MicrophoneDeviceList::nameOf(int32_t index)
{
    std::lock_guard guard(m_lock);
    // Any index outside the list, -1 included, gives an empty name; the default has to be resolved
    // by the caller.
    return m_backend && index >= 0 && index < m_backend->deviceCount() ? m_backend->nameOf(index)
                                                                       : std::string();
}

CoreMicrophone* MicrophoneDeviceList::getOrCreate(int32_t index, double gain, bool echo)
{
    std::lock_guard guard(m_lock);
    if (!m_backend || index < 0 || index >= m_backend->deviceCount())
        return nullptr;
    // An existing device ignores gain and echo: if the first player made it with gain 50, a second
    // asking for 70 gets it unchanged.
    for (const auto& device : m_devices)
        if (device->index() == index)
            return device.get();
    MicrophoneBackend* backend = m_backend.get();
    auto device = std::make_unique<CoreMicrophone>(
        index, backend->nameOf(index), gain, echo, nullptr, backend->clock());
    // The enhanced microphone's manager chooses each input as it opens.
    device->setInputs([backend, index, raw = device.get()] {
        return EnhancedMicrophoneManager::instance().acquireInput(
            raw, [backend, index] { return backend->makeInput(index); },
            [backend] { return backend->makeSource(); });
    });
    // The vector holds pointers, so its growth never moves a device and earlier results stay
    // valid.
    m_devices.push_back(std::move(device));
    return m_devices.back().get();
}
