// media/capture/natives/MicrophoneObject.cpp
#include "media/capture/natives/MicrophoneObject.h"

#include <atomic>

#include "gen/builtin/ByteArray.h"
#include "media/capture/EnhancedMicrophoneManager.h"
#include "media/capture/MicrophoneDeviceList.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/platform/PlayerSettings.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/bytes/ByteArrayClass.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

constexpr int32_t kFeatureNotAvailable = 2014;
constexpr int32_t kMicrophonePermissionErrorClass = 158; // vexa.errors.PermissionError
constexpr int32_t kMicrophonePermissionRequired = 3800;

CorePlayer* playerOfObject(ScriptObject* object)
{
    auto* vm = static_cast<PlayerTvmCore*>(object->core());
    return vm ? vm->player() : nullptr;
}

// The security domain of the content that runs the call.
const void* microphoneCallerDomain(PlayerToplevel* toplevel)
{
    PlayerCodeContext* context = toplevel ? toplevel->codeContext() : nullptr;
    SecurityContext* security = context ? context->securityContext() : nullptr;
    return security ? security->getDomainRecord(0) : nullptr;
}

// Written with release and read with acquire, so whatever the registering thread prepared for the
// factory is visible to the thread that calls it.
std::atomic<MicrophoneDeviceManagerFactory> g_microphoneFactory { nullptr };

// The manager of a device without a microphone.
class NoMicrophone final : public MicrophoneDeviceManager {
public:
    bool isSupported() const override { return false; }
};

} // namespace

void registerMicrophoneDeviceManager(MicrophoneDeviceManagerFactory factory)
{
    g_microphoneFactory.store(factory, std::memory_order_release);
}

MicrophoneClass::~MicrophoneClass() = default;

ClassClosure* MicrophoneClass::createClassObject(VTable* cvtable)
{
    // createCheckedInstance is handed over as the creator of instances, which puts the support
    // check in front of making a Microphone.
    ClassClosure* made = createNative<MicrophoneClass>(cvtable, createCheckedInstance);
    made->createPrototype();
    return made;
}

MicrophoneDeviceManager& MicrophoneClass::deviceManager()
{
    // Made at the first question and then kept, so a factory registered later has no effect on
    // this class object. With no factory, or one that returns null, NoMicrophone stands in and
    // callers never meet a null manager.
    if (!m_deviceManager) {
        MicrophoneDeviceManagerFactory factory = g_microphoneFactory.load(std::memory_order_acquire);
        m_deviceManager = factory ? factory() : nullptr;
        if (!m_deviceManager)
            m_deviceManager = std::make_unique<NoMicrophone>();
    }
    return *m_deviceManager;
}

ScriptObject* MicrophoneClass::createCheckedInstance(ScriptObject* classObject)
{
    auto* type = static_cast<MicrophoneClass*>(classObject);
    // On a device without microphone support, making an instance raises an IllegalOperationError
    // (2014) and does not return null.
    if (!type->deviceManager().isSupported())
        type->toplevel()->throwIllegalOperationError(kFeatureNotAvailable);
    return createNativeInstance<MicrophoneObject>(classObject);
}

// --- MicrophoneClass statics -------------------------------------------------------

ArrayObject* MicrophoneClass::getNames()
{
    ArrayObject* result = arrayClassOf(toplevel())->newArray();
    MicrophoneDeviceList& list = MicrophoneDeviceList::instance();
    // Each device is listed at its own index, so an empty name does not end the list as it does
    // for cameras.
    for (int32_t i = 0; i < list.count(); ++i)
        result->setUintProperty(uint32_t(i), core()->newStringUTF8OrEmpty(list.nameOf(i).c_str())->toAtom());
    return result;
}

MicrophoneObject* MicrophoneClass::getMicrophone(int32_t index)
{
    CorePlayer* player = playerOfObject(this);
    if (!player)
        return nullptr;
    MicrophoneInstance* instance = MicrophoneInstanceManager::of(player).getMicrophone(
        index, microphoneCallerDomain(static_cast<PlayerToplevel*>(toplevel())));
    if (!instance)
        return nullptr;
    // Reached only once an instance was found, so a failed lookup leaves no half-made script
    // object. Each call makes a new object, even for a microphone that script already holds.
    auto* microphone = static_cast<MicrophoneObject*>(newInstanceNoArgs());
    // Both are set before the object is made the target of events: the settings natives read
    // m_device, while loopback, the sound transform and the permission request go through
    // m_instance.
    microphone->setDevice(instance->device());
    microphone->setInstance(instance);
    // The newest object gets the instance's events.
    instance->setScriptMicrophone(microphone, microphone);
    return microphone;
}

