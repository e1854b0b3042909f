// player/sensors/natives/GameInputObjects.cpp: the natives of GameInput,
// GameInputDevice and GameInputControl, and the script half of
// GameInputEvent.
#include "player/sensors/natives/GameInputObjects.h"

#include "gen/platform/GameInputEvent.h"
#include "gen/platform/PlatformBlock.h"
#include "platform/ios/gameinput/CTGameInput.h"
#include "platform/ios/gameinput/CTGameInputControl.h"
#include "platform/ios/gameinput/CTGameInputDevice.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/sensors/natives/GameInputRegistry.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/BaseVectorObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <string>
#include <vector>

namespace tvmplus {

namespace {

// Answers script calls on the game-input classes by forwarding them to the platform's manager,
// device and control objects. A GameInput enters the player's registry when constructed and leaves
// it when destroyed, and the registry announces devices only to the objects it lists. Devices lead
// to controls and controls back to their device through scriptObjectOf, so script meets the same
// object for the same control on each request. Device and control pointers may be null at any
// call, because the platform side cuts them; the plain getters test for that, while the sampling
// calls go through requireEnabledDevice first.
constexpr int32_t kIndexOutOfRangeError = 1125;
constexpr int32_t kInvalidRangeError = 1506;
constexpr int32_t kInvalidArgumentError = 1508;
constexpr int32_t kOutOfBoundsError = 2006;
constexpr int32_t kIncorrectSequenceError = 2037;

// The length is passed explicitly, so the text does not depend on a terminating zero.
String* newText(TvmCore* core, const std::string& utf8)
{
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(utf8.data()), int32_t(utf8.size()));
}

// A byte array as the device's cache writes it.
class ByteArraySink final : public CachedSamplesSink {
public:
    // The sink keeps a plain pointer and no reference, so it must not outlive the call that was
    // handed the array; getCachedSamples builds it on the stack for that reason.
    explicit ByteArraySink(ByteArrayObject* bytes)
        : m_bytes(bytes)
    {
    }
    uint32_t length() const override { return m_bytes->getLength(); }
    void setLength(uint32_t length) override { m_bytes->setLength(length); }
    void setPosition(uint32_t position) override { m_bytes->setPosition(position); }
    void writeDouble(double value) override { m_bytes->writeDouble(value); }

private:
    ByteArrayObject* m_bytes;
};

} // namespace

// A worker's player is not its own primordial player, so the comparison makes it answer null, and
// each caller turns that null into 0, false or null for script.
CTGameInput* gameInputManagerOf(TvmCore* core)
{
    CorePlayer* player = PlayerTvmCore::of(core)->player();
    if (!player || player->primordialPlayer() != player)
        return nullptr;
    return dynamic_cast<CTGameInput*>(player->gameInput());
}

// --- GameInput -------------------------------------------------------------------------------

GameInputObject::GameInputObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    auto* manager = player ? dynamic_cast<CTGameInput*>(player->gameInput()) : nullptr;
    if (!manager)
        return;
    // The registry is null when some other announcer is already installed on the manager; the
    // object then simply hears of no devices.
    m_registry = GameInputRegistry::of(*manager);
    if (m_registry)
        m_registry->add(this);
}

// The registry lists plain pointers, so an object that stayed listed would be called after its
// death. If the registry died first, forgetRegistry has already set m_registry to null and nothing
// is touched here.
GameInputObject::~GameInputObject()
{
    if (m_registry)
        m_registry->remove(this);
    m_registry = nullptr;
}

int32_t GameInputClass::getNumDevices()
{
    CTGameInput* manager = gameInputManagerOf(core());
    // The cast only looks at the announcer that is there; unlike GameInputRegistry::of it never
    // installs one, so asking for the count has no side effect. With no GameInput registered the
    // answer is 0, even when the manager knows of devices.
    GameInputRegistry* registry = manager ? dynamic_cast<GameInputRegistry*>(manager->announcer()) : nullptr;
    if (!registry || !registry->hasRegistered())
        return 0;
    return int32_t(manager->numDevices());
}

