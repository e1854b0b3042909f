// media/capture/natives/CameraObject.cpp
#include "media/capture/natives/CameraObject.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "gen/platform/Camera.h"
#include "media/capture/CameraInstanceManager.h"
#include "media/capture/CoreCamera.h"
#include "media/capture/LegacyCaptureNatives.h"
#include "media/capture/natives/MicrophoneObject.h"
#include "net/access/SecurityContext.h"
#include "net/access/bridge/LegacyValueConversion.h"
#include "platform/ios/sensors/PermissionManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerNetworkServices.h"
#include "player/core/vm/BitmapDataHooks.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RectangleConversion.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

namespace {

constexpr int32_t kPermissionErrorClass = 158; // vexa.errors.PermissionError
constexpr int32_t kPermissionRequired = 3800;
constexpr int32_t kInvalidBitmapData = 2015;

// Holds a plain function pointer, so registering and reading it need no lock. The release store in
// registerCameraDeviceManager pairs with the acquire load in CameraClass::deviceManager.
std::atomic<CameraDeviceManagerFactory> g_factory { nullptr };

// The manager of a device without a camera.
class NoCamera final : public CameraDeviceManager {
public:
    bool isSupported() const override { return false; }
};

CorePlayer* playerOf(ScriptObject* object)
{
    auto* vm = static_cast<PlayerTvmCore*>(object->core());
    return vm ? vm->player() : nullptr;
}

// The security domain of the content that runs the call.
const void* callerDomain(PlayerToplevel* toplevel)
{
    // Each link may be absent, and any gap gives a null domain, which getCamera passes on as it
    // is.
    PlayerCodeContext* context = toplevel ? toplevel->codeContext() : nullptr;
    SecurityContext* security = context ? context->securityContext() : nullptr;
    return security ? security->getDomainRecord(0) : nullptr;
}

} // namespace

void registerCameraDeviceManager(CameraDeviceManagerFactory factory)
{
    g_factory.store(factory, std::memory_order_release);
}

namespace {

// Gives the legacy object behind a script Camera or Microphone. Both branches go through the
// lookup that checks the player still owns the instance, so an object whose instance was cleared
// gives null, as does an object of any other class.
LegacyScriptObject* legacyObjectOf(ScriptObject* object)
{
    if (auto* camera = dynamic_cast<CameraObject*>(object)) {
        CameraInstance* instance = camera->findInstance();
        return instance ? instance->legacyObject() : nullptr;
    }
    if (auto* microphone = dynamic_cast<MicrophoneObject*>(object)) {
        MicrophoneInstance* instance = microphone->instance();
        return instance ? instance->legacyObject() : nullptr;
    }
    return nullptr;
}

} // namespace

void installCaptureNatives()
{
    legacycapture::install();
    registerLegacyObjectOf(&legacyObjectOf);
}

// --- CameraObject -------------------------------------------------------------------

CameraInstance* CameraObject::findInstance() const
{
    // m_instance is a bare pointer that the player can outlive or clear, so it is handed out only
    // after the manager confirms it still owns it. Callers should look it up again in each native
    // and not keep the result.
    CorePlayer* player = playerOf(const_cast<CameraObject*>(this));
    if (!m_instance || !player || !player->networkServices().captureInstances())
        return nullptr;
    return CameraInstanceManager::of(player).owns(m_instance) ? m_instance : nullptr;
}

CoreCamera* CameraObject::findCore() const
{
    // Null both when the instance is gone and when it has no device; the getters below turn either
    // case into 0, false or null.
    CameraInstance* instance = findInstance();
    return instance ? instance->device() : nullptr;
}

void CameraObject::permissionCheck()
{
    // The status depends on the content version, and without a player version 0 is used. The
    // natives go straight on to the device after this call, so anything but kGranted has to leave
    // by the throw.
    CorePlayer* player = playerOf(this);
    const int version = player ? player->currentQMVVersion() : 0;
    if (PermissionManager::getInstance().status(PermissionManager::Camera, version)
        != PermissionManager::kGranted)
        static_cast<PlayerToplevel*>(toplevel())
            ->throwPlatformError(
                kPermissionErrorClass, kPermissionRequired, core()->newStringUTF8OrEmpty("Camera"));
}

void CameraObject::setMode(int32_t width, int32_t height, double fps, bool favorArea)
{
    permissionCheck();
    // The device takes favorArea before fps, the reverse of the script's order. A bool and a
    // double convert to each other silently, so a swap here would still compile.
    if (CoreCamera* device = findCore())
        device->setMode(width, height, favorArea, fps);
}

