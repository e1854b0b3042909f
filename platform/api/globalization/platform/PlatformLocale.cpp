// platform/api/globalization/platform/PlatformLocale.cpp
#include "platform/api/globalization/platform/PlatformLocale.h"

#include "runtime/gc/FixedMalloc.h"

#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uloc.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <cstring>
#include <new>

namespace globalization {

// The primary weights of the 256 Latin-1 units under one collator and
// numeric setting, for comparisons that the first differing primary
// decides (no other option changes a primary weight).
// A unit's weights come from ICU's own collation elements for it alone, so
// a unit is kept only where those are the weights it has in any text:
//  - a unit inside a contraction or a prefix rule made of Latin-1 units
//    alone is undecidable (its weights depend on its neighbours); the first
//    unit of such a rule is decidable unless an undecidable unit follows it
//    (where its rule may apply). A rule naming any other unit cannot match
//    a Latin-1 text (no Latin-1 unit combines, so none is skipped over);
//  - digits are undecidable with numeric comparison (a run of them is one
//    weight), and so is a unit of more than two primary weights;
//  - a collator that shifts variable units or reorders scripts gets no
//    decidable unit at all.
// A text's end, and the unit 0 that ends it, weigh 1, below every unit, as
// ICU's comparison has it: a text that is a primary prefix of another
// sorts first.
struct LatinPrimaries {
    enum Kind : uint8_t {
        kUndecidable = 0,
        kIgnorable = 1, // no primary weight: skipped
        kOne = 2,
        kTwo = 3,
        kEnd = 4,
        kKindMask = 7,
        kRuleStart = 8, // undecidable when an undecidable unit follows
    };
    static constexpr uint32_t kEndWeight = 1;
    uint32_t first[256];
    uint32_t second[256];
    uint8_t kind[256];
};

namespace {

PlatformLocale* allocateLocale()
{
    void* memory = VHgc::FixedMalloc::instance()->alloc(sizeof(PlatformLocale), VHgc::FixedMalloc::kCanFail);
    return static_cast<PlatformLocale*>(memory);
}

// The collator of no locale, one per thread (a worker's script compares on
// its own thread).
struct RootCollator {
    UCollator* collator = nullptr;
    uint64_t options = 0;
    LatinPrimaries latin[2];
    bool latinMade[2] = {};
    ~RootCollator()
    {
        if (collator)
            ucol_close(collator);
    }
};
thread_local RootCollator t_root;

// An attribute set only where it changes: a collator keeps its fastest
// comparison while its settings are the locale's own.
void setIfChanged(UCollator* collator, UColAttribute attribute, UColAttributeValue value)
{
    UErrorCode error = U_ZERO_ERROR;
    if (ucol_getAttribute(collator, attribute, &error) == value && U_SUCCESS(error))
        return;
    error = U_ZERO_ERROR;
    ucol_setAttribute(collator, attribute, value, &error);
}

// The option word as collator attributes. Case and diacritics are levels of
// the comparison: ignoring case leaves the primary and secondary levels,
// ignoring diacritics the primary one; case that still counts then comes
// back through the case level. Width differences lie above the case level,
// so dropping to the secondary level ignores them too.
void applyOptions(UCollator* collator, uint64_t options)
{
    const bool ignoreCase = options & kCompareCaseInsensitive;
    const bool ignoreDiacritics = options & kCompareDiacriticInsensitive;
    const bool ignoreWidth = options & kCompareWidthInsensitive;
    UColAttributeValue strength = UCOL_TERTIARY;
    bool caseLevel = false;
    if (ignoreDiacritics)
        strength = UCOL_PRIMARY;
    else if (ignoreCase || ignoreWidth)
        strength = UCOL_SECONDARY;
    if (strength != UCOL_TERTIARY && !ignoreCase)
        caseLevel = true;
    setIfChanged(collator, UCOL_STRENGTH, strength);
    setIfChanged(collator, UCOL_CASE_LEVEL, caseLevel ? UCOL_ON : UCOL_OFF);
    setIfChanged(collator, UCOL_NUMERIC_COLLATION, (options & kCompareNumerically) ? UCOL_ON : UCOL_OFF);
}

UCollator* openCollator(const char* icuName, uint64_t options)
{
    UErrorCode error = U_ZERO_ERROR;
    UCollator* collator = ucol_open(icuName, &error);
    if (U_FAILURE(error)) {
        if (collator)
            ucol_close(collator);
        return nullptr;
    }
    applyOptions(collator, options);
    return collator;
}

// A Latin-1 unit's primary weights from ICU's collation elements for it
// alone: each old-style element carries the upper half of its primary
// weight, a continuation (0xC0 in its low byte) the lower half. Answers
// the number of non-zero weights, or 3 for more than two.
int primariesOf(UCollationElements* elements, UChar unit, uint32_t* weights)
{
    UErrorCode error = U_ZERO_ERROR;
    ucol_setText(elements, &unit, 1, &error);
    if (U_FAILURE(error))
        return 3;
    uint32_t all[8];
    int count = 0;
    for (;;) {
        const int32_t element = ucol_next(elements, &error);
        if (U_FAILURE(error))
            return 3;
        if (element == UCOL_NULLORDER)
            break;
        const uint32_t bits = uint32_t(element);
        if ((bits & 0xC0u) == 0xC0u) {
            if (count == 0)
                return 3;
            all[count - 1] |= bits >> 16;
            continue;
        }
        if (count == 8)
            return 3;
        all[count++] = bits & 0xFFFF0000u;
    }
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        if (all[i] == 0)
            continue;
        if (kept == 2)
            return 3;
        weights[kept++] = all[i];
    }
    return kept;
}

// Fills `table` for `collator` as set for `options`. What ICU does not
// answer leaves the units it concerns undecidable.
void makeLatinPrimaries(UCollator* collator, uint64_t options, LatinPrimaries* table)
{
    std::memset(table, 0, sizeof *table);
    UErrorCode error = U_ZERO_ERROR;
    if (ucol_getAttribute(collator, UCOL_ALTERNATE_HANDLING, &error) != UCOL_NON_IGNORABLE
        || U_FAILURE(error))
        return;
    if (ucol_getReorderCodes(collator, nullptr, 0, &error) != 0)
        return;
    error = U_ZERO_ERROR;
    UCollationElements* elements = ucol_openElements(collator, nullptr, 0, &error);
    if (U_FAILURE(error))
        return;
    for (int unit = 1; unit < 256; ++unit) {
        uint32_t weights[2] = {};
        switch (primariesOf(elements, UChar(unit), weights)) {
        case 0:
            table->kind[unit] = LatinPrimaries::kIgnorable;
            break;
        case 1:
            table->kind[unit] = LatinPrimaries::kOne;
            break;
        case 2:
            table->kind[unit] = LatinPrimaries::kTwo;
            break;
        default:
            break;
        }
        table->first[unit] = weights[0];
        table->second[unit] = weights[1];
    }
    ucol_closeElements(elements);
    table->kind[0] = LatinPrimaries::kEnd;
    table->first[0] = LatinPrimaries::kEndWeight;
    if (options & kCompareNumerically)
        for (int unit = '0'; unit <= '9'; ++unit)
            table->kind[unit] = LatinPrimaries::kUndecidable;

    USet* contractions = uset_openEmpty();
    error = U_ZERO_ERROR;
    ucol_getContractionsAndExpansions(collator, contractions, nullptr, true, &error);
    const int32_t items = U_SUCCESS(error) ? uset_getItemCount(contractions) : -1;
    if (items < 0)
        std::memset(table->kind + 1, LatinPrimaries::kUndecidable, 255);
    for (int32_t i = 0; i < items; ++i) {
        UChar32 start = 0;
        UChar32 end = 0;
        UChar units[64];
        UErrorCode itemError = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions, i, &start, &end, units, 64, &itemError);
        if (U_FAILURE(itemError)) {
            // A rule too long to read may be one of Latin-1 units.
            std::memset(table->kind + 1, LatinPrimaries::kUndecidable, 255);
            break;
        }
        if (length == 0) {
            // A single unit that starts a rule.
            for (UChar32 c = start; c <= end && c < 256; ++c)
                if (c > 0)
                    table->kind[c] = LatinPrimaries::kUndecidable;
            continue;
        }
        // A rule with a unit 0 cannot match either: a text ends there.
        bool latin = true;
        for (int32_t k = 0; k < length; ++k)
            latin = latin && units[k] < 256 && units[k] != 0;
        if (!latin)
            continue;
        table->kind[units[0]] |= LatinPrimaries::kRuleStart;
        for (int32_t k = 1; k < length; ++k)
            table->kind[units[k]] = LatinPrimaries::kUndecidable;
    }
    uset_close(contractions);
    // A rule's first unit may itself be undecidable: it then stays so.
    for (int unit = 1; unit < 256; ++unit)
        if ((table->kind[unit] & LatinPrimaries::kKindMask) == LatinPrimaries::kUndecidable)
            table->kind[unit] = LatinPrimaries::kUndecidable;
}

