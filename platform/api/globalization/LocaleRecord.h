// platform/api/globalization/LocaleRecord.h
//
// LocaleRecord: a locale identifier parsed in place. The name is normalised
// as it is parsed (language lower case, script title case, region and
// variants upper case, "_" read as "-" and "," as ";", keyword keys lower
// case); spans point into it. derivedScript and derivedRegion hold the
// likely script and region from the engine's tables. Records live in the
// non-collected allocator and belong to whoever made them; a record made by
// locale resolution carries a platform locale, one parsed from a script
// string none.
//
// Every operation reports through a LocaleStatus and never throws; a null
// status pointer makes an operation do nothing and return an empty result.
#pragma once

#include "platform/api/globalization/LocaleStatus.h"

#include <cstddef>
#include <cstdint>

namespace globalization {

class PlatformLocale;

// The name that stands for the user's current locale.
inline constexpr const char* kDefaultLocaleName = "i-default";

struct LocaleSpan {
    static constexpr uint32_t kAbsent = 0xFFFFFFFF;
    uint32_t offset = kAbsent;
    uint32_t length = 0;
};

enum LocaleComponent : int {
    kComponentName = 0,
    kComponentLanguage = 1,
    kComponentScript = 2,
    kComponentDerivedScript = 3,
    kComponentRegion = 4,
    kComponentDerivedRegion = 5,
    kComponentVariant = 6,
};

struct LocaleRecord {
    static constexpr size_t kNameSize = 200;

    char name[kNameSize];
    char derivedScript[6];
    char derivedRegion[4];
    LocaleSpan language;
    LocaleSpan script;
    LocaleSpan region;
    LocaleSpan variant;
    LocaleSpan keywords;
    PlatformLocale* platformLocale;

    // Null name: "i-default". A name of kNameSize bytes or more is not
    // copied: the record has the empty name.
    static LocaleRecord* create(const char* name, LocaleStatus* status);
    // Null record: a new "i-default" record. The platform locale is copied.
    static LocaleRecord* copy(const LocaleRecord* record, LocaleStatus* status);
    static void release(LocaleRecord* record);

    // Parses name again from scratch (spans, derived fields).
    void parse();

    // Copies a component into buffer and returns its length with the
    // terminator; capacity 0 asks for that size only.
    static uint32_t getComponent(
        const LocaleRecord* record, int kind, char* buffer, uint32_t capacity, LocaleStatus* status);
    static uint32_t getLanguage(
        const LocaleRecord* record, char* buffer, uint32_t capacity, LocaleStatus* status);
    static uint32_t getVariant(
        const LocaleRecord* record, char* buffer, uint32_t capacity, LocaleStatus* status);
    static uint32_t getName(
        const LocaleRecord* record, char* buffer, uint32_t capacity, LocaleStatus* status);
    // The script, else the derived script with the fallback warning.
    static uint32_t getScript(
        const LocaleRecord* record, char* buffer, uint32_t capacity, LocaleStatus* status);
    // The region, else the derived region with the fallback warning.
    static uint32_t getRegion(
        const LocaleRecord* record, char* buffer, uint32_t capacity, LocaleStatus* status);

    static int32_t countKeywords(const LocaleRecord* record, LocaleStatus* status);
    static uint32_t getKeyword(
        const LocaleRecord* record, int32_t index, char* buffer, uint32_t capacity, LocaleStatus* status);
    static uint32_t getKeywordValue(
        const LocaleRecord* record, const char* key, char* buffer, uint32_t capacity, LocaleStatus* status);
    // Where a keyword's key starts and its value ends in name; false when the
    // record has no such keyword with a value.
    static bool findKeyword(
        const LocaleRecord* record, const char* key, uint32_t* keyOffset, uint32_t* valueEnd);

    // kLeftToRight, kRightToLeft or kVertical, by the script or derived script.
    static int getDirection(const LocaleRecord* record, LocaleStatus* status);

    bool hasKeywords() const { return keywords.offset != LocaleSpan::kAbsent; }
};

} // namespace globalization