void CameraObject::setQuality(int32_t bandwidth, int32_t quality)
{
    permissionCheck();
    if (CoreCamera* device = findCore())
        device->setQuality(bandwidth, quality);
}

void CameraObject::setKeyFrameInterval(int32_t interval)
{
    permissionCheck();
    if (CoreCamera* device = findCore())
        device->setKeyFrameInterval(interval);
}

void CameraObject::setMotionLevel(int32_t level, int32_t timeout)
{
    permissionCheck();
    if (CoreCamera* device = findCore())
        device->setMotionLevel(level, timeout);
}

void CameraObject::setLoopback(bool compress)
{
    permissionCheck();
    if (CoreCamera* device = findCore())
        device->setLoopback(compress);
}

void CameraObject::setCursor(bool)
{
    // The value is ignored: the permission check is the only effect.
    permissionCheck();
}

double CameraObject::getActivityLevel()
{
    permissionCheck();
    // Activity and the current frame rate are asked of the instance, while the configured settings
    // come from the device.
    CameraInstance* instance = findInstance();
    return instance ? instance->activityLevel() : 0;
}

int32_t CameraObject::getBandwidth()
{
    permissionCheck();
    CoreCamera* device = findCore();
    return device ? device->bandwidth() : 0;
}

double CameraObject::getCurrentFPS()
{
    permissionCheck();
    CameraInstance* instance = findInstance();
    return instance ? instance->currentFps() : 0;
}

double CameraObject::getFps()
{
    permissionCheck();
    CoreCamera* device = findCore();
    // This is the device's target rate; getCurrentFPS gives the instance's current one, and the
    // two can differ.
    return device ? device->targetFps() : 0;
}

int32_t CameraObject::getHeight()
{
    permissionCheck();
    CoreCamera* device = findCore();
    return device ? device->height() : 0;
}

int32_t CameraObject::getIndex()
{
    CoreCamera* device = findCore();
    if (!device)
        return 0;
    // The index is the device's name read as a decimal number, and the whole name has to parse:
    // "2" gives 2, while "2a" and an empty name give 0. A missing device also gives 0, so 0 alone
    // does not prove that a camera is there.
    char* end = nullptr;
    const long index = std::strtol(device->name().c_str(), &end, 10);
    return end && *end == '\0' && end != device->name().c_str() ? int32_t(index) : 0;
}

int32_t CameraObject::getKeyFrameInterval()
{
    permissionCheck();
    CoreCamera* device = findCore();
    return device ? device->keyFrameInterval() : 0;
}

bool CameraObject::getLoopback()
{
    permissionCheck();
    CoreCamera* device = findCore();
    return device && device->loopback();
}

int32_t CameraObject::getMotionLevel()
{
    permissionCheck();
    CoreCamera* device = findCore();
    return device ? device->motionLevel() : 0;
}

int32_t CameraObject::getMotionTimeout()
{
    permissionCheck();
    CoreCamera* device = findCore();
    return device ? device->motionTimeout() : 0;
}

bool CameraObject::getMuted()
{
    return false;
}

String* CameraObject::getName()
{
    permissionCheck();
    CoreCamera* device = findCore();
    // A device may exist without its platform half, so both are tested. The name is then null,
    // whereas getPosition answers "unknown" in the same case.
    if (!device || !device->platform())
        return nullptr;
    return core()->newStringUTF8OrEmpty(device->platform()->getName().c_str());
}

String* CameraObject::getPosition()
{
    permissionCheck();
    CoreCamera* device = findCore();
    return core()->newStringLatin1(
        device && device->platform() ? device->platform()->getPosition() : "unknown");
}

int32_t CameraObject::getQuality()
{
    permissionCheck();
    CoreCamera* device = findCore();
    return device ? device->quality() : 0;
}

int32_t CameraObject::getWidth()
{
    permissionCheck();
    CoreCamera* device = findCore();
    return device ? device->width() : 0;
}

void CameraObject::requestPermission()
{
    // No permission check comes first: it would throw for the very content that still has to ask.
    if (CameraInstance* instance = findInstance())
        instance->requestPermission();
}