GameInputDeviceObject* GameInputClass::getDeviceAt(int32_t index)
{
    CTGameInput* manager = gameInputManagerOf(core());
    if (!manager)
        return nullptr;
    // The negative test comes first, so the cast to unsigned sees only values it keeps unchanged.
    // With 2 devices, 0 and 1 pass, while -1 and 2 raise the error.
    if (index < 0 || uint32_t(index) >= manager->numDevices())
        toplevel()->throwRangeError(kInvalidRangeError);
    CTGameInputDevice* device = manager->getDeviceAt(index);
    // This only looks up the object that deviceAdded attached to the device; a device without one
    // gives null.
    return device ? scriptObjectOf(*device) : nullptr;
}

bool GameInputClass::getIsSupported()
{
    CTGameInput* manager = gameInputManagerOf(core());
    return manager && manager->isSupported();
}

// --- GameInputDevice -------------------------------------------------------------------------

void GameInputDeviceObject::requireEnabledDevice()
{
    // Callers use m_device without a test of their own right after this, so they rely on the throw
    // leaving the method when the device is gone or disabled.
    if (!m_device || !m_device->enabled())
        toplevel()->throwIOError(kIncorrectSequenceError);
}

GameInputControlObject* GameInputDeviceObject::getControlAt(int32_t index)
{
    if (!m_device)
        return nullptr;
    // An object already cut from its device answers null above for any index; the range is checked
    // only while there is a device to count.
    if (index < 0 || uint32_t(index) >= m_device->numControls())
        toplevel()->throwRangeError(kInvalidRangeError);
    CTGameInputControl* control = m_device->getControlAt(uint32_t(index));
    // The first request makes the control's object in this object's toplevel and stores it with
    // the control; later requests return that same object, so listeners added to it stay reachable
    // for "change".
    return control ? scriptObjectOf(*control, this) : nullptr;
}

int32_t GameInputDeviceObject::getNumControls()
{
    return m_device ? int32_t(m_device->numControls()) : 0;
}

bool GameInputDeviceObject::getEnabled()
{
    return m_device && m_device->enabled();
}

void GameInputDeviceObject::setEnabled(bool value)
{
    // Enabling must work on a disabled device, so this does not call requireEnabledDevice; without
    // a device the value is dropped.
    if (m_device)
        m_device->setEnabled(value);
}

int32_t GameInputDeviceObject::getSampleInterval()
{
    return m_device ? int32_t(m_device->sampleInterval()) : 0;
}

void GameInputDeviceObject::setSampleInterval(int32_t value)
{
    // The device check precedes the range check, so a negative interval on a disabled device
    // reports 2037 and not 1125.
    requireEnabledDevice();
    if (value < 0)
        toplevel()->throwRangeError(kIndexOutOfRangeError);
    m_device->setSampleInterval(value);
}

void GameInputDeviceObject::startCachingSamples(int32_t numSamples, ScriptObject* controls)
{
    // 1. Only an enabled device caches samples.
    requireEnabledDevice();
    // 2. At least one control must be named.
    auto* vector = dynamic_cast<BaseVectorObject*>(controls);
    // Null and objects that are not vectors count as 0 and so raise the same error as an empty
    // vector. A nonzero count also proves that vector is not null for the loop below, and keeps
    // the division in step 4 away from zero.
    const uint32_t count = vector ? vector->getLengthProperty() : 0;
    if (count == 0)
        toplevel()->throwArgumentErrorName(kInvalidArgumentError, "controls");
    // 3. At least one sample is asked for.
    if (numSamples < 1)
        toplevel()->throwRangeError(kIndexOutOfRangeError);
    // 4. Whole rows of doubles within the buffer's 32000 bytes; in 64
    // bits, so no id count wraps the product.
    if (uint64_t(GameInputDeviceClass::kMaxBufferSize) / (uint64_t(count) * 8) < uint64_t(numSamples))
        toplevel()->throwMemoryError(kOutOfBoundsError);
    // 5. A null id names no control (no control's id is empty).
    std::vector<std::string> ids;
    ids.reserve(count);
    // The ids are copied into plain strings before the device is called, so it receives no script
    // objects. A null entry becomes an empty string and keeps its place, leaving the list as long
    // as the count used in the size check: with 3 controls a row takes 24 bytes, so 1333 samples
    // pass and 1334 raise the error.
    for (uint32_t i = 0; i < count; ++i) {
        const Atom id = vector->getUintProperty(i);
        String* text = atomIsNull(id) ? nullptr : core()->atomToString(id);
        ids.push_back(text ? std::string(StringUtf8Copy(text).c_str()) : std::string());
    }
    if (!m_device->startCachingSamples(uint32_t(numSamples), ids))
        toplevel()->throwArgumentErrorName(kInvalidArgumentError, "controls");
}

