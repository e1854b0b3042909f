// legacy/objects/GeometryNatives.cpp: ColorTransform (1105), whose objects
// carry eight numbers, and Transform (1106), whose objects are bound to a
// clip and read or write its display transform.
#include "legacy/objects/LegacyGeometry.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "legacy/objects/ScriptObjectHandle.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/SystemAlloc.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The record's order: red multiplier, red offset, green ..., alpha offset.
enum ColorField : int { kRedMul, kRedOff, kGreenMul, kGreenOff, kBlueMul, kBlueOff, kAlphaMul, kAlphaOff };
// The values that leave a colour unchanged, in ColorField order: even places hold multipliers of
// 1, odd places offsets of 0.
constexpr double kIdentity[8] = { 1, 0, 1, 0, 1, 0, 1, 0 };
// Getter id 101 + 2k reads field kGetterFields[k]; the setter is one above.
constexpr int kGetterFields[8]
    = { kAlphaMul, kRedMul, kGreenMul, kBlueMul, kAlphaOff, kRedOff, kGreenOff, kBlueOff };

LegacyScriptObject* thisObject(LegacyNativeCall& call)
{
    const ScriptAtom self = call.thisValue.resolved();
    return self.isObject() ? call.player->toLegacyObject(self) : nullptr;
}

void colorTransformPreconvert(LegacyNativeCall& call)
{
    // Eight is the smallest count from which the constructor reads numbers; a single argument is
    // an object to copy and must not be turned into a number here.
    if (call.methodId == 0 && call.argumentCount >= 8) {
        for (int i = 0; i < 8; ++i)
            call.player->coerceObjectToNumberInPlace(call.arguments[i]);
    } else if (call.methodId >= 102 && call.methodId <= 118 && call.methodId % 2 == 0
        && call.argumentCount >= 1) {
        call.player->coerceObjectToNumberInPlace(call.arguments[0]);
    }
}

} // namespace

// Id 0 constructs, 101 to 116 are getter and setter pairs over single fields, 117 and 118 read and
// write the three colour offsets as one number, and 1 combines another transform into this one.
// All but the constructor need an object that the constructor has already bound.
void colorTransformNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    colorTransformPreconvert(call);
    LegacyScriptObject* self = thisObject(call);
    if (!self)
        return;
    if (call.methodId == 0) {
        if (!call.constructor || !self->isUnboundPlainObject())
            return;
        // The block passes to the object together with releasePlainNativeData, and no path returns
        // between this allocation and that handover except a failed allocation.
        auto* fields = static_cast<double*>(VHgc::systemAlloc(sizeof(double) * 8));
        if (!fields)
            return;
        // Identity is the result for any argument count other than one or at least eight, and for
        // a single argument that cannot be read.
        std::copy_n(kIdentity, 8, fields);
        if (call.argumentCount >= 8) {
            // Multipliers red, green, blue, alpha, then the offsets.
            for (int channel = 0; channel < 4; ++channel) {
                // Arguments 0 to 3 go to the even places and 4 to 7 to the odd ones; argument 5,
                // the green offset, lands in field 3.
                fields[channel * 2] = player->toNumber(call.arguments[channel], false);
                fields[channel * 2 + 1] = player->toNumber(call.arguments[channel + 4], false);
            }
        } else if (call.argumentCount == 1) {
            // Read into a separate array, so that a failed read cannot disturb the identity values
            // already in place.
            double copied[8];
            if (readColorTransform(player, call.arguments[0], copied))
                std::copy_n(copied, 8, fields);
        }
        self->setKind(kKindColorTransform);
        self->setNativeData(fields);
        self->setNativeReleaseFunction(releasePlainNativeData);
        return;
    }
    if (self->kind() != kKindColorTransform || !self->nativeData())
        return;
    auto* fields = static_cast<double*>(self->nativeData());
    const uint64_t id = call.methodId;
    if (id >= 101 && id <= 116) {
        // Each pair of ids shares one entry: 103 and 104 both give index 1, the red multiplier.
        // The odd id reads and the even one writes.
        const int field = kGetterFields[(id - 101) / 2];
        if (id % 2 == 1)
            call.result.setNumber(player, fields[field]);
        else if (call.argumentCount >= 1)
            fields[field] = player->toNumber(call.arguments[0], false);
    } else if (id == 117) {
        // Each offset truncated toward zero, combined without masking.
        const int64_t rgb = int64_t(truncateToInt32Saturated(fields[kRedOff])) * 65536
            | int64_t(truncateToInt32Saturated(fields[kGreenOff])) * 256
            | int64_t(truncateToInt32Saturated(fields[kBlueOff]));
        // The 64-bit sum keeps what 32 bits would lose: a red offset of 65536 gives 4294967296,
        // and any negative offset makes the whole number negative.
        call.result.setNumber(player, double(rgb));
    } else if (id == 118 && call.argumentCount >= 1) {
        // 0x336699 gives offsets 51, 102 and 153 with the colour multipliers at zero; the alpha
        // pair is not changed.
        const uint32_t v = uint32_t(player->valueToInteger(call.arguments[0]));
        fields[kRedMul] = fields[kGreenMul] = fields[kBlueMul] = 0;
        fields[kRedOff] = double((v >> 16) & 255);
        fields[kGreenOff] = double((v >> 8) & 255);
        fields[kBlueOff] = double(v & 255);
    } else if (id == 1 && call.argumentCount >= 1) {
        // The argument is fully read before any field changes, so an object can be combined with
        // itself, and an unreadable argument changes nothing.
        double other[8];
        if (!readColorTransform(player, call.arguments[0], other))
            return;
        for (int channel = 0; channel < 4; ++channel) {
            double& multiplier = fields[channel * 2];
            double& offset = fields[channel * 2 + 1];
            // The offset must be worked out first, because it needs the old multiplier. With 0.5
            // and 10 here and 2 and 20 in the argument, the offset becomes 10 + 0.5 * 20 = 20 and
            // the multiplier 1, the same as applying the argument first and this transform after
            // it.
            offset = offset + multiplier * other[channel * 2 + 1];
            multiplier = multiplier * other[channel * 2];
        }
    }
}

