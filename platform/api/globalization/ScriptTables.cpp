// platform/api/globalization/ScriptTables.cpp
#include "platform/api/globalization/ScriptTables.h"

#include <cstring>

namespace globalization {

namespace {

struct KeyValue {
    const char* key;
    const char* value;
};

// Not the inverse of the table below: "zh_HK" gives "Hant", but "zh_Hant" gives "TW", and "ha_SD"
// has no counterpart there. Keys need this exact case and the underscore.
constexpr KeyValue kScriptByLanguageRegion[] = {
    { "az_IR", "Arab" },
    { "ha_SD", "Arab" },
    { "ku_TR", "Latn" },
    { "mn_CN", "Mong" },
    { "pa_PK", "Arab" },
    { "uz_AF", "Arab" },
    { "zh_HK", "Hant" },
    { "zh_MO", "Hant" },
    { "zh_TW", "Hant" },
};

// One region per key, though several scripts may share it: "zh_Hani" and "zh_Hans" both give "CN".
constexpr KeyValue kRegionByLanguageScript[] = {
    { "az_Arab", "IR" },
    { "ku_Latn", "TR" },
    { "mn_Mong", "CN" },
    { "pa_Arab", "PK" },
    { "uz_Arab", "AF" },
    { "zh_Hani", "CN" },
    { "zh_Hans", "CN" },
    { "zh_Hant", "TW" },
};

struct ScriptDirection {
    const char* script;
    WritingDirection direction;
};

constexpr ScriptDirection kDirections[] = {
    { "Arab", kRightToLeft },
    { "Hebr", kRightToLeft },
    { "Syrc", kRightToLeft },
    { "Syre", kRightToLeft },
    { "Syrj", kRightToLeft },
    { "Syrn", kRightToLeft },
    { "Thaa", kRightToLeft },
    { "Mong", kVertical },
};

// N is deduced from the array, so a new row needs no count. The key must not be null, as strcmp
// reads it; the result points to a literal and is not to be freed.
template <size_t N> const char* lookUp(const KeyValue (&table)[N], const char* key)
{
    for (const KeyValue& row : table)
        if (std::strcmp(row.key, key) == 0)
            return row.value;
    return nullptr;
}

} // namespace

const char* scriptByLanguageRegion(const char* key)
{
    return lookUp(kScriptByLanguageRegion, key);
}

const char* regionByLanguageScript(const char* key)
{
    return lookUp(kRegionByLanguageScript, key);
}

// The comparison is case-sensitive: "Mong" gives kVertical, while "mong" falls through to
// kLeftToRight. The script must not be null.
WritingDirection directionOfScript(const char* script)
{
    for (const ScriptDirection& row : kDirections)
        if (std::strcmp(row.script, script) == 0)
            return row.direction;
    return kLeftToRight;
}

} // namespace globalization
