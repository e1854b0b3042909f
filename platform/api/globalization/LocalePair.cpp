// platform/api/globalization/LocalePair.cpp
#include "platform/api/globalization/LocalePair.h"

#include "platform/api/globalization/AvailableLocaleList.h"
#include "platform/api/globalization/LocaleMatching.h"
#include "platform/api/globalization/LocaleRecord.h"
#include "platform/api/globalization/platform/PlatformLocale.h"
#include "platform/api/globalization/platform/PlatformLocaleServices.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace globalization {

namespace {

// Settles which locale a locale-aware object works with. LocalePair::open copies the request, then
// takes the user's current locale for a null or "i-default" request and otherwise has
// bestAvailableLocale score it against the offered list. That search ends in the current locale as
// well when no entry is close enough. When the request has keywords, nameWithKeywords joins them
// to the winning entry's name and a new record is parsed from the result. The records in a pair
// belong to it until close.
struct CalendarRewrite {
    const char* from;
    const char* to;
};

// Calendar names requests use that the platform knows by other names.
constexpr CalendarRewrite kCalendarRewrites[] = {
    { "arabic", "islamic" },
    { "civil-arabic", "islamic-civil" },
    { "thai-buddhist", "buddhist" },
};

// The entry's name with the request's keyword section, its calendar named
// as the platform names it, or dropped when the platform has no such
// calendar.
std::string nameWithKeywords(const LocaleRecord* entry, const LocaleRecord* requested)
{
    const char* at = std::strchr(requested->name, '@');
    std::string section = at ? at : "";
    char calendar[50];
    LocaleStatus status = kNoError;
    LocaleRecord::getKeywordValue(requested, "calendar", calendar, sizeof calendar, &status);
    uint32_t keyOffset = 0;
    uint32_t valueEnd = 0;
    // A calendar keyword read before the "@" (a name such as
    // "th-TH;calendar=x@y") lies outside the section: the section stays.
    const size_t base = at ? size_t(at - requested->name) : 0;
    if (status == kNoError && at && LocaleRecord::findKeyword(requested, "calendar", &keyOffset, &valueEnd)
        && keyOffset > base) {
        const size_t keyAt = keyOffset - base;
        // The offsets count from the start of the full name, so base is taken off to index the
        // section. For "ar-SA@calendar=arabic" base is 5, keyOffset 6 and valueEnd 21: keyAt is 1,
        // valueAt is 21 - 5 - 6 = 10, and the section becomes "@calendar=islamic".
        const size_t valueAt = valueEnd - base - std::strlen(calendar);
        const CalendarRewrite* rewrite = nullptr;
        for (const CalendarRewrite& row : kCalendarRewrites)
            if (std::strcmp(row.from, calendar) == 0)
                rewrite = &row;
        if (rewrite) {
            section.replace(valueAt, std::strlen(calendar), rewrite->to);
        } else if (!platformKnowsCalendar(calendar)) {
            // What follows the value (a ";" included) stays.
            section.erase(keyAt, valueEnd - keyOffset);
            // A calendar that was the only keyword leaves a bare "@", which must not end up in the
            // joined name.
            if (section == "@")
                section.clear();
        }
    }
    return std::string(entry->name) + section;
}

} // namespace

LocaleRecord* currentLocaleRecord(const char* service, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    LocaleRecord* record = LocaleRecord::create(kDefaultLocaleName, status);
    if (!record)
        return nullptr;
    // This has one owner on either path below: it is released for collation, or handed to the
    // record, which releases it later.
    PlatformLocale* current = platformCopyCurrentLocale();
    const std::string identifier = current ? current->identifier() : platformCurrentLocaleIdentifier();
    // The name field holds 200 bytes with the terminator. With a longer identifier the record
    // keeps the name "i-default".
    if (identifier.size() <= 199) {
        std::memcpy(record->name, identifier.c_str(), identifier.size() + 1);
        record->parse();
    }
    // Collation and case mapping of the current locale use no platform
    // locale: the platform's own rules.
    if (service && std::strcmp(service, kCollationService) == 0)
        PlatformLocale::release(current);
    else
        record->platformLocale = current;
    return record;
}

