// platform/api/globalization/platform/PlatformDateFormatter.cpp
#include "platform/api/globalization/platform/PlatformDateFormatter.h"

#include "platform/api/globalization/platform/PlatformLocale.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>

#include <new>

namespace globalization {
namespace {

// Wraps ICU's C date calls so that one formatter object owns one open ICU format from create to
// release. The texts ICU gives back, whether a pattern, a symbol name or a formatted time, go
// through readDateText, which deals with their unknown length. Calendars come from openCalendar,
// both to set a formatter's zone and to compose an absolute time without a formatter. Setting the
// zone replaces the whole calendar, so firstWeekday answers for the one set last.
const UChar kUTCZone[] = { u'G', u'M', u'T', 0 };

UDateFormatStyle icuStyle(PlatformDateStyle style)
{
    switch (style) {
    case kPlatformShortDateStyle:
        return UDAT_SHORT;
    case kPlatformMediumDateStyle:
        return UDAT_MEDIUM;
    case kPlatformLongDateStyle:
        return UDAT_LONG;
    case kPlatformNoDateStyle:
        break;
    }
    // Reached by the no-date style and by a value outside the enum: that part is then left out of
    // the text.
    return UDAT_NONE;
}

UDateFormatSymbolType icuSymbols(PlatformDateSymbols which)
{
    switch (which) {
    case kMonthSymbols:
        return UDAT_MONTHS;
    case kStandaloneMonthSymbols:
        return UDAT_STANDALONE_MONTHS;
    case kShortMonthSymbols:
        return UDAT_SHORT_MONTHS;
    case kWeekdaySymbols:
        return UDAT_WEEKDAYS;
    case kShortWeekdaySymbols:
        return UDAT_SHORT_WEEKDAYS;
    case kVeryShortStandaloneWeekdaySymbols:
        return UDAT_STANDALONE_NARROW_WEEKDAYS;
    }
    return UDAT_MONTHS;
}

// ICU's weekday lists start with an empty entry (its days count from 1).
bool isWeekdayList(PlatformDateSymbols which)
{
    return which == kWeekdaySymbols || which == kShortWeekdaySymbols
        || which == kVeryShortStandaloneWeekdaySymbols;
}

// Tries a stack buffer first and calls ICU again only when the text does not fit there with its
// terminator. `read` may thus run twice and must give the same text both times.
template <typename Read> bool readDateText(std::u16string* text, Read read)
{
    constexpr int32_t kSmall = 128;
    UChar small[kSmall];
    UErrorCode error = U_ZERO_ERROR;
    const int32_t length = read(small, kSmall, &error);
    // A text of exactly 128 units fills the buffer and leaves no room for the terminator. ICU
    // calls that a warning, which U_SUCCESS accepts, so it is tested by name and sent to the
    // second read.
    if (U_SUCCESS(error) && error != U_STRING_NOT_TERMINATED_WARNING) {
        text->assign(reinterpret_cast<const char16_t*>(small), size_t(length));
        return true;
    }
    if (error != U_BUFFER_OVERFLOW_ERROR && error != U_STRING_NOT_TERMINATED_WARNING)
        return false;
    // ICU returns the full length even on overflow: a text of 200 units gets a string of exactly
    // 200. The second read then has no room for a terminator, and that warning counts as success.
    text->assign(size_t(length), u'\0');
    error = U_ZERO_ERROR;
    read(reinterpret_cast<UChar*>(text->data()), length, &error);
    return U_SUCCESS(error) || error == U_STRING_NOT_TERMINATED_WARNING;
}

UCalendar* openCalendar(bool utc)
{
    UErrorCode error = U_ZERO_ERROR;
    // The length -1 has ICU read the zone name up to its 0 unit; a null zone means ICU's default
    // zone. The caller closes the calendar.
    UCalendar* calendar = ucal_open(utc ? kUTCZone : nullptr, utc ? -1 : 0, "", UCAL_GREGORIAN, &error);
    if (U_FAILURE(error)) {
        if (calendar)
            ucal_close(calendar);
        return nullptr;
    }
    return calendar;
}

} // namespace

PlatformDateFormatter* PlatformDateFormatter::create(const PlatformLocale* locale,
    PlatformDateStyle dateStyle, PlatformDateStyle timeStyle, const char16_t* pattern, int32_t patternLength)
{
    UErrorCode error = U_ZERO_ERROR;
    const bool custom = pattern != nullptr;
    // ICU takes the time style before the date style, the reverse of this method's order. With a
    // pattern, both styles must be UDAT_PATTERN.
    UDateFormat* format = udat_open(custom ? UDAT_PATTERN : icuStyle(timeStyle),
        custom ? UDAT_PATTERN : icuStyle(dateStyle), locale ? locale->icuName() : "", nullptr, -1,
        reinterpret_cast<const UChar*>(pattern), custom ? patternLength : 0, &error);
    if (U_FAILURE(error)) {
        if (format)
            udat_close(format);
        return nullptr;
    }
    auto* formatter = new (std::nothrow) PlatformDateFormatter(format);
    // Until a formatter exists nothing else owns the ICU format, so a failed allocation has to
    // close it here.
    if (!formatter)
        udat_close(format);
    return formatter;
}

void PlatformDateFormatter::release(PlatformDateFormatter* formatter)
{
    delete formatter;
}

PlatformDateFormatter::~PlatformDateFormatter()
{
    udat_close(m_format);
}

bool PlatformDateFormatter::copyFormat(std::u16string* pattern) const
{
    return readDateText(pattern, [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        return udat_toPattern(m_format, false, buffer, capacity, error);
    });
}

bool PlatformDateFormatter::setTimeZone(bool utc)
{
    UCalendar* calendar = openCalendar(utc);
    if (!calendar)
        return false;
    // ICU clones the calendar it is given, so the local one must still be closed.
    udat_setCalendar(m_format, calendar);
    ucal_close(calendar);
    return true;
}

int32_t PlatformDateFormatter::firstWeekday() const
{
    const UCalendar* calendar = udat_getCalendar(m_format);
    return calendar ? ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK) : 0;
}

