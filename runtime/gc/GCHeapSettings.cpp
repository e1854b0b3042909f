// runtime/gc/GCHeapSettings.cpp
#include "runtime/gc/GCHeapSettings.h"

#include "runtime/gc/os/OSMemory.h"
#include "runtime/gc/platform/PlatformServices.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace VHgc {

namespace {

// A whole-word decimal block count. Anything else (no digits, a sign,
// trailing text, a value past size_t) is refused.
bool parseBlockCount(const char* text, size_t& out)
{
    if (!text || !std::isdigit(static_cast<unsigned char>(*text)))
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno == ERANGE || *end != '\0' || value > std::numeric_limits<size_t>::max())
        return false;
    out = size_t(value);
    return true;
}

// One number that uses up the whole text.
bool parseWholeNumber(const char* text, double& out)
{
    int used = 0;
    return std::sscanf(text, "%lf%n", &out, &used) == 1 && text[used] == '\0';
}

// The option's value: the next word when the word is exactly the option,
// else the text after the name with '=' and blanks skipped. Null when there
// is none.
const char* matchOptionValue(const char* word, const char* option, const char* nextWord)
{
    const size_t length = std::strlen(option);
    if (word[length] == '\0')
        return nextWord;
    const char* value = word + length;
    while (*value == '=' || *value == ' ' || *value == '\t')
        ++value;
    return value;
}

bool startsWith(const char* word, const char* prefix)
{
    return std::strncmp(word, prefix, std::strlen(prefix)) == 0;
}

// "-load": up to seven entries "L,B" (L > 1, B >= 0), the last of which may
// be a lone "L". Everything is checked before anything is stored.
bool parseLoadTable(const char* value, GCHeapSettings& settings)
{
    double factors[GCHeapSettings::kLoadEntries];
    double bounds[GCHeapSettings::kLoadEntries];
    int count = 0;
    const char* cursor = value;
    while (*cursor != '\0') {
        if (count == GCHeapSettings::kLoadEntries)
            return false;
        double factor = 0, bound = 0;
        int used = 0;
        if (std::sscanf(cursor, "%lf,%lf%n", &factor, &bound, &used) == 2 && used > 0) {
            if (!(factor > 1) || !(bound >= 0))
                return false;
            factors[count] = factor;
            bounds[count] = bound;
            ++count;
            cursor += used;
            if (*cursor == ',')
                ++cursor;
            else if (*cursor != '\0')
                return false;
            continue;
        }
        used = 0;
        if (std::sscanf(cursor, "%lf%n", &factor, &used) == 1 && used > 0 && cursor[used] == '\0') {
            if (!(factor > 1))
                return false;
            factors[count] = factor;
            ++count;
            break;
        }
        return false;
    }
    if (count == 0)
        return false;
    for (int j = 0; j < count; ++j) {
        settings.loadFactors[j] = factors[j];
        settings.loadBounds[j] = bounds[j];
    }
    settings.loadBounds[count - 1] = std::numeric_limits<double>::max();
    return true;
}

} // namespace

GCHeapSettings::GCHeapSettings()
    : useReservedAddressSpace(kUseReservedAddressSpace)
    , commitMergedRunsWhole(kCommitMergedRunsWhole)
{
    size_t value = 0;
    if (parseBlockCount(tvmplus::platformGetenv("VHGC_HEAP_LIMIT"), value))
        hardLimit = value;
    if (parseBlockCount(tvmplus::platformGetenv("VHGC_HEAP_SOFT_LIMIT"), value))
        softLimit = value;
    if (parseBlockCount(tvmplus::platformGetenv("VHGC_HEAP_KEPT_FREE"), value))
        keptFreeBlocks = value;
}

bool GCHeapSettings::parseOption(const char* word, bool& malformed, const char* nextWord)
{
    if (!word)
        return false;
    if (std::strcmp(word, "-memstats") == 0) {
        gcStats = sweepStats = true;
        return true;
    }
    if (std::strcmp(word, "-memstats-verbose") == 0) {
        gcStats = sweepStats = verbose = true;
        return true;
    }
    if (std::strcmp(word, "-eagersweep") == 0) {
        eagerSweeping = true;
        return true;
    }
    if (startsWith(word, "-memlimit")) {
        // A value that is not a whole decimal count (letters, nothing) is
        // malformed; it must not turn into a limit of 0 blocks.
        size_t limit = 0;
        if (parseBlockCount(matchOptionValue(word, "-memlimit", nextWord), limit))
            hardLimit = limit;
        else
            malformed = true;
        return true;
    }
    if (startsWith(word, "-loadCeiling")) {
        const char* value = matchOptionValue(word, "-loadCeiling", nextWord);
        double ceiling = 0;
        if (value && parseWholeNumber(value, ceiling) && ceiling >= 1)
            loadCeiling = ceiling;
        else
            malformed = true;
        return true;
    }
    if (startsWith(word, "-load")) {
        const char* value = matchOptionValue(word, "-load", nextWord);
        if (!value || !parseLoadTable(value, *this))
            malformed = true;
        return true;
    }
    if (startsWith(word, "-gcwork")) {
        const char* value = matchOptionValue(word, "-gcwork", nextWord);
        double ratio = 0;
        if (value && parseWholeNumber(value, ratio) && ratio > 0 && ratio <= 1)
            gcWorkRatio = ratio;
        else
            malformed = true;
        return true;
    }
    return false;
}

} // namespace VHgc
