// platform/api/globalization/DateFormatterEngine.cpp
#include "platform/api/globalization/DateFormatterEngine.h"

#include "platform/api/globalization/CollatorEngine.h"
#include "platform/api/globalization/LocaleRecord.h"
#include "platform/api/globalization/platform/PlatformDateFormatter.h"
#include "runtime/gc/FixedMalloc.h"

#include <cstring>
#include <memory>
#include <string>

namespace globalization {
namespace {

// Reads and writes dates through platform formatters, driven by the state kept in the engine: two
// style codes and two copies of a pattern. Each public operation after open and close resets the
// status, checks its arguments, and then either answers from that state or builds a formatter with
// createPlatformDateFormatter. Text results leave through copyDateText, which sets one size
// convention for patterns, dates and names. applyPattern is the way into custom mode and setStyles
// the way out, and both write the style codes and both pattern copies together, so later calls see
// a consistent set.
constexpr int32_t kMaxPatternLength = kDatePatternCapacity - 1;
// Both bounds are inclusive: format refuses 1600 and 30828 before the platform is asked.
constexpr int32_t kFirstDateYear = 1601;
constexpr int32_t kLastDateYear = 30827;

// A run of up to longestKept letters stays as written, and a longer one is cut to shortenedTo,
// which may be smaller: five E stay five, but six become four. shortenedTo must not exceed
// longestKept, or the cut computed in shortenRuns would be negative.
struct PatternLetter {
    char16_t letter;
    int32_t longestKept;
    int32_t shortenedTo;
};

// This is also the list of accepted letters: lettersAccepted refuses an unquoted ASCII letter that
// has no row here. Case matters, as M and m are separate rows.
constexpr PatternLetter kPatternLetters[] = { { u'E', 5, 4 }, { u'y', 5, 5 }, { u'M', 5, 4 }, { u'd', 2, 2 },
    { u'G', 1, 1 }, { u'H', 2, 2 }, { u'h', 2, 2 }, { u'K', 2, 2 }, { u'k', 2, 2 }, { u'm', 2, 2 },
    { u's', 2, 2 }, { u'a', 1, 1 }, { u'z', 4, 4 }, { u'Z', 4, 4 }, { u'v', 4, 4 }, { u'Q', 4, 4 },
    { u'D', 3, 3 }, { u'F', 1, 1 }, { u'w', 2, 2 }, { u'W', 1, 1 }, { u'S', 5, 5 } };

const PatternLetter* patternLetter(char16_t c)
{
    for (const PatternLetter& letter : kPatternLetters) {
        if (letter.letter == c)
            return &letter;
    }
    return nullptr;
}

// Only ASCII letters are reserved in a pattern; digits, punctuation and letters of other scripts
// pass as literal text.
bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Tests the range 1 to 4, so it relies on the enum's order. Custom mode (0) is left out on
// purpose: open and setStyles cannot enter it without a pattern.
bool isStyleCode(int32_t code)
{
    return code >= kLongStyle && code <= kMediumStyle;
}

// Custom mode maps to no style because the pattern, not a style, then decides the text. An unknown
// code returns false and leaves style untouched.
bool platformStyle(int32_t code, PlatformDateStyle* style)
{
    switch (code) {
    case kCustomStyle:
    case kNoStyle:
        *style = kPlatformNoDateStyle;
        return true;
    case kLongStyle:
        *style = kPlatformLongDateStyle;
        return true;
    case kShortStyle:
        *style = kPlatformShortDateStyle;
        return true;
    case kMediumStyle:
        *style = kPlatformMediumDateStyle;
        return true;
    default:
        return false;
    }
}

// Lets the handle release the platform formatter on each return path, early failures included.
struct DateFormatterRelease {
    void operator()(PlatformDateFormatter* formatter) const { PlatformDateFormatter::release(formatter); }
};
using DateFormatterHandle = std::unique_ptr<PlatformDateFormatter, DateFormatterRelease>;

// A platform formatter of the engine's styles (or its pattern) for the
// actual locale, for one call.
DateFormatterHandle createPlatformDateFormatter(const DateFormatterEngine* engine, LocaleStatus* status)
{
    PlatformDateStyle dateStyle = kPlatformNoDateStyle;
    PlatformDateStyle timeStyle = kPlatformNoDateStyle;
    if (!platformStyle(engine->dateStyle, &dateStyle) || !platformStyle(engine->timeStyle, &timeStyle)) {
        raiseStatus(status, kIllegalArgumentError);
        return nullptr;
    }
    // Without an actual locale record, a null locale is passed to the platform formatter.
    const PlatformLocale* locale = engine->locales.actual ? engine->locales.actual->platformLocale : nullptr;
    // Testing the date style is enough, since applyPattern sets both codes to custom and setStyles
    // refuses custom for either.
    const bool custom = engine->dateStyle == kCustomStyle;
    // The capacity bounds the scan, so it stays inside the array even if no terminator is found.
    const int32_t length = lengthToFirstNul(engine->platformPattern, kDatePatternCapacity);
    DateFormatterHandle formatter(PlatformDateFormatter::create(
        locale, dateStyle, timeStyle, custom ? engine->platformPattern : nullptr, custom ? length : 0));
    if (!formatter)
        raiseStatus(status, kPlatformAPIFailed);
    return formatter;
}

// Copies all or nothing. For a text of 5 units the result is 6: capacity 0 just returns it,
// capacity 5 also raises an overflow and leaves the buffer unwritten, and capacity 6 receives the
// text and its terminator.
int32_t copyDateText(const std::u16string& text, char16_t* buffer, int32_t capacity, LocaleStatus* status)
{
    const int32_t length = int32_t(text.size());
    if (capacity == 0)
        return length + 1;
    if (length + 1 > capacity) {
        raiseStatus(status, kBufferOverflowError);
        return length + 1;
    }
    std::memcpy(buffer, text.data(), size_t(length) * sizeof(char16_t));
    buffer[length] = 0;
    return length + 1;
}

// A null buffer is accepted only with capacity 0, the size query.
bool badDateBuffer(const DateFormatterEngine* engine, const char16_t* buffer, int32_t capacity)
{
    return !engine || capacity < 0 || (!buffer && capacity != 0);
}

// Cuts each run of a pattern letter outside quotes to the letter's limit;
// returns the new length.
int32_t shortenRuns(char16_t* pattern, int32_t length, bool* shortened)
{
    bool quoted = false;
    int32_t at = 0;
    while (at < length) {
        const char16_t c = pattern[at];
        if (c == u'\'') {
            // A doubled quote flips the state twice and so leaves it unchanged.
            quoted = !quoted;
            ++at;
            continue;
        }
        const PatternLetter* letter = quoted ? nullptr : patternLetter(c);
        if (!letter) {
            ++at;
            continue;
        }
        int32_t run = 1;
        while (at + run < length && pattern[at + run] == c)
            ++run;
        // For "MMMMMM d" the run is 6, over the limit of 5, so cut is 2: the tail " d" moves from
        // index 6 to 4, and the length drops from 8 to 6, giving "MMMM d".
        if (run > letter->longestKept) {
            const int32_t cut = run - letter->shortenedTo;
            // Source and destination may overlap, which memmove allows and memcpy does not.
            std::memmove(pattern + at + letter->shortenedTo, pattern + at + run,
                size_t(length - at - run) * sizeof(char16_t));
            length -= cut;
            run = letter->shortenedTo;
            *shortened = true;
        }
        at += run;
    }
    // The array needs room for length + 1 units; applyPattern ensures this by refusing patterns
    // over 255 units.
    pattern[length] = 0;
    return length;
}

// True when the number of quotes is odd, which means the last quoted part was never closed.
bool endsQuoted(const char16_t* pattern, int32_t length)
{
    bool quoted = false;
    for (int32_t i = 0; i < length; ++i) {
        if (pattern[i] == u'\'')
            quoted = !quoted;
    }
    return quoted;
}

// Letters inside quotes are literal and not checked, and that includes everything after an
// unclosed quote.
bool lettersAccepted(const char16_t* pattern, int32_t length)
{
    bool quoted = false;
    for (int32_t i = 0; i < length; ++i) {
        const char16_t c = pattern[i];
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && isAsciiLetter(c) && !patternLetter(c))
            return false;
    }
    return true;
}

// The default case serves the shortest weekday names; symbolList checks the range of kind first,
// so no other value gets there.
PlatformDateSymbols symbolsOf(int32_t kind)
{
    switch (kind) {
    case kMonthNames:
        return kMonthSymbols;
    case kStandaloneMonthNames:
        return kStandaloneMonthSymbols;
    case kShortMonthNames:
        return kShortMonthSymbols;
    case kWeekdayNames:
        return kWeekdaySymbols;
    case kShortWeekdayNames:
        return kShortWeekdaySymbols;
    default:
        return kVeryShortStandaloneWeekdaySymbols;
    }
}

// The list of a kind; a standalone or shortest list the platform lacks is
// replaced by its format or abbreviated one.
bool symbolList(const PlatformDateFormatter* formatter, int32_t kind, PlatformDateSymbols* which)
{
    if (kind < kMonthNames || kind > kShortestWeekdayNames)
        return false;
    *which = symbolsOf(kind);
    // A count of 0 is how a missing list shows. The replacement is written to which, so counting
    // and reading names both use the same list.
    if (formatter->countSymbols(*which) == 0 && kind == kStandaloneMonthNames)
        *which = kMonthSymbols;
    if (formatter->countSymbols(*which) == 0 && kind == kShortestWeekdayNames)
        *which = kShortWeekdaySymbols;
    return true;
}

// A platform formatter for one call on a name list, and the list of kind.
DateFormatterHandle symbolFormatter(
    const DateFormatterEngine* engine, int32_t kind, PlatformDateSymbols* which, LocaleStatus* status)
{
    // The formatter comes first because symbolList has to ask it which lists it has. If kind is
    // then refused, the handle releases it.
    DateFormatterHandle formatter = createPlatformDateFormatter(engine, status);
    if (formatter && !symbolList(formatter.get(), kind, which)) {
        *status = kIllegalArgumentError;
        return nullptr;
    }
    return formatter;
}

} // namespace