// Id 0 binds the object to a clip; the other ids follow that binding to the clip's display node
// and read or change it. The node is looked up on each call and is not stored in the object.
void transformNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    // The calling clip is held while the matrix argument's getters run.
    ThreadHandleRef hold(call.clip);
    if (call.methodId == 102 && call.argumentCount >= 1)
        snapshotMatrixArgument(player, call.arguments[0]);
    // Checked straight after the step that can run script, before anything else of the call is
    // used.
    if (hold.died())
        return;
    LegacyScriptObject* self = thisObject(call);
    if (call.methodId == 0) {
        const bool clipArgument
            = call.argumentCount == 1 && call.arguments[0].resolved().typeCode() == kAtomTypeClip;
        if (!call.constructor || !clipArgument) {
            call.thisValue = ScriptAtom::undefined();
            return;
        }
        if (!self || !self->isUnboundPlainObject())
            return;
        ScriptThread* clip = call.arguments[0].resolved().toScriptThread();
        LegacyScriptObject* clipObject = clip ? player->clipObject(clip) : nullptr;
        if (!clipObject) {
            // The object keeps its plain kind, so later method calls on it stop at the kind test
            // below.
            self->setNativeData(nullptr);
            return;
        }
        self->setKind(kKindTransform);
        // The object holds the clip object's handle, not its thread or node, and a clip that has
        // gone is noticed when the handle is followed.
        self->setNativeDataTraced(clipObject->getHandle());
        self->setNativeReleaseFunction(releaseTransformBinding);
        return;
    }
    if (!self || self->kind() != kKindTransform || !self->nativeData())
        return;
    // Each step from handle to object to thread to node may give null, and then the method does
    // nothing.
    LegacyScriptObject* clipObject = static_cast<ScriptObjectHandle*>(self->nativeData())->getObject(false);
    ScriptThread* clip = clipObject ? clipObject->getScriptThread() : nullptr;
    SObject* node = clip ? clip->rootObject() : nullptr;
    if (!node)
        return;
    switch (call.methodId) {
    case 101:
        newLegacyMatrix(call, node->matrix);
        break;
    case 102: {
        MATRIX m;
        // A matrix that cannot be read leaves the node as it was.
        if (readMatrix(player, call.arguments[0], &m)) {
            node->setMatrixAndProperties(m);
            markNodeTransformChanged(node);
        }
        break;
    }
    case 103:
        newLegacyMatrix(call, node->getConcatenatedMatrix(true));
        break;
    case 105:
        newLegacyColorTransform(call, node->colorTransform());
        break;
    case 106: {
        double values[8];
        // Called without an argument, the setter puts the node back to the identity transform.
        std::copy_n(kIdentity, 8, values);
        if (call.argumentCount >= 1)
            readColorTransform(player, call.arguments[0], values);
        node->setColorTransform(ColorTransform::fromDoubles(values));
        markNodeTransformChanged(node);
        break;
    }
    case 107: {
        // From the top down: each node's transform under its ancestors'.
        std::vector<const SObject*> chain;
        // The chain is gathered from the node upward and then walked backward, so the topmost
        // ancestor is combined first. The order matters, because an ancestor's multiplier also
        // scales the offsets below it.
        for (const SObject* at = node; at; at = at->parent())
            chain.push_back(at);
        ColorTransform combined;
        for (auto at = chain.rbegin(); at != chain.rend(); ++at)
            combined = combineColorTransforms(combined, (*at)->colorTransform());
        newLegacyColorTransform(call, combined);
        break;
    }
    case 109: {
        // The subtree's bounds on the stage, in whole pixels.
        const SRECT r = node->getTreeBounds(node->getConcatenatedMatrix(true), true);
        // Empty bounds are reported as four zeros. Otherwise 20 units make one pixel: xmin 100 and
        // xmax 500 give x 5 and width 20. Widening to double before the subtraction keeps extreme
        // edges from overflowing.
        if (r.isEmpty())
            newLegacyRectangle(call, 0, 0, 0, 0);
        else
            newLegacyRectangle(call, r.xmin / 20.0, r.ymin / 20.0, (double(r.xmax) - r.xmin) / 20.0,
                (double(r.ymax) - r.ymin) / 20.0);
        break;
    }
    default:
        break;
    }
}
