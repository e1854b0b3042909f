// platform/api/globalization/LocaleMatching.h
//
// The match score of two locales and the ordering of offered locales by
// wanted ones. A score is 0 for different languages; from 0x8100 it adds
// 0x4000 for the same script, 0x2000 for the same region, then smaller
// terms for where the region came from, variants and keywords. So the same
// language and script give at least 0xC100, and with the region too at
// least 0xE100.
#pragma once

#include "platform/api/globalization/LocaleStatus.h"

#include <cstdint>

namespace globalization {

struct LocaleRecord;

inline constexpr const char* kUserInterfaceKeyword = "userinterface";
inline constexpr int32_t kScoreSameScript = 0xC000;
inline constexpr int32_t kScoreExact = 0xE400;
inline constexpr int32_t kScoreBothNull = 0xFE00;

// text: the service or keyword weighed ("userinterface" weighs where the
// regions came from instead of the candidate's explicit region); may be null.
int32_t scoreLocaleMatch(
    const LocaleRecord* requested, const LocaleRecord* candidate, const char* text, LocaleStatus* status);
// The same for two names (null: "i-default"; both null: 0xFE00).
int32_t scoreLocaleNames(const char* name1, const char* name2, const char* text, LocaleStatus* status);

// Reorders offered in place, the matches of each group of wanted names
// first (best passes first), and returns how many it placed at the front.
int32_t orderPreferredLocales(const char* const* wanted, int32_t wantedCount, const char** offered,
    int32_t offeredCount, const char* keyword, LocaleStatus* status);

} // namespace globalization
