// platform/api/globalization/platform/PlatformLocaleServices.cpp
#include "platform/api/globalization/platform/PlatformLocaleServices.h"

#include "platform/api/globalization/platform/PlatformLocale.h"

#include <unicode/ucal.h>
#include <unicode/uenum.h>
#include <unicode/uloc.h>

#include <cstring>
#include <optional>

namespace globalization {

namespace {

// Set only by tests, before any script runs.
std::optional<std::vector<std::string>> g_availableOverride;
std::optional<std::string> g_currentOverride;

} // namespace

std::vector<std::string> platformAvailableLocaleIdentifiers()
{
    // Tests whether an override is set, not whether it has entries: an empty list set here is
    // returned as an empty list.
    if (g_availableOverride)
        return *g_availableOverride;
    std::vector<std::string> identifiers;
    const int32_t count = uloc_countAvailable();
    // The count is signed, and a negative one cast to size_t would ask for a huge reservation.
    identifiers.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i)
        if (const char* identifier = uloc_getAvailable(i))
            identifiers.emplace_back(identifier);
    return identifiers;
}

std::string platformCurrentLocaleIdentifier()
{
    if (g_currentOverride)
        return *g_currentOverride;
    // ICU's default locale follows LC_ALL, LC_MESSAGES and LANG, with the
    // encoding dropped ("de_DE.UTF-8" is "de_DE"); "C" and "POSIX" read as
    // "en_US_POSIX", which is what the platform calls an unset locale.
    const char* identifier = uloc_getDefault();
    // A std::string cannot be built from a null pointer, so a missing name becomes an empty
    // string.
    return identifier ? identifier : "";
}

PlatformLocale* platformCopyCurrentLocale()
{
    // The temporary string lives until create returns, and create copies the identifier. The
    // caller owns the result and releases it with PlatformLocale::release; it is null for an
    // identifier of 160 bytes or more.
    return PlatformLocale::create(platformCurrentLocaleIdentifier().c_str());
}

bool platformKnowsCalendar(const char* identifier)
{
    if (!identifier || !*identifier)
        return false;
    UErrorCode error = U_ZERO_ERROR;
    // Passing false asks for all the calendar types ICU knows, not just those commonly used in the
    // locale.
    UEnumeration* calendars = ucal_getKeywordValuesForLocale("calendar", "", false, &error);
    if (U_FAILURE(error))
        return false;
    bool known = false;
    while (const char* name = uenum_next(calendars, nullptr, &error)) {
        if (U_FAILURE(error))
            break;
        // The match is exact and case-sensitive: "gregorian" is found, "Gregorian" is not. The
        // name belongs to the enumeration, so it is compared before the close below.
        if (std::strcmp(name, identifier) == 0) {
            known = true;
            break;
        }
    }
    uenum_close(calendars);
    return known;
}

void setPlatformAvailableLocales(const std::vector<std::string>& identifiers)
{
    g_availableOverride = identifiers;
}

void setPlatformCurrentLocale(const std::string& identifier)
{
    g_currentOverride = identifier;
}

void clearPlatformLocaleSettings()
{
    // Later queries go back to ICU's own answers. Locales already created keep their identifiers,
    // since each holds its own copy.
    g_availableOverride.reset();
    g_currentOverride.reset();
}

} // namespace globalization
