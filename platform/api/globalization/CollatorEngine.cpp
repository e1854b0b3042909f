// platform/api/globalization/CollatorEngine.cpp
#include "platform/api/globalization/CollatorEngine.h"

#include "platform/api/globalization/LocaleRecord.h"
#include "platform/api/globalization/platform/PlatformLocale.h"
#include "runtime/gc/FixedMalloc.h"

#include <initializer_list>

namespace globalization {

namespace {

// Accepts a single flag; several flags joined in one value match no case and are refused.
bool isValidFlag(int32_t flag)
{
    switch (flag) {
    case kIgnoreCase:
    case kIgnoreSymbols:
    case kIgnoreKanaType:
    case kIgnoreDiacritics:
    case kIgnoreCharacterWidth:
    case kNumericComparison:
        return true;
    default:
        return false;
    }
}

// Returns null when memory runs out, so each result has to be checked. The memory is raw: no
// constructor runs on it.
void* allocate(size_t size)
{
    return VHgc::FixedMalloc::instance()->alloc(size, VHgc::FixedMalloc::kCanFail);
}

} // namespace

// The units a, b, NUL, c with length 4 give 2; a negative length gives 0.
int32_t lengthToFirstNul(const char16_t* text, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
        if (text[i] == 0)
            return i;
    return length < 0 ? 0 : length;
}

// Builds the word from nothing each time, so a cleared flag leaves no bit behind. kIgnoreSymbols
// and kIgnoreKanaType have no counterpart here and do not influence a comparison.
void CollatorEngine::updateCompareOptions()
{
    uint64_t word = kCompareLocalized;
    if (flags & kIgnoreCase)
        word |= kCompareCaseInsensitive;
    if (flags & kNumericComparison)
        word |= kCompareNumerically;
    if (flags & kIgnoreDiacritics)
        word |= kCompareDiacriticInsensitive;
    if (flags & kIgnoreCharacterWidth)
        word |= kCompareWidthInsensitive;
    *options = word;
}

CollatorEngine* CollatorEngine::open(const LocaleRecord* requested, LocaleStatus* status)
{
    if (!status)
        return nullptr;
    *status = kNoError;
    auto* engine = static_cast<CollatorEngine*>(allocate(sizeof(CollatorEngine)));
    auto* options = static_cast<uint64_t*>(allocate(sizeof(uint64_t)));
    // Both allocations are made before the check, so either may have succeeded and both are given
    // back.
    if (!engine || !options) {
        VHgc::fixedMallocFree(engine);
        VHgc::fixedMallocFree(options);
        *status = kMemoryAllocationError;
        return nullptr;
    }
    engine->flags = 0;
    // Set to null before LocalePair::open, so that the close on the failure path does not see raw
    // memory.
    engine->locales = { nullptr, nullptr };
    engine->options = options;
    // Needs options in place, because it writes through that pointer. A new engine starts with no
    // flag set and compares by locale alone.
    engine->updateCompareOptions();
    if (!LocalePair::open(&engine->locales, requested, kCollationService, status)) {
        close(engine);
        return nullptr;
    }
    return engine;
}

void CollatorEngine::close(CollatorEngine* engine)
{
    if (!engine)
        return;
    // The engine's own memory goes last, since the pair and the options word are reached through
    // it.
    LocalePair::close(&engine->locales);
    VHgc::fixedMallocFree(engine->options);
    VHgc::fixedMallocFree(engine);
}

void CollatorEngine::setAttribute(CollatorEngine* engine, int32_t flag, bool on, LocaleStatus* status)
{
    if (!status)
        return;
    *status = kNoError;
    if (!engine || !isValidFlag(flag)) {
        *status = kIllegalArgumentError;
        return;
    }
    // Stored all the same: the getter reports what the script set.
    if (flag == kIgnoreSymbols || flag == kIgnoreKanaType)
        *status = kUnsupportedError;
    // The flags and the options word have to change together: the getter reads the flags, the
    // comparisons only the word.
    engine->flags = on ? (engine->flags | flag) : (engine->flags & ~flag);
    engine->updateCompareOptions();
}

bool CollatorEngine::getAttribute(const CollatorEngine* engine, int32_t flag, LocaleStatus* status)
{
    if (!status)
        return false;
    if (!engine || !isValidFlag(flag)) {
        *status = kIllegalArgumentError;
        return false;
    }
    return (engine->flags & flag) != 0;
}

// Matching sets the five ignore flags and sorting clears them, overwriting what setAttribute had
// set before. Numeric comparison is switched off in both modes.
void CollatorEngine::setMode(CollatorEngine* engine, int32_t mode, LocaleStatus* status)
{
    if (!status)
        return;
    *status = kNoError;
    if (!engine || (mode != kModeSorting && mode != kModeMatching)) {
        *status = kIllegalArgumentError;
        return;
    }
    const bool matching = mode == kModeMatching;
    // Two of the flags report kUnsupportedError whenever they are set. Scratch takes that, so a
    // valid mode ends with kNoError for the caller.
    LocaleStatus scratch = kNoError;
    for (int32_t flag :
        { kIgnoreCase, kIgnoreSymbols, kIgnoreKanaType, kIgnoreDiacritics, kIgnoreCharacterWidth })
        setAttribute(engine, flag, matching, &scratch);
    setAttribute(engine, kNumericComparison, false, &scratch);
}

int CollatorEngine::compare(CollatorEngine* engine, const char16_t* text1, int32_t length1,
    const char16_t* text2, int32_t length2, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!engine || !text1 || !text2) {
        *status = kIllegalArgumentError;
        return 0;
    }
    // The lengths are cut at the first NUL here; compareCut takes them as given.
    return compareCut(
        engine, text1, lengthToFirstNul(text1, length1), text2, lengthToFirstNul(text2, length2), status);
}

