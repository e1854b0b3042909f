// player/display/natives/LegacyDisplayProperties.h
//
// The legacy boolean properties of a display node that the newer classes
// share with the older script generation ("useHandCursor", "enabled",
// "trackAsMenu", "tabEnabled", "tabChildren"): they live on the legacy object of the
// node's timeline, so both generations see one value.
#pragma once

class CorePlayer;
class SObject;

namespace tvmplus {

enum class LegacyDisplayProperty {
    UseHandCursor = 0,
    Enabled = 1,
    TrackAsMenu = 2,
    TabEnabled = 3,
    TabChildren = 4
};
enum class LegacyBoolean { Undefined, False, True };

// The property by the legacy boolean rules; Undefined when the node, its
// timeline or its legacy object is missing or the property is not set.
LegacyBoolean readLegacyDisplayBoolean(CorePlayer* player, SObject* node, LegacyDisplayProperty which);
// Sets the property, making the timeline's legacy object on first use;
// nothing without a node or timeline.
void writeLegacyDisplayBoolean(CorePlayer* player, SObject* node, LegacyDisplayProperty which, bool value);

} // namespace tvmplus