// Walks one text's primary weights.
struct LatinCursor {
    const uint8_t* text;
    int32_t length;
    int32_t at;
    uint32_t pending;

    // The next non-zero primary weight; kEndWeight at the end; 0 when the
    // text cannot be decided here.
    uint32_t next(const LatinPrimaries& table)
    {
        if (pending) {
            const uint32_t weight = pending;
            pending = 0;
            return weight;
        }
        for (;;) {
            if (at == length)
                return LatinPrimaries::kEndWeight;
            const uint8_t unit = text[at++];
            const uint8_t kind = table.kind[unit];
            switch (kind) {
            case LatinPrimaries::kOne:
            case LatinPrimaries::kEnd:
                return table.first[unit];
            case LatinPrimaries::kIgnorable:
                continue;
            case LatinPrimaries::kTwo:
                pending = table.second[unit];
                return table.first[unit];
            case LatinPrimaries::kUndecidable:
                return 0;
            default:
                break;
            }
            // A rule's first unit: its own weights hold unless an
            // undecidable unit follows.
            if (at < length && table.kind[text[at]] == LatinPrimaries::kUndecidable)
                return 0;
            switch (kind & LatinPrimaries::kKindMask) {
            case LatinPrimaries::kOne:
                return table.first[unit];
            case LatinPrimaries::kTwo:
                pending = table.second[unit];
                return table.first[unit];
            default:
                continue;
            }
        }
    }
};

