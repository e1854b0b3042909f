// platform/api/globalization/platform/PlatformLocale.h
//
// PlatformLocale: the platform's locale object as the locale engine sees it,
// a small layer of ours over ICU. It answers only what the engine asks of
// the platform: a locale made from an identifier, copied and released;
// locale-aware comparison with the engine's option word; upper and lower
// casing. A null PlatformLocale stands for "no locale": comparison and case
// mapping then follow the root rules, as the platform does without one.
//
// A locale keeps the last collator it opened (with the option word it was
// opened for), so that a run of comparisons with one option word opens ICU's
// collator once. A locale is used by one thread at a time, as every object
// of the script classes is.
#pragma once

#include <cstdint>

struct UCollator;

namespace globalization {

struct LatinPrimaries;

// The comparison option bits of the platform's compare call.
enum CompareOption : uint64_t {
    kCompareCaseInsensitive = 0x1,
    kCompareLocalized = 0x20,
    kCompareNumerically = 0x40,
    kCompareDiacriticInsensitive = 0x80,
    kCompareWidthInsensitive = 0x100,
};

class PlatformLocale {
public:
    // Null when the identifier is null or memory runs out. The identifier is
    // kept as given; ICU sees its canonical form.
    static PlatformLocale* create(const char* identifier);
    static PlatformLocale* copy(const PlatformLocale* locale);
    static void release(PlatformLocale* locale);

    const char* identifier() const { return m_identifier; }
    // The identifier in the form ICU reads (empty when it has none).
    const char* icuName() const { return m_icuName; }

    // -1, 0 or 1; lengths in UTF-16 units. A collator that cannot be opened
    // compares the units in code order.
    static int compare(PlatformLocale* locale, const char16_t* text1, int32_t length1, const char16_t* text2,
        int32_t length2, uint64_t options);
    // Orders two Latin-1 texts, each ending at its first 0 byte or its
    // length, as `compare` orders them widened, where their first differing
    // primary weight decides. False (order untouched) where it does not:
    // the primary weights are equal, a letter's weights depend on its
    // neighbours or on the options, or the table could not be made; then
    // `compare` must decide. Sorting mostly meets words that differ in a
    // letter early on, so this spares both the widening and ICU's call.
    static bool comparePrimaryLatin1(PlatformLocale* locale, const uint8_t* text1, int32_t length1,
        const uint8_t* text2, int32_t length2, uint64_t options, int* order);

    // Maps text into buffer (capacity units, no terminator written) and
    // returns the mapped length, which may exceed the capacity (nothing is
    // then guaranteed in the buffer); -1 when the mapping fails.
    static int32_t toUpper(const PlatformLocale* locale, char16_t* buffer, int32_t capacity,
        const char16_t* text, int32_t length);
    static int32_t toLower(const PlatformLocale* locale, char16_t* buffer, int32_t capacity,
        const char16_t* text, int32_t length);

    PlatformLocale(const PlatformLocale&) = delete;
    PlatformLocale& operator=(const PlatformLocale&) = delete;

private:
    PlatformLocale() = default;
    ~PlatformLocale();
    UCollator* collatorFor(uint64_t options);
    const LatinPrimaries* latinPrimariesFor(uint64_t options);

    static constexpr int kIdentifierSize = 160;
    char m_identifier[kIdentifierSize] = {};
    char m_icuName[kIdentifierSize] = {};
    UCollator* m_collator = nullptr;
    uint64_t m_collatorOptions = 0;
    // Made on the first Latin-1 comparison without and with numeric
    // comparison, the one option that changes a unit's primary weights.
    LatinPrimaries* m_latin[2] = {};
};

} // namespace globalization
