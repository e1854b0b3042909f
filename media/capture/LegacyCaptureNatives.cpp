// media/capture/LegacyCaptureNatives.cpp
#include "media/capture/LegacyCaptureNatives.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/TessicStack.h"
#include "media/capture/CameraInstanceManager.h"
#include "media/capture/CoreCamera.h"
#include "media/capture/MicrophoneInstance.h"
#include "media/capture/PlatformCamera.h"
#include "media/stream/netstream/PublishSources.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/SystemAlloc.h"

namespace legacycapture {

namespace {

// Read through the dispatcher, in the order of their ids from 100.
const char* const kCameraProperties[]
    = { "nativeModes", "keyFrameInterval", "bandwidth", "motionLevel", "motionTimeout", "quality", "loopback",
          "width", "height", "fps", "activityLevel", "muted", "currentFps", "name", "index", nullptr };
// The last three only for movies of version 10 on.
const char* const kMicrophoneProperties[]
    = { "index", "activityLevel", "name", "silenceLevel", "silenceTimeout", "rate", "gain",
          "useEchoSuppression", "muted", "codec", "framesPerPacket", "encodeQuality", nullptr };
// These nine names stand in the same order as at the start of the longer list, so each keeps its
// id: "muted", the ninth, is 108 in both. A new name goes at the end, or the ids after it no
// longer match the enum.
const char* const kMicrophonePropertiesBefore10[] = { "index", "activityLevel", "name", "silenceLevel",
    "silenceTimeout", "rate", "gain", "useEchoSuppression", "muted", nullptr };

// A legacy number rounded half away from zero, as a 32-bit integer (NaN
// gives 0, magnitudes past the range its end).
int32_t rounded(CorePlayer* player, ScriptAtom value)
{
    const double number = std::round(player->valueToNumber(value, false));
    if (std::isnan(number))
        return 0;
    // The range is tested before the cast because converting a double that does not fit an int32_t
    // is undefined in C++. So 2.5 gives 3, -2.5 gives -3 and 3e9 gives 2147483647.
    if (number >= double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (number <= double(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return int32_t(number);
}

double number(CorePlayer* player, ScriptAtom value)
{
    return player->valueToNumber(value, false);
}

void setText(LegacyNativeCall& call, const std::string& text)
{
    call.result.setString(call.player, text.c_str(), call.player->currentQMVVersion());
}

void setNumber(LegacyNativeCall& call, double value)
{
    call.result.setNumber(call.player, value);
}

// Object arguments become numbers (or, with asText, texts) in place.
void coerce(LegacyNativeCall& call, int32_t count, bool asText = false)
{
    // Bounded by the arguments passed as well as by count, so a short call is fine. Values that
    // are not objects stay as they are and are converted where they are read.
    for (int32_t i = 0; i < count && i < call.argumentCount; ++i)
        if (call.arguments[i].resolved().isObject()) {
            if (asText)
                call.player->coerceObjectToStringInPlace(call.arguments[i]);
            else
                call.player->coerceObjectToNumberInPlace(call.arguments[i]);
        }
}

// The domain of the content that runs the call.
const void* callerDomain(CorePlayer* player)
{
    // The result is part of what identifies an instance: the microphone manager hands an existing
    // one back only to a caller of the same domain. Without a security context the domain is null.
    SecurityContext* context = player->currentSecurityContext();
    return context ? context->getDomainRecord(0) : nullptr;
}

bool absent(const LegacyNativeCall& call)
{
    // An explicit undefined counts as no argument, so it asks for the default device. Null does
    // not: it is converted like any other value.
    return call.argumentCount < 1 || call.arguments[0].resolved().isUndefined();
}

void cameraGet(LegacyNativeCall& call)
{
    coerce(call, 1, true);
    std::string name;
    const bool named = !absent(call);
    if (named) {
        // The text is the caller's to free, so it is copied into name first. A null text becomes
        // an empty name, which is still a name and does not select the default camera.
        char* text = call.player->valueToNewCString(call.arguments[0].resolved());
        name = text ? text : "";
        VHgc::systemFree(text);
    }
    // A null pointer, not an empty string, tells the manager that no name was given.
    CameraInstance* instance = CameraInstanceManager::of(call.player)
                                   .getCamera(named ? name.c_str() : nullptr, callerDomain(call.player));
    if (instance && instance->legacyObject())
        call.result = ScriptAtom::object(instance->legacyObject());
    else
        call.result.setNull();
}

void cameraNames(LegacyNativeCall& call)
{
    const std::vector<std::string> names = CameraInstanceManager::of(call.player).names();
    LegacyScriptObject* array = call.player->newArray(uint32_t(names.size()));
    // A camera without a name leaves its element unset, so that the others keep their positions:
    // "A", "", "B" fills elements 0 and 2 of an array of three.
    for (size_t i = 0; i < names.size(); ++i)
        if (!names[i].empty()) {
            ScriptAtom text = ScriptAtom::undefined();
            text.setString(call.player, names[i].c_str(), call.player->currentQMVVersion());
            array->setElementAt(int32_t(i), text);
        }
    call.result = ScriptAtom::object(array);
}

void cameraSetter(LegacyNativeCall& call, CoreCamera* device)
{
    CorePlayer* player = call.player;
    const ScriptAtom* a = call.arguments;
    switch (call.methodId) {
    case kCameraSetMode:
        // The script's third argument goes last in the device's call, and a missing fourth counts
        // as true: (320, 240, 15) becomes setMode(320, 240, true, 15). With fewer than three
        // arguments the mode stays as it is.
        if (call.argumentCount >= 3)
            device->setMode(rounded(player, a[0].resolved()), rounded(player, a[1].resolved()),
                call.argumentCount < 4 || player->valueToBoolean(a[3].resolved()),
                number(player, a[2].resolved()));
        break;
    case kCameraSetQuality:
        if (call.argumentCount >= 2)
            device->setQuality(rounded(player, a[0].resolved()), rounded(player, a[1].resolved()));
        break;
    case kCameraSetKeyFrameInterval:
        if (call.argumentCount >= 1)
            device->setKeyFrameInterval(rounded(player, a[0].resolved()));
        break;
    case kCameraSetMotionLevel:
        // A missing second argument reaches the device as -1.
        if (call.argumentCount >= 1)
            device->setMotionLevel(rounded(player, a[0].resolved()),
                call.argumentCount >= 2 ? rounded(player, a[1].resolved()) : -1);
        break;
    case kCameraSetLoopback:
        if (call.argumentCount >= 1)
            device->setLoopback(player->valueToBoolean(a[0].resolved()));
        break;
    default:
        break;
    }
}

void cameraGetter(LegacyNativeCall& call, CameraInstance* instance, CoreCamera* device)
{
    switch (call.methodId) {
    case kCameraNativeModes:
        break;
    case kCameraKeyFrameInterval:
        setNumber(call, device->keyFrameInterval());
        break;
    case kCameraBandwidth:
        setNumber(call, device->bandwidth());
        break;
    case kCameraMotionLevel:
        setNumber(call, device->motionLevel());
        break;
    case kCameraMotionTimeout:
        setNumber(call, device->motionTimeout());
        break;
    case kCameraQuality:
        setNumber(call, device->quality());
        break;
    case kCameraLoopback:
        call.result.setBoolean(device->loopback());
        break;
    case kCameraWidth:
        setNumber(call, device->width());
        break;
    case kCameraHeight:
        setNumber(call, device->height());
        break;
    case kCameraFps:
        setNumber(call, device->targetFps());
        break;
    case kCameraActivityLevel:
        // Activity and the current frame rate are asked of the instance, while the settings around
        // them come from the device.
        setNumber(call, instance->activityLevel());
        break;
    case kCameraMuted:
        call.result.setBoolean(false);
        break;
    case kCameraCurrentFps:
        setNumber(call, instance->currentFps());
        break;
    case kCameraName:
        // Without a platform camera the result is left as the caller set it.
        if (PlatformCamera* platform = device->platform())
            setText(call, platform->getName());
        break;
    case kCameraIndex:
        // A camera's index is answered as text, where a microphone's is a number; cameraGet
        // likewise looks a camera up by a string.
        setText(call, device->name());
        break;
    default:
        break;
    }
}

void microphoneGet(LegacyNativeCall& call)
{
    coerce(call, 1);
    // The manager takes -1 as the default microphone, so a number that rounds to -1 asks for it
    // too. Thus 0.5 opens index 1, -1.4 the default, NaN index 0, and -1.5 becomes -2, which is in
    // no list and gives null.
    const int32_t index = absent(call) ? -1 : rounded(call.player, call.arguments[0].resolved());
    MicrophoneInstance* instance
        = MicrophoneInstanceManager::of(call.player).getMicrophone(index, callerDomain(call.player));
    if (instance && instance->legacyObject())
        call.result = ScriptAtom::object(instance->legacyObject());
    else
        call.result.setNull();
}

void microphoneNames(LegacyNativeCall& call)
{
    MicrophoneInstanceManager& manager = MicrophoneInstanceManager::of(call.player);
    const int32_t count = manager.deviceCount();
    // A negative count must become 0 before the unsigned conversion, where -1 would turn into
    // 4294967295. The loop below then runs no step.
    LegacyScriptObject* array = call.player->newArray(uint32_t(count < 0 ? 0 : count));
    for (int32_t i = 0; i < count; ++i) {
        ScriptAtom text = ScriptAtom::undefined();
        text.setString(call.player, manager.nameOf(i).c_str(), call.player->currentQMVVersion());
        array->push(text, 0);
    }
    call.result = ScriptAtom::object(array);
}

void microphoneSetter(LegacyNativeCall& call, MicrophoneInstance* instance, CoreMicrophone* device)
{
    CorePlayer* player = call.player;
    const ScriptAtom* a = call.arguments;
    // Each setter below reads a[0] without a check of its own, so this test has to come first.
    if (call.argumentCount < 1)
        return;
    switch (call.methodId) {
    case kMicrophoneSetSilenceLevel: {
        double level = number(player, a[0].resolved());
        // The level is kept within 0 to 100: 150 becomes 100, -3 becomes 0, and NaN becomes 0.
        level = std::isnan(level) ? 0 : std::fmin(std::fmax(level, 0.0), 100.0);
        // -1 (also when absent) asks for the default timeout.
        device->setSilenceLevel(level, call.argumentCount >= 2 ? rounded(player, a[1].resolved()) : -1);
        break;
    }
    case kMicrophoneSetRate:
        device->setRate(rounded(player, a[0].resolved()));
        break;
    case kMicrophoneSetGain: {
        const double gain = number(player, a[0].resolved());
        // Only NaN is replaced here. Unlike the silence level, a gain outside 0 to 100 is passed
        // to the device as it is.
        device->setGain(std::isnan(gain) ? 0 : gain);
        break;
    }
    case kMicrophoneSetEchoSuppression:
        device->setUseEchoSuppression(player->valueToBoolean(a[0].resolved()), true);
        break;
    case kMicrophoneSetCodec: {
        const ScriptAtom name = a[0].resolved();
        // A codec must already be text. The dispatcher does not convert this argument, so an
        // object or a number changes nothing and raises no event.
        if (!name.isText())
            break;
        char* text = player->valueToNewCString(name);
        const int32_t failed = device->setCodec(text ? text : "");
        VHgc::systemFree(text);
        // A nonzero status means that the device refused the name. The event goes out only while
        // the script object is alive: scriptMicrophone() gives null once it has been collected.
        if (failed != 0)
            if (MicrophoneEvents* events = instance->scriptMicrophone())
                events->codecUnknown();
        break;
    }
    case kMicrophoneSetFramesPerPacket:
        device->setFramesPerPacket(rounded(player, a[0].resolved()));
        break;
    case kMicrophoneSetEncodeQuality:
        device->setEncodeQuality(rounded(player, a[0].resolved()));
        break;
    default:
        break;
    }
}

void microphoneGetter(LegacyNativeCall& call, CoreMicrophone* device)
{
    switch (call.methodId) {
    case kMicrophoneIndex:
        setNumber(call, device->index());
        break;
    case kMicrophoneActivityLevel:
        setNumber(call, device->activityPercent());
        break;
    case kMicrophoneName:
        // The name is looked up in the platform's list at the time of the call, not taken from the
        // one the device was made with.
        setText(call, MicrophoneInstanceManager::of(call.player).nameOf(device->index()));
        break;
    case kMicrophoneSilenceLevel:
        setNumber(call, device->silenceLevel());
        break;
    case kMicrophoneSilenceTimeout:
        setNumber(call, device->silenceTimeout());
        break;
    case kMicrophoneRate:
        setNumber(call, device->rate());
        break;
    case kMicrophoneGain:
        setNumber(call, device->gain());
        break;
    case kMicrophoneUseEchoSuppression:
        // Answered as the number 1 or 0, not as a boolean like the camera's loopback.
        setNumber(call, device->echoSuppression() ? 1 : 0);
        break;
    case kMicrophoneMuted:
        call.result.setBoolean(false);
        break;
    case kMicrophoneCodec:
        setText(call, device->codec());
        break;
    case kMicrophoneFramesPerPacket:
        setNumber(call, device->framesPerPacket());
        break;
    case kMicrophoneEncodeQuality:
        setNumber(call, device->encodeQuality());
        break;
    default:
        break;
    }
}

// The instance pointer must have its exact class, CameraInstance or MicrophoneInstance, when it
// becomes void*. The microphone manager casts it straight back to MicrophoneInstance*, and a
// pointer to one of its bases could differ and match nothing.
LegacyScriptObject* makeObject(CorePlayer* player, void* instance, const char* className, uint8_t kind,
    const char* const* properties, LegacyNativeDispatcher dispatcher)
{
    LegacyScriptObject* object = player->newLegacyObject(0);
    // This is the instance's own reference, which keeps the object alive when no script holds it.
    // releaseCaptureObject gives it back.
    object->incrementRef();
    object->setNativeData(instance);
    // The prototype has to be in place before the getters are added, since they belong on it and
    // not on this one object.
    player->setProtoFromGlobalClassName(object, className, false);
    object->setKind(kind);
    // Reads arrive as 100 plus the name's position. A write arrives as method 1000, which is above
    // the setter ids, so it goes to the getter function and ends in its default case.
    object->addNativeGetters(properties, dispatcher, 100, kNoSetter);
    return object;
}

} // namespace

void cameraNativeDispatch(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (!player)
        return;
    // Conversion comes before the instance is looked up, so that nothing it sets off can leave a
    // pointer found earlier stale. The argument counts match those in cameraSetter, so a call too
    // short to have an effect converts nothing. Get and names return from here because they need
    // no receiver.
    switch (call.methodId) {
    case kCameraSetMode:
        if (call.argumentCount >= 3)
            coerce(call, 3);
        break;
    case kCameraSetQuality:
        if (call.argumentCount >= 2)
            coerce(call, 2);
        break;
    case kCameraSetKeyFrameInterval:
        coerce(call, 1);
        break;
    case kCameraSetMotionLevel:
        coerce(call, 2);
        break;
    case kCameraGet:
        cameraGet(call);
        return;
    case kCameraNames:
        cameraNames(call);
        return;
    default:
        break;
    }
    CameraInstance* instance = CameraInstanceManager::of(player).findByScriptAtom(call.thisValue);
    CoreCamera* device = instance ? instance->device() : nullptr;
    if (!device)
        return;
    // Setter ids are 0 to 4 and getters start at 100, so one comparison separates them; an id that
    // neither function knows falls to a default case and leaves the result alone.
    if (call.methodId <= kCameraSetLoopback)
        cameraSetter(call, device);
    else
        cameraGetter(call, instance, device);
}

void microphoneNativeDispatch(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (!player)
        return;
    // The codec and echo suppression are missing here on purpose of their types: one is accepted
    // only as text, the other is read as a boolean. No counts are needed, as coerce stops at the
    // arguments passed.
    switch (call.methodId) {
    case kMicrophoneSetRate:
    case kMicrophoneSetGain:
    case kMicrophoneSetFramesPerPacket:
    case kMicrophoneSetEncodeQuality:
        coerce(call, 1);
        break;
    case kMicrophoneSetSilenceLevel:
        coerce(call, 2);
        break;
    case kMicrophoneGet:
        microphoneGet(call);
        return;
    case kMicrophoneNames:
        microphoneNames(call);
        return;
    default:
        break;
    }
    // The manager compares the receiver's native data with the instances it holds and never
    // follows that pointer first, so a stale one is only a failed match.
    MicrophoneInstance* instance = MicrophoneInstanceManager::of(player).findByScriptAtom(call.thisValue);
    CoreMicrophone* device = instance ? instance->device() : nullptr;
    if (!device)
        return;
    if (call.methodId <= kMicrophoneSetEncodeQuality)
        microphoneSetter(call, instance, device);
    else
        microphoneGetter(call, device);
}

LegacyScriptObject* makeCameraObject(CorePlayer* player, CameraInstance* instance)
{
    return makeObject(player, instance, "Camera", kKindCamera, kCameraProperties, &cameraNativeDispatch);
}

LegacyScriptObject* makeMicrophoneObject(CorePlayer* player, MicrophoneInstance* instance)
{
    ScriptPlayer* root = player->rootMovie();
    // Without a root movie the full list is used. A version 9 movie gets nine properties, a
    // version 10 movie twelve.
    const bool all = !root || root->version() >= 10;
    return makeObject(player, instance, "Microphone", kKindMicrophone,
        all ? kMicrophoneProperties : kMicrophonePropertiesBefore10, &microphoneNativeDispatch);
}

void releaseCaptureObject(LegacyScriptObject* object)
{
    if (!object)
        return;
    // Script may still hold the object, so its link to the instance is cut first; a later call
    // then finds no instance. After the reference is dropped the object may be gone and must not
    // be touched.
    object->setNativeData(nullptr);
    object->decrementRef();
}

bool isLegacyContent(CorePlayer* player)
{
    ScriptPlayer* root = player ? player->rootMovie() : nullptr;
    // With no player or no root movie the answer is false, and activity then goes to the script
    // object's event.
    return root && !root->isTX3();
}

bool hasOnActivity(LegacyScriptObject* object)
{
    // The depth limit ends the walk even if the prototypes form a loop.
    for (int depth = 0; object && depth < LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
        // The nearest member decides. An "onActivity" on the object itself that holds no object
        // hides a function further up the chain, and the answer is false.
        if (LegacyMemberRecord* member = object->findMemberByName("onActivity"))
            return member->value.resolved().isObject();
        object = object->prototype();
    }
    return false;
}

void callOnActivity(CorePlayer* player, LegacyScriptObject* object, bool active)
{
    if (!player || !hasOnActivity(object))
        return;
    // As the object's own content.
    SecurityContext* saved = player->currentSecurityContext();
    // An object without a context of its own runs under the current one. Either way the saved
    // context is put back at the end.
    if (SecurityContext* own = object->getSecurityContextPtr())
        player->setCurrentSecurityContext(own);
    TessicStack& stack = player->stack(CorePlayer::kArgumentStack);
    // The depth before the push is kept so that the stack can be brought back to it however the
    // call went.
    const uint32_t base = stack.depth();
    stack.push(ScriptAtom::boolean(active));
    // The actions run here, while the object's context is still set and before the stack is cut
    // back.
    if (player->callFunctionByName(object, nullptr, "onActivity", 1, false, 0, 0))
        player->doActions(1);
    // Removes the argument if the call left it, and whatever else lies above the base, but nothing
    // that was there before.
    while (stack.depth() > base)
        stack.pop();
    player->setCurrentSecurityContext(saved);
}

void install()
{
    registerNativeDispatcher(kNativeClassCamera, &cameraNativeDispatch);
    registerNativeDispatcher(kNativeClassMicrophone, &microphoneNativeDispatch);
    // A stream's attachAudio and attachCamera find the instances here.
    PublishSourceFinders finders;
    // The stated return type converts the instance to its StreamPublishSource base. A value that
    // is no live microphone gives null, which stays null in the conversion.
    finders.microphone = [](CorePlayer* player, ScriptAtom value) -> StreamPublishSource* {
        return MicrophoneInstanceManager::of(player).findByScriptAtom(value);
    };
    finders.camera = [](CorePlayer* player, ScriptAtom value) -> StreamPublishSource* {
        return CameraInstanceManager::of(player).findByScriptAtom(value);
    };
    setPublishSourceFinders(finders);
}

} // namespace legacycapture