int codeOrder(const char16_t* text1, int32_t length1, const char16_t* text2, int32_t length2)
{
    const int32_t common = length1 < length2 ? length1 : length2;
    for (int32_t i = 0; i < common; ++i)
        if (text1[i] != text2[i])
            return text1[i] < text2[i] ? -1 : 1;
    return length1 == length2 ? 0 : (length1 < length2 ? -1 : 1);
}

UCollator* rootCollator(uint64_t options)
{
    if (!t_root.collator)
        t_root.collator = openCollator("", options);
    else if (t_root.options != options)
        applyOptions(t_root.collator, options);
    t_root.options = options;
    return t_root.collator;
}

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

int32_t mapCase(CaseMapping mapping, const PlatformLocale* locale, char16_t* buffer, int32_t capacity,
    const char16_t* text, int32_t length)
{
    const char* icuName = locale ? locale->icuName() : "";
    UErrorCode error = U_ZERO_ERROR;
    const int32_t mapped = mapping(reinterpret_cast<UChar*>(buffer), capacity,
        reinterpret_cast<const UChar*>(text), length, icuName, &error);
    if (error == U_BUFFER_OVERFLOW_ERROR || error == U_STRING_NOT_TERMINATED_WARNING)
        return mapped;
    return U_FAILURE(error) ? -1 : mapped;
}

} // namespace

PlatformLocale* PlatformLocale::create(const char* identifier)
{
    if (!identifier || std::strlen(identifier) >= size_t(kIdentifierSize))
        return nullptr;
    PlatformLocale* locale = allocateLocale();
    if (!locale)
        return nullptr;
    new (locale) PlatformLocale();
    std::strcpy(locale->m_identifier, identifier);
    UErrorCode error = U_ZERO_ERROR;
    uloc_canonicalize(identifier, locale->m_icuName, kIdentifierSize, &error);
    if (U_FAILURE(error) || error == U_STRING_NOT_TERMINATED_WARNING)
        locale->m_icuName[0] = 0;
    return locale;
}