DateFormatterEngine* DateFormatterEngine::open(
    int32_t dateStyle, int32_t timeStyle, const LocaleRecord* requested, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    *status = kNoError;
    if (!isStyleCode(dateStyle) || !isStyleCode(timeStyle)) {
        *status = kIllegalArgumentError;
        return nullptr;
    }
    auto* engine = static_cast<DateFormatterEngine*>(
        VHgc::FixedMalloc::instance()->alloc(sizeof(DateFormatterEngine), VHgc::FixedMalloc::kCanFail));
    if (!engine) {
        *status = kMemoryAllocationError;
        return nullptr;
    }
    // Zeroing leaves both pattern arrays as empty strings, which later reads depend on.
    std::memset(static_cast<void*>(engine), 0, sizeof(DateFormatterEngine));
    engine->dateStyle = dateStyle;
    engine->timeStyle = timeStyle;
    // If the locales cannot be opened, the engine's memory is given back here and the caller gets
    // null, with nothing to close.
    if (!LocalePair::open(&engine->locales, requested, kCalendarService, status)) {
        VHgc::fixedMallocFree(engine);
        return nullptr;
    }
    return engine;
}

void DateFormatterEngine::close(DateFormatterEngine* engine)
{
    if (!engine)
        return;
    // The locale pair lies inside the engine's memory, so it must be closed before that memory is
    // freed.
    LocalePair::close(&engine->locales);
    VHgc::fixedMallocFree(engine);
}

