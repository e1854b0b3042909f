// game/save/RegistryLookups.h: the customer registry's answers the record
// needs (an index by name, the clip name, the pool flag, the count), asked
// of the game's `customerData` as script asks it.
#pragma once

#include "runtime/vm/core/Atom.h"

#include <string>
#include <string_view>

namespace tvmplus {

class ScriptObject;

namespace game {

// getCustomerIndex: the first index whose name or clip name is the text; -1.
double registryIndexOf(ScriptObject* record, std::string_view name);
// getCustomerClipName of index i.
std::string registryClipName(ScriptObject* record, double index);
// getCustomerInPool of index i; false past the registry, whose getters would
// raise for an index without a definition (a long list in a damaged slot).
bool registryInPool(ScriptObject* record, double index);
// The registry's entries, the unused 0 included: getCustomerTotal() + 1, so
// that lists padded to it have a cell for the last customer.
double registryEntries(ScriptObject* record);

} // namespace game
} // namespace tvmplus