MicrophoneObject* MicrophoneClass::getEnhancedMicrophone(int32_t index)
{
    CorePlayer* player = playerOfObject(this);
    // Level 20 gets null and 21 goes on, the same boundary that
    // VoiceProcessingMicrophoneInput::isEnhanced uses.
    if (!player || player->apiLevel() <= 20)
        return nullptr;
    // Switched on before the lookup and for the whole process, not for the returned object alone.
    // It stays on even when getMicrophone then finds nothing.
    EnhancedMicrophoneManager::instance().setEnhanced(true, player->apiLevel());
    return getMicrophone(index);
}

String* MicrophoneClass::getPermissionStatus()
{
    CorePlayer* player = playerOfObject(this);
    // With no player the latest content's rules decide; permissionCheck falls back to version 0
    // instead. A refusal is reported as text here and not thrown.
    const int version = player ? player->currentQMVVersion() : PermissionManager::kLatestContent;
    return core()->newStringLatin1(PermissionManager::statusText(
        PermissionManager::getInstance().status(PermissionManager::Microphone, version)));
}

// --- MicrophoneObject ----------------------------------------------------------------

void MicrophoneObject::permissionCheck()
{
    CorePlayer* player = playerOfObject(this);
    const int version = player ? player->currentQMVVersion() : 0;
    // Any status but granted counts as a refusal, so a permission not yet asked for throws as
    // well. The natives use the device right after this call and rely on the throw to stop them.
    if (PermissionManager::getInstance().status(PermissionManager::Microphone, version)
        != PermissionManager::kGranted)
        static_cast<PlayerToplevel*>(toplevel())
            ->throwPlatformError(kMicrophonePermissionErrorClass, kMicrophonePermissionRequired,
                core()->newStringUTF8OrEmpty("Microphone"));
}

Atom MicrophoneObject::getEnhancedOptions()
{
    // There are no options to give: permitted content gets null.
    permissionCheck();
    return kNullObjectAtom;
}

double MicrophoneObject::getActivityLevel()
{
    permissionCheck();
    // As in the getters below, an object without a device answers with a neutral value (0, false
    // or null) and does not throw.
    return m_device ? m_device->activityPercent() : 0;
}

String* MicrophoneObject::getCodec()
{
    permissionCheck();
    return m_device ? core()->newStringLatin1(m_device->codec().c_str()) : nullptr;
}

void MicrophoneObject::setCodec(String* codec)
{
    permissionCheck();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(codec, "codecString");
    // The UTF-8 copy lives until the end of the whole condition, so the pointer holds for the call
    // only. A nonzero answer means the codec was refused, which script learns from an event and
    // not from an exception.
    if (m_device && m_device->setCodec(StringUtf8Copy(codec).c_str()) != 0)
        codecUnknown();
}

void MicrophoneObject::codecUnknown()
{
    // The event goes out from inside the codec setter, so a listener runs before the assignment in
    // script has finished.
    dispatchErrorEvent(core()->newStringLatin1("error"), false, false,
        core()->newStringLatin1("The codec string was unknown."), 0);
}

int32_t MicrophoneObject::getEncodeQuality()
{
    permissionCheck();
    return m_device ? m_device->encodeQuality() : 0;
}

void MicrophoneObject::setEncodeQuality(int32_t quality)
{
    permissionCheck();
    if (m_device)
        m_device->setEncodeQuality(quality);
}

int32_t MicrophoneObject::getFramesPerPacket()
{
    permissionCheck();
    return m_device ? m_device->framesPerPacket() : 0;
}

void MicrophoneObject::setFramesPerPacket(int32_t frames)
{
    permissionCheck();
    if (m_device)
        m_device->setFramesPerPacket(frames);
}

double MicrophoneObject::getGain()
{
    permissionCheck();
    return m_device ? m_device->gain() : 0;
}

void MicrophoneObject::setGain(double gain)
{
    permissionCheck();
    if (m_device)
        m_device->setGain(gain);
}

int32_t MicrophoneObject::getIndex()
{
    permissionCheck();
    return m_device ? m_device->index() : 0;
}

String* MicrophoneObject::getName()
{
    return m_device ? core()->newStringUTF8OrEmpty(m_device->name().c_str()) : nullptr;
}

int32_t MicrophoneObject::getRate()
{
    permissionCheck();
    return m_device ? m_device->rate() : 0;
}

void MicrophoneObject::setRate(int32_t rate)
{
    permissionCheck();
    if (m_device)
        m_device->setRate(rate);
}

double MicrophoneObject::getSilenceLevel()
{
    permissionCheck();
    return m_device ? m_device->silenceLevel() : 0;
}

int32_t MicrophoneObject::getSilenceTimeout()
{
    permissionCheck();
    return m_device ? m_device->silenceTimeout() : 0;
}

void MicrophoneObject::setSilenceLevel(double level, int32_t timeout)
{
    if (m_device)
        m_device->setSilenceLevel(level, timeout);
}

bool MicrophoneObject::getUseEchoSuppression()
{
    permissionCheck();
    return m_device && m_device->echoSuppression();
}

void MicrophoneObject::setUseEchoSuppression(bool on)
{
    permissionCheck();
    if (m_device)
        m_device->setUseEchoSuppression(on, true);
}

