// render/bitmap/filters/natives/FilterBitmapHooks.h
//
// What the displacement map filter asks of script bitmap data, which sits
// above the filter objects: the map over a BitmapData's core and a new
// BitmapData over a map's core. Script bitmap data installs the table at
// start-up; without it no BitmapData has a core to map.
#pragma once

#include <memory>

class DisplacementMap;

namespace tvmplus {

class BitmapDataObject;
class PlayerToplevel;

struct FilterBitmapHooks {
    // A map over bitmap's core, holding one more use of the core while it
    // lives; null when bitmap holds no core.
    std::shared_ptr<DisplacementMap> (*mapOf)(BitmapDataObject* bitmap) = nullptr;
    // A new BitmapData over the map's core (map made by mapOf).
    BitmapDataObject* (*wrapMap)(PlayerToplevel* toplevel, DisplacementMap& map) = nullptr;
};

// Installs hooks (copied); a default table uninstalls.
void setFilterBitmapHooks(const FilterBitmapHooks& hooks);
const FilterBitmapHooks& filterBitmapHooks();

} // namespace tvmplus
