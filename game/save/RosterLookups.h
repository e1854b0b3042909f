// game/save/RosterLookups.h: the customer registry's answers the record
// needs (an index by name, the clip name, the pool flag, the count), read
// from the roster rows the build generates: the registry makes one
// definition a row, after the placeholder at index 0.
#pragma once

#include <string_view>

namespace tvmplus::game {

// The first index from 1 upward whose name or clip name is the text; -1.
double rosterIndexOf(std::string_view name);
// The clip name of index i; "Placeholder" for 0, empty past the roster.
std::string_view rosterClipName(double index);
// The definition's notInPool is false.
bool rosterInPool(double index);
// Entries of the registry, the placeholder included.
double rosterTotal();

} // namespace tvmplus::game
