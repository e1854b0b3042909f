// player/display/natives/LegacyDisplayProperties.cpp
#include "player/display/natives/LegacyDisplayProperties.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"

namespace tvmplus {

namespace {

// Indexed by the value of LegacyDisplayProperty, so the order here must follow the enumerators:
// TrackAsMenu is 2 and picks "trackAsMenu".
constexpr const char* kNames[] = { "useHandCursor", "enabled", "trackAsMenu", "tabEnabled", "tabChildren" };

const char* nameOf(LegacyDisplayProperty which)
{
    return kNames[int(which)];
}

} // namespace

LegacyBoolean readLegacyDisplayBoolean(CorePlayer* player, SObject* node, LegacyDisplayProperty which)
{
    // A node without a timeline keeps only tabEnabled, on itself.
    if (node && !node->thread() && which == LegacyDisplayProperty::TabEnabled && node->ownTabEnabled() >= 0)
        return node->ownTabEnabled() ? LegacyBoolean::True : LegacyBoolean::False;
    // A node without a timeline gets no object here. If its own tabEnabled is negative, meaning
    // not set, it therefore ends as Undefined below.
    LegacyScriptObject* object
        = player && node && node->thread() ? player->clipScriptObject(node->thread()) : nullptr;
    ScriptAtom value = ScriptAtom::undefined();
    if (!object || !player->getPropertyByName(object, nameOf(which), &value)
        || value.resolved().isUndefined())
        return LegacyBoolean::Undefined;
    return player->valueToBoolean(value.resolved()) ? LegacyBoolean::True : LegacyBoolean::False;
}

void writeLegacyDisplayBoolean(CorePlayer* player, SObject* node, LegacyDisplayProperty which, bool value)
{
    // Mirrors the read: without a timeline the value is kept on the node, and no player is needed
    // for it.
    if (node && !node->thread() && which == LegacyDisplayProperty::TabEnabled)
        return node->setOwnTabEnabled(value);
    // Uses clipObject where the read uses clipScriptObject, because only a write may make the
    // legacy object.
    if (LegacyScriptObject* object = player && node ? player->clipObject(node) : nullptr)
        object->setBooleanByName(nameOf(which), value);
}

} // namespace tvmplus
