// legacy/objects/VideoNative.cpp: the Video class (667) of older content.
// A Video object is the script object of a video clip: the methods read
// and write the display settings of the clip's node, whose character keeps
// them (bit 0 smoothing, bits 1 to 3 the deblocking level the decoders
// read), as the newer Video does, and attach the stream or camera whose
// pictures the node shows. The Video keeps its source's weak handle as its
// native data: a source that goes away is shown no longer.
#include "legacy/objects/LegacyGeometry.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyVideoSources.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/WeakObjectHandle.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>

namespace {

LegacyVideoSources g_sources;

constexpr uint8_t kKindVideo = 17;
// A legacy NetStream's peer, whose native data is its stream.
constexpr uint8_t kKindStream = 16;
constexpr uint8_t kSmoothingBit = 0x01;
constexpr uint8_t kDeblockingMask = 0x0E;

enum : uint64_t {
    kConstructor = 0,
    kAttachVideo = 1,
    kClear = 2,
    kGetWidth = 32,
    kGetHeight = 34,
    kGetSmoothing = 36,
    kSetSmoothing = 37,
    kGetDeblocking = 38,
    kSetDeblocking = 39,
};

const char* const kVideoProperties[] = { "width", "height", "smoothing", "deblocking", nullptr };

// The display settings of a video node: its video character's flags.
CharacterDefinition* displaySettings(SObject* node)
{
    CharacterDefinition* character = node ? node->character() : nullptr;
    return character && character->kind == CharacterDefinition::kVideo ? character : nullptr;
}

// The source a Video shows now, or null.
LegacyScriptObject* currentSource(LegacyScriptObject* video)
{
    auto* handle = static_cast<WeakObjectHandle*>(video->nativeData());
    return handle ? handle->weakObject() : nullptr;
}

void setCurrentSource(LegacyScriptObject* video, LegacyScriptObject* source)
{
    video->setNativeDataTraced(source ? source->getWeakHandle() : nullptr);
}

void detachSource(CorePlayer* player, LegacyScriptObject* video, LegacyScriptObject* source)
{
    setCurrentSource(video, nullptr);
    if (g_sources.detach)
        g_sources.detach(player, source, video);
}

void attachVideo(LegacyNativeCall& call, LegacyScriptObject* video, ScriptThread* clip)
{
    if (call.argumentCount < 1)
        return;
    CorePlayer* player = call.player;
    LegacyScriptObject* current = currentSource(video);
    const ScriptAtom argument = call.arguments[0].resolved();
    if (!argument.isObject()) {
        // Anything but an object lets the current source go.
        if (current)
            detachSource(player, video, current);
        return;
    }
    LegacyScriptObject* source = argument.objectValue();
    const bool stream = source->kind() == kKindStream;
    if (stream) {
        // A stream peer that no longer holds its stream shows nothing.
        if (!source->nativeData())
            return;
    } else {
        source = g_sources.cameraOf ? g_sources.cameraOf(player, argument) : nullptr;
        if (!source)
            return;
    }
    if (source == current)
        return;
    if (current)
        detachSource(player, video, current);
    setCurrentSource(video, source);
    clip->setFlag(ScriptThread::kShowsStream, stream);
    if (g_sources.attach)
        g_sources.attach(player, source, video);
}

// The decoded width (or height) of what the node shows: the stream's
// picture size, or the camera's frame as the node's bitmap holds it (its
// frames keep no crop and an aspect of 1/1); undefined without either.
void decodedSize(
    LegacyNativeCall& call, LegacyScriptObject* video, ScriptThread* clip, SObject* node, bool height)
{
    LegacyScriptObject* source = node ? currentSource(video) : nullptr;
    if (!source)
        return;
    if (source->kind() == kKindStream) {
        if (clip->hasFlag(ScriptThread::kShowsStream) && g_sources.decodedSize)
            call.result.setNumber(call.player, double(g_sources.decodedSize(call.player, source, height)));
        return;
    }
    const SBitmapCore* core = node->videoCoreIfAny();
    const int32_t size = !core ? 0 : height ? core->getHeight() : core->getWidth();
    call.result.setNumber(call.player, double(uint32_t(std::max(size, 0))));
}

} // namespace

void setLegacyVideoSources(const LegacyVideoSources& sources)
{
    g_sources = sources;
}

const LegacyVideoSources& legacyVideoSources()
{
    return g_sources;
}

void videoNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (!player)
        return;
    if (call.methodId == kSetDeblocking && call.argumentCount >= 1) {
        ThreadHandleRef hold(call.clip);
        player->coerceObjectToNumberInPlace(call.arguments[0]);
        if (hold.died())
            return;
    }
    const ScriptAtom self = call.thisValue.resolved();
    ScriptThread* clip = nullptr;
    if (self.typeCode() == kAtomTypeClip)
        clip = self.toScriptThread();
    else if (LegacyScriptObject* object = self.isObject() ? player->toLegacyObject(self) : nullptr)
        clip = object->getScriptThread();
    LegacyScriptObject* video = self.isObject() ? player->toLegacyObject(self) : nullptr;
    if (!video && clip)
        video = player->clipObject(clip);
    if (!video || !clip)
        return;
    if (call.methodId == kConstructor) {
        if (!call.constructor || video->kind() != kKindPlainObject || video->nativeData())
            return;
        video->setKind(kKindVideo);
        video->addNativeProperties(kVideoProperties, videoNative, 32);
        player->debugger().reportGetterValues(video);
        return;
    }
    if (video->kind() != kKindVideo)
        return;
    SObject* node = clip->rootObject();
    CharacterDefinition* settings = displaySettings(node);
    const int n = call.argumentCount;
    switch (call.methodId) {
    case kAttachVideo:
        attachVideo(call, video, clip);
        break;
    case kClear:
        // The picture shown goes; the source's next one is drawn anew.
        if (SBitmapCore* core = node ? node->videoCoreIfAny() : nullptr) {
            core->releasePixels(true);
            node->invalidate(SObject::kContentChanged);
        }
        break;
    case kGetWidth:
    case kGetHeight:
        decodedSize(call, video, clip, node, call.methodId == kGetHeight);
        break;
    case kGetSmoothing:
        if (settings)
            call.result.setBoolean((settings->videoFlags & kSmoothingBit) != 0);
        break;
    case kSetSmoothing:
        // Only turns smoothing off.
        if (settings && n >= 1 && !player->valueToBoolean(call.arguments[0]))
            settings->videoFlags = uint8_t(settings->videoFlags & ~kSmoothingBit);
        break;
    case kGetDeblocking:
        if (settings)
            call.result.setNumber(player, (settings->videoFlags & kDeblockingMask) >> 1);
        break;
    case kSetDeblocking:
        if (settings && n >= 1) {
            const int32_t level
                = std::clamp(truncateToInt32Saturated(player->toNumber(call.arguments[0], false)), 0, 7);
            settings->videoFlags = uint8_t((settings->videoFlags & ~kDeblockingMask) | (level << 1));
        }
        break;
    default:
        // The width and height setters, and unknown ids, do nothing.
        break;
    }
}