void DateFormatterEngine::setStyles(
    DateFormatterEngine* engine, int32_t dateStyle, int32_t timeStyle, LocaleStatus* status)
{
    if (!status)
        return;
    *status = kNoError;
    // All arguments are checked before the first write, so a refused call changes neither styles
    // nor pattern.
    if (!engine || !isStyleCode(dateStyle) || !isStyleCode(timeStyle)) {
        *status = kIllegalArgumentError;
        return;
    }
    engine->dateStyle = dateStyle;
    engine->timeStyle = timeStyle;
    // Emptying both copies keeps a pattern from an earlier custom mode out of the new styles.
    engine->pattern[0] = 0;
    engine->platformPattern[0] = 0;
}

int32_t DateFormatterEngine::getAttribute(
    const DateFormatterEngine* engine, int32_t which, LocaleStatus* status)
{
    if (!status)
        return -1;
    *status = kNoError;
    if (!engine) {
        *status = kIllegalArgumentError;
        return -1;
    }
    // The two style codes come straight from the engine and need no formatter; both read 0 in
    // custom mode. A result of -1 means failure, with the reason in status.
    if (which == kDateStyle)
        return engine->dateStyle;
    if (which == kTimeStyle)
        return engine->timeStyle;
    if (which != kFirstWeekday) {
        *status = kIllegalArgumentError;
        return -1;
    }
    DateFormatterHandle formatter = createPlatformDateFormatter(engine, status);
    if (!formatter)
        return -1;
    const int32_t first = formatter->firstWeekday();
    // The platform numbers weekdays from 1, so 0 or less counts as a failure. The result is
    // shifted to start at 0: 1 becomes 0 and 7 becomes 6.
    if (first <= 0) {
        *status = kPlatformAPIFailed;
        return -1;
    }
    return first - 1;
}