MicrophoneInstance* MicrophoneObject::instance() const
{
    CorePlayer* player = playerOfObject(const_cast<MicrophoneObject*>(this));
    // The player must already have microphone instances before the manager is asked for its list.
    if (!m_instance || !player || !player->networkServices().microphoneInstances())
        return nullptr;
    // The stored pointer is only compared with the owned ones and not followed, so one to a
    // deleted instance ends as null. Use this lookup and not m_instance itself.
    for (const auto& owned : MicrophoneInstanceManager::of(player).instances())
        if (owned.get() == m_instance)
            return m_instance;
    return nullptr;
}

void MicrophoneObject::requestPermission()
{
    // Left without a permission check, which would throw before content could ask for the
    // permission.
    if (MicrophoneInstance* owner = instance())
        owner->requestPermission();
}

void MicrophoneObject::setLoopBack(bool state)
{
    permissionCheck();
    // A non-null owner already proves there is a player, so playerOfObject needs no second test.
    if (MicrophoneInstance* owner = instance())
        MicrophoneInstanceManager::of(playerOfObject(this)).setLoopBack(owner, state);
}

SoundTransformObject* MicrophoneObject::getSoundTransform()
{
    permissionCheck();
    // Without an instance the default transform is returned, so script gets an object either way.
    SoundXform xform;
    if (MicrophoneInstance* owner = instance()) {
        // The five values are volume, left to left, right to left, left to right, right to right.
        // setSoundTransform writes the same order, and the two have to change together: exchanging
        // slots 2 and 3 in one of them would cross the channels.
        const int32_t* values = owner->soundTransform();
        xform.volume = values[0];
        xform.leftToLeft = values[1];
        xform.rightToLeft = values[2];
        xform.leftToRight = values[3];
        xform.rightToRight = values[4];
    }
    return SoundTransformObject::create(toplevel(), xform);
}

void MicrophoneObject::setSoundTransform(SoundTransformObject* sndTransform)
{
    permissionCheck();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(sndTransform, "sndTransform");
    if (MicrophoneInstance* owner = instance()) {
        // The values are copied out of the script object, so changing that object later does
        // nothing until it is assigned again.
        const SoundXform xform = sndTransform->toXform();
        const int32_t values[5]
            = { xform.volume, xform.leftToLeft, xform.rightToLeft, xform.leftToRight, xform.rightToRight };
        owner->setSoundTransform(values);
    }
}

int32_t MicrophoneObject::getNoiseSuppressionLevel()
{
    permissionCheck();
    return m_device ? m_device->noiseSuppressionLevel() : 0;
}

void MicrophoneObject::setNoiseSuppressionLevel(int32_t level)
{
    permissionCheck();
    if (m_device)
        m_device->setNoiseSuppressionLevel(level);
}

bool MicrophoneObject::getEnableVAD()
{
    permissionCheck();
    return m_device && m_device->enableVAD();
}

void MicrophoneObject::setEnableVAD(bool enable)
{
    permissionCheck();
    if (m_device)
        m_device->setEnableVAD(enable);
}

// --- Events from the instance (main thread, network step) ---------------------------------

bool MicrophoneObject::hasSampleDataListener()
{
    // The name must match the type that sampleData dispatches, or listeners would go unnoticed.
    return hasEventListener(core()->internStringLatin1("sampleData"));
}

void MicrophoneObject::activity(bool activating)
{
    dispatchActivityEvent(core()->newStringLatin1("activity"), false, false, activating);
}

void MicrophoneObject::sampleData(const int16_t* samples, size_t count, double position)
{
    // The argument count passed below is 0; the array supplies just the one leading slot, set to
    // null.
    Atom noArgs[1] = { kNullObjectAtom };
    auto* bytes = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel(), 0, noArgs));
    // Scales 16-bit samples to floats from -1 up to just under 1: 16384 becomes 0.5, -32768
    // becomes -1, and 32767 stays slightly below 1.
    for (size_t i = 0; i < count; ++i)
        bytes->writeFloat(double(samples[i]) / 32768.0);
    // Writing left the position at the end; going back to 0 lets a listener read from the first
    // sample.
    bytes->setPosition(0);
    dispatchSampleDataEvent(core()->newStringLatin1("sampleData"), false, false, position, bytes);
}

void MicrophoneObject::unavailable()
{
    // The word "status" is used twice, first as the event's type and last as the argument after
    // the code.
    dispatchStatusEvent(core()->newStringLatin1("status"), false, false,
        core()->newStringLatin1("Microphone.Unavailable"), core()->newStringLatin1("status"));
}

void MicrophoneObject::permissionStatus(int32_t status)
{
    // Uses the same statusText as getPermissionStatus, so script can compare the event's text with
    // the static's answer.
    dispatchPermissionEvent(core()->newStringLatin1("permissionStatus"), false, false,
        core()->newStringLatin1(PermissionManager::statusText(status)));
}

} // namespace tvmplus
