// legacy/objects/LegacyValueConversions.cpp: the number conversions the
// legacy native classes apply to their arguments (members of CorePlayer).
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"

#include <cmath>

double CorePlayer::toNumber(ScriptAtom value, bool flag)
{
    const uint32_t type = value.typeCode();
    if (type == kAtomTypeInteger || type == kAtomTypeNumber)
        return value.numberValue();
    return valueToNumber(value, flag);
}

double CorePlayer::toFiniteNumber(ScriptAtom value)
{
    const double d = toNumber(value, false);
    return std::isfinite(d) ? d : 0.0;
}

int32_t CorePlayer::toRoundedInteger(ScriptAtom value)
{
    // Half away from zero, then truncated, clamped to 32 bits.
    const double d = toFiniteNumber(value);
    const double rounded = d >= 0 ? d + 0.5 : d - 0.5;
    if (rounded >= 2147483647.0)
        return 2147483647;
    if (rounded <= -2147483648.0)
        return -2147483647 - 1;
    return int32_t(rounded);
}

void CorePlayer::coerceObjectToNumberInPlace(ScriptAtom& value)
{
    if (value.typeCode() != kAtomTypeObject)
        return;
    value.setNumber(this, toNumber(value, false));
}

void CorePlayer::coerceObjectToStringInPlace(ScriptAtom& value)
{
    if (value.typeCode() != kAtomTypeObject)
        return;
    value.setStringRep(valueToString16(value));
}

void CorePlayer::coerceObjectToNameInPlace(ScriptAtom& value)
{
    if (value.typeCode() != kAtomTypeObject)
        return;
    value = internStringRep(valueToString16(value));
}

ScriptAtom CorePlayer::valueToName(ScriptAtom value)
{
    value = value.resolved();
    switch (value.typeCode()) {
    case kAtomTypeName:
        return value;
    case kAtomTypeUndefined:
    case kAtomTypeNull:
        return ScriptAtom::undefined();
    case kAtomTypeString:
        return internStringRep(value.stringValue());
    default:
        return internStringRep(valueToString16(value));
    }
}

void CorePlayer::thisToObject(ScriptAtom& value)
{
    const uint32_t type = value.resolved().typeCode();
    if (type == kAtomTypeUndefined || type == kAtomTypeNull || value.resolved().isObject())
        return;
    ScriptAtom wrapped;
    if (toObject(value, &wrapped))
        value = wrapped;
}

ScriptAtom CorePlayer::valueToObject(ScriptAtom value)
{
    ScriptAtom made = ScriptAtom::undefined();
    if (!toObject(value, &made))
        return ScriptAtom::undefined();
    return made;
}