void DateFormatterEngine::applyPattern(
    DateFormatterEngine* engine, const char16_t* pattern, int32_t length, LocaleStatus* status)
{
    if (!status)
        return;
    *status = kNoError;
    if (!engine || !pattern) {
        *status = kIllegalArgumentError;
        return;
    }
    // A negative length means the text is terminated by U+0000. A given length is still cut at the
    // first U+0000, so 3 units with a null in the second place count as 1.
    length = length < 0 ? lengthToFirstNul(pattern, INT32_MAX) : lengthToFirstNul(pattern, length);
    // Refusal comes before anything is copied, so the engine keeps its previous pattern and
    // styles.
    if (length > kMaxPatternLength || !lettersAccepted(pattern, length)) {
        *status = kPatternSyntaxError;
        return;
    }
    std::memcpy(engine->pattern, pattern, size_t(length) * sizeof(char16_t));
    engine->pattern[length] = 0;
    bool shortened = false;
    // Runs are cut before the quote check, since a cut can free the unit that a closing quote
    // needs.
    length = shortenRuns(engine->pattern, length, &shortened);
    if (shortened)
        *status = kUsingFallbackWarning;
    // An open quote is closed at the end: "h 'o" becomes "h 'o'", and the length goes from 4 to 5.
    if (endsQuoted(engine->pattern, length)) {
        // At 255 units the closing quote would take the terminator's place, so the pattern is
        // emptied and an overflow is reported instead.
        if (length == kMaxPatternLength) {
            length = 0;
            *status = kBufferOverflowError;
        } else {
            engine->pattern[length++] = u'\'';
            *status = kUsingFallbackWarning;
        }
        engine->pattern[length] = 0;
    }
    // The extra unit copies the terminator, which createPlatformDateFormatter looks for to find
    // the length.
    std::memcpy(engine->platformPattern, engine->pattern, size_t(length + 1) * sizeof(char16_t));
    engine->dateStyle = kCustomStyle;
    engine->timeStyle = kCustomStyle;
}

int32_t DateFormatterEngine::getPattern(
    const DateFormatterEngine* engine, char16_t* buffer, int32_t capacity, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (badDateBuffer(engine, buffer, capacity)) {
        *status = kIllegalArgumentError;
        return 0;
    }
    // In custom mode the caller gets the stored pattern, with runs already cut and quotes closed,
    // without asking the platform.
    if (engine->dateStyle == kCustomStyle)
        return copyDateText(std::u16string(engine->pattern), buffer, capacity, status);
    DateFormatterHandle formatter = createPlatformDateFormatter(engine, status);
    std::u16string pattern;
    if (!formatter || !formatter->copyFormat(&pattern)) {
        raiseStatus(status, kPlatformAPIFailed);
        return 0;
    }
    return copyDateText(pattern, buffer, capacity, status);
}

int32_t DateFormatterEngine::format(const DateFormatterEngine* engine, const DateRecord* date,
    char16_t* buffer, int32_t capacity, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    // The order of tests matters: date is checked for null before its year is read. Only the year
    // has a range check here; the other fields go to composeAbsoluteTime as they are.
    if (badDateBuffer(engine, buffer, capacity) || !date || date->year < kFirstDateYear
        || date->year > kLastDateYear) {
        *status = kIllegalArgumentError;
        // The arguments were just refused, so the buffer itself may be null or its capacity
        // negative; both are checked before an empty text is written.
        if (buffer && capacity > 0)
            buffer[0] = 0;
        return 0;
    }
    double time = 0;
    const bool utc = date->utc != 0;
    if (!PlatformDateFormatter::composeAbsoluteTime(
            utc, date->year, date->month, date->day, date->hours, date->minutes, date->seconds, &time)) {
        *status = kPlatformAPIFailed;
        return 0;
    }
    DateFormatterHandle formatter = createPlatformDateFormatter(engine, status);
    std::u16string text;
    // The formatter gets the same utc choice that composed the time, so the fields are read and
    // printed in one zone. The zone must be set before format runs.
    if (!formatter || !formatter->setTimeZone(utc) || !formatter->format(time, &text)) {
        raiseStatus(status, kPlatformAPIFailed);
        return 0;
    }
    return copyDateText(text, buffer, capacity, status);
}

int32_t DateFormatterEngine::countSymbols(
    const DateFormatterEngine* engine, int32_t kind, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!engine) {
        *status = kIllegalArgumentError;
        return 0;
    }
    PlatformDateSymbols which = kMonthSymbols;
    DateFormatterHandle formatter = symbolFormatter(engine, kind, &which, status);
    // A failure also gives 0, so only status tells it from an empty list.
    return formatter ? formatter->countSymbols(which) : 0;
}

int32_t DateFormatterEngine::getSymbol(const DateFormatterEngine* engine, int32_t kind, int32_t index,
    char16_t* buffer, int32_t capacity, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (badDateBuffer(engine, buffer, capacity)) {
        *status = kIllegalArgumentError;
        return 0;
    }
    PlatformDateSymbols which = kMonthSymbols;
    DateFormatterHandle formatter = symbolFormatter(engine, kind, &which, status);
    if (!formatter)
        return 0;
    std::u16string symbol;
    // Indexes start at 0 and are checked against the list finally chosen, so they agree with
    // countSymbols even when a replacement list is used.
    if (index < 0 || index >= formatter->countSymbols(which)) {
        *status = kIndexOutOfBoundsError;
        return 0;
    }
    if (!formatter->copySymbol(which, index, &symbol)) {
        *status = kPlatformAPIFailed;
        return 0;
    }
    return copyDateText(symbol, buffer, capacity, status);
}

} // namespace globalization
