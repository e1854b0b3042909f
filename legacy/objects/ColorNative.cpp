// legacy/objects/ColorNative.cpp: the Color class (700) of older content. A
// Color object keeps no native data: its "target" member names a clip,
// found again on every call, whose display node's colour transform the
// four methods read and write.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacyValueServices.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/SystemAlloc.h"

#include <cmath>

namespace {

// Reads and writes a clip's colour through a script object that only names the clip. colorNative
// lets preconvert reduce the argument to plain numbers, then targetNode finds the display node,
// and refusedBySecurity may end the call with the result untouched. The node's transform is copied
// into a local, which the setters change and the getters turn into a number or an object. Getters,
// unknown ids and setters without a usable argument return from inside the switch; only a
// completed setter reaches the shared code that writes the copy back.
enum : uint64_t { kSetRGB = 0, kSetTransform = 1, kGetRGB = 2, kGetTransform = 3 };

// The members of a script-side transform: per channel red, green, blue,
// alpha the multiplier in percent, then the offset.
constexpr const char* kTransformMembers[] = { "ra", "rb", "ga", "gb", "ba", "bb", "aa", "ab" };

struct ChannelFields {
    int16_t ColorTransform::*multiplier;
    int16_t ColorTransform::*offset;
};
// The order must match kTransformMembers, because the loops pair kChannels[i] with names 2i and 2i
// + 1: channel 2 is blue, with "ba" and "bb".
constexpr ChannelFields kChannels[] = {
    { &ColorTransform::redMultiplier, &ColorTransform::redOffset },
    { &ColorTransform::greenMultiplier, &ColorTransform::greenOffset },
    { &ColorTransform::blueMultiplier, &ColorTransform::blueOffset },
    { &ColorTransform::alphaMultiplier, &ColorTransform::alphaOffset },
};

// The low 16 bits of a 32-bit conversion, as the transform's fields keep.
int16_t low16(int32_t value)
{
    // The casts wrap instead of clamping: 70000 becomes 4464 and 40000 becomes -25536.
    return int16_t(uint16_t(uint32_t(value)));
}

int32_t toInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Wraps modulo 2^32. fmod keeps the sign of its input, so a negative remainder is moved up by
    // 2^32 first: -1.5 truncates to -1, becomes 4294967295 and ends as -1. The step through
    // int64_t is needed because such values do not fit a 32-bit integer.
    const double wrapped = std::fmod(std::trunc(value), 4294967296.0);
    return int32_t(uint32_t(int64_t(wrapped < 0 ? wrapped + 4294967296.0 : wrapped)));
}

// Rewrites arguments[0] in place, so that the switch in colorNative meets a number or a freshly
// made object of numbers. It runs before the target is looked up, so the node is found only after
// the argument's conversions are done.
void preconvert(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    if (call.argumentCount < 1)
        return;
    if (call.methodId == kSetRGB) {
        player->coerceObjectToNumberInPlace(call.arguments[0]);
    } else if (call.methodId == kSetTransform) {
        ScriptAtom& argument = call.arguments[0];
        const ScriptAtom v = argument.resolved();
        if (v.isObject() || v.typeCode() == kAtomTypeClip) {
            LegacyScriptObject* source = player->toLegacyObject(v);
            LegacyScriptObject* copy = player->newLegacyObject(0);
            for (const char* member : kTransformMembers) {
                // A member the source lacks is not set on the copy either, which later leaves that
                // half of the channel unchanged on the node.
                ScriptAtom value = ScriptAtom::undefined();
                if (source && player->getPropertyByName(source, member, &value))
                    copy->setNumberByName(member, player->toNumber(value, false));
            }
            argument = ScriptAtom::object(copy);
        } else if (!v.isUndefined() && v.typeCode() != kAtomTypeNull) {
            // A plain value such as a number or text is no transform; as undefined it fails the
            // object test in kSetTransform, and the node is not touched.
            argument = ScriptAtom::undefined();
        }
    }
}

// The clip "target" of the Color object names, or null.
SObject* targetNode(LegacyNativeCall& call)
{
    const ScriptAtom self = call.thisValue.resolved();
    LegacyScriptObject* object = self.isObject() ? call.player->toLegacyObject(self) : nullptr;
    if (!object)
        return nullptr;
    ScriptAtom target = ScriptAtom::undefined();
    if (!call.player->getPropertyByName(object, "target", &target) || target.resolved().isUndefined())
        return nullptr;
    target = target.resolved();
    if (target.typeCode() != kAtomTypeClip) {
        // Any other value names its clip by its text.
        ScriptAtom path = ScriptAtom::undefined();
        char* text = call.player->valueToNewCString(target);
        // A null text is taken as an empty path. The text belongs to this function and is released
        // once the path has been set from it.
        path.setString(call.player, text ? text : "", call.player->currentQMVVersion());
        VHgc::systemFree(text);
        target = path;
    }
    return nativeDisplayNodeOfValue(call, target);
}