bool CameraObject::readPixels(ScriptObject* rect, std::vector<uint32_t>& pixels)
{
    CoreCamera* device = findCore();
    if (!device || !device->platform())
        return false;
    // The lock is held until return, so the front index, the buffer taken by it and the device's
    // size all belong to one moment. drawToBitmapData follows the same pattern.
    std::lock_guard guard(device->lock());
    // Once the ticket is acquired, each path has to reach unlockBuffer; do not add an early return
    // in between.
    const CoreCamera::Ticket read = device->lockBuffer(false, device->front());
    if (!read.acquired)
        return false;
    const uint8_t* front = device->buffer(read.index);
    // The rectangle clipped to the capture.
    const SRECT r = rectangleToIntegerRect(rect);
    CaptureRect clip;
    // On a 32 by 24 capture, a rectangle from (-10, 5) to (50, 40) becomes (0, 5) to (32, 24),
    // which is 32 * 19 = 608 pixels.
    clip.left = std::max(r.xmin, 0);
    clip.top = std::max(r.ymin, 0);
    clip.right = std::min(r.xmax, device->width());
    clip.bottom = std::min(r.ymax, device->height());
    // An inverted or outside rectangle, or one whose xmin is 0x7FFFFFF, becomes the empty clip.
    // That makes n zero and keeps negative differences out of the unsigned product below.
    if (r.xmin == 0x7FFFFFF || clip.right <= clip.left || clip.bottom <= clip.top)
        clip = CaptureRect {};
    const uint64_t n = uint64_t(clip.right - clip.left) * uint64_t(clip.bottom - clip.top);
    // Past 32-bit positions the copy could not be stored anywhere.
    if (front && n > 0 && n <= 0x3FFFFFFFull) {
        // One word for each pixel of the clip, sized beforehand because copyPixels gets only a
        // bare pointer.
        pixels.resize(size_t(n));
        device->platform()->copyPixels(front, clip, pixels.data());
    }
    device->unlockBuffer(read);
    // True says only that there was a picture. An empty clip or an oversized one also returns true
    // with pixels untouched, which is why callers test for empty as well.
    return front != nullptr;
}

void CameraObject::copyToByteArray(ScriptObject* rect, ByteArrayObject* destination)
{
    permissionCheck();
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNull(rect, "rect");
    top->checkNull(destination, "destination");
    std::vector<uint32_t> pixels;
    if (!readPixels(rect, pixels) || pixels.empty())
        return;
    const uint64_t n = pixels.size();
    // Within 32-bit positions only.
    const uint64_t position = destination->getPosition();
    // The sum is made in 64 bits, so it cannot wrap before the comparison. When the end does not
    // fit, nothing is written and the position stays.
    if (position + 4 * n > 0xFFFFFFFFull)
        return;
    // The array only grows. With length 12, position 10 and 2 pixels, the end is 18, so the length
    // becomes 18; a longer array keeps the bytes past the end.
    if (destination->getLength() < position + 4 * n)
        destination->setLength(uint32_t(position + 4 * n));
    const bool little = destination->stream().isLittleEndian();
    // Taken after setLength, since growing the array may move its storage.
    uint8_t* out = destination->store().getBuffer() + position;
    for (uint32_t word : pixels) {
        // The bytes from the highest down, for a big-endian array: 0xFF112233 is stored as FF 11
        // 22 33. The little-endian branch copies the word as it lies in memory, 33 22 11 FF on a
        // little-endian processor.
        const uint8_t bytes[4]
            = { uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word) };
        if (little)
            std::memcpy(out, &word, 4);
        else
            std::memcpy(out, bytes, 4);
        out += 4;
    }
    // Left just past the last pixel, so a second copy appends to the first.
    destination->setPosition(uint32_t(position + 4 * n));
}

void CameraObject::copyToVector(ScriptObject* rect, ScriptObject* destination)
{
    permissionCheck();
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    top->checkNull(rect, "rect");
    top->checkNull(destination, "destination");
    // A destination that is not a vector of uint is ignored without an error.
    auto* vector = dynamic_cast<UIntVectorObject*>(destination);
    std::vector<uint32_t> pixels;
    if (!vector || !readPixels(rect, pixels) || pixels.empty())
        return;
    // Through the length setter, so a fixed vector refuses as it would
    // for script.
    if (vector->getLength() < pixels.size())
        vector->setLength(uint32_t(pixels.size()));
    // Writing starts at element 0, and a vector longer than the picture keeps its remaining
    // elements.
    for (size_t i = 0; i < pixels.size(); ++i)
        vector->store(uint32_t(i), pixels[i]);
}