void GameInputDeviceObject::stopCachingSamples()
{
    requireEnabledDevice();
    m_device->stopCachingSamples();
}

int32_t GameInputDeviceObject::getCachedSamples(ByteArrayObject* data, bool append)
{
    // 1. Samples go into a byte array, from an enabled device.
    if (!data)
        toplevel()->throwArgumentErrorName(kInvalidArgumentError, "data");
    // The array is checked before the device, so a null array on a disabled device reports 1508.
    requireEnabledDevice();
    // 2. to 5. Write the cached samples and answer how many.
    ByteArraySink sink(data);
    return int32_t(m_device->getCachedSamples(sink, append));
}

String* GameInputDeviceObject::getId()
{
    return m_device ? newText(core(), m_device->id()) : nullptr;
}

String* GameInputDeviceObject::getName()
{
    return m_device ? newText(core(), m_device->name()) : nullptr;
}

// --- GameInputControl ------------------------------------------------------------------------

void GameInputControlObject::dispatchChange()
{
    // The registry's controlChanged calls this, and only for a control that already has a script
    // object.
    dispatchEventOfType(core()->internStringLatin1("change"), false, false);
}

double GameInputControlObject::getValue()
{
    // A control cut from the platform reads as 0, whereas one that still exists but whose device
    // is missing or disabled raises the error. The minimum and maximum below make no such check
    // and can be read while the device is disabled.
    if (!m_control)
        return 0;
    CTGameInputDevice* device = m_control->device();
    if (!device || !device->enabled())
        toplevel()->throwIOError(kIncorrectSequenceError);
    return m_control->value();
}

double GameInputControlObject::getMinValue()
{
    return m_control ? m_control->minValue() : 0;
}

double GameInputControlObject::getMaxValue()
{
    return m_control ? m_control->maxValue() : 0;
}

GameInputDeviceObject* GameInputControlObject::getDevice()
{
    // A null here covers both a cut control and a control without a device; script sees null for
    // either.
    CTGameInputDevice* device = m_control ? m_control->device() : nullptr;
    return device ? scriptObjectOf(*device) : nullptr;
}

String* GameInputControlObject::getId()
{
    return m_control ? newText(core(), m_control->id()) : nullptr;
}

// --- GameInputEvent ----------------------------------------------------------------------------

void GameInputEvent_construct(EventObject* self, String* p_type, bool p_bubbles, bool p_cancelable,
    GameInputDeviceObject* p_device, MethodEnv* env)
{
    BodyScope s(env);
    // Slot 0 is the receiver and is not counted, which is why four atoms go with an argument count
    // of 3. The device is not among them, since the super constructor takes only type, bubbles and
    // cancelable.
    Atom argv[4] = { self->toAtom(), s.atom(p_type), s.atom(p_bubbles), s.atom(p_cancelable) };
    callSuperConstructor(env, self->toAtom(), 3, argv);
    // The device is stored once the super constructor has returned, so code running inside that
    // constructor does not see it yet.
    platformlib::GameInputEventSlotsAccess<>(self).setDevice_(p_device);
}

} // namespace tvmplus
