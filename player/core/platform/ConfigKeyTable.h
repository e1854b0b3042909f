// player/core/platform/ConfigKeyTable.h
//
// ConfigKey: one row of a configuration file's key table. A row stores a
// boolean or an integer setting directly, or runs its own rule. Rows are
// tested in table order and the first key the line begins with (ASCII case
// ignored) wins, so a key that begins with another key comes first.
#pragma once

#include "player/core/platform/ConfigValue.h"
#include "player/core/platform/PlayerConfiguration.h"

#include <cstddef>

class CTGlobals;

struct ConfigKey {
    const char* name;
    bool PlayerConfiguration::*flag = nullptr;
    int32_t PlayerConfiguration::*number = nullptr;
    void (*apply)(CTGlobals& globals, const ConfigValue& value) = nullptr;
};

// Applies the first row that key matches; false when none does.
bool applyConfigKey(
    const ConfigKey* table, size_t count, CTGlobals& globals, const char* key, const char* end);

template <size_t N>
bool applyConfigKey(const ConfigKey (&table)[N], CTGlobals& globals, const char* key, const char* end)
{
    return applyConfigKey(table, N, globals, key, end);
}
