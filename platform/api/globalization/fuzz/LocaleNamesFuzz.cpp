// platform/api/globalization/fuzz/LocaleNamesFuzz.cpp: any text as locale
// names. The input is cut at its NUL bytes into up to four names; the first
// is parsed and read every way a script class reads a locale, resolved for
// each service against an offered list of the other names, and all of them
// are ordered against each other. Whatever the names, every read stays in
// its buffer and every status is a known code.
#include "platform/api/globalization/AvailableLocaleList.h"
#include "platform/api/globalization/LocaleMatching.h"
#include "platform/api/globalization/LocalePair.h"
#include "platform/api/globalization/LocaleRecord.h"
#include "platform/api/globalization/platform/PlatformLocaleServices.h"
#include "runtime/gc/GCHeap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

using namespace globalization;

namespace {

void checkStatus(LocaleStatus status)
{
    if (status != kUsingFallbackWarning && status != kUsingDefaultWarning && (status < 0 || status > 14))
        std::abort();
}

void readEveryWay(const LocaleRecord* record)
{
    char buffer[256];
    for (int kind = 0; kind <= 6; ++kind) {
        LocaleStatus status = kNoError;
        const uint32_t size = LocaleRecord::getComponent(record, kind, nullptr, 0, &status);
        const uint32_t copied = LocaleRecord::getComponent(record, kind, buffer, sizeof buffer, &status);
        if (status == kNoError && (copied != size || copied > sizeof buffer))
            std::abort();
        checkStatus(status);
    }
    LocaleStatus status = kNoError;
    LocaleRecord::getScript(record, buffer, 6, &status);
    checkStatus(status);
    LocaleRecord::getRegion(record, buffer, 4, &status);
    checkStatus(status);
    const int32_t count = LocaleRecord::countKeywords(record, &status);
    for (int32_t i = 0; i <= count; ++i) {
        char key[256];
        LocaleRecord::getKeyword(record, i, key, sizeof key, &status);
        checkStatus(status);
        if (status == kNoError) {
            LocaleRecord::getKeywordValue(record, key, buffer, sizeof buffer, &status);
            checkStatus(status);
        }
    }
    const int direction = LocaleRecord::getDirection(record, &status);
    if (direction != 1 && direction != 2 && direction != 4)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    VHgc::GCHeapSettings settings;
    settings.hardLimit = ~size_t(0);
    settings.softLimit = 0;
    VHgc::GCHeap::create(settings);
    setPlatformCurrentLocale("en_US");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024)
        return 0;
    std::vector<std::string> names(1);
    for (size_t i = 0; i < size && names.size() <= 4; ++i) {
        if (data[i] == 0)
            names.emplace_back();
        else
            names.back().push_back(char(data[i]));
    }
    if (names.size() > 4)
        names.resize(4);

    LocaleStatus status = kNoError;
    LocaleRecord* record = LocaleRecord::create(names[0].c_str(), &status);
    if (!record)
        return 0;
    readEveryWay(record);
    // The normalised name parses again (a name that was all language may
    // now read as subtags).
    LocaleRecord* again = LocaleRecord::create(record->name, &status);
    if (!again)
        std::abort();
    readEveryWay(again);
    LocaleRecord::release(again);

    releaseAvailableLocales();
    setPlatformAvailableLocales(std::vector<std::string>(names.begin() + 1, names.end()));
    for (const char* service : { "collation", "numberformat", "calendar" }) {
        LocalePair pair {};
        status = kNoError;
        if (LocalePair::open(&pair, record, service, &status)) {
            readEveryWay(pair.actual);
            readEveryWay(pair.requested);
            LocalePair::close(&pair);
        }
        checkStatus(status);
        LocaleIterator* iterator = LocaleIterator::open(service, &status);
        while (LocaleIterator::next(iterator, &status))
            LocaleRecord::release(LocaleIterator::current(iterator, &status));
        LocaleIterator::close(iterator);
    }
    std::vector<const char*> wanted;
    std::vector<const char*> offered;
    for (const std::string& name : names) {
        wanted.push_back(name.c_str());
        offered.push_back(name.c_str());
    }
    status = kNoError;
    const int32_t placed = orderPreferredLocales(wanted.data(), int32_t(wanted.size()), offered.data(),
        int32_t(offered.size()), kUserInterfaceKeyword, &status);
    if (placed < 0 || placed > int32_t(offered.size()))
        std::abort();
    LocaleRecord::release(record);
    releaseAvailableLocales();
    return 0;
}
