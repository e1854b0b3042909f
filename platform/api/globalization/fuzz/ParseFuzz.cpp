// platform/api/globalization/fuzz/ParseFuzz.cpp: any text as a number or a
// currency amount. The first byte picks the formatter (locale, kind) and its
// negative number format; the rest is UTF-16 (little-endian) text read by
// every parse the script classes offer, and set as a date pattern. Whatever
// the text, the parser stays inside it and reports a known status; a pattern
// is refused or stored tidied and reads back within its field.
#include "platform/api/globalization/AvailableLocaleList.h"
#include "platform/api/globalization/DateFormatterEngine.h"
#include "platform/api/globalization/LocaleRecord.h"
#include "platform/api/globalization/NumberFormatterEngine.h"
#include "platform/api/globalization/platform/PlatformLocaleServices.h"
#include "runtime/gc/GCHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace globalization;

namespace {

constexpr const char* kLocales[] = { "en-US", "de-DE", "ar-EG", "hi-IN" };
constexpr int kLocaleCount = 4;
NumberFormatterEngine* g_engines[kLocaleCount][2];
DateFormatterEngine* g_dates = nullptr;

void checkStatus(LocaleStatus status)
{
    if (status != kUsingFallbackWarning && status != kUsingDefaultWarning && (status < 0 || status > 14))
        std::abort();
}

// The engines live as long as the process; closed at its exit so that the
// leak check sees only what an input leaked.
void closeEngines()
{
    for (auto& pair : g_engines) {
        for (NumberFormatterEngine*& engine : pair) {
            NumberFormatterEngine::close(engine);
            engine = nullptr;
        }
    }
    DateFormatterEngine::close(g_dates);
    g_dates = nullptr;
    releaseAvailableLocales();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap::create(settings);
    setPlatformAvailableLocales({ "en_US", "de_DE", "ar_EG", "hi_IN" });
    setPlatformCurrentLocale("en_US");
    for (int i = 0; i < kLocaleCount; ++i) {
        for (int kind = 0; kind < 2; ++kind) {
            LocaleStatus status = kNoError;
            LocaleRecord* record = LocaleRecord::create(kLocales[i], &status);
            g_engines[i][kind] = NumberFormatterEngine::open(kind + 1, record, &status);
            LocaleRecord::release(record);
            if (!g_engines[i][kind])
                std::abort();
        }
    }
    LocaleStatus status = kNoError;
    LocaleRecord* record = LocaleRecord::create("en-US", &status);
    g_dates = DateFormatterEngine::open(kLongStyle, kLongStyle, record, &status);
    LocaleRecord::release(record);
    if (!g_dates)
        std::abort();
    std::atexit(closeEngines);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 2049)
        return 0;
    const uint8_t choice = data[0];
    NumberFormatterEngine* engine = g_engines[choice % kLocaleCount][(choice >> 2) & 1];
    LocaleStatus status = kNoError;
    if (engine->kind == kNumberKind)
        NumberFormatterEngine::setAttribute(engine, kNegativeNumberFormat, (choice >> 3) % 5, &status);
    else
        NumberFormatterEngine::setAttribute(engine, kNegativeCurrencyFormat, (choice >> 3) % 16, &status);
    std::vector<char16_t> text;
    for (size_t i = 1; i + 1 < size; i += 2)
        text.push_back(char16_t(data[i] | (data[i + 1] << 8)));
    const int32_t length = int32_t(text.size());
    text.push_back(0);

    for (int32_t mode : { kParseWholeText, kParseFirstNumber }) {
        int32_t start = 0;
        int32_t end = length;
        status = kNoError;
        NumberFormatterEngine::parse(engine, text.data(), &start, &end, mode, &status);
        checkStatus(status);
        if (!isLocaleError(status) && (start < 0 || start > end || end > length))
            std::abort();
    }
    std::vector<char16_t> currency(size_t(length) + 1, u'\xFFFF');
    status = kNoError;
    NumberFormatterEngine::parseCurrency(
        engine, text.data(), length, currency.data(), int32_t(currency.size()), &status);
    checkStatus(status);
    if (!isLocaleError(status)) {
        int32_t found = 0;
        while (found < int32_t(currency.size()) && currency[size_t(found)] != 0)
            ++found;
        if (found > length)
            std::abort();
    }

    status = kNoError;
    DateFormatterEngine::applyPattern(g_dates, text.data(), length, &status);
    checkStatus(status);
    char16_t pattern[kDatePatternCapacity];
    LocaleStatus read = kNoError;
    const int32_t stored = DateFormatterEngine::getPattern(g_dates, pattern, kDatePatternCapacity, &read);
    if (!isLocaleError(read) && (stored < 1 || stored > kDatePatternCapacity))
        std::abort();
    // A stored pattern formats, whatever it says.
    if (!isLocaleError(status) && (choice & 0x80)) {
        const DateRecord date { 2027, 1, 1, 12, 0, 0, 1 };
        read = kNoError;
        DateFormatterEngine::format(g_dates, &date, nullptr, 0, &read);
        checkStatus(read);
    }
    return 0;
}
