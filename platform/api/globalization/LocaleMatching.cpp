// platform/api/globalization/LocaleMatching.cpp
#include "platform/api/globalization/LocaleMatching.h"

#include "platform/api/globalization/LocaleRecord.h"

#include <cstring>
#include <initializer_list>

namespace globalization {

namespace {

// Scores how well two locales fit and uses the scores to reorder a list of offered names by a list
// of wanted ones. Names become records in scoreLocaleNames, scoreLocaleMatch adds up weighted
// agreements between their parts and keywords, and moveBestMatches picks the highest score for one
// wanted name. orderPreferredLocales drives this group by group, rearranging the offered pointers
// in place behind a front index that only grows. The scoring functions don't clear status on
// success, so a caller should set it beforehand.
struct MatchParts {
    char language[56] = "";
    char region[4] = "";
    bool regionExplicit = false;
    char script[6] = "";
    char variant[50] = "";
};

MatchParts readParts(const LocaleRecord* record)
{
    MatchParts parts;
    LocaleStatus status = kNoError;
    LocaleRecord::getLanguage(record, parts.language, sizeof parts.language, &status);
    status = kNoError;
    LocaleRecord::getRegion(record, parts.region, sizeof parts.region, &status);
    // This must read the status right after getRegion, before it is reset for the next part. For
    // the other parts the status is dropped, so a part that can't be read doesn't stop the rest.
    parts.regionExplicit = status == kNoError;
    status = kNoError;
    LocaleRecord::getScript(record, parts.script, sizeof parts.script, &status);
    status = kNoError;
    LocaleRecord::getVariant(record, parts.variant, sizeof parts.variant, &status);
    return parts;
}

// A keyword's value; a missing one reads as empty. True when it was read.
bool keywordValue(const LocaleRecord* record, const char* key, char (&value)[50])
{
    LocaleStatus status = kNoError;
    LocaleRecord::getKeywordValue(record, key, value, sizeof value, &status);
    if (status != kNoError)
        value[0] = 0;
    return status == kNoError;
}

// +1 for every key of `of` whose value is the same in both, -1 otherwise.
int32_t keywordTerms(const LocaleRecord* of, const LocaleRecord* a, const LocaleRecord* b)
{
    int32_t terms = 0;
    LocaleStatus status = kNoError;
    const int32_t count = LocaleRecord::countKeywords(of, &status);
    for (int32_t i = 0; i < count; ++i) {
        char key[50];
        status = kNoError;
        LocaleRecord::getKeyword(of, i, key, sizeof key, &status);
        // A key that can't be read adds nothing either way.
        if (status != kNoError)
            continue;
        char valueA[50];
        char valueB[50];
        keywordValue(a, key, valueA);
        keywordValue(b, key, valueB);
        // A key missing on one side reads as empty there, so it costs 1 unless the other value is
        // empty too.
        terms += std::strcmp(valueA, valueB) == 0 ? 1 : -1;
    }
    return terms;
}

} // namespace

int32_t scoreLocaleMatch(
    const LocaleRecord* requested, const LocaleRecord* candidate, const char* text, LocaleStatus* status)
{
    if (!status)
        return 0;
    if (!requested || !candidate) {
        *status = kIllegalArgumentError;
        return 0;
    }
    const bool userInterface = text && std::strcmp(text, kUserInterfaceKeyword) == 0;
    const MatchParts a = readParts(requested);
    const MatchParts b = readParts(candidate);
    // 1. Different languages never match.
    if (std::strcmp(a.language, b.language) != 0)
        return 0;
    // 2. Script and region.
    int32_t score = 0x8100;
    // The script outweighs the later steps together: region, named region, origin, variant and
    // service keyword add at most 0x3E00, less than 0x4000.
    if (std::strcmp(a.script, b.script) == 0)
        score += 0x4000;
    // The region in turn outweighs the steps after it, which add at most 0x1E00 before the keyword
    // terms.
    if (std::strcmp(a.region, b.region) == 0)
        score += 0x2000;
    // 3. A candidate that names its region.
    if (!userInterface && b.regionExplicit)
        score += 0x1000;
    // 4. Variants.
    if (std::strcmp(a.variant, b.variant) == 0)
        score += 0x400;
    if (userInterface) {
        // 5. Regions of the same origin.
        if (a.regionExplicit == b.regionExplicit)
            score += 0x800;
    } else {
        // 6. The candidate's likely region is the requested one, and the
        //    service's keyword has the same value.
        char derived[4];
        LocaleStatus derivedStatus = kNoError;
        LocaleRecord::getComponent(
            candidate, kComponentDerivedRegion, derived, sizeof derived, &derivedStatus);
        // This can reward a candidate whose own region is absent or different, as long as its
        // likely region is the requested one.
        if (derivedStatus == kNoError && std::strcmp(derived, a.region) == 0)
            score += 0x800;
        if (text) {
            char valueA[50];
            char valueB[50];
            keywordValue(requested, text, valueA);
            // The candidate must really have the keyword, so two missing values don't count as a
            // match. The requested side may lack it and then compares as empty.
            if (keywordValue(candidate, text, valueB) && std::strcmp(valueA, valueB) == 0)
                score += 0x200;
        }
    }
    // 7. Every keyword of either side.
    score += keywordTerms(requested, requested, candidate);
    // A key present on both sides is counted in both calls, giving +2 for equal values and -2 for
    // different ones; a key with a value on one side only gives -1. These small terms mainly
    // separate candidates that the earlier steps left equal.
    score += keywordTerms(candidate, requested, candidate);
    return score;
}

int32_t scoreLocaleNames(const char* name1, const char* name2, const char* text, LocaleStatus* status)
{
    if (!status)
        return 0;
    // Two null names are scored without making records; a single null name is handed to create.
    if (!name1 && !name2)
        return kScoreBothNull;
    LocaleStatus made = kNoError;
    LocaleRecord* record1 = LocaleRecord::create(name1, &made);
    // The second record is tried only after the first succeeds, so made still holds the first
    // failure when it is copied to status.
    LocaleRecord* record2 = record1 ? LocaleRecord::create(name2, &made) : nullptr;
    int32_t score = 0;
    if (record1 && record2)
        score = scoreLocaleMatch(record1, record2, text, status);
    else
        *status = made;
    LocaleRecord::release(record1);
    LocaleRecord::release(record2);
    return score;
}

namespace {

// Moves the best matches of one wanted name to the front, one at a time,
// while one reaches the threshold.
int32_t moveBestMatches(const char** offered, int32_t offeredCount, const char* wanted, int32_t front,
    int32_t threshold, const char* keyword, LocaleStatus* status)
{
    while (front < offeredCount) {
        int32_t best = -1;
        int32_t bestScore = 0;
        for (int32_t i = front; i < offeredCount; ++i) {
            // A pair that fails to score gives 0 and so can't be chosen; the search goes on with
            // the other names.
            const int32_t score = scoreLocaleNames(wanted, offered[i], keyword, status);
            // The strict comparison with bestScore lets the earlier of two equal names win, which
            // keeps the offered order on ties.
            if (score >= threshold && score > 0 && score > bestScore) {
                best = i;
                bestScore = score;
            }
        }
        if (best < 0)
            break;
        const char* moved = offered[best];
        // The names passed over shift back by one and keep their order: with front 0 and best 2,
        // a, b, c becomes c, a, b, and front becomes 1.
        for (int32_t i = best; i > front; --i)
            offered[i] = offered[i - 1];
        offered[front++] = moved;
    }
    return front;
}

} // namespace

int32_t orderPreferredLocales(const char* const* wanted, int32_t wantedCount, const char** offered,
    int32_t offeredCount, const char* keyword, LocaleStatus* status)
{
    if (!status)
        return 0;
    // With either list empty nothing is moved and the count is 0.
    if (wantedCount <= 0 || offeredCount <= 0)
        return 0;
    int32_t front = 0;
    int32_t l = 0;
    while (l < wantedCount) {
        // A group: wanted[l] and the wanted names after it of the same
        // language and script.
        int32_t groupEnd = l + 1;
        // Each name is compared with the first of the group, not with its neighbour, and the first
        // one that falls short ends the group even if a later name would fit.
        while (groupEnd < wantedCount
            && scoreLocaleNames(wanted[l], wanted[groupEnd], keyword, status) >= kScoreSameScript)
            ++groupEnd;
        // The whole group is tried at one threshold before the next is used, so a match found for
        // a later member at an earlier threshold goes ahead of one the first member only reaches
        // at a later threshold.
        for (int32_t threshold : { kScoreBothNull, kScoreExact, kScoreSameScript })
            for (int32_t member = l; member < groupEnd; ++member)
                front = moveBestMatches(
                    offered, offeredCount, wanted[member], front, threshold, keyword, status);
        l = groupEnd;
    }
    // The count of offered names that matched; they now lead the array, and the unmatched ones
    // follow in their original order.
    return front;
}

} // namespace globalization
