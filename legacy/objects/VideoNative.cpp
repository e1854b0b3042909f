// legacy/objects/VideoNative.cpp: the Video class (667) of older content.
// A Video object is the script object of a video clip: the methods read
// and write the display settings of the clip's node, whose character keeps
// them (bit 0 smoothing, bits 1 to 3 the deblocking level the decoders
// read), as the newer Video does.
#include "legacy/objects/LegacyGeometry.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptThread.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>

namespace {

constexpr uint8_t kKindVideo = 17;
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

} // namespace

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
        // attachVideo, clear and the decoded width and height wait for the
        // video frame sources a node shows (media/stream, media/video):
        // without a stream or camera record the result stays undefined.
        break;
    }
}
