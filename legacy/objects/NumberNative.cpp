// legacy/objects/NumberNative.cpp: the Number class (106). A Number object
// is of kind 4 and keeps its value in a separately allocated double, freed
// with the object.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/NativeDispatcherTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "runtime/gc/SystemAlloc.h"
#include "tools/debug/PlayerDebugger.h"

#include <cmath>

namespace {

enum : uint32_t { kNumberValueOf = 0, kNumberToString = 1, kNumberConstructor = 2 };

void releaseNumber(LegacyScriptObject*, void* nativeData)
{
    delete static_cast<double*>(nativeData);
}

// Truncated toward zero, saturated; NaN gives 0.
int32_t toInt32Saturated(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return int32_t(value);
}

void setText(LegacyNativeCall& call, char* text)
{
    if (text)
        call.result.setString(call.player, text, call.player->currentQMVVersion());
    VHgc::systemFree(text);
}

} // namespace

void numberNative(LegacyNativeCall& call)
{
    CorePlayer* player = call.player;
    const bool hasArgument = call.argumentCount >= 1;
    if (call.methodId == kNumberConstructor && hasArgument)
        player->coerceObjectToNumberInPlace(call.arguments[0]);
    // Only the constructor reads argument 0 as its value (a conversion may
    // run the argument's own valueOf, so no other method does it here).
    const auto given = [&] { return hasArgument ? player->valueToNumber(call.arguments[0], false) : 0.0; };
    if (call.methodId == kNumberConstructor && !call.constructor) {
        call.result = player->newNumberAtom(given());
        return;
    }
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue);
    if (!self)
        return;
    if (call.methodId == kNumberConstructor) {
        if (!self->isUnboundPlainObject())
            return;
        self->setNativeData(new double(given()));
        self->setKind(kKindNumber);
        self->setNativeReleaseFunction(&releaseNumber);
        player->debugger().reportGetterValues(self);
        return;
    }
    if (self->kind() != kKindNumber || !self->nativeData())
        return;
    const double value = *static_cast<const double*>(self->nativeData());
    switch (call.methodId) {
    case kNumberValueOf:
        call.result = player->newNumberAtom(value);
        break;
    case kNumberToString: {
        const int32_t radix = hasArgument ? toInt32Saturated(player->toNumber(call.arguments[0], false)) : 10;
        if (radix >= 2 && radix <= 36 && radix != 10)
            setText(call, integerToNewCString(toInt32Saturated(value), radix));
        else
            setText(call, numberToNewCString(value));
        break;
    }
    default:
        break;
    }
}
