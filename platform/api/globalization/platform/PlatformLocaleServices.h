// platform/api/globalization/platform/PlatformLocaleServices.h
//
// The platform's locale services beside the locale object: the identifiers
// of the locales it offers, the user's current locale and whether it knows
// a calendar. By default they come from ICU (its available locales, its
// default locale, which follows LANG); a test sets its own list and current
// locale instead.
#pragma once

#include <string>
#include <vector>

namespace globalization {

class PlatformLocale;

// The offered identifiers in the platform's order.
std::vector<std::string> platformAvailableLocaleIdentifiers();
// The current locale's identifier ("en_US" form).
std::string platformCurrentLocaleIdentifier();
// A new locale object of the current locale; null when none can be made.
PlatformLocale* platformCopyCurrentLocale();
// Whether the platform has a calendar of that identifier.
bool platformKnowsCalendar(const char* identifier);

// Test settings: a list and a current locale in place of ICU's; clear them
// to return to ICU's.
void setPlatformAvailableLocales(const std::vector<std::string>& identifiers);
void setPlatformCurrentLocale(const std::string& identifier);
void clearPlatformLocaleSettings();

} // namespace globalization
