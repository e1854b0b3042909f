// platform/api/globalization/CollatorEngine.h
//
// CollatorEngine: the engine under Collator. It keeps the option flags as
// the script sets them and the platform's compare options derived from
// them; ignoreSymbols and ignoreKanaType are kept and reported but the
// platform's comparison has no such option, so they change no result.
#pragma once

#include "platform/api/globalization/LocalePair.h"
#include "platform/api/globalization/LocaleStatus.h"

#include <cstdint>

namespace globalization {

struct LocaleRecord;

enum CollatorFlag : int32_t {
    kIgnoreCase = 1,
    kIgnoreSymbols = 2,
    kIgnoreKanaType = 4,
    kIgnoreDiacritics = 8,
    kIgnoreCharacterWidth = 16,
    kNumericComparison = 32,
};

enum CollatorMode : int32_t {
    kModeSorting = 0,
    kModeMatching = 1,
};

struct CollatorEngine {
    int32_t flags;
    LocalePair locales;
    uint64_t* options;

    static CollatorEngine* open(const LocaleRecord* requested, LocaleStatus* status);
    static void close(CollatorEngine* engine);
    static void setAttribute(CollatorEngine* engine, int32_t flag, bool on, LocaleStatus* status);
    static bool getAttribute(const CollatorEngine* engine, int32_t flag, LocaleStatus* status);
    static void setMode(CollatorEngine* engine, int32_t mode, LocaleStatus* status);
    // -1, 0 or 1. Each text ends at its first U+0000; an empty text sorts
    // before any other.
    static int compare(CollatorEngine* engine, const char16_t* text1, int32_t length1, const char16_t* text2,
        int32_t length2, LocaleStatus* status);
    // `compare` for texts their caller has already cut at their first
    // U+0000: a sort reading narrow Strings finds the cut while it widens.
    static int compareCut(CollatorEngine* engine, const char16_t* text1, int32_t length1,
        const char16_t* text2, int32_t length2, LocaleStatus* status);
    // `compareCut` for two Latin-1 texts, each ending at its first 0 byte
    // or its length, where the platform orders them without widening;
    // false (order and status untouched) where they must be widened for
    // `compareCut`.
    static bool compareLatin1(CollatorEngine* engine, const uint8_t* text1, int32_t length1,
        const uint8_t* text2, int32_t length2, int* order, LocaleStatus* status);
    static bool equals(CollatorEngine* engine, const char16_t* text1, int32_t length1, const char16_t* text2,
        int32_t length2, LocaleStatus* status);

private:
    void updateCompareOptions();
};

// The length of text up to its first U+0000, at most length.
int32_t lengthToFirstNul(const char16_t* text, int32_t length);

} // namespace globalization
