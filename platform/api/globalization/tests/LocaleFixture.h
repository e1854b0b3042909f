// platform/api/globalization/tests/LocaleFixture.h
//
// A process heap for the engine's records, and a platform that offers a
// fixed list of locales with a fixed current locale.
#pragma once

#include "platform/api/globalization/AvailableLocaleList.h"
#include "platform/api/globalization/LocaleRecord.h"
#include "platform/api/globalization/platform/PlatformLocaleServices.h"
#include "runtime/gc/tests/HeapFixture.h"

#include <memory>
#include <string>
#include <vector>

namespace globalization::test {

struct RecordDeleter {
    void operator()(LocaleRecord* record) const { LocaleRecord::release(record); }
};
using Record = std::unique_ptr<LocaleRecord, RecordDeleter>;

class LocaleFixture : public VHgc::HeapFixture {
protected:
    void SetUp() override
    {
        makeHeap();
        offer({ "en_US", "en_GB", "de_DE", "th_TH", "tr_TR" }, "fr_FR");
    }
    void TearDown() override
    {
        releaseAvailableLocales();
        clearPlatformLocaleSettings();
        VHgc::HeapFixture::TearDown();
    }
    // A new offered list (built again on next use) and current locale.
    static void offer(const std::vector<std::string>& identifiers, const std::string& current)
    {
        releaseAvailableLocales();
        setPlatformAvailableLocales(identifiers);
        setPlatformCurrentLocale(current);
    }
    static Record parsed(const char* name)
    {
        LocaleStatus status = kNoError;
        return Record(LocaleRecord::create(name, &status));
    }
    static std::string component(const LocaleRecord* record, int kind)
    {
        char buffer[256];
        LocaleStatus status = kNoError;
        LocaleRecord::getComponent(record, kind, buffer, sizeof buffer, &status);
        return status == kNoError ? buffer : "(error)";
    }
};

} // namespace globalization::test
