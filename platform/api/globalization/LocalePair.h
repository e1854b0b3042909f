// platform/api/globalization/LocalePair.h
//
// LocalePair: the requested locale of a locale-aware object (a private copy
// of the request) and the actual locale it works with: the offered locale
// that matches the request best, or the user's current locale. Resolution
// is always made for a service ("collation", "numberformat", "calendar"),
// whose name is also the keyword weighed in the match.
#pragma once

#include "platform/api/globalization/LocaleStatus.h"

namespace globalization {

struct LocaleRecord;

inline constexpr const char* kCollationService = "collation";

struct LocalePair {
    LocaleRecord* actual;
    LocaleRecord* requested;

    // Resolves requested (null: "i-default") for the service. On failure both
    // records are gone and the pair is empty.
    static bool open(
        LocalePair* pair, const LocaleRecord* requested, const char* service, LocaleStatus* status);
    // Selector 0 or 1: a copy of the actual record; 2: of the requested one.
    static LocaleRecord* getLocale(const LocalePair* pair, int selector, LocaleStatus* status);
    static void close(LocalePair* pair);
};

// The user's current locale as a record; for "collation" without a platform
// locale, so that collation and case mapping follow the root rules.
LocaleRecord* currentLocaleRecord(const char* service, LocaleStatus* status);
// The offered locale that matches requested best, with the fallback warning
// below an exact match, or the current locale with the default warning.
LocaleRecord* bestAvailableLocale(const LocaleRecord* requested, const char* service, LocaleStatus* status);

} // namespace globalization
