// media/sound/natives/MicrophoneObject.cpp
#include "media/sound/natives/MicrophoneObject.h"

#include <atomic>

#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

namespace {

// Puts one question, whether a device is supported, in front of every script construction of a
// microphone. The factory is shared by the whole process, but the manager it makes belongs to the
// class object, so registering another factory after the first question changes nothing for that
// class.
constexpr int32_t kFeatureNotAvailable = 2014;

std::atomic<MicrophoneDeviceManagerFactory> g_factory { nullptr };

// The manager of a device without a microphone.
class NoMicrophone final : public MicrophoneDeviceManager {
public:
    bool isSupported() const override { return false; }
};

} // namespace

void registerMicrophoneDeviceManager(MicrophoneDeviceManagerFactory factory)
{
    // Pairs with the acquire load in deviceManager: what the registering thread wrote before this
    // is visible to the thread that calls the factory.
    g_factory.store(factory, std::memory_order_release);
}

MicrophoneClass::~MicrophoneClass() = default;

ClassClosure* MicrophoneClass::createClassObject(VTable* cvtable)
{
    ClassClosure* made = createNative<MicrophoneClass>(cvtable, createCheckedInstance);
    made->createPrototype();
    return made;
}

MicrophoneDeviceManager& MicrophoneClass::deviceManager()
{
    if (!m_deviceManager) {
        MicrophoneDeviceManagerFactory factory = g_factory.load(std::memory_order_acquire);
        m_deviceManager = factory ? factory() : nullptr;
        if (!m_deviceManager)
            m_deviceManager = std::make_unique<NoMicrophone>();
    }
    return *m_deviceManager;
}

ScriptObject* MicrophoneClass::createCheckedInstance(ScriptObject* classObject)
{
    auto* type = static_cast<MicrophoneClass*>(classObject);
    if (!type->deviceManager().isSupported())
        type->toplevel()->throwIllegalOperationError(kFeatureNotAvailable);
    return createNativeInstance<MicrophoneObject>(classObject);
}

} // namespace tvmplus