int32_t PlatformDateFormatter::countSymbols(PlatformDateSymbols which) const
{
    const int32_t count = udat_countSymbols(m_format, icuSymbols(which));
    return isWeekdayList(which) && count > 0 ? count - 1 : count;
}

bool PlatformDateFormatter::copySymbol(PlatformDateSymbols which, int32_t index, std::u16string* symbol) const
{
    // Undoes the shift that countSymbols hides: weekday 0 is ICU's entry 1, Sunday, and 6 is entry
    // 7, Saturday. Month lists start at 0 in both.
    const int32_t at = isWeekdayList(which) ? index + 1 : index;
    return readDateText(symbol, [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        return udat_getSymbols(m_format, icuSymbols(which), at, buffer, capacity, error);
    });
}

bool PlatformDateFormatter::format(double absoluteTime, std::u16string* text) const
{
    return readDateText(text, [&](UChar* buffer, int32_t capacity, UErrorCode* error) {
        return udat_format(m_format, absoluteTime, buffer, capacity, nullptr, error);
    });
}

bool PlatformDateFormatter::composeAbsoluteTime(bool utc, int32_t year, int32_t month, int32_t day,
    int32_t hours, int32_t minutes, int32_t seconds, double* absoluteTime)
{
    UCalendar* calendar = openCalendar(utc);
    if (!calendar)
        return false;
    UErrorCode error = U_ZERO_ERROR;
    // A new calendar holds the current time, and setting the date and time leaves its milliseconds
    // alone. Without the clear they would leak into the result.
    ucal_clear(calendar);
    // ICU's months count from 0. In UTC, 1970, month 1, day 2 at midnight gives 86400000.
    ucal_setDateTime(calendar, year, month - 1, day, hours, minutes, seconds, &error);
    *absoluteTime = ucal_getMillis(calendar, &error);
    // The error is tested only after closing, so the calendar is released on both outcomes. The
    // result has been written by then and means something only when this returns true.
    ucal_close(calendar);
    return U_SUCCESS(error);
}

} // namespace globalization
