// render/bitmap/filters/FilterArguments.h
//
// Native filters built from the argument list of a legacy filter
// constructor call: each starts from its kind's defaults and converts its
// arguments in order while there are any. Conversions are the legacy
// player's (number, integer, boolean, text); an exception one raises
// destroys the half-built filter and passes on.
#pragma once

#include "render/bitmap/filters/BitmapFilter.h"

#include <cstdint>
#include <memory>

class CorePlayer;
struct ScriptAtom;

// {context, count, arguments}: argument k is read only when count > k.
struct FilterArguments {
    CorePlayer* player = nullptr;
    int32_t count = 0;
    const ScriptAtom* arguments = nullptr;
};

// A filter of kind type (0 to 8; 4 and 7 are the gradient glow and bevel)
// from list; with no list the kind's defaults, and a colour matrix is then
// left unprepared. Null for kinds without an argument list.
std::unique_ptr<SBitmapFilter> filterFromArguments(int32_t type, const FilterArguments* list);

// Reads value's elements 0 to n - 1 as numbers into floats (missing
// elements 0). False, reading nothing, unless value is an object.
bool readNumberList(CorePlayer* player, ScriptAtom value, float* floats, int32_t n);

// The name of a displacement mode: "wrap", "clamp", "ignore", "color",
// "unknown" for any other number.
const char* displacementModeName(int32_t mode);
// A mode's number from its name, in any case; 0 ("wrap") for other texts.
int32_t displacementModeFromName(const char* name);

// The map of a displacement filter behind a legacy value (a legacy
// BitmapData), found by the bitmap data side once it registers; none
// until then.
using LegacyDisplacementMapReader
    = std::shared_ptr<DisplacementMap> (*)(CorePlayer* player, ScriptAtom value);
void setLegacyDisplacementMapReader(LegacyDisplacementMapReader reader);
