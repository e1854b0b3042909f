// platform/api/globalization/natives/DateTimeFormatterObject.cpp
#include "platform/api/globalization/natives/DateTimeFormatterObject.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "platform/api/globalization/natives/LocaleTexts.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cmath>
#include <vector>

namespace tvmplus {

using namespace globalization;

namespace {

// The player core's constant strings of the styles and name lists.
constexpr int32_t kNoneText = 222;
constexpr int32_t kFullText = 264;
constexpr int32_t kLongText = 370;
constexpr int32_t kMediumText = 371;
constexpr int32_t kShortText = 372;
constexpr int32_t kCustomText = 373;
constexpr int32_t kLongAbbreviationText = 374;
constexpr int32_t kShortAbbreviationText = 375;
constexpr int32_t kStandaloneText = 376;
constexpr int32_t kFormatText = 377;

// Pairs an engine style code with the index of its constant string. The one table serves both
// directions: styleCode searches it by text and styleName by code, so a style added here is
// accepted and reported alike.
struct StyleText {
    int32_t code;
    int32_t text;
};
constexpr StyleText kStyleTexts[] = { { kCustomStyle, kCustomText }, { kLongStyle, kLongText },
    { kShortStyle, kShortText }, { kNoStyle, kNoneText }, { kMediumStyle, kMediumText } };

// These sizes, in UTF-16 units, are only first guesses; readString retries with a larger buffer,
// so they do not limit the text.
constexpr int32_t kPatternBufferSize = 128;
constexpr int32_t kDateBufferSize = 128;
constexpr int32_t kNameBufferSize = 64;

// An invalid Date answers NaN for its parts, and converting NaN to an integer is undefined, so it
// becomes 0. Other values lose their fraction.
int32_t component(double value)
{
    return std::isnan(value) ? 0 : int32_t(value);
}

// A buffer operation into a small buffer, then into one of the size it
// reports when that is too small.
template <typename Read> String* readString(TvmCore* core, int32_t smallSize, LocaleStatus* status, Read read)
{
    // Zero filling matters: the length is found by scanning for the first zero, so the text ends
    // correctly even if the read writes no terminator.
    std::vector<char16_t> buffer(size_t(smallSize), 0);
    read(buffer.data(), smallSize, status);
    if (*status == kBufferOverflowError) {
        // A null buffer of capacity 0 asks for the size alone. For a 200-unit text and a smallSize
        // of 128, the first read overflows, this one answers 200 and the next fills a buffer of
        // that size. The sizing read must also replace the overflow status, or the result is the
        // empty String.
        const int32_t size = read(nullptr, 0, status);
        if (!isLocaleError(*status) && size > 0) {
            buffer.assign(size_t(size), 0);
            read(buffer.data(), size, status);
        } else {
            buffer.assign(1, 0);
        }
    }
    // Any error, including one from the second read, discards partial text and yields an empty
    // String; the status tells the caller why.
    if (isLocaleError(*status))
        buffer.assign(1, 0);
    int32_t length = 0;
    // Bounded by the buffer as well as by the zero, since a text may fill the buffer exactly.
    while (length < int32_t(buffer.size()) && buffer[size_t(length)])
        ++length;
    return core->newStringUTF16(buffer.data(), length);
}

} // namespace

DateTimeFormatterObject::~DateTimeFormatterObject()
{
    // m_engine is still null if init threw before opening one, so close has to accept null.
    DateFormatterEngine::close(m_engine);
}

PlayerToplevel* DateTimeFormatterObject::playerToplevel()
{
    return static_cast<PlayerToplevel*>(toplevel());
}

// Interning makes equal Strings the same object, so the pointer comparison below also matches a
// style name built at run time.
int32_t DateTimeFormatterObject::styleCode(String* style)
{
    PlayerTvmCore* playerCore = playerToplevel()->playerCore();
    String* interned = core()->internString(style);
    for (const StyleText& entry : kStyleTexts) {
        if (interned == playerCore->constantString(entry.text))
            return entry.code;
    }
    // Nothing is returned after this call, so throwArgumentError must not come back.
    playerToplevel()->throwArgumentError(
        errors::kError2008, core()->newStringUTF8OrEmpty("DateTimeFormatterStyle"));
}

String* DateTimeFormatterObject::styleName(int32_t which)
{
    LocaleStatus scratch = kNoError;
    const int32_t code = DateFormatterEngine::getAttribute(m_engine, which, &scratch);
    // Reading a style resets the last operation's status, and an error of the read itself stays in
    // scratch.
    m_status = kNoError;
    for (const StyleText& entry : kStyleTexts) {
        if (entry.code == code)
            return playerToplevel()->playerCore()->constantString(entry.text);
    }
    // A code outside the table gives an empty String instead of an error.
    return core()->newStringUTF16(u"", 0);
}

void DateTimeFormatterObject::init(String* requestedLocaleIDName, String* dateStyle, String* timeStyle)
{
    PlayerToplevel* top = playerToplevel();
    top->checkNull(requestedLocaleIDName, "requestedLocaleIDName");
    top->checkNull(dateStyle, "dateStyle");
    top->checkNull(timeStyle, "timeStyle");
    // Styles are resolved before the locale record is obtained, so a bad style throws while there
    // is nothing to release.
    const int32_t dateCode = styleCode(dateStyle);
    const int32_t timeCode = styleCode(timeStyle);
    LocaleRecord* requested = requestedLocaleRecord(requestedLocaleIDName, &m_status);
    m_engine = requested ? DateFormatterEngine::open(dateCode, timeCode, requested, &m_status) : nullptr;
    // Released before the throw below, which would otherwise skip it. The engine outlives this
    // reference, so it cannot depend on it.
    LocaleRecord::release(requested);
    if (!m_engine)
        top->throwTypeError(errors::kError2007, "Constructor Failed");
}

void DateTimeFormatterObject::setDateTimeStyles(String* dateStyle, String* timeStyle)
{
    PlayerToplevel* top = playerToplevel();
    top->checkNull(dateStyle, "dateStyle");
    top->checkNull(timeStyle, "timeStyle");
    const int32_t dateCode = styleCode(dateStyle);
    // Both codes are resolved before the engine is touched, so an invalid time style leaves the
    // date style unchanged too.
    const int32_t timeCode = styleCode(timeStyle);
    DateFormatterEngine::setStyles(m_engine, dateCode, timeCode, &m_status);
}

void DateTimeFormatterObject::setDateTimePattern(String* pattern)
{
    playerToplevel()->checkNull(pattern, "pattern");
    const StringUtf16Copy units(pattern);
    DateFormatterEngine::applyPattern(m_engine, units.units(), units.length(), &m_status);
}

String* DateTimeFormatterObject::getDateTimePattern()
{
    return readString(
        core(), kPatternBufferSize, &m_status, [&](char16_t* buffer, int32_t capacity, LocaleStatus* status) {
            return DateFormatterEngine::getPattern(m_engine, buffer, capacity, status);
        });
}

String* DateTimeFormatterObject::formatImplementation(DateObject* dateTime, bool utc)
{
    playerToplevel()->checkNull(dateTime, "dateTime");
    DateRecord date {};
    if (utc) {
        // Date counts months from 0 and the record from 1, so December goes from 11 to 12. An
        // invalid Date becomes year 0, month 1, day 0 at 00:00:00. The last field is 1 for UTC
        // parts and 0 for local ones.
        date = { component(dateTime->getUTCFullYear()), component(dateTime->getUTCMonth()) + 1,
            component(dateTime->getUTCDate()), component(dateTime->getUTCHours()),
            component(dateTime->getUTCMinutes()), component(dateTime->getUTCSeconds()), 1 };
    } else {
        date = { component(dateTime->getFullYear()), component(dateTime->getMonth()) + 1,
            component(dateTime->getDate()), component(dateTime->getHours()),
            component(dateTime->getMinutes()), component(dateTime->getSeconds()), 0 };
    }
    return readString(
        core(), kDateBufferSize, &m_status, [&](char16_t* buffer, int32_t capacity, LocaleStatus* status) {
            return DateFormatterEngine::format(m_engine, &date, buffer, capacity, status);
        });
}

// Serves both month and weekday names: checks the two words, maps them to one engine symbol kind,
// then reads that kind's symbols into a new String Vector.
ScriptObject* DateTimeFormatterObject::names(String* nameStyle, String* context, bool months)
{
    PlayerToplevel* top = playerToplevel();
    top->checkNull(nameStyle, "nameStyle");
    top->checkNull(context, "context");
    PlayerTvmCore* playerCore = top->playerCore();
    String* style = core()->internString(nameStyle);
    String* where = core()->internString(context);
    const bool standalone = where == playerCore->constantString(kStandaloneText);
    const bool full = style == playerCore->constantString(kFullText);
    const bool longAbbreviation = style == playerCore->constantString(kLongAbbreviationText);
    // The context is checked even where it does not affect the choice, so weekday names also
    // refuse an unknown one.
    if ((!standalone && where != playerCore->constantString(kFormatText))
        || (!full && !longAbbreviation && style != playerCore->constantString(kShortAbbreviationText)))
        top->throwArgumentError(errors::kError2008, core()->newStringUTF8OrEmpty("invalid style or context"));
    // Both month abbreviations keep this default in either context; only full month names depend
    // on the context. Weekdays ignore the context but tell the abbreviations apart: the long one
    // picks kShortWeekdayNames and the short one kShortestWeekdayNames.
    int32_t kind = kShortMonthNames;
    if (months && full)
        kind = standalone ? kStandaloneMonthNames : kMonthNames;
    else if (!months)
        kind = full ? kWeekdayNames : (longAbbreviation ? kShortWeekdayNames : kShortestWeekdayNames);

    auto* vectorClass = static_cast<VectorClass*>(top->builtinClass(builtinlib::classes::Vector));
    // Created with length 0 and grown by push, so it has no null slots if reading stops early.
    auto* vector = static_cast<ObjectVectorObject*>(
        vectorClass->newTypedVector(top->builtinClass(builtinlib::classes::String), 0));
    const int32_t count = DateFormatterEngine::countSymbols(m_engine, kind, &m_status);
    // If counting the symbols failed, the loop does not start and the Vector comes back empty.
    for (int32_t i = 0; i < count && !isLocaleError(m_status); ++i) {
        String* name = readString(core(), kNameBufferSize, &m_status,
            [&](char16_t* buffer, int32_t capacity, LocaleStatus* status) {
                return DateFormatterEngine::getSymbol(m_engine, kind, i, buffer, capacity, status);
            });
        // readString answers an empty String on error, so the check comes before the push. A
        // failure at index 3 returns the three names already read, with the error left in
        // m_status.
        if (isLocaleError(m_status))
            break;
        Atom value[1] = { name->toAtom() };
        vector->push(value, 1);
    }
    return vector;
}

int32_t DateTimeFormatterObject::getFirstWeekday()
{
    // Unlike styleName, this read reports its outcome through m_status.
    return DateFormatterEngine::getAttribute(m_engine, kFirstWeekday, &m_status);
}

String* DateTimeFormatterObject::getRequestedLocaleIDName()
{
    // Index 2 selects the requested locale's name and index 0, below, the actual one; null is
    // passed when no engine was opened.
    return localePairName(core(), m_engine ? &m_engine->locales : nullptr, 2);
}

String* DateTimeFormatterObject::getActualLocaleIDName()
{
    return localePairName(core(), m_engine ? &m_engine->locales : nullptr, 0);
}

String* DateTimeFormatterObject::getLastOperationStatus()
{
    return lastOperationStatusName(toplevel(), m_status);
}

ScriptObject* DateTimeFormatterClass::getAvailableLocaleIDNames()
{
    return availableLocaleNames(this, kCalendarService, "DateTimeFormatter.getAvailableLocaleIDNames");
}

// --- Compiled members ----------------------------------------------------------------

void DateTimeFormatter_construct(DateTimeFormatterObject* self, String* p_requestedLocaleIDName,
    String* p_dateStyle, String* p_timeStyle, MethodEnv* env)
{
    // The scope has to be open before the super constructor and init run, and it lasts until the
    // body returns.
    BodyScope s(env);
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->init(p_requestedLocaleIDName, p_dateStyle, p_timeStyle);
}

String* DateTimeFormatter_format(DateTimeFormatterObject* self, DateObject* p_dateTime, MethodEnv* env)
{
    BodyScope s(env);
    // format and formatUTC share one implementation; the flag decides whether local or UTC parts
    // of the Date are read.
    return self->formatImplementation(p_dateTime, false);
}

String* DateTimeFormatter_formatUTC(DateTimeFormatterObject* self, DateObject* p_dateTime, MethodEnv* env)
{
    BodyScope s(env);
    return self->formatImplementation(p_dateTime, true);
}

} // namespace tvmplus