void CameraObject::drawToBitmapData(BitmapDataObject* destination)
{
    permissionCheck();
    static_cast<PlayerToplevel*>(toplevel())->checkNull(destination, "destination");
    CoreCamera* device = findCore();
    if (!device || !device->platform())
        return;
    std::lock_guard guard(device->lock());
    const CoreCamera::Ticket read = device->lockBuffer(false, device->front());
    if (!read.acquired)
        return;
    // The drawing callback captures nothing, so that it can be passed as a plain function pointer;
    // what it needs travels through the context pointer. The struct lives on this stack frame and
    // is valid only during the drawInto call.
    struct Drawing {
        PlatformCamera* platform;
        const uint8_t* front;
    } drawing { device->platform(), device->buffer(read.index) };
    // Starts true so that a camera with no picture yet leaves the bitmap alone and raises no
    // error. Absent hooks count as a failed draw.
    bool drawn = true;
    if (drawing.front) {
        const BitmapDataHooks* hooks = BitmapDataHooks::get();
        drawn = hooks && hooks->drawInto
            && hooks->drawInto(
                destination, device->width(), device->height(),
                [](void* context, uint32_t* pixels, int32_t width, int32_t height, int32_t rowBytes) {
                    auto* d = static_cast<Drawing*>(context);
                    d->platform->drawFrame(d->front, pixels, width, height, rowBytes);
                },
                &drawing);
    }
    // Given back before the throw below, because no destructor would return the buffer.
    device->unlockBuffer(read);
    // A BitmapData whose pixels are gone (disposed).
    if (!drawn)
        toplevel()->throwArgumentError(kInvalidBitmapData);
}

// --- CameraClass ---------------------------------------------------------------------

CameraClass::~CameraClass() = default;

CameraDeviceManager& CameraClass::deviceManager()
{
    // The choice is made once and kept: a factory registered after this point does not change this
    // class object's manager. A factory that returns null is treated like none at all.
    if (!m_deviceManager) {
        CameraDeviceManagerFactory factory = g_factory.load(std::memory_order_acquire);
        m_deviceManager = factory ? factory() : nullptr;
        if (!m_deviceManager)
            m_deviceManager = std::make_unique<NoCamera>();
    }
    return *m_deviceManager;
}

String* CameraClass::getPermissionStatus()
{
    CorePlayer* player = playerOf(this);
    // Without a player the newest content's rules apply, unlike permissionCheck, which uses
    // version 0. This native reports the status and does not throw on a refusal.
    const int version = player ? player->currentQMVVersion() : PermissionManager::kLatestContent;
    return core()->newStringLatin1(PermissionManager::statusText(
        PermissionManager::getInstance().status(PermissionManager::Camera, version)));
}

ArrayObject* CameraClass::getNames()
{
    ArrayObject* result = arrayClassOf(toplevel())->newArray();
    CorePlayer* player = playerOf(this);
    if (!player)
        return result;
    // The names { "0", "1", "", "3" } give an array of two.
    const std::vector<std::string> names = CameraInstanceManager::of(player).names();
    // Only the leading run of names: a gap ends the list.
    for (size_t i = 0; i < names.size() && !names[i].empty(); ++i)
        result->setUintProperty(uint32_t(i), core()->newStringUTF8OrEmpty(names[i].c_str())->toAtom());
    return result;
}

CameraObject* CameraClass::getCamera(String* name)
{
    CorePlayer* player = playerOf(this);
    if (!player)
        return nullptr;
    // Declared out here so that the bytes outlive the lookup. A null name is passed on as null and
    // stays distinct from an empty string.
    std::string text;
    if (name)
        text = StringUtf8Copy(name).c_str();
    CameraInstance* instance = CameraInstanceManager::of(player).getCamera(
        name ? text.c_str() : nullptr, callerDomain(static_cast<PlayerToplevel*>(toplevel())));
    if (!instance)
        return nullptr;
    auto* camera = static_cast<CameraObject*>(newInstanceNoArgs());
    // The new object is bound to its instance before it is made the target of events, so a handler
    // can already use its natives.
    camera->setInstance(instance);
    instance->setScriptCamera(camera);
    return camera;
}

void CameraClass::_scanHardware()
{
    if (CorePlayer* player = playerOf(this))
        CameraInstanceManager::of(player).rescan();
}

} // namespace tvmplus
