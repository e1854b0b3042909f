// legacy/objects/ButtonNative.cpp: the Button class (105) of older content.
// A Button object is the script object of a button placed on a timeline:
// it stands for the button's clip record, whose display node the methods
// read and write.
#include "legacy/objects/LegacyGeometry.h"
#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "tools/debug/PlayerDebugger.h"

#include <cmath>

namespace {

constexpr uint8_t kKindButton = 3;
constexpr int32_t kDepthOffset = 16384;

enum : uint64_t {
    kConstructor = 0,
    kGetTabIndex = 1,
    kSetTabIndex = 2,
    kGetDepth = 3,
    kGetScale9Grid = 4,
    kSetScale9Grid = 5,
    kGetFilters = 6,
    kSetFilters = 7,
    kGetCacheAsBitmap = 8,
    kSetCacheAsBitmap = 9,
    kGetBlendMode = 10,
    kSetBlendMode = 11,
};

// No count is passed along with this list, so the null has to stay last.
const char* const kButtonProperties[] = { "tabIndex", nullptr };

// A button's object already stands for its clip record; what the
// constructor claims is an object no native class has bound yet.
bool unclaimed(const LegacyScriptObject* object)
{
    return object->kind() == kKindPlainObject && !object->nativeData() && !object->isFunction();
}

} // namespace

// Arguments that may need converting are handled first, then the this object is looked up, then
// its clip record and display node. Construction ends before the node lookup; the other methods
// return with call.result untouched when there is no node.
void buttonNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    {
        // Converting an object argument can run script, and that script may remove the clip. The
        // handle notices this, and the call then stops. Because self, record and node are fetched
        // only after this block, none of them can be left stale by the conversion.
        ThreadHandleRef hold(call.clip);
        if (call.argumentCount >= 1 && call.methodId == kSetScale9Grid)
            snapshotRectArgument(player, call.arguments[0]);
        if (call.argumentCount >= 1 && call.methodId == kSetTabIndex)
            player->coerceObjectToNumberInPlace(call.arguments[0]);
        if (hold.died())
            return;
    }
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue);
    if (!self)
        return;
    if (call.methodId == kConstructor) {
        if (!call.constructor || !unclaimed(self))
            return;
        self->setKind(kKindButton);
        self->addNativeProperties(kButtonProperties, buttonNative, 1);
        player->debugger().reportGetterValues(self);
        return;
    }
    // The kind is checked before the script thread is asked for, so objects of other kinds end up
    // with a null node and leave below.
    ScriptThread* record = self->kind() == kKindButton ? self->getScriptThread() : nullptr;
    SObject* node = record ? record->rootObject() : nullptr;
    if (!node)
        return;
    const int n = call.argumentCount;
    switch (call.methodId) {
    case kGetTabIndex:
        // -1 stands for no tab index; the result is then left as it was instead of becoming the
        // number -1.
        if (node->tabIndex() != -1)
            call.result.setNumber(player, node->tabIndex());
        break;
    case kSetTabIndex:
        if (n >= 1) {
            // Undefined and null both store -1, which the getter treats as unset. Other values
            // become an integer, held at the int32 limits when out of range.
            const ScriptAtom v = call.arguments[0].resolved();
            node->setTabIndex(v.isUndefined() || v.typeCode() == kAtomTypeNull
                    ? -1
                    : truncateToInt32Saturated(player->toNumber(v, false)));
        }
        break;
    case kGetDepth:
        // A stored depth of 16384 reads as 0 and 16383 as -1. Widening to 64 bits first keeps the
        // subtraction from overflowing for very low depths.
        call.result.setNumber(player, double(int64_t(node->depth) - kDepthOffset));
        break;
    case kGetScale9Grid: {
        // The size is divided as a difference, not taken from divided edges: xmin 39 and xmax 61
        // give x 1 and width 22 / 20 = 1, although 61 / 20 is 3.
        const SRECT& grid = node->scale9Grid();
        if (node->getContentVersion() < 8 || grid.isEmpty())
            break;
        // Each division truncates toward zero.
        newLegacyRectangle(call, grid.xmin / 20, grid.ymin / 20, (int64_t(grid.xmax) - grid.xmin) / 20,
            (int64_t(grid.ymax) - grid.ymin) / 20);
        break;
    }
    case kSetScale9Grid:
        // For content below version 8 the setter does nothing, matching the getter, which leaves
        // the result alone.
        if (node->getContentVersion() >= 8)
            setNodeGridRect(node, call);
        break;
    case kGetFilters:
        node->getLegacyFilters(player, &call.result);
        break;
    case kSetFilters:
        node->setLegacyFilters(player, call.arguments, n);
        break;
    case kGetCacheAsBitmap:
        call.result.setBoolean(node->getLegacyCacheAsBitmap());
        break;
    case kSetCacheAsBitmap:
        node->setLegacyCacheAsBitmap(player, call.arguments, n);
        break;
    case kGetBlendMode:
        node->getLegacyBlendMode(player, &call.result);
        break;
    case kSetBlendMode:
        node->setLegacyBlendMode(player, call.arguments, n);
        break;
    default:
        break;
    }
}