// Trusted content is changed only by code of its own context.
bool refusedBySecurity(CorePlayer* player, SObject* node)
{
    // A node without a thread has no context of its own here, and so is not refused.
    SecurityContext* own = node->thread() ? player->clipRootSecurityContext(node->thread()) : nullptr;
    SecurityContext* current = player->currentSecurityContext();
    return own && own->isTrusted() && current && current != own;
}

} // namespace

void colorNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    preconvert(call);
    SObject* node = targetNode(call);
    if (!node || refusedBySecurity(player, node))
        return;
    // A local copy: nothing reaches the node before setColorTransform at the end.
    ColorTransform cx = node->colorTransform();
    switch (call.methodId) {
    case kSetRGB: {
        if (call.argumentCount < 1)
            return;
        // Only the low 24 bits count: 0xFF8040 gives offsets 255, 128 and 64, and -1 gives 255 for
        // all three.
        const uint32_t v = uint32_t(toInt32(player->toNumber(call.arguments[0], false)));
        // With zero multipliers the clip's own colours drop out and the offsets alone give the
        // colour. Both alpha fields keep their values.
        cx.redMultiplier = cx.greenMultiplier = cx.blueMultiplier = 0;
        cx.redOffset = int16_t((v >> 16) & 255);
        cx.greenOffset = int16_t((v >> 8) & 255);
        cx.blueOffset = int16_t(v & 255);
        cx.flags = ((v & 0xFFFFFF) != 0 || cx.alphaOffset != 0) ? 3 : 1;
        break;
    }
    case kSetTransform: {
        if (call.argumentCount < 1 || !call.arguments[0].resolved().isObject())
            return;
        LegacyScriptObject* fields = call.arguments[0].resolved().objectValue();
        for (int channel = 0; channel < 4; ++channel) {
            ScriptAtom value = ScriptAtom::undefined();
            // Percent becomes a fraction of 256, cut toward zero: 50 gives 128, and 33 gives
            // 84.48, kept as 84. A missing member leaves the field as it was.
            if (player->getPropertyByName(fields, kTransformMembers[channel * 2], &value))
                cx.*kChannels[channel].multiplier
                    = low16(toInt32(player->toNumber(value, false) * 256 / 100));
            if (player->getPropertyByName(fields, kTransformMembers[channel * 2 + 1], &value))
                cx.*kChannels[channel].offset = low16(toInt32(player->toNumber(value, false)));
        }
        // The flags are rebuilt from all eight fields, including those this call left alone; 256
        // and 0 are the values that change nothing.
        cx.flags = 0;
        for (const ChannelFields& channel : kChannels) {
            if (cx.*channel.multiplier != 256)
                cx.flags |= ColorTransform::kHasMultipliers;
            if (cx.*channel.offset != 0)
                cx.flags |= ColorTransform::kHasOffsets;
        }
        break;
    }
    case kGetRGB: {
        // The multipliers play no part. The offsets are not masked to a byte, so 255, 128 and 64
        // give 16744512, while a blue offset of -1 sets all 32 bits and gives -1.
        const uint32_t rgb = uint32_t(int32_t(cx.redOffset)) << 16 | uint32_t(int32_t(cx.greenOffset)) << 8
            | uint32_t(int32_t(cx.blueOffset));
        call.result.setNumber(player, double(int32_t(rgb)));
        return;
    }
    case kGetTransform: {
        LegacyScriptObject* out = player->newLegacyObject(0);
        for (int channel = 0; channel < 4; ++channel) {
            // The reverse of the setter's scaling, without its lost fraction: 128 reads as 50, but
            // a multiplier set as 33 percent reads back as 32.8125.
            out->setNumberByName(
                kTransformMembers[channel * 2], cx.*kChannels[channel].multiplier * 100.0 / 256);
            out->setNumberByName(kTransformMembers[channel * 2 + 1], double(cx.*kChannels[channel].offset));
        }
        player->setProtoFromGlobalClassName(out, "Object", false);
        call.result = ScriptAtom::object(out);
        return;
    }
    default:
        return;
    }
    // Whatever the movie's version, script now owns the node's transform.
    node->setColorTransform(cx);
    node->invalidate();
    node->addFlags(SObject::kScriptTransform);
}
