// platform/api/globalization/CaseMapper.h
//
// The engine under StringTools: a LocalePair resolved for "collation", and
// the case mapping over the actual locale. Results are produced with a
// size query first: a call with no buffer and capacity 0 returns the mapped
// length plus 1 (the mapped text may be longer than the input: a sharp s
// upper-cases to two letters).
#pragma once

#include "platform/api/globalization/LocalePair.h"
#include "platform/api/globalization/LocaleStatus.h"

#include <cstdint>

namespace globalization {

struct LocaleRecord;

enum CaseDirection : int {
    kToUpper = 0,
    kToLower = 1,
};

LocalePair* openCaseMapper(const LocaleRecord* requested, LocaleStatus* status);
void closeCaseMapper(LocalePair* pair);

uint32_t mapCase(const LocalePair* pair, char16_t* buffer, uint32_t capacity, const char16_t* text,
    int32_t length, LocaleStatus* status, int direction);
uint32_t mapToUpperCase(const LocalePair* pair, char16_t* buffer, uint32_t capacity, const char16_t* text,
    int32_t length, LocaleStatus* status);
uint32_t mapToLowerCase(const LocalePair* pair, char16_t* buffer, uint32_t capacity, const char16_t* text,
    int32_t length, LocaleStatus* status);

using CaseConverterFnPtr
    = uint32_t (*)(const LocalePair*, char16_t*, uint32_t, const char16_t*, int32_t, LocaleStatus*);

} // namespace globalization