PlatformLocale* PlatformLocale::copy(const PlatformLocale* locale)
{
    return locale ? create(locale->m_identifier) : nullptr;
}

void PlatformLocale::release(PlatformLocale* locale)
{
    if (!locale)
        return;
    locale->~PlatformLocale();
    VHgc::fixedMallocFree(locale);
}

PlatformLocale::~PlatformLocale()
{
    if (m_collator)
        ucol_close(m_collator);
    VHgc::fixedMallocFree(m_latin[0]);
    VHgc::fixedMallocFree(m_latin[1]);
}

const LatinPrimaries* PlatformLocale::latinPrimariesFor(uint64_t options)
{
    // Strength, case and width options change no primary weight: a table
    // serves every option word of its numeric setting.
    LatinPrimaries*& table = m_latin[(options & kCompareNumerically) ? 1 : 0];
    if (table)
        return table;
    UCollator* collator = collatorFor(options);
    if (!collator)
        return nullptr;
    auto* made = static_cast<LatinPrimaries*>(
        VHgc::FixedMalloc::instance()->alloc(sizeof(LatinPrimaries), VHgc::FixedMalloc::kCanFail));
    if (!made)
        return nullptr;
    makeLatinPrimaries(collator, options, made);
    table = made;
    return table;
}

UCollator* PlatformLocale::collatorFor(uint64_t options)
{
    if (m_collator && m_collatorOptions == options)
        return m_collator;
    if (!m_collator)
        m_collator = openCollator(m_icuName, options);
    else
        applyOptions(m_collator, options);
    m_collatorOptions = options;
    return m_collator;
}

int PlatformLocale::compare(PlatformLocale* locale, const char16_t* text1, int32_t length1,
    const char16_t* text2, int32_t length2, uint64_t options)
{
    UCollator* collator = locale ? locale->collatorFor(options) : rootCollator(options);
    if (!collator)
        return codeOrder(text1, length1, text2, length2);
    switch (ucol_strcoll(collator, reinterpret_cast<const UChar*>(text1), length1,
        reinterpret_cast<const UChar*>(text2), length2)) {
    case UCOL_LESS:
        return -1;
    case UCOL_GREATER:
        return 1;
    default:
        return 0;
    }
}

bool PlatformLocale::comparePrimaryLatin1(PlatformLocale* locale, const uint8_t* text1, int32_t length1,
    const uint8_t* text2, int32_t length2, uint64_t options, int* order)
{
    const LatinPrimaries* table = nullptr;
    if (locale) {
        table = locale->latinPrimariesFor(options);
    } else {
        const int numeric = (options & kCompareNumerically) ? 1 : 0;
        if (!t_root.latinMade[numeric]) {
            UCollator* collator = rootCollator(options);
            if (!collator)
                return false;
            makeLatinPrimaries(collator, options, &t_root.latin[numeric]);
            t_root.latinMade[numeric] = true;
        }
        table = &t_root.latin[numeric];
    }
    if (!table)
        return false;
    LatinCursor left { text1, length1 < 0 ? 0 : length1, 0, 0 };
    LatinCursor right { text2, length2 < 0 ? 0 : length2, 0, 0 };
    for (;;) {
        const uint32_t a = left.next(*table);
        const uint32_t b = right.next(*table);
        if (a == 0 || b == 0)
            return false;
        if (a != b) {
            *order = a < b ? -1 : 1;
            return true;
        }
        if (a == LatinPrimaries::kEndWeight)
            return false;
    }
}

int32_t PlatformLocale::toUpper(
    const PlatformLocale* locale, char16_t* buffer, int32_t capacity, const char16_t* text, int32_t length)
{
    return mapCase(u_strToUpper, locale, buffer, capacity, text, length);
}

int32_t PlatformLocale::toLower(
    const PlatformLocale* locale, char16_t* buffer, int32_t capacity, const char16_t* text, int32_t length)
{
    return mapCase(u_strToLower, locale, buffer, capacity, text, length);
}

} // namespace globalization
