// platform/api/globalization/natives/LocaleTexts.cpp
#include "platform/api/globalization/natives/LocaleTexts.h"

#include "gen/builtin/BuiltinBlock.h"
#include "gen/errors/ErrorIds.h"
#include "platform/api/globalization/AvailableLocaleList.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/TypedVectorObjects.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"

#include <cstring>
#include <memory>

namespace tvmplus {

using namespace globalization;

namespace {

// Constant-string index of each status text, by code.
constexpr int32_t kStatusTexts[] = {
    352, // 0 noError
    360, // 1 errorCodeUnknown
    363, // 2 unexpectedToken
    364, // 3 patternSyntaxError
    365, // 4 parseError
    356, // 5 invalidAttrValue
    354, // 6 illegalArgumentError
    357, // 7 numberOverflowError
    358, // 8 invalidCharFound
    359, // 9 truncatedCharFound
    361, // 10 indexOutOfBoundsError
    362, // 11 platformAPIFailed
    351, // 12 unsupportedError
    355, // 13 bufferOverflowError
    353, // 14 memoryAllocationError
};
constexpr int32_t kFallbackWarningText = 366;
constexpr int32_t kDefaultWarningText = 367;
constexpr int32_t kUnknownText = 360;

struct RecordReleaser {
    void operator()(LocaleRecord* record) const { LocaleRecord::release(record); }
};

} // namespace

String* lastOperationStatusName(Toplevel* toplevel, LocaleStatus status)
{
    int32_t index = kUnknownText;
    if (status >= 0 && status < int32_t(std::size(kStatusTexts)))
        index = kStatusTexts[status];
    else if (status == kUsingFallbackWarning)
        index = kFallbackWarningText;
    else if (status == kUsingDefaultWarning)
        index = kDefaultWarningText;
    return static_cast<PlayerToplevel*>(toplevel)->playerCore()->constantString(index);
}

String* localeComponentString(TvmCore* core, const LocaleRecord* record, int kind, LocaleStatus* status)
{
    char buffer[256];
    buffer[0] = 0;
    switch (kind) {
    case kComponentScript:
        LocaleRecord::getScript(record, buffer, sizeof buffer, status);
        break;
    case kComponentRegion:
        LocaleRecord::getRegion(record, buffer, sizeof buffer, status);
        break;
    default:
        LocaleRecord::getComponent(record, kind, buffer, sizeof buffer, status);
        break;
    }
    if (isLocaleError(*status))
        buffer[0] = 0;
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(buffer), -1);
}

String* localePairName(TvmCore* core, const LocalePair* pair, int selector)
{
    LocaleStatus status = kNoError;
    std::unique_ptr<LocaleRecord, RecordReleaser> copy(LocalePair::getLocale(pair, selector, &status));
    char buffer[256] = "";
    if (copy)
        LocaleRecord::getName(copy.get(), buffer, sizeof buffer, &status);
    if (!copy || isLocaleError(status))
        buffer[0] = 0;
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(buffer), -1);
}

LocaleRecord* requestedLocaleRecord(String* name, LocaleStatus* status)
{
    StringUtf8Copy text(name);
    return LocaleRecord::create(text.c_str(), status);
}

ScriptObject* availableLocaleNames(ClassClosure* type, const char* service, const char* className)
{
    Toplevel* toplevel = type->toplevel();
    TvmCore* core = type->core();
    auto failed = [&](int32_t id) {
        toplevel->raiseBuiltinError(builtinlib::classes::IllegalOperationError, id,
            id == errors::kError1067 ? core->newStringUTF8OrEmpty(className) : nullptr);
    };
    // 1. Open an iterator over the service's locales.
    LocaleStatus status = kNoError;
    LocaleIterator* iterator = LocaleIterator::open(service, &status);
    if (!iterator)
        failed(errors::kError1067);
    std::unique_ptr<LocaleIterator, void (*)(LocaleIterator*)> closing(iterator, &LocaleIterator::close);
    // 2. Gather their names into a vector of strings.
    auto* vectorClass = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
    auto* vector = static_cast<ObjectVectorObject*>(
        vectorClass->newTypedVector(toplevel->builtinClass(builtinlib::classes::String), 0));
    // 3, 4. Push each locale's name, failing on an error or an overflow.
    while (LocaleIterator::next(iterator, &status)) {
        std::unique_ptr<LocaleRecord, RecordReleaser> entry(LocaleIterator::current(iterator, &status));
        if (!entry)
            failed(errors::kError1067);
        char name[32];
        LocaleRecord::getName(entry.get(), name, sizeof name, &status);
        if (status == kBufferOverflowError || status == kMemoryAllocationError)
            failed(errors::kError1000);
        if (isLocaleError(status))
            failed(errors::kError1067);
        Atom value[1] = { core->newStringUTF8(reinterpret_cast<const uint8_t*>(name), -1)->toAtom() };
        vector->push(value, 1);
    }
    return vector;
}

} // namespace tvmplus
