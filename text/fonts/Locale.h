// text/fonts/Locale.h
//
// The locale table: locale strings ("en-US", "zh_Hant_TW") to OpenType
// language system tags, with per-language flags. A constant table of 144
// entries; entry 0 is the default (no language, tag "dflt"), and every
// lookup that finds nothing gives it, so no lookup fails.
#pragma once

#include <cstdint>

namespace fontengine {

struct LocaleRecord {
    char language[4]; // ISO 639, lower case, zero-padded
    char region[3]; // upper case, zero-padded; empty in most entries
    uint8_t flags; // bit 0: right-to-left language; bit 1: Turkic casing
    uint32_t tag; // the OpenType language system tag
};

inline constexpr uint8_t kLocaleRightToLeft = 1;
inline constexpr uint8_t kLocaleTurkicCasing = 2;

// Parses language[-_script][-_region] (a script is any 4-byte subtag and is
// skipped; a region has 2 or 3 bytes) and looks the pair up.
const LocaleRecord* localeFind(const char* text, int32_t length);
// The last entry whose language matches (case-sensitive) and whose region
// is empty or matches; the default entry when none does.
const LocaleRecord* localeLookup(
    const char* language, int32_t languageLength, const char* region, int32_t regionLength);
// The entry to fall back to: the language alone for an entry with a region,
// the default for a language-only entry, null for null or the default.
const LocaleRecord* localeParent(const LocaleRecord* record);
// The language code, a zero-terminated string.
const char* localeLanguage(const LocaleRecord* record);
uint32_t localeOpenTypeTag(const LocaleRecord* record);
int32_t localeUsesTurkicCasing(const LocaleRecord* record);

// The table itself, for tests and tools.
const LocaleRecord* localeTable(int32_t* count);

} // namespace fontengine