// For callers that have already cut their texts. It does not search for a NUL, so a length
// reaching past one would bring the units after it into the comparison.
int CollatorEngine::compareCut(CollatorEngine* engine, const char16_t* text1, int32_t length1,
    const char16_t* text2, int32_t length2, LocaleStatus* status)
{
    if (!status)
        return 0;
    *status = kNoError;
    if (!engine || !text1 || !text2) {
        *status = kIllegalArgumentError;
        return 0;
    }
    // The empty text sorts first whatever the locale and options.
    if (length1 == 0 || length2 == 0) {
        // Two empty texts are equal; otherwise the empty one comes first, so "" against "a" gives
        // -1.
        if (length1 == length2)
            return 0;
        return length1 == 0 ? -1 : 1;
    }
    // The collator that fell back to the current locale has no platform
    // locale: the platform's own order.
    PlatformLocale* locale = engine->locales.actual ? engine->locales.actual->platformLocale : nullptr;
    return PlatformLocale::compare(locale, text1, length1, text2, length2, *engine->options);
}

// A shortcut for one-byte text that may decline. True means order holds the answer and status is
// kNoError; false means no answer was found, and status is left as it was.
bool CollatorEngine::compareLatin1(CollatorEngine* engine, const uint8_t* text1, int32_t length1,
    const uint8_t* text2, int32_t length2, int* order, LocaleStatus* status)
{
    if (!engine || !text1 || !text2 || !status || !order)
        return false;
    // A NUL as the first character makes a text empty, in agreement with the cut that compare
    // makes.
    const bool empty1 = length1 <= 0 || text1[0] == 0;
    const bool empty2 = length2 <= 0 || text2[0] == 0;
    if (empty1 || empty2) {
        *order = empty1 == empty2 ? 0 : (empty1 ? -1 : 1);
        *status = kNoError;
        return true;
    }
    PlatformLocale* locale = engine->locales.actual ? engine->locales.actual->platformLocale : nullptr;
    // The platform decides whether it can order these texts under the current options; its refusal
    // is passed on.
    if (!PlatformLocale::comparePrimaryLatin1(
            locale, text1, length1, text2, length2, *engine->options, order))
        return false;
    *status = kNoError;
    return true;
}

// compare returns 0 for a failed call as well, so the answer has to be read together with status.
bool CollatorEngine::equals(CollatorEngine* engine, const char16_t* text1, int32_t length1,
    const char16_t* text2, int32_t length2, LocaleStatus* status)
{
    return compare(engine, text1, length1, text2, length2, status) == 0;
}

} // namespace globalization
