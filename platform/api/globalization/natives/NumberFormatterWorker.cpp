// platform/api/globalization/natives/NumberFormatterWorker.cpp
#include "platform/api/globalization/natives/NumberFormatterWorker.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "gen/platform/CurrencyParseResult.h"
#include "gen/platform/NumberParseResult.h"
#include "platform/api/globalization/natives/CurrencyParseResultObject.h"
#include "platform/api/globalization/natives/LocaleTexts.h"
#include "platform/api/globalization/natives/NumberParseResultObject.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <cmath>
#include <vector>

namespace tvmplus {

using namespace globalization;

namespace {

constexpr int32_t kTextBufferSize = 32;
constexpr int32_t kFormatBufferSize = 1024;
constexpr int32_t kNoIndex = 2147483647;

int32_t readText(const NumberFormatterEngine* engine, int32_t index, char16_t* buffer, int32_t capacity,
    LocaleStatus* status)
{
    if (index == NumberFormatterWorker::kGroupingPatternText)
        return NumberFormatterEngine::getGroupingPattern(engine, buffer, capacity, status);
    return NumberFormatterEngine::getTextAttribute(engine, index, buffer, capacity, status);
}

String* unitsString(TvmCore* core, const char16_t* units)
{
    int32_t length = 0;
    while (units[length])
        ++length;
    return core->newStringUTF16(units, length);
}

} // namespace

NumberFormatterWorker::~NumberFormatterWorker()
{
    NumberFormatterEngine::close(m_engine);
}

void NumberFormatterWorker::open(PlayerToplevel* toplevel, String* requestedLocaleIDName, int32_t kind)
{
    toplevel->checkNull(requestedLocaleIDName, "requestedLocaleIDName");
    LocaleRecord* requested = requestedLocaleRecord(requestedLocaleIDName, &status);
    m_engine = requested ? NumberFormatterEngine::open(kind, requested, &status) : nullptr;
    LocaleRecord::release(requested);
    if (!m_engine)
        toplevel->throwTypeError(errors::kError2007, "Constructor Failed");
}

int32_t NumberFormatterWorker::number(int32_t index) const
{
    LocaleStatus scratch = kNoError;
    return NumberFormatterEngine::getAttribute(m_engine, index, &scratch);
}

void NumberFormatterWorker::setNumber(int32_t index, int32_t value)
{
    NumberFormatterEngine::setAttribute(m_engine, index, value, &status);
}

String* NumberFormatterWorker::text(Toplevel* toplevel, int32_t index)
{
    char16_t small[kTextBufferSize] = {};
    LocaleStatus call = kNoError;
    readText(m_engine, index, small, kTextBufferSize, &call);
    if (call != kBufferOverflowError)
        return unitsString(toplevel->core(), small);
    const int32_t size = readText(m_engine, index, nullptr, 0, &call);
    if (isLocaleError(call) || size <= 0) {
        status = call;
        toplevel->raiseBuiltinError(builtinlib::classes::IllegalOperationError, errors::kError1067,
            toplevel->core()->newStringUTF8OrEmpty("getTextAttributeOrSymbol"));
    }
    std::vector<char16_t> buffer(size_t(size), 0);
    call = kNoError;
    readText(m_engine, index, buffer.data(), size, &call);
    return unitsString(toplevel->core(), buffer.data());
}

void NumberFormatterWorker::setText(PlayerToplevel* toplevel, int32_t index, String* value)
{
    toplevel->checkNull(value, "value");
    const StringUtf16Copy units(value);
    if (index == kGroupingPatternText)
        NumberFormatterEngine::setGroupingPattern(m_engine, units.units(), units.length(), &status);
    else
        NumberFormatterEngine::setTextAttribute(m_engine, index, units.units(), units.length(), &status);
}

String* NumberFormatterWorker::formatNumber(Toplevel* toplevel, double value, bool isInteger, bool withSymbol)
{
    TvmCore* core = toplevel->core();
    if (std::isnan(value))
        return core->newStringLatin1("NaN");
    const int32_t mode
        = m_engine->kind == globalization::kNumberKind || withSymbol ? kWithCurrencySymbol : kWithISOCode;
    char16_t small[kFormatBufferSize];
    small[0] = 0;
    NumberFormatterEngine::format(m_engine, small, kFormatBufferSize, value, isInteger, mode, &status);
    if (status != kBufferOverflowError)
        return isLocaleError(status) ? core->newStringUTF16(u"", 0) : unitsString(core, small);
    std::vector<char16_t> buffer;
    const int32_t size = NumberFormatterEngine::format(m_engine, nullptr, 0, value, isInteger, mode, &status);
    if (!isLocaleError(status) && size > 0) {
        buffer.assign(size_t(size), 0);
        NumberFormatterEngine::format(m_engine, buffer.data(), size, value, isInteger, mode, &status);
    }
    if (isLocaleError(status) || buffer.empty())
        return core->newStringUTF16(u"", 0);
    return unitsString(core, buffer.data());
}

NumberParseResultObject* NumberFormatterWorker::parse(PlayerToplevel* toplevel, String* parseString)
{
    toplevel->checkNull(parseString, "parseString");
    TvmCore* core = toplevel->core();
    const StringUtf16Copy units(parseString);
    int32_t start = 0;
    int32_t end = units.length();
    double value
        = NumberFormatterEngine::parse(m_engine, units.units(), &start, &end, kParseFirstNumber, &status);
    if (isLocaleError(status)) {
        value = NAN;
        start = kNoIndex;
        end = kNoIndex;
    }
    Atom argv[4]
        = { kNullObjectAtom, core->doubleToAtom(value), core->doubleToAtom(start), core->doubleToAtom(end) };
    auto* result
        = atomPointer<NumberParseResultObject>(platformlib::NumberParseResult_new(toplevel, 3, argv));
    if (!result)
        status = kParseError;
    return result;
}

double NumberFormatterWorker::parseNumber(PlayerToplevel* toplevel, String* parseString)
{
    toplevel->checkNull(parseString, "parseString");
    const StringUtf16Copy units(parseString);
    int32_t start = 0;
    int32_t end = units.length();
    const double value
        = NumberFormatterEngine::parse(m_engine, units.units(), &start, &end, kParseWholeText, &status);
    if (isLocaleError(status))
        return NAN;
    if (start != 0 || end != units.length()) {
        status = kParseError;
        return NAN;
    }
    return value;
}

CurrencyParseResultObject* NumberFormatterWorker::parseCurrency(PlayerToplevel* toplevel, String* value)
{
    toplevel->checkNull(value, "value");
    TvmCore* core = toplevel->core();
    const StringUtf16Copy units(value);
    std::vector<char16_t> currency(size_t(units.length()) + 1, 0);
    double amount = NumberFormatterEngine::parseCurrency(
        m_engine, units.units(), units.length(), currency.data(), int32_t(currency.size()), &status);
    if (isLocaleError(status)) {
        amount = NAN;
        currency.assign(1, 0);
    }
    Atom argv[3]
        = { kNullObjectAtom, core->doubleToAtom(amount), unitsString(core, currency.data())->toAtom() };
    auto* result
        = atomPointer<CurrencyParseResultObject>(platformlib::CurrencyParseResult_new(toplevel, 2, argv));
    if (!result)
        status = kParseError;
    return result;
}

String* NumberFormatterWorker::requestedLocaleIDName(Toplevel* toplevel) const
{
    return localePairName(toplevel->core(), m_engine ? &m_engine->locales : nullptr, 2);
}

String* NumberFormatterWorker::actualLocaleIDName(Toplevel* toplevel) const
{
    return localePairName(toplevel->core(), m_engine ? &m_engine->locales : nullptr, 0);
}

String* NumberFormatterWorker::lastOperationStatus(Toplevel* toplevel) const
{
    return lastOperationStatusName(toplevel, status);
}

} // namespace tvmplus
