// platform/api/globalization/CaseMapper.cpp
#include "platform/api/globalization/CaseMapper.h"

#include "platform/api/globalization/CollatorEngine.h"
#include "platform/api/globalization/LocaleRecord.h"
#include "platform/api/globalization/platform/PlatformLocale.h"
#include "runtime/gc/FixedMalloc.h"

#include <cstring>
#include <vector>

namespace globalization {

// The pair is allocated on its own and goes back through closeCaseMapper. When resolving the
// locale fails, the memory is freed here and the status is the one LocalePair::open set.
LocalePair* openCaseMapper(const LocaleRecord* requested, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    *status = kNoError;
    auto* pair = static_cast<LocalePair*>(
        VHgc::FixedMalloc::instance()->alloc(sizeof(LocalePair), VHgc::FixedMalloc::kCanFail));
    if (!pair) {
        *status = kMemoryAllocationError;
        return nullptr;
    }
    if (!LocalePair::open(pair, requested, kCollationService, status)) {
        VHgc::fixedMallocFree(pair);
        return nullptr;
    }
    return pair;
}

void closeCaseMapper(LocalePair* pair)
{
    if (!pair)
        return;
    // Has to precede the free, as it works on the pair's members.
    LocalePair::close(pair);
    VHgc::fixedMallocFree(pair);
}

// Returns the units needed including the terminator; 0 is kept for failure. Upper-casing a word of
// 6 letters with one sharp s gives 7 letters: the query returns 8, and a capacity of 7 is an
// overflow.
uint32_t mapCase(const LocalePair* pair, char16_t* buffer, uint32_t capacity, const char16_t* text,
    int32_t length, LocaleStatus* status, int direction)
{
    if (!status)
        return 0;
    *status = kNoError;
    // A null buffer is accepted only together with capacity 0, the size query.
    if ((!buffer && capacity) || !pair || !text) {
        *status = kIllegalArgumentError;
        return 0;
    }
    length = lengthToFirstNul(text, length);
    if (length == 0) {
        // Empty text, or text that begins with a NUL, still needs its terminator, hence 1 and not
        // 0.
        if (capacity)
            buffer[0] = 0;
        return 1;
    }
    // The current locale's mapper has no platform locale: the root rules.
    const PlatformLocale* locale = pair->actual ? pair->actual->platformLocale : nullptr;
    // Any direction other than kToLower maps to upper case.
    auto map = direction == kToLower ? &PlatformLocale::toLower : &PlatformLocale::toUpper;
    // The mapped text, measured first in a small buffer of our own.
    char16_t small[64];
    int32_t mapped = map(locale, small, 64, text, length);
    std::vector<char16_t> large;
    const char16_t* result = small;
    // The platform call returns the full length even when the result does not fit. A result of 70
    // units therefore gets a vector of 70 and a second call; up to 64 units one call is enough.
    if (mapped > 64) {
        large.resize(size_t(mapped));
        mapped = map(locale, large.data(), mapped, text, length);
        result = large.data();
    }
    // Placed after the second call so that a failure of either is caught.
    if (mapped < 0) {
        *status = kPlatformAPIFailed;
        return 0;
    }
    const uint32_t size = uint32_t(mapped) + 1;
    if (capacity == 0)
        return size;
    if (capacity < size) {
        *status = kBufferOverflowError;
        return 0;
    }
    // Reached only when everything fits, so a buffer that is too small is left untouched.
    std::memcpy(buffer, result, size_t(mapped) * sizeof(char16_t));
    buffer[mapped] = 0;
    return size;
}

// This and mapToLowerCase fix the direction and so have the signature of CaseConverterFnPtr, which
// lets a caller pick one by pointer.
uint32_t mapToUpperCase(const LocalePair* pair, char16_t* buffer, uint32_t capacity, const char16_t* text,
    int32_t length, LocaleStatus* status)
{
    return mapCase(pair, buffer, capacity, text, length, status, kToUpper);
}

uint32_t mapToLowerCase(const LocalePair* pair, char16_t* buffer, uint32_t capacity, const char16_t* text,
    int32_t length, LocaleStatus* status)
{
    return mapCase(pair, buffer, capacity, text, length, status, kToLower);
}

} // namespace globalization