LocaleRecord* bestAvailableLocale(const LocaleRecord* requested, const char* service, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    if (!requested) {
        *status = kIllegalArgumentError;
        return nullptr;
    }
    // 1. The offered list.
    AvailableLocaleList::load();
    // 2. No name: the current locale, no warning.
    if (!requested->name[0])
        return currentLocaleRecord(service, status);
    // 3. The first entry of the highest score.
    const LocaleRecord* best = nullptr;
    int32_t bestScore = 0;
    for (uint32_t i = 0; i < AvailableLocaleList::count(); ++i) {
        const LocaleRecord* entry = AvailableLocaleList::at(i);
        LocaleStatus scratch = kNoError;
        const int32_t score = scoreLocaleMatch(requested, entry, service, &scratch);
        // Strictly greater, so the earlier of two equal entries wins and an entry that scores 0 is
        // not taken.
        if (score > bestScore) {
            best = entry;
            bestScore = score;
        }
    }
    // 4. Close enough: the entry, with the request's keywords.
    if (best && bestScore >= kScoreSameScript) {
        if (!requested->hasKeywords()) {
            // The entry stays with the list and the caller gets a copy. Copying resets the status,
            // so the fallback warning has to come after it.
            LocaleRecord* copy = LocaleRecord::copy(best, status);
            if (copy && bestScore < kScoreExact)
                raiseStatus(status, kUsingFallbackWarning);
            return copy;
        }
        const std::string name = nameWithKeywords(best, requested);
        // A joined name of 200 bytes or more would give a record with an empty name, so the plain
        // entry is returned without the keywords.
        if (name.size() >= LocaleRecord::kNameSize) {
            LocaleRecord* copy = LocaleRecord::copy(best, status);
            return copy;
        }
        LocaleRecord* record = LocaleRecord::create(name.c_str(), status);
        if (!record)
            return nullptr;
        // create leaves platformLocale null, so one is made here for the joined name, keywords
        // included.
        record->platformLocale = PlatformLocale::create(name.c_str());
        if (!record->platformLocale) {
            LocaleRecord::release(record);
            *status = kMemoryAllocationError;
            return nullptr;
        }
        return record;
    }
    // 5. Nothing matches: the current locale, with the default warning.
    LocaleRecord* current = currentLocaleRecord(service, status);
    if (current && !isLocaleError(*status))
        *status = kUsingDefaultWarning;
    return current;
}

bool LocalePair::open(
    LocalePair* pair, const LocaleRecord* requested, const char* service, LocaleStatus* status)
{
    if (!status)
        return false;
    if (!pair) {
        *status = kIllegalArgumentError;
        return false;
    }
    // Cleared before the copy, so that a failed copy leaves both fields null.
    pair->actual = nullptr;
    pair->requested = LocaleRecord::copy(requested, status);
    if (!pair->requested)
        return false;
    // A null request was copied as an "i-default" record and resolves like that name: the current
    // locale, without scoring or a warning.
    if (requested && std::strcmp(requested->name, kDefaultLocaleName) != 0)
        pair->actual = bestAvailableLocale(requested, service, status);
    else
        pair->actual = currentLocaleRecord(service, status);
    if (!pair->actual) {
        LocaleRecord::release(pair->requested);
        pair->requested = nullptr;
        // A failure that left no error in the status is reported as lack of memory, so false comes
        // with an error.
        if (!isLocaleError(*status))
            *status = kMemoryAllocationError;
        return false;
    }
    return true;
}

LocaleRecord* LocalePair::getLocale(const LocalePair* pair, int selector, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    if (!pair || selector < 0 || selector > 2) {
        *status = kIllegalArgumentError;
        return nullptr;
    }
    // The caller must release the copy. The pair keeps its own records.
    return LocaleRecord::copy(selector == 2 ? pair->requested : pair->actual, status);
}

void LocalePair::close(LocalePair* pair)
{
    if (!pair)
        return;
    // release ignores null and the fields are nulled afterwards, so closing a pair twice, or one
    // that open left empty, does nothing. The pair's own memory is not freed.
    LocaleRecord::release(pair->actual);
    LocaleRecord::release(pair->requested);
    pair->actual = nullptr;
    pair->requested = nullptr;
}

} // namespace globalization
